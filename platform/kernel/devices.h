// Device control: the serial ports "COM1" to "COM4" and the keyboard "KBD$".
//
// DosOpen("COMn") opens the host device that the system profile's application
// "Ports" maps key "COMn" to (default /dev/ttyS0 .. /dev/ttyS3). A value
// "exec:COMMAND" runs COMMAND through /bin/sh with its standard input and
// output as the line (a socket pair); closing the port hangs the program up
// (SIGHUP to its process group). Deny-all sharing takes the device for this
// open alone (ERROR_SHARING_VIOLATION while another open holds it).
//
// Reads on a port follow the device control block's read time-out; writes
// block. Controls a pseudo-terminal or socket cannot carry (parity, DTR, RTS,
// error counters) are accepted and have no effect there.
#pragma once
#include "platform/kernel/types.h"

constexpr ULONG IOCTL_ASYNC = 0x0001;
constexpr ULONG IOCTL_KEYBOARD = 0x0004;

constexpr ULONG ASYNC_SETBAUDRATE = 0x0041;   ///< parameter USHORT bit/s
constexpr ULONG ASYNC_SETLINECTRL = 0x0042;   ///< parameter LINECONTROL (3 bytes used)
constexpr ULONG ASYNC_SETDCBINFO = 0x0053;    ///< parameter DCBINFO
constexpr ULONG ASYNC_GETBAUDRATE = 0x0061;   ///< data USHORT
constexpr ULONG ASYNC_GETLINECTRL = 0x0062;   ///< data LINECONTROL
constexpr ULONG ASYNC_GETCOMMERROR = 0x006D;  ///< data USHORT, CE_* bits; reading clears
constexpr ULONG ASYNC_GETDCBINFO = 0x0073;    ///< data DCBINFO
constexpr ULONG KBD_GETHARDWAREID = 0x007A;   ///< data KBDHWID

struct LINECONTROL {
    BYTE bDataBits;  ///< 5..8
    BYTE bParity;    ///< 0 none, 1 odd, 2 even, 3 mark, 4 space
    BYTE bStopBits;  ///< 0 one, 1 one and a half, 2 two
    BYTE fTransBreak;
};

struct DCBINFO {
    USHORT usWriteTimeout;  ///< units of 0.01 s, value + 1
    USHORT usReadTimeout;   ///< units of 0.01 s, value + 1
    BYTE fbCtlHndShake;     ///< bits 0-1: DTR 0 off, 1 on, 2 input handshake
    BYTE fbFlowReplace;     ///< bit 0 transmit XON/XOFF, bit 1 receive XON/XOFF; bits 6-7 RTS
    BYTE fbTimeout;         ///< bits 1-2 read time-out: 1 normal, 2 wait for something, 3 none
    BYTE bErrorReplacementChar;
    BYTE bBreakReplacementChar;
    BYTE bXONChar;
    BYTE bXOFFChar;
};

constexpr BYTE MODE_DTR_CONTROL = 0x01;
constexpr BYTE MODE_AUTO_TRANSMIT = 0x01;
constexpr BYTE MODE_AUTO_RECEIVE = 0x02;
constexpr BYTE MODE_RTS_CONTROL = 0x40;
constexpr BYTE MODE_RTS_HANDSHAKE = 0x80;
constexpr BYTE MODE_NORMAL_TIMEOUT = 0x02;
constexpr BYTE MODE_WAIT_READ_TIMEOUT = 0x04;
constexpr BYTE MODE_NOWAIT_TIMEOUT = 0x06;

constexpr USHORT CE_RXOVER = 0x0001;    ///< receive queue overrun
constexpr USHORT CE_OVERRUN = 0x0002;   ///< receive hardware overrun
constexpr USHORT CE_RXPARITY = 0x0004;  ///< parity error
constexpr USHORT CE_FRAME = 0x0008;     ///< framing error

struct KBDHWID {
    USHORT cb;     ///< bytes of the record (8)
    USHORT idKbd;  ///< hardware id: the system profile's "Keyboard" "HardwareId", else 0
    USHORT usReserved1;
    USHORT usReserved2;
};

/// Category and function as above; parameter and data blocks with their sizes.
/// ERROR_INVALID_HANDLE for a handle that is no port or keyboard,
/// ERROR_INVALID_FUNCTION for another function, ERROR_INVALID_PARAMETER for a
/// block too small or a value the line cannot take.
APIRET DosDevIOCtl(HFILE device, ULONG category, ULONG function, PVOID params, ULONG cbParamsMax,
                   PULONG cbParams, PVOID data, ULONG cbDataMax, PULONG cbData);
