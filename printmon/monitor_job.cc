// The monitor's record handling (see monitor_job.h).
#include "printmon/monitor_job.h"

#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/printer_ports.h"
#include "printmon/job_date.h"
#include "printmon/prolog.h"
#include "printmon/ps_text.h"

namespace quill {

namespace {

// Processes a print job's records one at a time and turns plain text jobs into PostScript. Handle
// is the entry: an open record arms a check, Examine runs it on the next data record, and a text
// job normally gets a prolog ahead of its data and a trailer at its close. Title records are not
// passed on; they only set the name given to the prolog. Output goes to out_, to a capture file or
// to both, and flags set by one record steer how later ones are treated.
constexpr BYTE kEsc = 0x1B;
constexpr BYTE kEof = 0x04;
constexpr size_t kHeader = MON_HEADER_SIZE;

}  // namespace

void LeadingSequence(BYTE* data, size_t n, size_t* keepFrom, size_t* keepLength) {
    *keepFrom = 0;
    *keepLength = n;
    // Data that does not begin with ESC [ K is kept whole.
    if (n < 3 || data[0] != kEsc || data[1] != '[' || data[2] != 'K') return;
    const void* cr = std::memchr(data, '\r', n);
    if (cr != nullptr) {
        // Skips the CR and the byte after it: a CR at 7 in 20 bytes keeps 11 from offset 9. A CR
        // in the last place gives n + 1, cut back to n, so nothing is kept.
        const size_t from = static_cast<size_t>(static_cast<const BYTE*>(cr) - data) + 2;
        *keepFrom = from < n ? from : n;
        *keepLength = n - *keepFrom;
        return;
    }
    // Without a CR the data shrinks to one blank, written into the caller's buffer. A second call
    // on the same bytes gives the same result, which matters because Handle may make two.
    data[n - 1] = ' ';
    *keepFrom = n - 1;
    *keepLength = 1;
}

// The prolog's lines, each written as a record of its own behind the header.
struct MonitorJob::Line : LineSink {
    Line(MonitorJob& j, const BYTE* h) : job(j), header(h) {}
    void WriteLine(std::string_view text) override { job.WriteGenerated(header, text, true); }
    MonitorJob& job;
    // Borrowed, not copied, so the record must outlive this sink.
    const BYTE* header;
};

MonitorJob::MonitorJob(MonitorOutput& out, bool fileMode, std::string outputFile,
                       std::string dumpFile)
    : out_(out),
      fileMode_(fileMode),
      outputFile_(std::move(outputFile)),
      dumpFile_(std::move(dumpFile)),
      dump_(fileMode) {}

MonitorJob::~MonitorJob() {
    CloseCapture();
}

APIRET MonitorJob::Handle(BYTE* record, USHORT length) {
    if (length < kHeader) return NO_ERROR;  // nothing a port sends
    const MonitorSettings s = out_.Settings();
    const bool noHeader = s.noheader != 0;
    const bool ordinary = record[1] == 0;
    if (ordinary) {
        // Must stay ahead of the open flag's handling, so that an open record arms the check for
        // the next record, not for itself.
        if (length > 5 && jobStartPending_) Examine(record, length, s);
        if (record[0] & MONFLAG_OPEN) {
            // Lets the new job try the capture file again after a failure.
            captureFailed_ = false;
            jobStartPending_ = true;
            textJob_ = false;
            escapePercent_ = false;
        }
        if (record[0] & MONFLAG_CLOSE) {
            const bool trailer = textJob_ ? !noHeader : s.addeof != 0;
            // Written now, ahead of the close record that is passed on below.
            if (trailer) WriteGenerated(record, "\r\n\x04", false);
            textJob_ = false;
            // Deferred, because this record's own data is still to be captured.
            if (noHeader || fileMode_) closeCaptureAfter_ = true;
            jobStartPending_ = false;
            jobName_.assign(1, '-');  // (not = "-": a false -Wrestrict in GCC 12)
            // An exit request waits until the job has ended and this record is passed on.
            if (exitRequested_) stopAfter_ = true;
        }
    }
    if (dump_ || noHeader) {
        if (!captureOpen_ && (ordinary || !fileMode_)) OpenCapture();
        if (ordinary && length > kHeader) {
            size_t from = 0, n = 0;
            LeadingSequence(record + kHeader, length - kHeader, &from, &n);
            Capture(record + kHeader + from, n);
        }
    }
    if (closeCaptureAfter_) {
        CloseCapture();
        closeCaptureAfter_ = false;
    }
    if (!ordinary) {
        StoreTitle(record, length);
    } else {
        size_t from = 0, n = 0;
        if (length > kHeader) LeadingSequence(record + kHeader, length - kHeader, &from, &n);
        const BYTE* pass = record;
        USHORT passLength = length;
        // Only trimmed data needs a rebuilt record; otherwise the caller's buffer goes out as it
        // is.
        if (n != static_cast<size_t>(length - kHeader)) {
            std::memcpy(built_, record, kHeader);
            std::memmove(built_ + kHeader, record + kHeader + from, n);
            pass = built_;
            passLength = static_cast<USHORT>(kHeader + n);
        }
        if (!fileMode_) out_.WriteRecord(pass, passLength);
        // Examine held the prolog back for this job, so it follows the record instead of preceding
        // it.
        if (escapePercent_ && textJob_) {
            if (!noHeader) WriteProlog(record, s);
            escapePercent_ = false;
        }
    }
    return stopAfter_ ? kStopAfterRecord : NO_ERROR;
}

// The job's first data record: decides text or PostScript and rewrites it.
void MonitorJob::Examine(BYTE* record, USHORT length, const MonitorSettings& s) {
    textJob_ = true;
    for (size_t i = kHeader; i + 2 < length; ++i) {
        if (record[i] == '%' && record[i + 1] == '!') textJob_ = false;
        if (record[i] == kEsc && record[i + 1] == '%') {
            escapePercent_ = true;
            record[i] = '%';
        }
        // This byte would end the job early at a PostScript printer.
        if (record[i] == kEof) record[i] = ' ';
    }
    if (length - kHeader >= 10 && std::memcmp(record + kHeader, "statusdict", 10) == 0)
        textJob_ = false;
    // The record itself has not been sent yet, so the prolog goes out in front of it.
    if (textJob_ && s.noheader == 0 && !escapePercent_) WriteProlog(record, s);
    jobStartPending_ = false;
}

void MonitorJob::WriteProlog(const BYTE* header, const MonitorSettings& s) {
    Line line(*this, header);
    quill::WriteProlog(s, jobName_, JobDate(), line);
}

// A generated line (with CR LF) or the trailer (without, flag and title
// bytes zero) behind a copy of the current record's header. Generated
// records never open or close a job; a line longer than a record goes out in
// several.
void MonitorJob::WriteGenerated(const BYTE* header, std::string_view text, bool lineEnd) {
    std::string bytes(text);
    if (lineEnd) bytes += "\r\n";
    if (dump_) {
        if (!captureOpen_) OpenCapture();
        Capture(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    }
    // In file mode the capture file is the only output.
    if (fileMode_) return;
    BYTE head[kHeader];
    std::memcpy(head, header, kHeader);
    head[0] &= static_cast<BYTE>(~(MONFLAG_OPEN | MONFLAG_CLOSE));
    if (!lineEnd) head[0] = head[1] = 0;
    size_t done = 0;
    do {
        const size_t n = std::min<size_t>(bytes.size() - done, kRecordMax - kHeader);
        BYTE rec[kRecordMax];
        std::memcpy(rec, head, kHeader);
        std::memcpy(rec + kHeader, bytes.data() + done, n);
        out_.WriteRecord(rec, static_cast<USHORT>(kHeader + n));
        done += n;
    } while (done < bytes.size());
}

bool MonitorJob::OpenCapture() {
    // After a failure, no new open is tried until the next job's open record clears the flag.
    if (captureFailed_) return false;
    const std::string& name = fileMode_ ? outputFile_ : dumpFile_;
    ULONG action = 0;
    APIRET rc =
        DosOpen(name.c_str(), &capture_, &action, 0, FILE_NORMAL,
                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
    if (rc != NO_ERROR) {
        captureFailed_ = true;
        out_.CaptureFailed("DosOpen ", rc);
        return false;
    }
    captureOpen_ = true;
    return true;
}

void MonitorJob::Capture(const BYTE* data, size_t n) {
    if (!captureOpen_ || n == 0) return;
    ULONG written = 0;
    APIRET rc = DosWrite(capture_, data, static_cast<ULONG>(n), &written);
    // A short write that reports no error is treated as a full disk.
    if (rc == NO_ERROR && written != n) rc = ERROR_DISK_FULL;
    // Later writes are still tried, but a job's first failure is the only one reported.
    if (rc != NO_ERROR && !captureFailed_) {
        captureFailed_ = true;
        out_.CaptureFailed("DosWrite ", rc);
    }
}

void MonitorJob::CloseCapture() {
    // A second close does nothing, so the destructor can follow a close made by Handle.
    if (!captureOpen_) return;
    DosClose(capture_);
    captureOpen_ = false;
}

// The title from offset 6, zero-terminated or to the record's end, kept as
// the body of a PostScript string.
void MonitorJob::StoreTitle(const BYTE* record, USHORT length) {
    // Without a title byte the name stays as it was.
    if (length <= MON_TITLE_OFFSET) return;
    const char* title = reinterpret_cast<const char*>(record + MON_TITLE_OFFSET);
    const size_t n = strnlen(title, length - MON_TITLE_OFFSET);
    jobName_ = PsStringBody(std::string_view(title, n), kJobNameChars);
}

}  // namespace quill
