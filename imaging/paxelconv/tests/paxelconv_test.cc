// paxelconv from the shell: real processes, the real library and handler
// module installed by pxlinsta into a profile of the test's own.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/paxelconv/command_line.h"
#include "imaging/shared/tests/imaging_env.h"

namespace {

using imaging_test::Environment;
using imaging_test::RunProgram;
using imaging_test::RunResult;

// Both paths come from the build: the directory of the built programs and the handler tests'
// fixtures.
const std::string kBin = TESSARO_BIN_DIR;
const std::string kGif = std::string(HANDLER_FIXTURES) + "/gif/plasma.gif";

// Each test gets a new fixture and with it a new env_, so formats, printers and files set up by
// one test are not there for the next.
class Paxelconv : public ::testing::Test {
  protected:
    // The variables are set in the test process and inherited by the programs it runs. ASSERT ends
    // the test here when the install fails, since the test bodies rely on that setup.
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("TESSARO_LIBPATH", TESSARO_BIN_DIR, 1);
        ASSERT_EQ(RunProgram({kBin + "/pxlinsta", "-i", "PXLFMT16"}).code, 0);
    }
    // Runs the built paxelconv. The tests look in out for messages that Fail writes to stderr, so
    // the result has to carry both streams.
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), kBin + "/paxelconv");
        return RunProgram(args, true);
    }
    std::string host(const std::string& name) { return env_.host(name); }

    // Built before SetUp runs, so its environment is in place when pxlinsta is called.
    Environment env_;
};

TEST_F(Paxelconv, HelpVersionAndList) {
    RunResult help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: paxelconv IN OUT", 0), 0u) << help.out;
    RunResult version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("paxelconv ", 0), 0u);
    RunResult list = run({"--list"});
    EXPECT_EQ(list.code, 0) << list.out;
    // The fragments include the padding of List's columns. The blank after "load" matters: without
    // it a format that shows "load+save" would match as well.
    for (const char* line :
         {"Tessaro 1.1 Bitmap       BMP   load+save", "Windows 3.0 Bitmap       BMP   load ",
          "CompuServe GIF           GIF   load ", "Postscript               PS    save "})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;
}

TEST_F(Paxelconv, ConvertsByExtensionOrNamedFormat) {
    RunResult bmp = run({kGif, host("out.bmp")});
    ASSERT_EQ(bmp.code, 0) << bmp.out;
    EXPECT_EQ(env_.read("out.bmp").substr(0, 2), "BM");
    // Compares decoded pixels and not file bytes: both images are turned into raw 8-bit RGB, so
    // the check is that the conversion kept the picture.
    EXPECT_EQ(RunProgram({"convert", host("out.bmp"), "-depth", "8", "rgb:-"}).out,
              RunProgram({"convert", kGif, "-depth", "8", "rgb:-"}).out);
    // The named format wins over the .TXT extension, and "postscript" finds "Postscript" because
    // names are compared without case.
    RunResult ps = run({kGif, Environment::path("OUT.TXT"), "--format", "postscript"});
    ASSERT_EQ(ps.code, 0) << ps.out;
    EXPECT_EQ(env_.read("OUT.TXT").rfind("%!PS-Adobe-2.0", 0), 0u);
    // A relative name is the working directory's.
    RunResult here = RunProgram(
        {"sh", "-c", "cd '" + env_.root() + "' && '" + kBin + "/paxelconv' '" + kGif + "' rel.met"},
        true);
    EXPECT_EQ(here.code, 0) << here.out;
    EXPECT_TRUE(std::filesystem::exists(env_.root() + "/rel.met"));
}

