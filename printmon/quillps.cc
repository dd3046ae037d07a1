// quillps: the monitor's conversion as a filter. Plain text on standard input
// (or in FILE) comes out on standard output as the PostScript job the monitor
// would send (prolog, text, trailer), with the settings stored in the user
// profile; PostScript passes unchanged. Arguments follow the CUPS filter
// convention: JOB USER TITLE COPIES OPTIONS [FILE], or none at all.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/printer_ports.h"
#include "platform/kernel/standard_options.h"
#include "printmon/monitor_job.h"
#include "printmon/settings.h"

namespace {

// Feeds a MonitorJob the records a print job would bring: an open record, a title record when
// there are arguments, the text in blocks, and a close record, in that order. The job hands its
// result to StdoutOutput, which drops each record's header and writes the rest to standard output.
// Read and write errors do not stop the run at once; they are looked at after the close record and
// decide the exit code.
constexpr const char* kUsage =
    "usage: quillps [JOB USER TITLE COPIES OPTIONS [FILE]]\n"
    "Turns plain text into a PostScript job as the printer monitor quillmon does:\n"
    "the prolog with the fonts, margins and page layout stored in the user\n"
    "profile (application \"QUILLMON\"), the text, and the trailer. PostScript\n"
    "input passes unchanged. The text is read from FILE, else standard input; the\n"
    "job goes to standard output. The arguments are those of a CUPS filter: TITLE\n"
    "is the job title the margin texts can print; JOB, USER, COPIES and OPTIONS\n"
    "are accepted and not used (copies are left to the rest of the CUPS chain).\n"
    "Exit code: 0, or 1 when the input cannot be read or the output written.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

class StdoutOutput : public quill::MonitorOutput {
  public:
    explicit StdoutOutput(const quill::MonitorSettings& s) : settings_(s) {
        settings_.noheader = 0;  // capture settings do not apply to a filter
    }
    // length counts the header, so it must be at least MON_HEADER_SIZE; a record with the header
    // alone writes nothing. A short write is remembered in failed_ and still answered with
    // NO_ERROR, leaving the report to main.
    APIRET WriteRecord(const BYTE* record, USHORT length) override {
        const size_t n = length - MON_HEADER_SIZE;
        if (std::fwrite(record + MON_HEADER_SIZE, 1, n, stdout) != n) failed_ = true;
        return NO_ERROR;
    }
    quill::MonitorSettings Settings() override { return settings_; }
    void CaptureFailed(const char*, APIRET) override {}
    bool failed() const { return failed_; }

  private:
    quill::MonitorSettings settings_;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // A result of 0 or more is the exit code of an option already answered; a negative one means
    // carry on.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "quillps", kUsage); rc >= 0)
        return rc;
    if (argc != 1 && argc != 6 && argc != 7) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const bool cups = argc > 1;
    // CUPS takes the level of a filter's message from a prefix such as "ERROR:" on standard error.
    const char* prefix = cups ? "ERROR: quillps: " : "quillps: ";
    FILE* in = stdin;
    if (argc == 7 && (in = std::fopen(argv[6], "rb")) == nullptr) {
        std::fprintf(stderr, "%scannot open %s: %s\n", prefix, argv[6], std::strerror(errno));
        return 1;
    }
    quill::MonitorSettings settings;
    quill::LoadSettings(settings);
    StdoutOutput out(settings);
    quill::MonitorJob job(out, false, "");

    BYTE record[quill::kRecordMax] = {MONFLAG_OPEN, 0, 0, 0};
    job.Handle(record, MON_HEADER_SIZE);
    if (cups) {
        BYTE title[quill::kRecordMax] = {0, 1, 0, 0, 0, 0};
        // The limit leaves room for the closing NUL, which the zeroed array already holds; the
        // length passed on counts it.
        const size_t n = strnlen(argv[3], quill::kRecordMax - MON_TITLE_OFFSET - 1);
        std::memcpy(title + MON_TITLE_OFFSET, argv[3], n);
        job.Handle(title, static_cast<USHORT>(MON_TITLE_OFFSET + n + 1));
    }
    for (;;) {
        // The same buffer carried the open record, so its flag must be cleared before text goes
        // out in it.
        record[0] = record[1] = record[2] = record[3] = 0;
        const size_t n =
            std::fread(record + MON_HEADER_SIZE, 1, sizeof record - MON_HEADER_SIZE, in);
        if (n == 0) break;
        job.Handle(record, static_cast<USHORT>(MON_HEADER_SIZE + n));
    }
    const bool readFailed = std::ferror(in) != 0;
    BYTE close[MON_HEADER_SIZE] = {MONFLAG_CLOSE, 0, 0, 0};
    // Sent after a read error too, so that the job is ended properly before the exit code reports
    // the failure.
    job.Handle(close, MON_HEADER_SIZE);
    // Output may still sit in the stdio buffer, so a full disk, for example, can first show up in
    // this flush.
    if (std::fflush(stdout) != 0 || out.failed()) {
        std::fprintf(stderr, "%scannot write the job: %s\n", prefix, std::strerror(errno));
        return 1;
    }
    if (readFailed) {
        std::fprintf(stderr, "%scannot read the text\n", prefix);
        return 1;
    }
    return 0;
}
