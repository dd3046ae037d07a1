// The printer ports "LPT1" to "LPT3" and their device monitors.
//
// A port carries print jobs as monitor records (little-endian, byte-exact):
//
//   offset 0  flag byte: MONFLAG_OPEN starts a job, MONFLAG_CLOSE ends it;
//             other bits are passed on unchanged
//          1  title byte: 0 for a data record; nonzero: a title record
//          2  device word, passed on unchanged
//          4  data; a title record holds two bytes, then the job title,
//             zero-terminated, from offset 6
//
// Writers. DosOpen("LPT1") starts a job (an open record), PortSetJobTitle
// sends a title record, every DosWrite sends data records of at most
// MON_RECORD_MAX bytes, and DosClose sends the close record and returns once
// the job has reached the port's device (its status is the device's: an open
// or write failure there comes back from DosWrite and DosClose). Jobs from
// several writers never mix: each waits for the job before it.
//
// Monitors. DosMonOpen and DosMonReg put a monitor into the port's chain:
// MONITOR_BEGIN first, MONITOR_DEFAULT and MONITOR_END after those already
// registered. Each monitor reads every record with DosMonRead and passes on
// (or replaces, adds, drops) records with DosMonWrite; what the last monitor
// writes goes to the device. With no monitor, jobs go straight to the device.
// A monitor that closes or dies leaves the chain at once; what it had read
// and not yet written is lost, and the job goes on without it.
//
// The device is the system profile's application "Ports", key "LPTn": a file
// (each job is appended), a device node, or "exec:COMMAND", run through
// /bin/sh once per job with the job's bytes on its standard input (for
// example "exec:lp -d QUEUE -o raw"; the job is done when the command ends,
// and a nonzero exit is ERROR_WRITE_FAULT). Without a value: /dev/lp0,
// /dev/lp1, /dev/lp2.
//
// The chain lives in a per-user port service, one process per port
// ("tessaro-portsvc LPTn"), started on first use beside the kernel library and
// ending when the port has no writer and no monitor. It owns the name
// "\PORT\LPTn" in the namespace of named objects, so only the same user's
// programs reach it.
#pragma once

#include "platform/kernel/types.h"

using HMONITOR = USHORT;
using PHMONITOR = HMONITOR*;

constexpr BYTE MONFLAG_OPEN = 0x01;
constexpr BYTE MONFLAG_CLOSE = 0x02;

/// The longest record a writer's DosWrite or PortSetJobTitle sends, header included.
constexpr USHORT MON_RECORD_MAX = 3250;
/// Header bytes of a record; a title record's title starts at MON_TITLE_OFFSET.
constexpr USHORT MON_HEADER_SIZE = 4;
constexpr USHORT MON_TITLE_OFFSET = 6;

/// Positions in the chain for DosMonReg.
constexpr USHORT MONITOR_DEFAULT = 0;
constexpr USHORT MONITOR_BEGIN = 1;
constexpr USHORT MONITOR_END = 2;

/// Smallest length word of a monitor buffer; a buffer of length n takes
/// records of at most n - MON_BUFFER_OVERHEAD bytes.
constexpr USHORT MON_BUFFER_MIN = 64;
constexpr USHORT MON_BUFFER_OVERHEAD = 20;

/// Opens a monitor handle on "LPT1".."LPT3" (any case, an ending colon
/// allowed). ERROR_MON_INVALID_PARMS for null arguments,
/// ERROR_MON_INVALID_DEVICE for another name, ERROR_OPEN_FAILED when the port
/// service cannot be reached.
APIRET DosMonOpen(PCSZ device, PHMONITOR monitor);

/// Registers the monitor with its input and output buffers, whose first
/// 16-bit word (little-endian) holds the buffer's length. ERROR_MON_INVALID_HANDLE
/// for an unknown handle, ERROR_MON_INVALID_PARMS for null buffers, buffers
/// another registration uses, a position above MONITOR_END or a second
/// registration, ERROR_MON_BUFFER_TOO_SMALL for a
/// length under MON_BUFFER_MIN, ERROR_NOT_ENOUGH_MEMORY when the port has
/// MON_CHAIN_MAX monitors already.
APIRET DosMonReg(HMONITOR monitor, PBYTE inBuffer, PBYTE outBuffer, USHORT position, USHORT index);
constexpr int MON_CHAIN_MAX = 16;

/// Reads the next record into record; *length is the room offered in, the
/// record's length out. DCWW_WAIT (0) blocks, DCWW_NOWAIT (1) returns
/// ERROR_MON_BUFFER_EMPTY when nothing waits. A record longer than the room
/// comes in pieces: each piece keeps the header, the open flag stays on the
/// first and the close flag on the last; a title is cut to fit.
/// ERROR_MON_INVALID_HANDLE when inBuffer is no registered buffer or the
/// monitor was closed, ERROR_BROKEN_PIPE when the port service ended.
APIRET DosMonRead(PBYTE inBuffer, USHORT wait, PBYTE record, PUSHORT length);

/// Passes a record on towards the device. ERROR_MON_INVALID_PARMS for a
/// record shorter than its header, ERROR_MON_DATA_TOO_LARGE for one longer
/// than the output buffer takes, ERROR_MON_INVALID_HANDLE as for DosMonRead.
APIRET DosMonWrite(PBYTE outBuffer, const BYTE* record, USHORT length);

/// Leaves the chain and frees the handle; a DosMonRead waiting on another
/// thread returns ERROR_MON_INVALID_HANDLE.
APIRET DosMonClose(HMONITOR monitor);

/// Sends the job title of a port opened with DosOpen (cut to fit one record).
/// ERROR_INVALID_HANDLE when file is no printer port.
APIRET PortSetJobTitle(HFILE file, PCSZ title);
