// The printer monitor's record loop as a port feeds it: any sequence of
// records (open, title, data, close, and whatever flags and lengths), with
// settings taken from the input too, through job detection, the rewrites,
// the prolog and the trailer. Every record written must fit a monitor record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/errors.h"
#include "printmon/monitor_job.h"

namespace {

class Sink : public quill::MonitorOutput {
  public:
    APIRET WriteRecord(const BYTE*, USHORT length) override {
        if (length < 4 || length > quill::kRecordMax) std::abort();
        return NO_ERROR;
    }
    quill::MonitorSettings Settings() override { return settings; }
    void CaptureFailed(const char*, APIRET) override {}
    quill::MonitorSettings settings;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 24) return 0;
    Sink sink;
    quill::MonitorSettings& s = sink.settings;
    SHORT values[12];  // settings, any values
    std::memcpy(values, data, sizeof values);
    s.point_size = values[0];
    s.TM = values[1];
    s.nframes = values[2];
    s.rotate = values[3];
    s.tccode = values[4];
    s.blcode = values[5];
    s.nlschars = values[6] & 1;
    s.bars = values[6] & 2;
    s.numbering = values[6] & 4;
    s.noblankpage = values[6] & 8;
    s.addeof = values[6] & 16;
    s.paper_height = values[7];
    s.paper_width = values[8];
    s.DY = values[9];
    s.lead_size = values[10];
    s.alttypesize = values[11];
    std::memcpy(s.STRING1, data + 2, 20);
    s.STRING1[20] = '\0';
    quill::MonitorJob job(sink, false, "");
    // Records: a length byte pair, then that many bytes (header included).
    size_t at = 24;
    BYTE record[quill::kRecordMax];
    while (at + 2 <= size) {
        size_t n = (data[at] | (data[at + 1] << 8)) % (quill::kRecordMax + 1);
        at += 2;
        if (n > size - at) n = size - at;
        std::memcpy(record, data + at, n);
        at += n;
        if (job.Handle(record, static_cast<USHORT>(n)) != NO_ERROR) break;
    }
    return 0;
}
