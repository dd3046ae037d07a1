/*
 * Tests the kernel calls for child processes, pipes, handle duplication, path search and modules
 * against the real host. A child's standard handles are redirected by swapping this process's own
 * handle 0 or 1 around the start, so the swap has to be undone before results are asserted or the
 * pipe is read. The tests run in one process and change state that belongs to all of it: open
 * handles, environment variables, the default drive and the current directory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/process.h"
#include "platform/kernel/tests/files_support.h"
#include "platform/kernel/threads.h"  // with process.h: one definition of the wait options

namespace {

// Runs the helper with its standard output captured through a pipe, as a
// program captures its children: duplicate the pipe onto handle 1, start the
// child, put handle 1 back.
std::string runCaptured(const std::vector<std::string>& args, RESULTCODES& result) {
    // 0xFFFFFFFF asks DosDupHandle for a fresh handle, while a real number such as 1 names the
    // handle to be replaced.
    HFILE r, w, saved = 0xFFFFFFFFu, out = 1;
    EXPECT_EQ(DosCreatePipe(&r, &w, 4096), NO_ERROR);
    // The read end stays out of the child, so this process is the pipe's sole reader.
    EXPECT_EQ(DosSetFHState(r, OPEN_FLAGS_NOINHERIT), NO_ERROR);
    EXPECT_EQ(DosDupHandle(1, &saved), NO_ERROR);
    EXPECT_EQ(DosDupHandle(w, &out), NO_ERROR);
    std::string block = argBlock(args);
    char fail[64];
    // EXEC_SYNC returns after the child has ended, and nothing reads the pipe until then. The
    // output must therefore fit in the pipe; a child that fills it would block in its write and
    // this call would not return.
    APIRET rc = DosExecPgm(fail, sizeof fail, EXEC_SYNC, block.c_str(), nullptr, &result,
                           childProgram().c_str());
    HFILE one = 1;
    DosDupHandle(saved, &one);
    DosClose(saved);
    // With handle 1 restored, this is the last write end. If it stayed open, the loop below would
    // wait for more data instead of seeing the end of the pipe.
    DosClose(w);
    // Checked once handle 1 is back, so that a failure message goes to the real output and not
    // into the pipe.
    EXPECT_EQ(rc, NO_ERROR);
    std::string text;
    char buf[256];
    ULONG n;
    while (DosRead(r, buf, sizeof buf, &n) == NO_ERROR && n > 0) text.append(buf, n);
    DosClose(r);
    return text;
}

}  // namespace

TEST(Exec, ArgumentsExitCodesAndCapture) {
    RESULTCODES result{};
    // Four strings follow the mode word and four lines come back, but not one for one: the quotes
    // are removed and hold "two words" together, the empty string gives no line, and the tab
    // splits the last string in two.
    EXPECT_EQ(runCaptured({"args", "one", "\"two words\"", "", "three\tfour"}, result),
              "one\ntwo words\nthree\nfour\n");
    EXPECT_EQ(result.codeTerminate, TC_EXIT);
    EXPECT_EQ(runCaptured({"write", "captured"}, result), "captured");
    runCaptured({"exit", "7"}, result);
    EXPECT_EQ(result.codeTerminate, TC_EXIT);
    EXPECT_EQ(result.codeResult, 7u);

    // An environment block replaces the inherited one.
    HFILE r, w, saved = 0xFFFFFFFFu, out = 1;
    ASSERT_EQ(DosCreatePipe(&r, &w, 0), NO_ERROR);
    DosSetFHState(r, OPEN_FLAGS_NOINHERIT);
    DosDupHandle(1, &saved);
    DosDupHandle(w, &out);
    // The written zero ends the second string and the literal's own zero ends the block.
    const char env[] = "KFTEST_A=alpha\0KFTEST_B=beta\0";
    const char args[] = "env\0\0";
    APIRET rc = DosExecPgm(nullptr, 0, EXEC_SYNC, args, env, &result, "/usr/bin/env");
    HFILE one = 1;
    DosDupHandle(saved, &one);
    DosClose(saved);
    DosClose(w);
    ASSERT_EQ(rc, NO_ERROR);
    char buf[256] = {};
    // The count leaves the last byte of the zeroed buffer untouched, so the text stays terminated
    // for the comparison.
    ULONG n, total = 0;
    while (DosRead(r, buf + total, sizeof buf - 1 - total, &n) == NO_ERROR && n > 0) total += n;
    DosClose(r);
    // The comparison covers the whole output, so a single variable leaking in from this process
    // would fail it.
    EXPECT_STREQ(buf, "KFTEST_A=alpha\nKFTEST_B=beta\n");
}

// The child gets the pipe's read end as its handle 0 while the write end stays open here until
// after the kill, so a read of its input finds neither data nor an end.
TEST(Exec, WaitKillAndFailures) {
    HFILE r, w;
    ASSERT_EQ(DosCreatePipe(&r, &w, 0), NO_ERROR);
    HFILE in = 0, saved = 0xFFFFFFFFu;
    // If the child inherited the write end, it would itself keep its input open, whatever this
    // process closed.
    DosSetFHState(w, OPEN_FLAGS_NOINHERIT);
    DosDupHandle(0, &saved);
    DosDupHandle(r, &in);
    PID pid = startChild({"hold"});
    HFILE zero = 0;
    DosDupHandle(saved, &zero);
    DosClose(saved);
    DosClose(r);
    ASSERT_NE(pid, 0u);
    RESULTCODES result{};
    PID got = 0;
    // A wait without blocking reports the running child and does not use it up; the later wait can
    // still collect it.
    EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &result, &got, pid),
              ERROR_CHILD_NOT_COMPLETE);
    ASSERT_EQ(DosKillProcess(DKP_PROCESS, pid), NO_ERROR);
    ASSERT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &result, &got, pid), NO_ERROR);
    EXPECT_EQ(got, pid);
    EXPECT_EQ(result.codeTerminate, TC_KILLPROCESS);
    DosClose(w);
    // The successful wait above collected the child, so the same id is now unknown.
    EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &result, &got, pid), ERROR_NO_CHILD_PROCESS);
    EXPECT_EQ(DosKillProcess(DKP_PROCESS, 0), ERROR_INVALID_PROCID);

    char fail[64] = {};
    const char args[] = "x\0\0";
    EXPECT_EQ(DosExecPgm(fail, sizeof fail, EXEC_SYNC, args, nullptr, &result,
                         "/nonexistent/kftest-prog"),
              ERROR_FILE_NOT_FOUND);
    // A failed start leaves the name of the program in the caller's buffer.
    EXPECT_STREQ(fail, "/nonexistent/kftest-prog");
    EXPECT_EQ(
        DosExecPgm(fail, sizeof fail, EXEC_SYNC, args, nullptr, &result, "kftest-no-such-program"),
        ERROR_FILE_NOT_FOUND);
    // A bare name is looked up along PATH.
    EXPECT_EQ(DosExecPgm(fail, sizeof fail, EXEC_SYNC, "true\0\0", nullptr, &result, "true"),
              NO_ERROR);
    EXPECT_EQ(result.codeResult, 0u);
}

TEST(Pipes, DuplicationAndHandleState) {
    HFILE r, w, copy = 0xFFFFFFFFu;
    ASSERT_EQ(DosCreatePipe(&r, &w, 0), NO_ERROR);
    ASSERT_EQ(DosDupHandle(w, &copy), NO_ERROR);
    // The duplicate has a number of its own, yet writes to the same pipe.
    EXPECT_NE(copy, w);
    ULONG n;
    ASSERT_EQ(DosWrite(copy, "via dup", 7, &n), NO_ERROR);
    // Both write handles must go: with either one open, the second read below would block instead
    // of returning 0 bytes.
    DosClose(copy);
    DosClose(w);
    char buf[16] = {};
    ASSERT_EQ(DosRead(r, buf, sizeof buf, &n), NO_ERROR);
    EXPECT_EQ(std::string(buf, n), "via dup");
    ASSERT_EQ(DosRead(r, buf, sizeof buf, &n), NO_ERROR);
    EXPECT_EQ(n, 0u);  // end of pipe once every write end is closed
    ULONG state;
    ASSERT_EQ(DosSetFHState(r, OPEN_FLAGS_NOINHERIT), NO_ERROR);
    ASSERT_EQ(DosQueryFHState(r, &state), NO_ERROR);
    EXPECT_EQ(state & OPEN_FLAGS_NOINHERIT, OPEN_FLAGS_NOINHERIT);
    DosClose(r);
    HFILE bad = 0xFFFFFFFFu;
    EXPECT_EQ(DosDupHandle(987654, &bad), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosSetFHState(987654, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCreatePipe(nullptr, &w, 0), ERROR_INVALID_PARAMETER);
}

TEST(SearchPath, PlatformAndHostLists) {
    TempDrive s;
    s.write("bin/tool.exe", "t");
    s.write("Macros/Start.CMD", "/* */");
    s.write("here.txt", "h");
    ::setenv("KFTEST_PLATFORM", "S:\\NOPE;S:\\BIN;S:\\MACROS", 1);
    ::setenv("KFTEST_HOST", (s.host("nope") + ":" + s.host("Macros")).c_str(), 1);
    BYTE buf[CCHMAXPATH];
    // One search: path is a variable's name under SEARCH_ENVIRONMENT and the directory list itself
    // under SEARCH_PATH.
    struct Row {
        ULONG control;
        const char* path;
        const char* name;
        APIRET rc;
        std::string found;
    };
    // Names match without regard to case, and the result carries the spelling on disk: TOOL.EXE in
    // S:\BIN gives S:\bin\tool.exe. A list of host directories split by colons gives a host path
    // back. HERE.TXT appears twice to show that the current directory is searched on request and
    // not by default.
    const Row rows[] = {
        {SEARCH_ENVIRONMENT, "KFTEST_PLATFORM", "TOOL.EXE", NO_ERROR, "S:\\bin\\tool.exe"},
        {SEARCH_ENVIRONMENT, "KFTEST_PLATFORM", "start.cmd", NO_ERROR, "S:\\Macros\\Start.CMD"},
        {SEARCH_ENVIRONMENT, "KFTEST_HOST", "START.CMD", NO_ERROR, s.host("Macros/Start.CMD")},
        {SEARCH_ENVIRONMENT, "KFTEST_PLATFORM", "none.exe", ERROR_FILE_NOT_FOUND, ""},
        {SEARCH_ENVIRONMENT, "KFTEST_UNSET_VARIABLE", "x", ERROR_ENVVAR_NOT_FOUND, ""},
        {SEARCH_PATH, "S:\\BIN", "tool.exe", NO_ERROR, "S:\\bin\\tool.exe"},
        {SEARCH_PATH, "S:\\BIN", "bad|name", ERROR_INVALID_NAME, ""},
        {SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT, "KFTEST_PLATFORM", "HERE.TXT", NO_ERROR,
         "S:\\here.txt"},
        {SEARCH_ENVIRONMENT, "KFTEST_PLATFORM", "HERE.TXT", ERROR_FILE_NOT_FOUND, ""},
    };
    // Drives count from A as 1, so 19 is S. Together with the next call this makes the root of S:
    // the current directory, where here.txt lies.
    ASSERT_EQ(DosSetDefaultDisk(19), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("S:\\"), NO_ERROR);
    for (const Row& row : rows) {
        EXPECT_EQ(DosSearchPath(row.control, row.path, row.name, buf, sizeof buf), row.rc)
            << row.name;
        if (row.rc == NO_ERROR) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), row.found);
        }
    }
    // S:\bin\tool.exe needs 15 characters and a zero, so 5 bytes cannot hold it.
    EXPECT_EQ(DosSearchPath(SEARCH_PATH, "S:\\BIN", "tool.exe", buf, 5), ERROR_BUFFER_OVERFLOW);
    PCSZ value = nullptr;
    ASSERT_EQ(DosScanEnv("KFTEST_HOST", &value), NO_ERROR);
    EXPECT_EQ(std::string(value), s.host("nope") + ":" + s.host("Macros"));
    EXPECT_EQ(DosScanEnv("KFTEST_UNSET_VARIABLE", &value), ERROR_ENVVAR_NOT_FOUND);
    ::chdir("/");
}

