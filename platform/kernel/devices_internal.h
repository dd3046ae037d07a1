// Device handles inside the file services: DosOpen, DosRead and DosClose
// hand the device names and handles to the device code.
#pragma once
#include <string>

#include "platform/kernel/types.h"

/// 1..4 for "COM1".."COM4" (any case), else 0.
int SerialPortNumber(const std::string& name);
APIRET SerialOpen(int port, bool exclusive, bool noInherit, PHFILE file);
/// True when file is an open port (its reads follow the read time-out).
bool SerialIsPort(HFILE file);
APIRET SerialRead(HFILE file, PVOID buffer, ULONG cb, PULONG actual);
/// Forgets a port's state and hangs up its program before the handle closes.
void SerialForget(HFILE file);
APIRET SerialIoctl(HFILE file, ULONG function, PVOID params, ULONG cbParamsMax, PULONG cbParams,
                   PVOID data, ULONG cbDataMax, PULONG cbData);

bool KeyboardIsName(const std::string& name);
APIRET KeyboardOpen(bool noInherit, PHFILE file);
bool KeyboardIsHandle(HFILE file);
void KeyboardForget(HFILE file);
APIRET KeyboardIoctl(HFILE file, ULONG function, PVOID data, ULONG cbDataMax, PULONG cbData);
