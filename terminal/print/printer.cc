/*
 * Finds the default printer in the profile, opens it for raw data and sends whole documents to it.
 * DefaultPrinter() reads the printer's name, then its definition, and ParsePrinterDefinition()
 * splits that into the parameters which OpenDefaultPrinter() passes to DevOpenDC.
 */
#include "terminal/print/printer.h"

#include <cstring>

#include "platform/profile/profile.h"

namespace twy {
namespace {

// Skips n fields with their semicolons and returns the next one: field 1 of "a;b;c" is "b". Too
// few fields give an empty view.
std::string_view field(std::string_view s, int n) {
    for (int i = 0; i < n; ++i) {
        const std::size_t semi = s.find(';');
        if (semi == std::string_view::npos) return {};
        s.remove_prefix(semi + 1);
    }
    return s.substr(0, s.find(';'));
}

// Sets at to the delimiter that ended the text, or to 0 when none was found.
std::string_view cut(std::string_view s, char* at = nullptr) {
    const std::size_t end = s.find_first_of(".,;");
    if (at) *at = end == std::string_view::npos ? 0 : s[end];
    return s.substr(0, end);
}

LONG escape(HDC hdc, LONG code, std::string_view data) {
    return DevEscape(hdc, code, static_cast<LONG>(data.size()),
                     reinterpret_cast<const BYTE*>(data.data()), nullptr, nullptr);
}

}  // namespace

// Missing fields come out empty, not as the defaults of PrinterOpen.
PrinterOpen ParsePrinterDefinition(std::string_view definition) {
    PrinterOpen p;
    p.logAddress = std::string(cut(field(definition, 2)));
    std::string_view driverField = field(definition, 1);
    char stop = 0;
    p.driver = std::string(cut(driverField, &stop));
    if (stop == '.') {
        // Taken from the whole field rather than the cut text, so later commas and dots stay in
        // the device name.
        std::string_view device = driverField.substr(p.driver.size() + 1);
        p.device = std::string(device.substr(0, 32));
    }
    return p;
}

PrinterOpen DefaultPrinter() {
    char name[129] = {};
    PrfQueryProfileString(HINI_PROFILE, "VX_SPOOLER", "PRINTER", "", name, sizeof name);
    if (char* semi = std::strchr(name, ';')) *semi = 0;  // stored as "name;"
    if (!name[0]) return PrinterOpen{};
    char definition[257] = {};
    if (!PrfQueryProfileString(HINI_PROFILE, "VX_SPOOLER_PRINTER", name, "", definition,
                               sizeof definition) ||
        !definition[0])
        return PrinterOpen{};
    return ParsePrinterDefinition(definition);
}

HDC OpenDefaultPrinter(HAB hab) {
    const PrinterOpen p = DefaultPrinter();
    DRIVDATA driv{};
    driv.cb = sizeof driv;
    std::strncpy(driv.szDeviceName, p.device.c_str(), sizeof driv.szDeviceName - 1);
    DEVOPENSTRUC dop{};
    dop.pszLogAddress = p.logAddress.c_str();
    dop.pszDriverName = p.driver.c_str();
    dop.pdriv = &driv;
    dop.pszDataType = "VX_Q_RAW";
    return DevOpenDC(hab, OD_QUEUED, "*", 4, &dop, NULLHANDLE);
}

bool PrintRawDocument(HDC hdc, const char* name, std::string_view bytes) {
    if (escape(hdc, DEVESC_STARTDOC, name) != DEV_OK) return false;
    // A started document is aborted when its data fail, so that it does not stay open on the
    // context.
    if (escape(hdc, DEVESC_RAWDATA, bytes) != DEV_OK) {
        escape(hdc, DEVESC_ABORTDOC, {});
        return false;
    }
    return escape(hdc, DEVESC_ENDDOC, {}) == DEV_OK;
}

}  // namespace twy
