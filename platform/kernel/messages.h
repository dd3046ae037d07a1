// Message files: numbered texts with %1..%9 inserts.
//
// A message file is built by tools/msgc from a text source; it is found by name
// in the current directory, along DPATH, in the running program's directory and
// in <program's directory>/../share/tessaro.
#pragma once

#include "platform/kernel/types.h"

constexpr APIRET ERROR_MR_MSG_TOO_LONG = 316;  ///< the text was cut to the buffer

/// Fetches message number msgNumber from file, with count inserts from table
/// replacing %1..%9, into buffer (not NUL-terminated; *length is its length).
/// ERROR_MR_MID_NOT_FOUND, ERROR_MR_UN_ACC_MSGF, ERROR_MR_INV_MSGF_FORMAT,
/// ERROR_MR_INV_IVCOUNT (count > 9). A missing message or file still yields a
/// text saying so in buffer, as the platform did.
APIRET DosGetMessage(PCHAR* table, ULONG count, PCHAR buffer, ULONG cb, ULONG msgNumber, PCSZ file,
                     PULONG length);
/// Replaces %1..%9 in message with the inserts.
APIRET DosInsMessage(PCHAR* table, ULONG count, PCSZ message, ULONG cbMessage, PCHAR buffer,
                     ULONG cb, PULONG length);
/// Writes cb bytes of message to file, breaking lines longer than 79 characters at blanks.
APIRET DosPutMessage(HFILE file, ULONG cb, PCSZ message);
