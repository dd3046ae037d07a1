// The spooler's printer definitions in the system profile:
//   "VX_SPOOLER"               key "PRINTER": default printer name followed by ";"
//   "VX_SPOOLER_PRINTER"       key printer name: "port;driver.device,...;queue,...;"
//   "VX_SPOOLER_PRINTER_DESCR" key printer name: description
// By default they describe the machine's CUPS destinations: printer and queue
// are the destination's name, the port "CUPS", the driver "CUPS" with the
// destination's make and model as device.
#pragma once

#include "platform/kernel/types.h"

/// Writes the CUPS destinations into the system profile when it defines no
/// printer yet (existing definitions are never touched). Without a CUPS server
/// nothing is written. Returns NO_ERROR, or ERROR_ACCESS_DENIED when the
/// profile cannot be written. Programs that print call it once at start (the
/// window layer does so when it initialises).
APIRET SplInitPrinterDefinitions();
