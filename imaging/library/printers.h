// The spooler's printer definitions as the print dialog and paxelconv read
// them: printer names (keys of "VX_SPOOLER_PRINTER" in the user and the
// system profile), their entries "port;driver[.device],...;queue[.x],...;",
// descriptions ("VX_SPOOLER_PRINTER_DESCR") and the default printer
// ("VX_SPOOLER", key "PRINTER", "NAME;").
#pragma once

#include <string>
#include <vector>

#include "imaging/shared/pxl.h"

/// Fills the record's printer, queue, driver, device and port names from an
/// entry (fields cut to their sizes); the other fields are left alone.
void ParsePrinterEntry(const std::string& name, const std::string& entry, PXLPRINTER* record);

/// The defined printers' names, each once (user profile first).
std::vector<std::string> PrinterNames();
/// The record of a defined printer, zeroed but for its names; false when the
/// printer is not defined.
bool ReadPrinter(const std::string& name, PXLPRINTER* record);
std::string PrinterDescription(const std::string& name);
/// The default printer's name without its ";", empty when none is set.
std::string DefaultPrinter();
