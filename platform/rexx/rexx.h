// The REXX interpreter interface: the SAA calls a program uses to run a macro
// under the interpreter (Regina), with system exits, external functions and the
// variable pool, plus RexxSetTrace and the interpreter's message texts.
//
// Records here use the platform's widths (32-bit lengths); the layer converts
// to and from the interpreter's own records at every call. Exit handlers get
// parameter blocks only for the system-I/O, initialisation and termination
// exits; exits of other function codes are passed to the interpreter unchanged.
// Commands of the environment "CMD" run as command lines through the user's
// shell; errors found while tokenising a macro reach its trace exit as those
// found while it runs do.
#pragma once

#include "platform/kernel/types.h"

/// A counted string. strptr null is the null string (no value).
struct RXSTRING {
    ULONG strlength;
    PCHAR strptr;
};
using PRXSTRING = RXSTRING*;

/// One entry of the exit list given to RexxStart, ended by RXENDLST.
struct RXSYSEXIT {
    PCSZ sysexit_name;
    LONG sysexit_code;
};
using PRXSYSEXIT = RXSYSEXIT*;
using PUCHAR = UCHAR*;
using PSHORT = SHORT*;
using PEXIT = PUCHAR;

// Exit function codes and subfunctions.
constexpr LONG RXENDLST = 0;
constexpr LONG RXSIO = 5;
constexpr LONG RXSIOSAY = 1;  ///< say: RXSIOSAY_PARM
constexpr LONG RXSIOTRC = 2;  ///< trace line: RXSIOTRC_PARM
constexpr LONG RXSIOTRD = 3;  ///< terminal read (pull): RXSIOTRD_PARM
constexpr LONG RXSIODTR = 4;  ///< interactive-trace read: RXSIODTR_PARM
constexpr LONG RXINI = 9;
constexpr LONG RXINIEXT = 1;
constexpr LONG RXTER = 10;
constexpr LONG RXTEREXT = 1;

// Exit handler results.
constexpr LONG RXEXIT_HANDLED = 0;
constexpr LONG RXEXIT_NOT_HANDLED = 1;
constexpr LONG RXEXIT_RAISE_ERROR = -1;

// Registration results.
constexpr APIRET RXEXIT_OK = 0;
constexpr APIRET RXEXIT_DUP = 10;
constexpr APIRET RXEXIT_NOTREG = 30;
constexpr APIRET RXFUNC_OK = 0;
constexpr APIRET RXFUNC_DEFINED = 10;
constexpr APIRET RXFUNC_NOTREG = 30;
constexpr APIRET RXARI_OK = 0;
constexpr APIRET RXARI_NOT_FOUND = 1;

// RexxStart call types.
constexpr LONG RXCOMMAND = 0;
constexpr LONG RXSUBROUTINE = 1;
constexpr LONG RXFUNCTION = 2;

struct RXSIOSAY_PARM {
    RXSTRING rxsio_string;
};
struct RXSIOTRC_PARM {
    RXSTRING rxsio_string;
};
/// The handler fills strptr (a buffer of strlength bytes on entry) and sets
/// strlength; a larger reply may point strptr at a block from RexxAllocateMemory.
struct RXSIOTRD_PARM {
    RXSTRING rxsiotrd_retc;
};
struct RXSIODTR_PARM {
    RXSTRING rxsiodtr_retc;
};

/// Exit handler: returns RXEXIT_HANDLED, RXEXIT_NOT_HANDLED or RXEXIT_RAISE_ERROR.
using RexxExitHandler = LONG(LONG function, LONG subfunction, PEXIT parameter);
/// External function: returns 0, or non-zero to raise "Incorrect call to routine".
/// result points at a 256-byte buffer on entry.
using RexxFunctionHandler = ULONG(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ queueName,
                                  PRXSTRING result);

