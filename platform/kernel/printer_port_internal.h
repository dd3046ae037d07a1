// Private to platform/kernel: DosOpen, DosWrite and DosClose hand printer
// ports to the writer side of printer_ports.cc.
#pragma once

#include "platform/kernel/types.h"

/// Connects to the port's service (1..3) as a writer and opens a job.
APIRET PrinterPortOpen(int port, PHFILE file);
/// True when file is a printer port opened by PrinterPortOpen.
bool PrinterPortIsHandle(HFILE file);
/// Buffers data into records of at most MON_RECORD_MAX bytes; returns the
/// device's failure once the service has reported one.
APIRET PrinterPortWrite(HFILE file, const void* buffer, ULONG cb, PULONG actual);
/// Sends the rest and the close record, waits until the job has reached the
/// device, closes the handle and returns the device's status.
APIRET PrinterPortClose(HFILE file);
