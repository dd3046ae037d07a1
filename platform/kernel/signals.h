// Signals of the 16-bit family: Ctrl-C, Ctrl-Break and the end of the process
// asked for by another one, each with a handler the program installs.
//
// Ctrl-C is the terminal's interrupt (SIGINT), Ctrl-Break its quit key
// (SIGQUIT, usually Ctrl-\), and SIG_KILLPROCESS is SIGTERM (DosKillProcess,
// kill). The handler runs on a thread of the layer, never inside the host's
// signal context, while the program goes on; so it may make any platform call.
// After the handler was called, further signals of that number are held (one
// is kept) until the program acknowledges with SIGA_ACKNOWLEDGE, as on the
// platform. Children started later take the default actions back.
#pragma once

#include "platform/kernel/types.h"

constexpr USHORT SIG_CTRLC = 1;
constexpr USHORT SIG_KILLPROCESS = 3;
constexpr USHORT SIG_CTRLBREAK = 4;

constexpr USHORT SIGA_KILL = 0;         ///< the default action: the process ends
constexpr USHORT SIGA_IGNORE = 1;       ///< the signal is dropped
constexpr USHORT SIGA_ACCEPT = 2;       ///< the handler is called
constexpr USHORT SIGA_ERROR = 3;        ///< dropped (the sender sees no error here)
constexpr USHORT SIGA_ACKNOWLEDGE = 4;  ///< the handler is done: deliver the next one

constexpr APIRET ERROR_INVALID_SIGNAL_NUMBER = 209;

/// Called with the signal's argument (0 for these signals) and number.
using PFNSIGHANDLER = void (*)(USHORT sigArg, USHORT sigNum);

/// Sets what signal sigNum does; previous and previousAction (either may be
/// null) receive what it did before. SIGA_ACCEPT needs a handler;
/// SIGA_ACKNOWLEDGE changes nothing else. ERROR_INVALID_SIGNAL_NUMBER for
/// other signals, ERROR_INVALID_PARAMETER for a bad action.
APIRET DosSetSigHandler(PFNSIGHANDLER handler, PFNSIGHANDLER* previous, PUSHORT previousAction,
                        USHORT action, USHORT sigNum);
