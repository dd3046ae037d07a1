// ACSLAN: the status command answered from the host's interfaces.
//
// DIR.STATUS fills the parameter table as an Ethernet adapter would report
// itself through the 802.2 interface: universal address = the permanent
// hardware address (the current one when the driver reports none), node
// address = the current one, no group or functional address, no SAPs or
// stations, configuration 0, utilisation not available, adapter type 256
// (1280 for wireless interfaces). The microcode level carries the driver's
// name in EBCDIC; offset 54 the link speed. Each adapter's parameter area
// (its interface name and ring number 0) lives in a private segment kept
// for the life of the process.
#include "platform/lan/acslan.h"

#include <array>
#include <cstring>
#include <mutex>

#include "platform/kernel/codepage.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/lan/lan_links.h"

namespace {

constexpr int kAdapters = 4;

void WriteLe16(BYTE* p, USHORT v) {
    p[0] = BYTE(v & 0xFF);
    p[1] = BYTE(v >> 8);
}
void WriteLe32(BYTE* p, ULONG v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
ULONG ReadLe32(const BYTE* p) {
    return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}

bool IsZero(const std::vector<std::uint8_t>& bytes) {
    for (auto b : bytes) {
        if (b != 0) return false;
    }
    return true;
}

// The adapters' parameter areas, one private segment for the process.
BYTE* AdapterArea(int adapter) {
    static BYTE* base = [] {
        SEL sel = 0;
        if (DosAllocSeg(kAdapters * ADAPTER_PARMS_SIZE, &sel, SEG_NONSHARED) != NO_ERROR) {
            return static_cast<BYTE*>(nullptr);
        }
        return static_cast<BYTE*>(DosSelToPtr(sel, 0));
    }();
    return base ? base + adapter * ADAPTER_PARMS_SIZE : nullptr;
}

void FillStatus(const lan::LinkInfo& link, int adapter, BYTE* table) {
    std::memset(table, 0, DIR_STATUS_SIZE);
    const auto& universal = link.permanentAddress.size() == 6 && !IsZero(link.permanentAddress)
                                ? link.permanentAddress
                                : link.address;
    std::memcpy(table + DS_UNIVERSAL_ADDRESS, universal.data(), 6);
    std::memcpy(table + DS_NODE_ADDRESS, link.address.data(), 6);
    for (int i = 0; i < 4; ++i)
        table[DS_FUNCTIONAL_ADDRESS + i] = BYTE(link.functional >> (24 - 8 * i));
    // Microcode level: no level numbers; the driver's name in EBCDIC.
    BYTE* microcode = table + DS_MICROCODE + 3;
    for (std::size_t i = 0; i < 7; ++i) {
        char c = i < link.driver.size() ? link.driver[i] : ' ';
        microcode[i] = CpFromUnicode(CP_037, char16_t(static_cast<unsigned char>(c)), 0x40);
    }
    WriteLe16(table + DS_ADAPTER_TYPE,
              link.wireless ? ADAPTER_TYPE_WIRELESS : ADAPTER_TYPE_ETHERNET);
    WriteLe16(table + DS_UTILISATION, 0xFFFF);
    WriteLe32(table + DS_LINK_SPEED, link.speedMbps);
    if (BYTE* area = AdapterArea(adapter)) {
        std::memset(area, 0, ADAPTER_PARMS_SIZE);
        std::strncpy(reinterpret_cast<char*>(area + AP_INTERFACE_NAME), link.name.c_str(), 15);
        WriteLe32(table + DS_ADAPTER_PARMS, DosPtrToToken(area));
    }
}

// The parameter table behind a far address, when all of it is ours to write.
BYTE* ParameterTable(ULONG farAddress) {
    auto* first = static_cast<BYTE*>(DosTokenToPtr(farAddress));
    auto* last = static_cast<BYTE*>(DosTokenToPtr(farAddress + DIR_STATUS_SIZE - 1));
    return first && last == first + DIR_STATUS_SIZE - 1 ? first : nullptr;
}

BYTE DirStatus(int adapter, ULONG farAddress) {
    BYTE* table = ParameterTable(farAddress);
    if (table == nullptr) return CCB_RC_INVALID_ADDRESS;
    auto links = lan::ReadLinks();
    if (!links) return CCB_RC_HOST_ERROR;
    auto adapters = lan::AdapterLinks(std::move(*links));
    if (adapter >= kAdapters || std::size_t(adapter) >= adapters.size()) return CCB_RC_NO_ADAPTER;
    const lan::LinkInfo& link = adapters[std::size_t(adapter)];
    if (link.returnCode) return *link.returnCode;
    FillStatus(link, adapter, table);
    return CCB_RC_OK;
}

}  // namespace

APIRET ACSLAN(PVOID ccb, PVOID /*scratch*/) {
    if (ccb == nullptr) return ERROR_INVALID_PARAMETER;
    static std::mutex mutex;  // one command at a time: the adapter areas are shared
    std::lock_guard lock(mutex);
    auto* block = static_cast<BYTE*>(ccb);
    BYTE rc = CCB_RC_INVALID_COMMAND;
    if (block[CCB_COMMAND] == LLC_DIR_STATUS) {
        rc = DirStatus(block[CCB_ADAPTER], ReadLe32(block + CCB_PARM_TAB));
    }
    block[CCB_RETCODE] = rc;
    return NO_ERROR;
}
