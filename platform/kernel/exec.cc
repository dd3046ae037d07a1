// Starting programs and waiting for them.
//
// The argument block is the platform's: the program name, NUL, the argument
// string, NUL, NUL. The argument string is split on blanks and tabs into the
// child's argv, double quotes grouping (and dropped). A program name without
// a directory is looked for in the current directory, then along PATH.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/process.h"
#include "platform/kernel/resolve.h"
#include "platform/kernel/search.h"
#include "platform/kernel/spawn_attributes.h"

// POSIX leaves this declaration to the program. DosExecPgm hands the array to the child when the
// caller gives no environment block of its own.
extern char** environ;

namespace {

// One pass over the text, with the current word collected in cur. The input a "b c"d gives two
// arguments, a and b cd, because a quote switches grouping on or off without ending the word.
// There is no escape for a literal quote, and a quote left open groups everything up to the end of
// the text.
std::vector<std::string> splitArguments(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    bool inWord = false, quoted = false;
    for (const char* p = text; *p != 0; ++p) {
        char c = *p;
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even when nothing stands between the pair, so "" yields an
            // empty argument instead of vanishing.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) out.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(cur);
    return out;
}

// Copies as much of the name as fits and ends it with a NUL: with cb 5, EDITOR is stored as EDIT.
// The test for cb <= 0 has to come first, since cb - 1 would otherwise turn into a huge unsigned
// size.
void setFailName(PCHAR objName, LONG cb, const std::string& name) {
    if (objName == nullptr || cb <= 0) return;
    std::size_t n = name.size() < static_cast<std::size_t>(cb - 1)
                        ? name.size()
                        : static_cast<std::size_t>(cb - 1);
    std::memcpy(objName, name.data(), n);
    objName[n] = 0;
}

// A name holding a backslash, slash or colon goes through ResolvePath alone and must exist; PATH
// is not consulted for it. A bare name goes to SearchList, with /usr/bin:/bin standing in when
// PATH is unset.
APIRET locate(const std::string& program, std::string& host) {
    if (program.find_first_of("\\/:") != std::string::npos) {
        ResolvedPath r;
        if (APIRET rc = ResolvePath(program, r); rc != NO_ERROR) return rc;
        if (!r.exists) return ERROR_FILE_NOT_FOUND;
        host = r.host;
        return NO_ERROR;
    }
    const char* path = std::getenv("PATH");
    std::string found;
    return SearchList(SEARCH_CUR_DIRECTORY, path != nullptr ? path : "/usr/bin:/bin", program, true,
                      found, host);
}

// Translates a waitpid status for both DosExecPgm and DosWaitChild. A normal exit gives the exit
// code, of which the host keeps only the low 8 bits, so exit(256) arrives as 0. Otherwise
// codeResult is the signal number, and codeTerminate separates the fault signals listed below from
// the rest, such as SIGTERM.
void fillResult(int status, RESULTCODES* result) {
    if (result == nullptr) return;
    if (WIFEXITED(status)) {
        result->codeTerminate = TC_EXIT;
        result->codeResult = static_cast<ULONG>(WEXITSTATUS(status));
        return;
    }
    int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    switch (sig) {
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGABRT:
        case SIGTRAP:
            result->codeTerminate = TC_TRAP;
            break;
        default:
            result->codeTerminate = TC_KILLPROCESS;
            break;
    }
    result->codeResult = static_cast<ULONG>(sig);
}

}  // namespace

// Validates, locates the program, builds argv and the environment, spawns, then waits or returns
// according to flags. When the program can't be located or spawned, its name as the caller wrote
// it is left in objName.
APIRET DosExecPgm(PCHAR objName, LONG cbObjName, ULONG flags, PCSZ args, PCSZ env,
                  RESULTCODES* result, PCSZ program) {
    if (program == nullptr || *program == 0) return ERROR_INVALID_PARAMETER;
    if (flags != EXEC_SYNC && flags != EXEC_ASYNC && flags != EXEC_ASYNCRESULT)
        return ERROR_INVALID_FUNCTION;
    std::string host;
    if (APIRET rc = locate(program, host); rc != NO_ERROR) {
        setFailName(objName, cbObjName, program);
        return rc == ERROR_PATH_NOT_FOUND ? rc : ERROR_FILE_NOT_FOUND;
    }
    std::vector<std::string> argv;
    if (args != nullptr && *args != 0) {
        argv.push_back(args);
        // The argument string begins just past the first NUL: for EDIT, NUL, "a b" the length is
        // 4, so the text starts at offset 5. A block with a program name must therefore hold a
        // second terminated string, even an empty one.
        std::vector<std::string> rest = splitArguments(args + std::strlen(args) + 1);
        argv.insert(argv.end(), rest.begin(), rest.end());
    } else {
        argv.push_back(program);
    }
    std::vector<char*> argp;
    // argp points into the strings owned by argv, so argv must not grow or change between here and
    // the spawn.
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<char*> envp;
    if (env != nullptr) {
        // The environment is a run of NUL-terminated strings closed by an empty one. The entries
        // are used in place, so the block has to stay intact until posix_spawn returns.
        for (const char* e = env; *e != 0; e += std::strlen(e) + 1)
            envp.push_back(const_cast<char*>(e));
        envp.push_back(nullptr);
    }

    posix_spawnattr_t attr;
    InitSpawnAttributes(attr);
    pid_t pid;
    // posix_spawn returns the error number itself, so err is examined below and not errno.
    int err = ::posix_spawn(&pid, host.c_str(), nullptr, &attr, argp.data(),
                            env != nullptr ? envp.data() : environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        setFailName(objName, cbObjName, program);
        if (err == ENOENT) return ERROR_FILE_NOT_FOUND;
        if (err == ENOEXEC) return ERROR_BAD_EXE_FORMAT;
        return ApiFromErrno(err);
    }
    if (flags == EXEC_SYNC) {
        int status = 0;
        // A signal handler can interrupt the wait while the child still runs, so EINTR means wait
        // again.
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return ERROR_NO_CHILD_PROCESS;
        }
        fillResult(status, result);
        return NO_ERROR;
    }
    // There is no exit code yet, so codeResult carries the process id, which a caller using
    // EXEC_ASYNCRESULT can pass to DosWaitChild.
    if (result != nullptr) {
        result->codeTerminate = 0;
        result->codeResult = static_cast<ULONG>(pid);
    }
    if (flags == EXEC_ASYNC) {
        // Nobody will ask for the result: reap the child when it ends.
        std::thread([pid] {
            int status;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return NO_ERROR;
}

// A pid of 0 becomes -1, which makes waitpid accept any child; pidOut then tells which one ended.
// Waiting also reaps the child, so its result can be collected once.
APIRET DosWaitChild(ULONG action, ULONG option, RESULTCODES* result, PPID pidOut, PID pid) {
    if (action != DCWA_PROCESS && action != DCWA_PROCESSTREE) return ERROR_INVALID_PARAMETER;
    if (option != DCWW_WAIT && option != DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
    pid_t want = pid == 0 ? -1 : static_cast<pid_t>(pid);
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(want, &status, option == DCWW_NOWAIT ? WNOHANG : 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return ERROR_NO_CHILD_PROCESS;
    // waitpid returns 0 only under WNOHANG, when matching children exist but none has ended.
    if (got == 0) return ERROR_CHILD_NOT_COMPLETE;
    fillResult(status, result);
    if (pidOut != nullptr) *pidOut = static_cast<PID>(got);
    return NO_ERROR;
}

APIRET DosKillProcess(ULONG action, PID pid) {
    if (action != DKP_PROCESS && action != DKP_PROCESSTREE) return ERROR_INVALID_PARAMETER;
    // kill gives 0 and negative numbers a wider meaning: 0 signals the caller's own process group,
    // and a value above 0x7FFFFFFF would turn negative in the cast and address a group or many
    // processes.
    if (pid == 0 || pid > 0x7FFFFFFFu) return ERROR_INVALID_PROCID;
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        return errno == ESRCH ? ERROR_INVALID_PROCID : ApiFromErrno(errno);
    return NO_ERROR;
}
