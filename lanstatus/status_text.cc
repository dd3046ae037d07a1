/*
 * Turns the raw codes, bit masks and byte arrays of an adapter's status into the strings shown on
 * screen. The functions keep no state and can be called in any order; each works from its
 * arguments alone. Data rate and early token release share one test for the token-ring family,
 * because the configuration byte's rate bit counts only there. Codes without a name give a
 * placeholder text instead of an error, so a table of unexpected values can still be displayed.
 */
#include "lanstatus/status_text.h"

#include <cstdio>

#include "platform/kernel/codepage.h"

namespace lanpeek {

namespace {

// The format must consume exactly six integers, as the bytes are promoted to int when passed. The
// longer of the two formats used gives 15 characters, well inside the buffer.
std::string Hex6(const char* format, const std::array<std::uint8_t, 6>& a) {
    char text[32];
    std::snprintf(text, sizeof text, format, a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

// Codes of the token-ring family, whose data rate follows configuration bit 0.
bool IsTokenRing(std::uint16_t type) {
    if (type == 64) return true;
    // Type 64 has to be accepted before this bound. Without the bound, 257 would pass as type 1,
    // since the switch looks at the low byte only.
    if (type > 63) return false;
    switch (type & 0xFF) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 17:
        case 32:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Takes bits from the low end of b and pushes them in at the low end of r, so the first one taken
// ends up highest: 0x01 becomes 0x80 and 0x10 becomes 0x08.
std::uint8_t ReverseBits(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = std::uint8_t(r << 1 | ((b >> i) & 1));
    return r;
}

std::string AddressText(const std::array<std::uint8_t, 6>& a) {
    return Hex6("x%02X%02X%02X%02X%02X%02X", a);
}

std::string CanonicalAddressText(const std::array<std::uint8_t, 6>& a) {
    std::array<std::uint8_t, 6> r;
    for (std::size_t i = 0; i < a.size(); ++i) r[i] = ReverseBits(a[i]);
    return Hex6("(x%02X%02X%02X%02X%02X%02X)", r);
}

std::string FunctionalAddressText(std::uint32_t f) {
    char text[16];
    // Shifting the bytes out from the top makes the text independent of the host's byte order.
    std::snprintf(text, sizeof text, "x%02X%02X%02X%02X", (f >> 24) & 0xFF, (f >> 16) & 0xFF,
                  (f >> 8) & 0xFF, f & 0xFF);
    return text;
}

std::vector<std::string> FunctionalNames(std::uint32_t f) {
    std::vector<std::string> names;
    for (unsigned bit = 0; bit < 32; ++bit) {
        // The one is a 32-bit unsigned value so that the shift is also defined for bit 31.
        if (!(f & (std::uint32_t{1} << bit))) continue;
        const char* name;
        switch (bit) {
            case 0:
                name = "Active Monitor";
                break;
            case 1:
                name = "Ring Parameter Server";
                break;
            case 3:
                name = "Ring Error Monitor";
                break;
            case 4:
                name = "Configuration Report Server";
                break;
            case 6:
                name = "Discovery Locate";
                break;
            case 7:
                name = "NETBIOS";
                break;
            case 8:
                name = "Bridge";
                break;
            case 11:
                name = "LAN Gateway";
                break;
            case 12:
                name = "Ring wiring concentrator";
                break;
            case 13:
                name = "LAN Manager";
                break;
            case 17:
                name = "LAN Station Manager";
                break;
            case 30:
                name = "Remote Program Update";
                break;
            default:
                // A bit without a name still adds an entry, so the list is as long as the number
                // of set bits: FFFFFFFF hex gives 32 entries and zero gives none.
                name = "Unknown";
                break;
        }
        std::string padded = name;
        // Pads with spaces to a fixed width. A name longer than 32 characters would be cut here;
        // the longest above has 27.
        padded.resize(32, ' ');
        names.push_back(padded);
    }
    return names;
}

// Four digits are a minimum, not a limit: 7 gives "0007" and 12345 keeps all five digits.
std::string CountText(unsigned count) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u", count);
    return text;
}

std::string AdapterTypeName(std::uint16_t type) {
    // Codes up to 31 are settled here, so 3 returns "Unknown" without reaching the second switch,
    // which holds the two remaining token-ring models, 32 and 64, and the other media.
    if (type <= 31) {
        switch (type & 0xFF) {
            case 1:
                return "Token-Ring Adapter, model 1";
            case 2:
                return "Token-Ring Adapter, model 2";
            case 4:
                return "Token-Ring Adapter, model 4";
            case 8:
                return "Token-Ring Adapter, model 8";
            case 16:
                return "Unknown or OEM Token-Ring Adapter";
            case 17:
                return "Token-Ring Adapter, model 17";
            default:
                return "Unknown";
        }
    }
    switch (type) {
        case 32:
            return "Token-Ring Adapter, model 32";
        case 64:
            return "Token-Ring Adapter, model 64";
        case 256:
            return "Ethernet";
        case 512:
            return "Lan On Coax";
        case 768:
            return "MAP 802.4";
        case 1024:
            return "FDDI";
        case 1025:
            return "FDDI Adapter, model 1";
        case 1280:
            return "Wireless";
        case 16384:
            return "Broadband PC Network Adapter, model 1";
        case 32768:
            return "Broadband PC Network Adapter, model 2";
        default:
            return "Unknown";
    }
}

std::string DataRateText(std::uint16_t type, std::uint8_t configuration, std::uint32_t speed) {
    // Token ring is decided first and ignores the link speed: type 16 with configuration 1 and
    // speed 1000 is still "16Mb".
    if (IsTokenRing(type)) return configuration & 0x01 ? "16Mb" : "4Mb";
    if ((type == 256 || type == 1280) && speed != 0 && speed != 0xFFFFFFFFu) {
        return std::to_string(speed) + "Mb";
    }
    switch (type) {
        case 256:
            return "10Mb";
        case 512:
        case 16384:
        case 32768:
            return "2Mb";
        case 768:
        case 1280:
            return "??? Mb";
        case 1024:
        case 1025:
            return "100 Mb";
        default:
            return "Unknown";
    }
}

std::string EarlyTokenReleaseText(std::uint16_t type, std::uint8_t configuration) {
    // Early token release is reported only at the 16 Mb rate, which is configuration bit 0. Bit 4
    // has the inverse sense: 0x01 gives "On" and 0x11 gives "Off".
    if (!IsTokenRing(type) || !(configuration & 0x01)) return "n/a";
    return configuration & 0x10 ? "Off" : "On";
}

std::string SharedRamText(std::uint8_t configuration) {
    static const char* const kSizes[] = {"8 KB", "16 KB", "32 KB", "64 KB"};
    // Bits 2 and 3 select the size, so 0x08 gives index 2, "32 KB". The mask keeps the index
    // within the four entries whatever the other bits are.
    return kSizes[(configuration >> 2) & 3];
}

std::string UtilisationText(std::uint16_t tenths) {
    // The marker must be tested before the division, or it would be shown as 6553%. The division
    // drops the tenths: 123 becomes 12.
    if (tenths == 0xFFFF) return "Not Available";
    char text[16];
    std::snprintf(text, sizeof text, "%3d%%", tenths / 10);
    return text;
}

std::string MicrocodeText(const std::array<std::uint8_t, 10>& m) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X%02X%02X", m[0], m[1], m[2]);
    std::string s = text;
    // Bytes 3 to 9 are converted one at a time from code page 037 to 437, so 0xC3 becomes C and
    // 0xF1 becomes 1.
    for (std::size_t i = 3; i < m.size(); ++i)
        s += char(CpTranslateChar(CP_037, CP_437, m[i], '.'));
    return s;
}

std::string RingNumberText(const std::array<std::uint8_t, 2>& ring) {
    char text[16];
    std::snprintf(text, sizeof text, "x%02X%02X", ring[0], ring[1]);
    return text;
}

std::string NoteText(BYTE rc, const std::string& name) {
    char text[96];
    // A failed command takes precedence over the interface name. The name is limited to 40
    // characters so that the whole line fits the buffer.
    if (rc != 0) {
        std::snprintf(text, sizeof text, "No status: return code x%02X", rc);
    } else if (name.empty()) {
        std::snprintf(text, sizeof text, "Status of the host's network interface");
    } else {
        std::snprintf(text, sizeof text, "Host network interface: %.40s", name.c_str());
    }
    return text;
}

std::string ProbeFailureText(const std::array<BYTE, 4>& c) {
    // One differing code is enough to list all four, so 1D, 3C, 1D, 1D shows the three absent
    // adapters as well.
    bool none = c[0] == 0x1D && c[1] == 0x1D && c[2] == 0x1D && c[3] == 0x1D;
    if (none) return "No LAN Adapters Present";
    char text[96];
    std::snprintf(text, sizeof text,
                  "Adap0 RC-x%02X Adap1 RC-x%02X \nAdap2 RC-x%02X Adap3 RC-x%02X", c[0], c[1], c[2],
                  c[3]);
    return text;
}

}  // namespace lanpeek
