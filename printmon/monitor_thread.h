// The monitor thread: registers at the end of the device's monitor chain and
// runs the record loop until a read fails or an exit request's close record
// has passed; then it closes the monitor and the capture file.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/kernel/types.h"
#include "printmon/monitor_job.h"
#include "printmon/settings_store.h"

namespace quill {

/// What the monitor thread shares with the rest of the program.
struct MonitorContext {
    std::string device = "LPT1";
    bool fileMode = false;
    std::string outputFile;                 ///< the capture file in file mode
    std::string dumpFile = "QUILLMON.DMP";  ///< the capture file otherwise
    SettingsStore* settings = nullptr;
    /// A capture-file call failed ("DosOpen " or "DosWrite ", the status).
    std::function<void(const char* call, APIRET status)> captureFailed;

    std::atomic<bool> openFailed{false};  ///< the open or the registration failed
    std::atomic<APIRET> lastStatus{0};
};

/// The message the monitor thread writes to the standard error stream when
/// DosMonOpen (register false) or DosMonReg (register true) fails.
std::string MonitorFailureText(bool registration, APIRET status, const std::string& device);

/// The record loop's outputs for ctx: DosMonWrite to the given buffer.
class PortOutput : public MonitorOutput {
  public:
    explicit PortOutput(MonitorContext& ctx) : ctx_(ctx) {}
    APIRET WriteRecord(const BYTE* record, USHORT length) override;
    MonitorSettings Settings() override { return ctx_.settings->Get(); }
    void CaptureFailed(const char* call, APIRET status) override {
        if (ctx_.captureFailed) ctx_.captureFailed(call, status);
    }
    PBYTE out = nullptr;  ///< the registered output buffer

  private:
    MonitorContext& ctx_;
};

/// The thread's work: job writes through output (both built on ctx); the
/// window thread may call the job's RequestExit and SwitchDumpOn meanwhile.
void RunMonitor(MonitorContext& ctx, PortOutput& output, MonitorJob& job);

}  // namespace quill
