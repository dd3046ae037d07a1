// The default printer: its definition in the system profile ("PRINTER" of
// "VX_SPOOLER" names it, "VX_SPOOLER_PRINTER" defines it as
// "port;driver.device,...;queue,...;") opened as a raw device context.
#pragma once
#include <string>
#include <string_view>

#include "platform/graphics/dev.h"

namespace twy {

/// The open parameters of a printer (defaults: queue "LPT1Q", driver "ZEBNULL").
struct PrinterOpen {
    std::string logAddress = "LPT1Q";
    std::string driver = "ZEBNULL";
    std::string device;  ///< the driver data's device name (at most 32 characters)
};

/// The fields of a printer definition: the queue is the third field and the
/// driver the second, each cut at the first ".", "," or ";"; text after a
/// "." in the driver field, up to the next ";", is the device name.
PrinterOpen ParsePrinterDefinition(std::string_view definition);

/// The default printer's parameters (the defaults when none is defined).
PrinterOpen DefaultPrinter();

/// Opens the default printer, queued, for raw data ("VX_Q_RAW"); 0 when it
/// cannot be opened.
HDC OpenDefaultPrinter(HAB hab);

/// A raw document on an open printer: starts it, sends the bytes, ends it.
bool PrintRawDocument(HDC hdc, const char* name, std::string_view bytes);

}  // namespace twy
