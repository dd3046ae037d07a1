// The command user exit: one export, KELPEXIT, that runs the network product's
// command "C:\GATWX" with a program name and up to nine arguments through the
// command processor named by COMSPEC.
//
// The argument block is in-process and uses native pointers (the caller and
// the library share one address space); counts and lengths keep their 16 bits.
#pragma once

#include "platform/kernel/types.h"

constexpr USHORT KELPEXIT_MAX_ARGS = 9;

struct KELPARGS {
    USHORT count;                       ///< number of arguments, 0..9
    PCSZ args[KELPEXIT_MAX_ARGS];       ///< zero-terminated argument strings
    USHORT lengths[KELPEXIT_MAX_ARGS];  ///< stated lengths; the longer of these and the text counts
};

/// Runs "C:\GATWX <program> <arg1> ... <argn> " through "COMSPEC /c" and waits
/// for it. Always returns 0; the command's result is not reported. A block with
/// more than nine arguments runs nothing. Null strings count as empty.
extern "C" USHORT KELPEXIT(PCSZ program, const KELPARGS* args);

/// Type of KELPEXIT for callers that resolve it with DosQueryProcAddr.
using PFNKELPEXIT = USHORT (*)(PCSZ program, const KELPARGS* args);
