// Ids of the viewer's dialog and its controls.
#pragma once

namespace lanpeek {

constexpr unsigned short ID_DIALOG = 1259;

// The four buttons are addressed as IDC_ADAPTER0 plus the adapter number, so 500 to 503 must stay
// consecutive: adapter 2 is 502.
constexpr unsigned short IDC_ADAPTER0 = 500;  ///< radio buttons 500-503: adapters 0-3
constexpr unsigned short IDC_UNIVERSAL = 505;
constexpr unsigned short IDC_UNIVERSAL_CANONICAL = 506;
constexpr unsigned short IDC_LOCAL = 507;
constexpr unsigned short IDC_LOCAL_CANONICAL = 508;
constexpr unsigned short IDC_FUNCTIONAL = 510;
constexpr unsigned short IDC_FUNCTIONAL_NAMES = 511;  ///< list box
constexpr unsigned short IDC_MAX_SAPS = 512;
constexpr unsigned short IDC_OPEN_SAPS = 513;
constexpr unsigned short IDC_MAX_STATIONS = 514;
constexpr unsigned short IDC_OPEN_STATIONS = 515;
constexpr unsigned short IDC_DATA_RATE = 516;
constexpr unsigned short IDC_ADAPTER_TYPE = 518;
constexpr unsigned short IDC_UTILISATION = 519;
constexpr unsigned short IDC_MICROCODE = 520;
constexpr unsigned short IDC_EARLY_TOKEN_RELEASE = 521;
constexpr unsigned short IDC_RING_NUMBER = 522;
constexpr unsigned short IDC_NOTE = 528;  ///< one line of the viewer's own
constexpr unsigned short IDC_SHARED_RAM = 529;
// This is the highest field id. The dialog test reads every id from IDC_UNIVERSAL up to this one,
// so a field numbered above it would not be read there.
constexpr unsigned short IDC_VERSION = 530;

}  // namespace lanpeek
