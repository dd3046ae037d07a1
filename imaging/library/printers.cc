/*
 * Reads printer definitions from the spooler's profile entries and cuts them into the fixed fields
 * of a printer record. PrinterNames gathers the keys of both profiles; ReadPrinter then looks up
 * one name, user profile before system profile, and passes the text to ParsePrinterEntry. Missing
 * values come back as empty strings, and the functions keep no state between calls.
 */
#include "imaging/library/printers.h"

#include <algorithm>
#include <cstring>

#include "platform/profile/profile.h"

namespace {

constexpr const char* kPrinters = "VX_SPOOLER_PRINTER";

// Cuts to size - 1 characters and adds the NUL, so size must be at least 1. A field of 9 bytes
// keeps the first 8 characters.
void CopyField(char* to, size_t size, const std::string& from) {
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Field number index of text split at separator ("" past the end).
std::string Field(const std::string& text, char separator, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = text.find(separator, start);
        if (start == std::string::npos) return {};
        ++start;
    }
    // For "a;b;c" and index 1, start is 2 and the next separator is at 3, which gives "b". Without
    // a further separator the length becomes huge and substr stops at the end of the text.
    return text.substr(start, text.find(separator, start) - start);
}

std::string ProfileString(HINI ini, PCSZ app, PCSZ key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(ini, app, key, &size) || size == 0) return {};
    std::string value(size, '\0');
    PrfQueryProfileString(ini, app, key, "", value.data(), size);
    // The size reported by the profile counts the ending NUL, so the string is cut to its real
    // length.
    value.resize(std::strlen(value.c_str()));
    return value;
}

}  // namespace

// "LPT1;DRV.Model,OTHER;QUEUE1.X;" gives port LPT1, driver DRV, device Model and queue QUEUE1:
// only the first name of a comma list counts. A driver without a period leaves the device empty.
void ParsePrinterEntry(const std::string& name, const std::string& entry, PXLPRINTER* record) {
    const std::string driver = Field(Field(entry, ';', 1), ',', 0);
    const size_t dot = driver.find('.');
    std::string queue = Field(Field(entry, ';', 2), ',', 0);
    queue = queue.substr(0, queue.find('.'));
    CopyField(record->szPrinterName, sizeof record->szPrinterName, name);
    CopyField(record->szQueueName, sizeof record->szQueueName, queue);
    CopyField(record->szDriverName, sizeof record->szDriverName, driver.substr(0, dot));
    CopyField(record->szDeviceName, sizeof record->szDeviceName,
              dot == std::string::npos ? std::string() : driver.substr(dot + 1));
    CopyField(record->szPortName, sizeof record->szPortName, Field(entry, ';', 0));
}

std::vector<std::string> PrinterNames() {
    std::vector<std::string> names;
    for (HINI ini : {HINI_USERPROFILE, HINI_SYSTEMPROFILE}) {
        ULONG size = 0;
        // Less than two bytes cannot hold a one-letter key with its NUL.
        if (!PrfQueryProfileSize(ini, kPrinters, nullptr, &size) || size < 2) continue;
        std::string keys(size, '\0');
        // A null key asks for the key names themselves: each ends with a NUL, and an empty one
        // closes the list.
        if (!PrfQueryProfileData(ini, kPrinters, nullptr, keys.data(), &size)) continue;
        for (size_t at = 0; at < size && keys[at] != '\0';) {
            std::string key = keys.c_str() + at;
            at += key.size() + 1;
            // A printer defined in both profiles appears once, at its place from the user profile.
            if (std::find(names.begin(), names.end(), key) == names.end())
                names.push_back(std::move(key));
        }
    }
    return names;
}

bool ReadPrinter(const std::string& name, PXLPRINTER* record) {
    std::string entry = ProfileString(HINI_USERPROFILE, kPrinters, name.c_str());
    if (entry.empty()) entry = ProfileString(HINI_SYSTEMPROFILE, kPrinters, name.c_str());
    if (entry.empty()) return false;
    *record = PXLPRINTER{};
    ParsePrinterEntry(name, entry, record);
    return true;
}

std::string PrinterDescription(const std::string& name) {
    return ProfileString(HINI_PROFILE, "VX_SPOOLER_PRINTER_DESCR", name.c_str());
}

std::string DefaultPrinter() {
    std::string value = ProfileString(HINI_PROFILE, "VX_SPOOLER", "PRINTER");
    // The stored value reads "NAME;", while the names it is compared with have no semicolon.
    if (!value.empty() && value.back() == ';') value.pop_back();
    return value;
}
