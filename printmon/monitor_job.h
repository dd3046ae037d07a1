// The monitor's record loop, one record at a time: job detection on the
// first data record (text is converted, PostScript passes), the first-record
// rewrites, the leading-sequence rule, title records, the capture file and
// the trailer. It knows nothing of the window or of how records arrive.
//
// A job starts with an open record. Its first data record longer than 5
// bytes decides it: it is text unless "%!" stands in the scanned range (every
// position but the last two) or the data begins with "statusdict". In that
// range ESC "%" becomes "%" (the printer-language escape becomes a comment
// line) and an end-of-file byte a blank. A text job gets the prolog before
// its first data record (after it when that record held ESC "%") and the
// trailer CR LF EOF before its close record.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "platform/kernel/types.h"
#include "printmon/settings.h"

namespace quill {

/// Where records go and who hears of capture-file failures.
class MonitorOutput {
  public:
    virtual ~MonitorOutput() = default;
    /// One whole record to the monitor output (header included).
    virtual APIRET WriteRecord(const BYTE* record, USHORT length) = 0;
    /// The settings as they are now (the dialogs change them on another thread).
    virtual MonitorSettings Settings() = 0;
    /// A capture-file call failed: call is "DosOpen " or "DosWrite ".
    virtual void CaptureFailed(const char* call, APIRET status) = 0;
};

/// Status that ends the record loop after the close record of an exit.
constexpr APIRET kStopAfterRecord = 30;
/// The job-title buffer holds at most this many characters.
constexpr size_t kJobNameChars = 4126;
/// Longest record the monitor writes (its reads are offered as much).
constexpr USHORT kRecordMax = 3250;

class MonitorJob {
  public:
    /// The capture file is outputFile in file mode, else dumpFile.
    MonitorJob(MonitorOutput& out, bool fileMode, std::string outputFile,
               std::string dumpFile = "QUILLMON.DMP");
    ~MonitorJob();

    /// Handles one record as read (length includes the header; the record may
    /// be rewritten in place). Returns 0, or kStopAfterRecord once the close
    /// record after an exit request has been handled.
    APIRET Handle(BYTE* record, USHORT length);

    /// The user asked to end (window thread).
    void RequestExit() { exitRequested_ = true; }
    /// The options dialog's dump switch (window thread); it only switches on.
    void SwitchDumpOn() { dump_ = true; }
    bool DumpOn() const { return dump_; }

    /// The job title as stored for the prolog: escaped for a PostScript
    /// string (backslashes doubled), "-" between jobs.
    const std::string& JobName() const { return jobName_; }

    /// Closes the capture file if one is open.
    void CloseCapture();

  private:
    struct Line;
    void Examine(BYTE* record, USHORT length, const MonitorSettings& s);
    void WriteProlog(const BYTE* header, const MonitorSettings& s);
    void WriteGenerated(const BYTE* header, std::string_view text, bool lineEnd);
    bool OpenCapture();
    void Capture(const BYTE* data, size_t n);
    void StoreTitle(const BYTE* record, USHORT length);

    MonitorOutput& out_;
    const bool fileMode_;
    const std::string outputFile_;
    const std::string dumpFile_;
    std::atomic<bool> exitRequested_{false};
    std::atomic<bool> dump_;

    bool jobStartPending_ = false;
    bool textJob_ = false;
    bool escapePercent_ = false;
    bool captureOpen_ = false;
    bool closeCaptureAfter_ = false;
    bool stopAfter_ = false;
    bool captureFailed_ = false;  // told once; tried again at the next job
    HFILE capture_ = 0;
    std::string jobName_ = "-";
    BYTE built_[kRecordMax + 2];  // rebuilt and generated records
};

/// The leading-sequence rule: data that begins with ESC "[" "K" keeps what
/// follows the byte after its first CR; without a CR only its last byte, as
/// a blank. Returns the kept data's offset and length within data (the blank
/// case rewrites the last byte).
void LeadingSequence(BYTE* data, size_t n, size_t* keepFrom, size_t* keepLength);

}  // namespace quill
