// The monitor thread on a real port: jobs written to LPT1 reach the port's
// device converted (text) or untouched (PostScript); an exit request ends
// the loop after the next job; open failures; the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/printer_ports.h"
#include "platform/kernel/tones.h"
#include "platform/profile/profile.h"
#include "printmon/command_line.h"
#include "printmon/monitor_thread.h"
#include "printmon/tests/isolated.h"

namespace quill {
namespace {

using namespace std::chrono_literals;

// Runs RunMonitor on a second thread against LPT1, whose device is a file in the test's folder,
// and writes jobs to the port from the test's own thread. Each Write opens, titles, writes and
// closes the port and so makes one job. Start must come before the jobs to be checked, as it waits
// until the monitor is at work. The loop looks at an exit request when a job closes, so the
// request comes first, then one more job, then the join. The later cases need no second thread: a
// failed open, the message texts and the command line.
class MonitorThread : public Isolated {
  protected:
    void SetUp() override {
        // Comes first because it creates the folder that dir_ names, which the dump path is built
        // from.
        Isolated::SetUp();
        ctx_.settings = &settings_;
        ctx_.dumpFile = dir_ + "/QUILLMON.DMP";
    }
    void TearDown() override {
        // False if the test never called Start or has already joined. Otherwise the thread must
        // end before the folder goes and before ctx_, output_ and job_, which it uses, are
        // destroyed; destroying a joinable std::thread would also end the program.
        if (thread_.joinable()) {
            job_.RequestExit();
            Write("%!end\r\n");  // the close record after the request ends the loop
            thread_.join();
        }
        Isolated::TearDown();
    }
    void Start() {
        thread_ = std::thread([this] { RunMonitor(ctx_, output_, job_); });
        // Registered once a text job comes out converted.
        for (int i = 0; i < 500; ++i) {
            // A probe written before the monitor has registered reaches the device as it is, so
            // one job is not enough. The loop tries up to 500 times, 2 ms apart, until a prolog
            // shows up.
            Write("probe\r\n");
            if (Read(device()).find("%!PS-Adobe") != std::string::npos) break;
            std::this_thread::sleep_for(2ms);
        }
        // Takes away what the probes left, so that the test reads only its own job.
        std::filesystem::remove(device());
    }
    static APIRET Write(const std::string& data, const char* title = "job") {
        HFILE h = 0;
        ULONG action = 0, n = 0;
        APIRET rc = DosOpen("LPT1", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
        if (rc != NO_ERROR) return rc;
        PortSetJobTitle(h, title);
        rc = DosWrite(h, data.data(), static_cast<ULONG>(data.size()), &n);
        const APIRET closed = DosClose(h);
        // The port is closed whatever the write did, and the write's error takes precedence over
        // the close's.
        return rc != NO_ERROR ? rc : closed;
    }
    SettingsStore settings_;
    MonitorContext ctx_;
    // The order of the members matters: output_ refers to ctx_ and job_ to output_, so each has to
    // be built after the one it uses.
    PortOutput output_{ctx_};
    MonitorJob job_{output_, false, ""};
    std::thread thread_;
};

TEST_F(MonitorThread, TextJobsReachTheDeviceAsPostScriptAndPostScriptPassesUntouched) {
    Start();
    ASSERT_EQ(Write("Hello from the port\r\n", "C:\\NOTES\\A.TXT"), NO_ERROR);
    // Reads without waiting, so the converted job has to be on the device by the time Write's
    // DosClose returns.
    const std::string text = Read(device());
    EXPECT_EQ(text.rfind("%!PS-Adobe-1.0\r\n", 0), 0u);
    EXPECT_NE(text.find("(C:\\\\NOTES\\\\A.TXT) def "), std::string::npos);
    const std::string tail = "printtext\r\nHello from the port\r\n\r\n\x04";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    std::filesystem::remove(device());
    // Long enough to need several records: at 3246 data bytes each, the size render_test.cc uses,
    // these 10028 bytes fill four.
    const std::string ps = "%!PS-Adobe-3.0\r\n" + std::string(10000, 'p') + "\r\nshowpage\r\n";
    ASSERT_EQ(Write(ps), NO_ERROR);
    EXPECT_EQ(Read(device()), ps);
}

TEST_F(MonitorThread, AnExitRequestEndsTheLoopAfterTheNextJob) {
    Start();
    job_.RequestExit();
    // Begins with %! and so passes without a prolog; its close record is what ends the loop.
    ASSERT_EQ(Write("%!QuillMon Exit selected. \r\n"), NO_ERROR);
    thread_.join();
    EXPECT_EQ(ctx_.lastStatus.load(), kStopAfterRecord);
    EXPECT_FALSE(ctx_.openFailed);
    // The port works on without the monitor.
    std::filesystem::remove(device());
    // Plain text now arrives unconverted, which shows that the monitor is no longer attached to
    // the port.
    ASSERT_EQ(Write("plain\r\n"), NO_ERROR);
    EXPECT_EQ(Read(device()), "plain\r\n");
}

TEST_F(MonitorThread, AnUnknownDeviceFailsToOpenAndTheLoopEndsAtOnce) {
    ctx_.device = "LPT9";
    ToneRecordingStart();
    // Called directly, as it returns by itself here. The registration is tried even though the
    // open failed, which gives the second tone and leaves its status, not the open's, in
    // lastStatus.
    RunMonitor(ctx_, output_, job_);
    const std::vector<Tone> tones = ToneRecordingTake();
    ToneRecordingStop();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 220u);  // the open failed
    EXPECT_EQ(tones[1].frequency, 440u);  // and so did the registration
    EXPECT_EQ(tones[1].duration, 1000u);
    EXPECT_TRUE(ctx_.openFailed);
    EXPECT_EQ(ctx_.lastStatus.load(), ERROR_MON_INVALID_HANDLE);
}

TEST(MonitorMessages, EachStatusHasItsText) {
    struct Row {
        bool reg;
        APIRET status;
        const char* text;
    };
    // The same number reads differently for open and registration, as 379 does. A status without a
    // text of its own ends up as a bare number: 5 for the open, 87 for the registration.
    const Row rows[] = {
        {false, 110, "\n Monitor Open failed- LPT2"},
        {false, 379, "\n Monitor Open failed- Invalid Parms."},
        {false, 380, "\n Monitor Open failed- Invalid Device LPT2"},
        {false, 5, "\n DosMonOpen error 5"},
        {true, 8, "\n Insufficient memory for monitor"},
        {true, 165, "\n Monitors not supported on LPT2"},
        {true, 379, "\n Monitor Reg failed- Invalid Parms."},
        {true, 381, "\n Monitor Reg failed- (open failed)."},
        {true, 382, "\n Monitor Reg failed- Buffer too small."},
        {true, 87, "\n DosMonReg error 87"},
    };
    for (const Row& r : rows) EXPECT_EQ(MonitorFailureText(r.reg, r.status, "LPT2"), r.text);
}

TEST(QuillmonCommandLine, DeviceOutputFileAndTheirColons) {
    struct Row {
        std::vector<const char*> args;
        const char* device;
        const char* output;
        bool fileMode;
    };
    // One colon at the end is dropped from either name, before the two are compared: "LPT1" and
    // "LPT1:" count as equal, so the output name is kept but file mode stays off.
    const Row rows[] = {
        {{}, "LPT1", "", false},
        {{"LPT2:"}, "LPT2", "", false},
        {{"LPT2", "out.ps"}, "LPT2", "out.ps", true},
        {{"LPT3:", "c:"}, "LPT3", "c", true},
        {{"LPT1", "LPT1:"}, "LPT1", "LPT1", false},  // equal names: neither mode
    };
    for (const Row& r : rows) {
        std::vector<const char*> argv = {"quillmon"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        const CommandLine c = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(c.device, r.device);
        EXPECT_EQ(c.outputFile, r.output);
        EXPECT_EQ(c.fileMode, r.fileMode);
        // Naming a different output file switches the dump on as well.
        EXPECT_EQ(c.dump, r.fileMode);
        EXPECT_EQ(c.error, "");
    }
    const char* three[] = {"quillmon", "a", "b", "c"};
    EXPECT_NE(ParseCommandLine(4, three).error, "");
    const std::string longName(300, 'n');
    // A name of 300 characters is refused with an error text; the test does not fix its wording.
    const char* tooLong[] = {"quillmon", "LPT1", longName.c_str()};
    EXPECT_NE(ParseCommandLine(3, tooLong).error, "");
}

}  // namespace
}  // namespace quill
