// Character video in a window: a presentation space of rows x columns cells
// (character byte in code page 437, attribute byte: low nibble foreground,
// high nibble background, bit 3 intensity), written by the Vio* calls and
// painted into the window it is associated with.
//
// Calls return 0 on success or a status below. Positions outside the space
// are refused with ERROR_VIO_ROW / ERROR_VIO_COL and change nothing.
#pragma once

#include "platform/graphics/gpi.h"

using HVPS = USHORT;
using PHVPS = HVPS*;
using PSHORT = SHORT*;

constexpr USHORT ERROR_VIO_INVALID_HANDLE = 436;
constexpr USHORT ERROR_VIO_INVALID_PARMS = 421;
constexpr USHORT ERROR_VIO_ROW = 358;
constexpr USHORT ERROR_VIO_COL = 359;
constexpr USHORT ERROR_VIO_NO_CELL_SIZE = 494;

/// Creates a space of rows x cols cells (at most 255 x 255), every cell blank
/// (space, attribute 7). format 0 (1 attribute byte), attrs 1, reserved 0.
USHORT VioCreatePS(PHVPS hvps, SHORT rows, SHORT cols, SHORT format, SHORT attrs, HVPS reserved);
USHORT VioDestroyPS(HVPS hvps);
/// Associates the space with a window's device context (NULLHANDLE dissociates).
/// Writes then repaint the window; the cell size starts at the smallest available.
USHORT VioAssociate(HDC hdc, HVPS hvps);

/// The teletype write: characters at the cursor, which advances; CR, LF (with
/// scrolling at the last row), BS, BEL and TAB act as controls. With ANSI
/// processing on, ESC [ ... sequences set attributes (m) and move the cursor
/// (H f A B C D s u), erase (J K), and written cells take the ANSI attribute.
USHORT VioWrtTTY(PCSZ text, USHORT length, HVPS hvps);
constexpr USHORT ANSI_OFF = 0;
constexpr USHORT ANSI_ON = 1;
USHORT VioSetAnsi(USHORT state, HVPS hvps);
USHORT VioGetAnsi(PUSHORT state, HVPS hvps);

/// Strings and cells at a position, wrapping to following rows, cut at the end.
USHORT VioWrtCharStr(PCSZ text, USHORT length, USHORT row, USHORT col, HVPS hvps);
USHORT VioWrtCharStrAtt(PCSZ text, USHORT length, USHORT row, USHORT col, const BYTE* attr,
                        HVPS hvps);
/// cell: character then attribute; repeated times.
USHORT VioWrtNCell(const BYTE* cell, USHORT times, USHORT row, USHORT col, HVPS hvps);
USHORT VioWrtNChar(PCSZ ch, USHORT times, USHORT row, USHORT col, HVPS hvps);
USHORT VioWrtNAttr(const BYTE* attr, USHORT times, USHORT row, USHORT col, HVPS hvps);
/// Reads *length bytes of cells (character, attribute pairs) or characters;
/// *length becomes the bytes read.
USHORT VioReadCellStr(PCHAR buffer, PUSHORT length, USHORT row, USHORT col, HVPS hvps);
USHORT VioReadCharStr(PCHAR buffer, PUSHORT length, USHORT row, USHORT col, HVPS hvps);

/// Scrolls the rectangle (inclusive; bounds beyond the space are cut to it) by
/// lines, filling with cell. lines 0xFFFF (or beyond the height) blanks it.
USHORT VioScrollUp(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines,
                   const BYTE* cell, HVPS hvps);
USHORT VioScrollDn(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines,
                   const BYTE* cell, HVPS hvps);

USHORT VioSetCurPos(USHORT row, USHORT col, HVPS hvps);
USHORT VioGetCurPos(PUSHORT row, PUSHORT col, HVPS hvps);
struct VIOCURSORINFO {
    USHORT yStart;  ///< first scan line of the cell (0 = top)
    USHORT cEnd;    ///< last scan line
    USHORT cx;      ///< width in cells (0 = 1)
    USHORT attr;    ///< 0xFFFF hides the cursor
};
using PVIOCURSORINFO = VIOCURSORINFO*;
USHORT VioSetCurType(const VIOCURSORINFO* info, HVPS hvps);
USHORT VioGetCurType(PVIOCURSORINFO info, HVPS hvps);

/// Paints a rectangle of the buffer (depth rows x width columns from the cell
/// at offset) into the associated window: at once inside its paint event,
/// else on its next repaint.
USHORT VioShowPS(SHORT depth, SHORT width, SHORT offset, HVPS hvps);
/// After direct changes through VioGetBuf: shows length bytes from offset.
USHORT VioShowBuf(USHORT offset, USHORT length, HVPS hvps);
/// Direct access to the cell buffer (rows x cols x 2 bytes).
USHORT VioGetBuf(PVOID* buffer, PUSHORT length, HVPS hvps);

/// Chooses the available cell size nearest to height x width (pels).
USHORT VioSetDeviceCellSize(SHORT height, SHORT width, HVPS hvps);
USHORT VioGetDeviceCellSize(PSHORT height, PSHORT width, HVPS hvps);
/// The top row and left column shown at the window's upper left.
USHORT VioSetOrg(SHORT row, SHORT col, HVPS hvps);
USHORT VioGetOrg(PSHORT row, PSHORT col, HVPS hvps);

/// Rows and columns of a space.
USHORT VioGetSize(PUSHORT rows, PUSHORT cols, HVPS hvps);
/// Called for BEL; the default does nothing (the window layer sets one that beeps).
void VioSetBellHandler(void (*bell)());