// Variable pool.
constexpr UCHAR RXSHV_SET = 0x00;
constexpr UCHAR RXSHV_FETCH = 0x01;
constexpr UCHAR RXSHV_DROPV = 0x02;
constexpr UCHAR RXSHV_SYSET = 0x03;
constexpr UCHAR RXSHV_SYFET = 0x04;
constexpr UCHAR RXSHV_SYDRO = 0x05;
constexpr UCHAR RXSHV_NEXTV = 0x06;  ///< the next variable of the routine: name and value allocated
constexpr UCHAR RXSHV_OK = 0x00;
constexpr UCHAR RXSHV_NEWV = 0x01;
constexpr UCHAR RXSHV_LVAR = 0x02;
constexpr UCHAR RXSHV_TRUNC = 0x04;
constexpr UCHAR RXSHV_BADN = 0x08;
constexpr UCHAR RXSHV_MEMFL = 0x10;
constexpr UCHAR RXSHV_BADF = 0x80;
constexpr APIRET RXSHV_NOAVL = 0x90;  ///< no macro is running on this thread

/// One variable-pool request. For a fetch with shvvalue.strptr null the
/// interpreter allocates the value; free it with RexxFreeMemory.
struct SHVBLOCK {
    SHVBLOCK* shvnext;
    RXSTRING shvname;
    RXSTRING shvvalue;
    ULONG shvnamelen;
    ULONG shvvaluelen;
    UCHAR shvcode;
    UCHAR shvret;
};
using PSHVBLOCK = SHVBLOCK*;

/// Registers handler as exit name; the 8-byte userArea (may be null) is kept
/// and returned by RexxQueryExit.
APIRET RexxRegisterExitExe(PCSZ name, RexxExitHandler* handler, const UCHAR* userArea);
/// Copies the exit's 8-byte user area; *flag receives RXEXIT_OK when registered.
APIRET RexxQueryExit(PCSZ name, PCSZ module, PUSHORT flag, PUCHAR userArea);
APIRET RexxDeregisterExit(PCSZ name, PCSZ module);

APIRET RexxRegisterFunctionExe(PCSZ name, RexxFunctionHandler* handler);
APIRET RexxDeregisterFunction(PCSZ name);

/// Runs a macro. instore (may be null: the file programName is read) is the
/// pair source, image; with an empty image the source is tokenised and the
/// image returned in instore[1] (free it with RexxFreeMemory). Returns 0 when
/// the macro ran, a negative REXX error number, or a positive system error.
/// *returnCode receives the macro's numeric result where it has one.
LONG RexxStart(LONG argc, PRXSTRING argv, PCSZ programName, PRXSTRING instore, PCSZ envName,
               LONG callType, PRXSYSEXIT exits, PSHORT returnCode, PRXSTRING result);

/// Processes a chain of requests against the variables of the macro running on
/// the calling thread (call it from an exit or an external function). Returns
/// the OR of the blocks' shvret codes, or RXSHV_NOAVL.
APIRET RexxVariablePool(PSHVBLOCK request);

/// Puts the macro running on thread tid of process pid into interactive trace
/// (TRACE ?R). Called from the initialisation exit, the trace starts with the
/// macro's first clause. RXARI_NOT_FOUND when no macro of ours runs there.
/// Thread ids are those of RexxThreadId.
APIRET RexxSetTrace(PID pid, TID tid);
/// Raises the HALT condition in the macro running on thread tid of process pid:
/// at once when called on that thread (from an exit or an external function),
/// otherwise at that macro's next exit call. RXARI_NOT_FOUND when no macro of
/// ours runs there.
APIRET RexxSetHalt(PID pid, TID tid);
/// Id of the calling thread as RexxSetTrace expects it.
TID RexxThreadId();

PVOID RexxAllocateMemory(ULONG size);
APIRET RexxFreeMemory(PVOID block);

/// The interpreter's message texts by error number: file "REX.MSG" gives the
/// main text of error number ("REX0040: Incorrect call to routine"), "REXH.MSG"
/// its explanation: the detailed text the interpreter gave when that error last
/// ended a macro on this thread (empty when it has not). The text is cut to cb
/// bytes and not NUL-terminated; *length receives its length.
/// ERROR_MR_MID_NOT_FOUND for an unknown number, ERROR_MR_UN_ACC_MSGF for another file.
APIRET RexxGetMessage(PCSZ file, ULONG number, PCHAR buffer, ULONG cb, PULONG length);
