// Default printer definitions from the CUPS destinations (see spooler.h).
#include "platform/graphics/spooler.h"

#include <cups/cups.h>

#include <string>

#include "platform/kernel/errors.h"
#include "platform/profile/profile.h"

APIRET SplInitPrinterDefinitions() {
    ULONG size = 0;
    // A size of 0 or 1 counts as no printer defined; anything larger leaves the profile as it is.
    if (PrfQueryProfileSize(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", nullptr, &size) && size > 1)
        return NO_ERROR;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    APIRET rc = NO_ERROR;
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        // An instance is another set of options for the same queue and shares its name, so it
        // would overwrite that printer's entry.
        if (d.instance) continue;
        const char* model = cupsGetOption("printer-make-and-model", d.num_options, d.options);
        const char* info = cupsGetOption("printer-info", d.num_options, d.options);
        std::string device = model ? model : "";
        // These characters separate the parts of an entry, so a model "Jet 4.2,PS" is stored as
        // "Jet 4 2 PS".
        for (char& c : device)
            if (c == ';' || c == ',' || c == '.') c = ' ';
        const std::string entry =
            std::string("CUPS;CUPS") + (device.empty() ? "" : "." + device) + ";" + d.name + ";";
        // A failed write is kept in rc but does not end the loop, so the remaining destinations
        // are still tried.
        if (!PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", d.name,
                                   entry.c_str()) ||
            !PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER_DESCR", d.name,
                                   info && *info ? info : d.name))
            rc = ERROR_ACCESS_DENIED;
        if (d.is_default) {
            const std::string def = std::string(d.name) + ";";
            if (!PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER", "PRINTER", def.c_str()))
                rc = ERROR_ACCESS_DENIED;
        }
    }
    cupsFreeDests(n, dests);
    return rc;
}