TEST(Modules, LoadByNameResolveAndName) {
    ::setenv("TESSARO_LIBPATH", "/nonexistent:" TESSARO_BIN_DIR, 1);
    HMODULE a = 0, b = 0;
    char fail[64] = {};
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "KFTESTMOD", &a), NO_ERROR);
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "kftestmod.dll", &b), NO_ERROR);
    // Case and the .dll ending do not make a different module: the second load yields the same
    // handle.
    EXPECT_EQ(a, b);
    PFN fn = nullptr;
    ASSERT_EQ(DosQueryProcAddr(a, 0, "KFTEST_ANSWER", &fn), NO_ERROR);
    // The generic pointer has to be cast to the function's true signature before the call.
    EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 42);
    EXPECT_EQ(DosQueryProcAddr(a, 0, "KFTEST_MISSING", &fn), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(DosQueryProcAddr(a, 1, nullptr, &fn), ERROR_PROC_NOT_FOUND);
    char name[4096];
    ASSERT_EQ(DosQueryModuleName(a, sizeof name, name), NO_ERROR);
    // The reported name is in upper case with backslashes, even though the module was found
    // through a host path.
    EXPECT_TRUE(std::string(name).ends_with("\\KFTESTMOD.DLL")) << name;
    EXPECT_EQ(std::string(name).find('/'), std::string::npos) << name;
    EXPECT_EQ(DosQueryModuleName(a, 4, name), ERROR_BAD_LENGTH);
    HMODULE found = 0;
    ASSERT_EQ(DosQueryModuleHandle("KfTestMod", &found), NO_ERROR);
    EXPECT_EQ(found, a);
    // Handle 0 stands for the running program.
    ASSERT_EQ(DosQueryModuleName(0, sizeof name, name), NO_ERROR);
    EXPECT_NE(std::string(name).find("kernel_tests"), std::string::npos);
    EXPECT_EQ(DosFreeModule(a), NO_ERROR);
    EXPECT_EQ(DosFreeModule(b), NO_ERROR);
    // Two loads were made, so two frees release the module and the third finds the handle invalid.
    EXPECT_EQ(DosFreeModule(a), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryProcAddr(a, 0, "KFTEST_ANSWER", &fn), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "NOSUCHMOD", &a), ERROR_MOD_NOT_FOUND);
    EXPECT_STREQ(fail, "NOSUCHMOD");
    ::unsetenv("TESSARO_LIBPATH");
}
