// The command user exit: one export, KELPEXIT, that runs the network product's
// command "C:\GATWX" with a program name and up to nine arguments through the
// command processor named by COMSPEC.
//
// The argument block is in-process and uses native pointers (the caller and
// the library share one address space); counts and lengths keep their 16 bits.
#pragma once

#include "platform/kernel/types.h"

constexpr USHORT KELPEXIT_MAX_ARGS = 9;
/// Result of a call whose command could not be run (a message went to stderr).
constexpr USHORT KELPEXIT_FAILED = 1;

struct KELPARGS {
    USHORT count;                       ///< number of arguments, 0..9
    PCSZ args[KELPEXIT_MAX_ARGS];       ///< zero-terminated argument strings
    USHORT lengths[KELPEXIT_MAX_ARGS];  ///< stated lengths; the longer of these and the text counts
};

/// Runs "C:\GATWX <program> <arg1> ... <argn> " through "COMSPEC /c" and waits
/// for it. Returns 0 when the command ran (its own result is not reported);
/// KELPEXIT_FAILED, with a message on standard error, when it could not be
/// started (a line longer than the host passes, no processor). A block with
/// more than nine arguments runs nothing. Null strings count as empty.
extern "C" USHORT KELPEXIT(PCSZ program, const KELPARGS* args);

/// Type of KELPEXIT for callers that resolve it with DosQueryProcAddr.
using PFNKELPEXIT = USHORT (*)(PCSZ program, const KELPARGS* args);
