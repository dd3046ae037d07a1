// lan_status_dump: one line per adapter 0-3 with what DIR.STATUS answered:
//   N rc=XX [universal=HEX node=HEX type=HEX speed=HEX microcode=HEX name=NAME ring=HEX]
#include <cstdio>
#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/lan/acslan.h"

namespace {

// Asks ACSLAN for the status of adapters 0 to 3 and prints one line for each, with the table
// fields as hex bytes in memory order, so numbers appear low byte first. One table in its own
// segment serves all four calls.
void Hex(const char* label, const BYTE* p, std::size_t n) {
    std::printf(" %s=", label);
    for (std::size_t i = 0; i < n; ++i) std::printf("%02x", p[i]);
}

ULONG Le32(const BYTE* p) {
    return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}

}  // namespace

int main() {
    SEL sel = 0;
    if (DosAllocSeg(DIR_STATUS_SIZE, &sel, SEG_NONSHARED) != 0) return 2;
    auto* table = static_cast<BYTE*>(DosSelToPtr(sel, 0));
    for (int adapter = 0; adapter < 4; ++adapter) {
        BYTE ccb[CCB_SIZE] = {};
        BYTE scratch[32] = {};
        // Refilled for each adapter, so no bytes of the previous answer can be taken for this
        // one's.
        std::memset(table, 0xFF, DIR_STATUS_SIZE);
        ccb[CCB_ADAPTER] = BYTE(adapter);
        ccb[CCB_COMMAND] = LLC_DIR_STATUS;
        ccb[CCB_RETCODE] = CCB_RC_PENDING;
        ULONG far = DosPtrToToken(table);
        for (int i = 0; i < 4; ++i) ccb[CCB_PARM_TAB + i] = BYTE(far >> (8 * i));
        ACSLAN(ccb, scratch);
        std::printf("%d rc=%02x", adapter, ccb[CCB_RETCODE]);
        if (ccb[CCB_RETCODE] == CCB_RC_OK) {
            Hex("universal", table + DS_UNIVERSAL_ADDRESS, 6);
            Hex("node", table + DS_NODE_ADDRESS, 6);
            Hex("type", table + DS_ADAPTER_TYPE, 2);
            Hex("speed", table + DS_LINK_SPEED, 4);
            Hex("microcode", table + DS_MICROCODE, 10);
            auto* area = static_cast<const BYTE*>(DosTokenToPtr(Le32(table + DS_ADAPTER_PARMS)));
            // Without a second area the line simply ends before name and ring.
            if (area != nullptr) {
                // The precision stops the print after 15 characters even if no NUL follows.
                std::printf(" name=%.15s", reinterpret_cast<const char*>(area + AP_INTERFACE_NAME));
                Hex("ring", area + AP_RING_NUMBER, 2);
            }
        }
        std::printf("\n");
    }
    // A refused adapter is no failure of the program; its code is in the line.
    return 0;
}
