/*
 * Asks an adapter for its status and turns the raw reply into fields. IssueDirStatus runs the
 * command and copies out the parameter table, DecodeStatus splits that table, and the far address
 * found in it leads RingNumber and InterfaceName to the adapter's own area. ProbeAdapters runs the
 * same command over adapters 0 to 3 to find a usable one. Multi-byte fields are assembled byte by
 * byte, so neither alignment nor the host's byte order matters.
 */
#include "lanstatus/dir_status.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/kernel/memory.h"

namespace lanpeek {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// The adapter parameter area when its far address names 46 bytes of this
// process.
const std::uint8_t* AdapterArea(std::uint32_t far) {
    auto* first = static_cast<const std::uint8_t*>(DosTokenToPtr(far));
    // Translating both ends catches an area that runs past its segment: an offset near FFFF hex
    // carries into the selector half, and the result is then null or not contiguous with the first
    // byte.
    auto* last = static_cast<const std::uint8_t*>(DosTokenToPtr(far + AP_RING_NUMBER + 1));
    return first && last == first + AP_RING_NUMBER + 1 ? first : nullptr;
}

}  // namespace

BYTE IssueDirStatus(int adapter, ParameterTable* out) {
    // The table needs a far address: it lives in a segment of its own.
    SEL sel = 0;
    if (DosAllocSeg(DIR_STATUS_SIZE, &sel, SEG_NONSHARED) != 0) return CCB_RC_PENDING;
    auto* table = static_cast<std::uint8_t*>(DosSelToPtr(sel, 0));
    // Fields the interface leaves alone stay all ones, which for utilisation and link speed means
    // not available.
    std::memset(table, 0xFF, DIR_STATUS_SIZE);
    // Seven bytes: the six characters and the closing NUL.
    std::memcpy(table + 8, "ZebV16", 7);

    std::uint8_t ccb[CCB_SIZE] = {};
    std::uint8_t scratch[32] = {};
    ccb[CCB_ADAPTER] = std::uint8_t(adapter);
    ccb[CCB_COMMAND] = LLC_DIR_STATUS;
    ccb[CCB_RETCODE] = CCB_RC_PENDING;
    ULONG far = DosPtrToToken(table);
    // The address goes in low byte first: 12345678 hex is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) ccb[CCB_PARM_TAB + i] = std::uint8_t(far >> (8 * i));
    ACSLAN(ccb, scratch);

    // The interface completes by storing the return code.
    std::atomic_ref<std::uint8_t> rc(ccb[CCB_RETCODE]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The pending code set before the call is what this loop waits to see replaced; the deadline
    // keeps a silent adapter from blocking the caller forever.
    while (rc.load() == CCB_RC_PENDING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::memcpy(out->data(), table, DIR_STATUS_SIZE);
    DosFreeSeg(sel);
    return rc.load();
}

AdapterStatus DecodeStatus(const ParameterTable& t) {
    AdapterStatus s{};
    std::memcpy(s.universal.data(), t.data() + DS_UNIVERSAL_ADDRESS, 6);
    std::memcpy(s.node.data(), t.data() + DS_NODE_ADDRESS, 6);
    // The one field read high byte first: C0 00 00 01 becomes C0000001 hex. The other numbers are
    // low byte first, so a utilisation of 2C 01 is 300, or 30.0 percent.
    s.functional = Be32(t.data() + DS_FUNCTIONAL_ADDRESS);
    s.maxSaps = t[DS_MAX_SAPS];
    s.openSaps = t[DS_OPEN_SAPS];
    s.maxStations = t[DS_MAX_STATIONS];
    s.openStations = t[DS_OPEN_STATIONS];
    s.configuration = t[DS_CONFIGURATION];
    std::memcpy(s.microcode.data(), t.data() + DS_MICROCODE, 10);
    s.adapterParms = Le32(t.data() + DS_ADAPTER_PARMS);
    s.adapterType = Le16(t.data() + DS_ADAPTER_TYPE);
    s.utilisation = Le16(t.data() + DS_UTILISATION);
    s.linkSpeed = Le32(t.data() + DS_LINK_SPEED);
    return s;
}

std::optional<std::array<std::uint8_t, 2>> RingNumber(std::uint32_t adapterParms) {
    const std::uint8_t* area = AdapterArea(adapterParms);
    if (area == nullptr) return std::nullopt;
    return std::array<std::uint8_t, 2>{area[AP_RING_NUMBER], area[AP_RING_NUMBER + 1]};
}

std::string InterfaceName(std::uint32_t adapterParms) {
    const std::uint8_t* area = AdapterArea(adapterParms);
    if (area == nullptr) return {};
    const char* name = reinterpret_cast<const char*>(area + AP_INTERFACE_NAME);
    // The length is bounded because a name of 16 characters may have no closing NUL.
    return std::string(name, strnlen(name, 16));
}

Probe ProbeAdapters() {
    Probe probe;
    for (int adapter = 0; adapter < 4; ++adapter) {
        ParameterTable table;
        BYTE rc = IssueDirStatus(adapter, &table);
        probe.codes[adapter] = rc == 0x0C ? 0 : rc;
        // 4 doubles as "none yet", so only the first usable adapter is taken: codes 1, 0, 0, 1
        // select adapter 1.
        if (probe.codes[adapter] == 0 && probe.selected == 4) probe.selected = adapter;
    }
    return probe;
}

}  // namespace lanpeek