// Each row breaks one thing and expects the message of the check that catches it. The output names
// differ from row to row, so a file left by one case cannot trip the next.
TEST_F(Paxelconv, FailuresSayWhyAndExitOne) {
    // Starts with a GIF signature, so it is recognised and then fails while loading; plain.txt
    // already fails at recognition.
    env_.write("text.gif", "GIF89a but nothing more");
    env_.write("plain.txt", "no image");
    env_.write("taken.bmp", "keep me");
    std::filesystem::create_directories(host("folder.gif"));
    // Opening a pipe that has no writer would block, so this case also shows that the file type is
    // checked before the input is opened.
    ASSERT_EQ(::mkfifo(host("fifo.gif").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        const char* says;
    } kCases[] = {
        {{host("plain.txt"), host("a.bmp")}, "The file format was not recognized"},
        {{host("text.gif"), host("b.bmp")}, "Loading was not successful"},
        {{kGif, host("taken.bmp")}, "exists already"},
        {{host("folder.gif"), host("c.bmp")}, "not a regular file"},
        {{host("fifo.gif"), host("d.bmp")}, "not a regular file"},
        {{host("none.gif"), host("e.bmp")}, "no such file"},
        {{kGif, host("f.bmp"), "--format", "Tessaro 9.9"}, "no format is called"},
        {{kGif, host("g.bmp"), "--format", "CompuServe GIF"}, "cannot save"},
        {{kGif, host("noextension")}, "has no extension"},
        {{kGif, host("h.xyz")}, "no format saves .xyz files"},
        {{kGif, host("i.bmp"), "--properties"}, "needs a display"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        RunResult r = run(c.args);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // The refused output must still hold its old content, and the failed runs must not have left
    // new files behind.
    EXPECT_EQ(env_.read("taken.bmp"), "keep me");
    for (const char* made : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp", "g.bmp"})
        EXPECT_FALSE(std::filesystem::exists(host(made))) << made;
}

// With the stored properties deleted, Properties returns an empty block, PxlSaveImage gets a null
// pointer, and the handler's own text has to come back behind the output's name.
TEST_F(Paxelconv, TheHandlersOwnErrorText) {
    ASSERT_EQ(
        RunProgram({kBin + "/profile", "delete", "Paxelware Format Info", "Adobe Postscript"}).code,
        0);
    RunResult r = run({kGif, host("out.ps")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("out.ps: No format properties were specified"), std::string::npos)
        << r.out;
}

// The text looked for is in two messages, the one for a library that does not start and the one
// for an empty format list, so the test holds whichever comes first.
TEST_F(Paxelconv, NothingInstalled) {
    ASSERT_EQ(RunProgram({kBin + "/pxlinsta", "-u", "PXLFMT16"}).code, 0);
    RunResult r = run({kGif, host("out.bmp")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("pxlinsta -i PXLFMT16"), std::string::npos) << r.out;
}

// Covers printing into a file and the refusals around it.
TEST_F(Paxelconv, PrintsOnADefinedPrinterIntoAFile) {
    // Defines the printer with a queue that does not exist. Printing into a file works all the
    // same, while the later case without --to-file has to fail.
    ASSERT_EQ(RunProgram({kBin + "/profile", "--system", "set", "VX_SPOOLER_PRINTER", "Office",
                          "FILE;CUPS;no-such-queue;"})
                  .code,
              0);
    RunResult printed = run({kGif, "--print", "Office", "--to-file", host("page.pdf")});
    ASSERT_EQ(printed.code, 0) << printed.out;
    EXPECT_EQ(env_.read("page.pdf").rfind("%PDF-", 0), 0u);
    // Ghostscript reads the whole page and draws it on a device that writes nothing, so a damaged
    // PDF shows in its exit code.
    RunResult gs = RunProgram(
        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", host("page.pdf")},
        true);
    EXPECT_EQ(gs.code, 0) << "Ghostscript opens the output: " << gs.out;

    // The third case needs the page.pdf written above. The last one has a valid printer, because
    // the printer is looked up before the input file.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } kCases[] = {
        {{kGif, "--print", "Nobody"}, "no printer is called \"Nobody\" (defined: Office)"},
        {{kGif, "--print", "Office"}, "Office: Printing was not successful"},  // no such queue
        {{kGif, "--print", "Office", "--to-file", host("page.pdf")}, "exists already"},
        {{host("none.gif"), "--print", "Office"}, "no such file"},
    };
    for (const auto& c : kCases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// Tests the parser alone, without processes or an installed library. In the rows that fail, action
// and format are only placeholders, as they are compared just when parsing succeeds.
TEST(PaxelconvCommandLine, Parsing) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        ConvertRequest::Action action;
        std::string format;
    } kCases[] = {
        {{"a", "b"}, true, ConvertRequest::CONVERT, ""},
        {{"a", "b", "--format", "PSEG"}, true, ConvertRequest::CONVERT, "PSEG"},
        {{"--format=Metafile", "a", "b"}, true, ConvertRequest::CONVERT, "Metafile"},
        {{"--list"}, true, ConvertRequest::LIST, ""},
        {{"a", "--help"}, true, ConvertRequest::HELP, ""},
        {{"--", "-a", "b"}, true, ConvertRequest::CONVERT, ""},
        {{"a"}, false, ConvertRequest::CONVERT, ""},
        {{"a", "b", "c"}, false, ConvertRequest::CONVERT, ""},
        {{"a", "b", "--format"}, false, ConvertRequest::CONVERT, ""},
        {{"a", "b", "--format="}, false, ConvertRequest::CONVERT, ""},
        {{"--list", "a"}, false, ConvertRequest::CONVERT, ""},
        {{"--format", "PSEG", "--properties"}, true, ConvertRequest::PROPERTIES, "PSEG"},
        {{"--properties"}, false, ConvertRequest::CONVERT, ""},
        {{"-x", "a", "b"}, false, ConvertRequest::CONVERT, ""},
        {{"a", "--print", "Office"}, true, ConvertRequest::PRINT, ""},
        {{"--print=Office", "a", "--to-file", "x.pdf"}, true, ConvertRequest::PRINT, ""},
        {{"a", "--print"}, false, ConvertRequest::CONVERT, ""},
        {{"a", "b", "--print", "Office"}, false, ConvertRequest::CONVERT, ""},
        {{"a", "--to-file", "x.pdf"}, false, ConvertRequest::CONVERT, ""},
        {{"a", "--print", "Office", "--format", "PSEG"}, false, ConvertRequest::CONVERT, ""},
    };
    for (const auto& c : kCases) {
        ConvertRequest r;
        std::string error;
        // The error text is printed with a mismatch, which shows which rule refused the line.
        EXPECT_EQ(ParseConvertRequest(c.args, &r, &error), c.ok) << c.args[0] << " " << error;
        if (c.ok) {
            EXPECT_EQ(r.action, c.action);
            EXPECT_EQ(r.format, c.format);
        }
    }
    // Covers the last component with its case kept, a period that belongs to a directory, and a
    // name that starts with its only period.
    EXPECT_EQ(ExtensionOf("C:\\DIR.X\\NAME.Bmp"), "Bmp");
    EXPECT_EQ(ExtensionOf("/a.b/name"), "");
    EXPECT_EQ(ExtensionOf(".profile"), "");
}

}  // namespace
