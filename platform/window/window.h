// The window manager's core calls: the window system and message queues,
// classes and windows, messages, geometry, drawing, timers, pointer and
// task list. Coordinates are the platform's: origin at the lower-left corner
// of the parent (of the screen for top-level windows), y up. Handles are
// validated on every call: a destroyed window gives an error result.
#pragma once

#include "platform/window/constants.h"
#include "platform/window/wintypes.h"

// --- Window system and queues --------------------------------------------------------
/// Starts the window system for the calling thread (the first call in the
/// process, on the main thread, creates the application). Returns the anchor block.
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
/// Creates the calling thread's message queue (one per thread); cmsg is a hint.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
/// Waits for the next posted message; FALSE when it is WM_QUIT. Window events
/// (paint, input, timers) are delivered to the procedures while waiting.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
constexpr ULONG PM_REMOVE = 0x0001;
constexpr ULONG PM_NOREMOVE = 0x0000;
/// Like WinGetMsg without waiting; FALSE when no message is there.
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);
/// Posts to a window's queue from any thread; FALSE for an invalid window.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
/// Calls the window's procedure and returns its result. From another thread
/// the caller waits until the procedure has returned, meanwhile serving the
/// sends that reach its own queue. 0 for an invalid window.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/// fCancelAlways TRUE: the queue receives no WM_QUIT when the session ends.
BOOL WinCancelShutdown(HMQ hmq, BOOL fCancelAlways);
/// The queue of the calling thread (0 when it has none).
HMQ WinQueryQueue(HAB hab);
/// Simulates the end of the desktop session: WM_SAVEAPPLICATION to every
/// frame's client, then WM_QUIT to every queue not excluded by WinCancelShutdown.
void WinShutdownSession();

// --- Classes and windows ---------------------------------------------------------------
/// Registers a window class of the process. cbWindowData bytes of window words
/// (at least 4 are always there for QWL_USER).
BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG classStyle, ULONG cbWindowData);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

/// Creates a frame with the parts flCreate names (FCF_*), a client of class
/// clientClass (none when null or empty) and the menu and accelerator table of
/// idResources. Returns the frame; *phwndClient receives the client.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreate, PCSZ clientClass,
                        PCSZ title, ULONG flClientStyle, HMODULE_W hmod, ULONG idResources,
                        PHWND phwndClient);
/// Creates a window of a registered or standard class (WC_*). hwndParent
/// HWND_DESKTOP makes a top-level window, HWND_OBJECT a window without a screen
/// presence (allowed on any thread with a queue).
HWND WinCreateWindow(HWND hwndParent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID ctlData, PVOID presParams);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
/// Replaces the window's procedure; returns the previous one (null on failure).
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR buffer);

// Window words: QWL_USER and the class's bytes at offsets 0, 4, ...; each
// 4-byte word also holds a pointer (WinSetWindowPtr).
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);

/// Text in the code page: the title of a frame, the text of a control.
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
/// Copies at most cchMax - 1 characters and a NUL; returns the characters copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchMax, PCHAR buffer);
LONG WinQueryWindowTextLength(HWND hwnd);

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, PVOID value);
/// Copies the first of id1/id2 that is set; returns its size (0: none). *pidFound gets its id.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pidFound, ULONG cbMax, PVOID value,
                        ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// --- Position, size, state --------------------------------------------------------------
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
/// Position and size in the parent's coordinates; fl holds SWP_MINIMIZE,
/// SWP_MAXIMIZE and SWP_SHOW/SWP_HIDE as they stand.
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
/// The window's own rectangle: (0, 0, cx, cy).
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
/// FALSE: the window stops repainting (bursts of changes); TRUE: it repaints again at once.
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwnd);
HWND WinQueryFocus(HWND hwndDesktop);
/// Maps points from one window's coordinates to another's (HWND_DESKTOP: the screen).
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL points, LONG count);
/// The platform's default position and size for a new top-level window.
BOOL WinQueryTaskSizePos(HAB hab, ULONG reserved, PSWP pswp);
LONG WinQuerySysValue(HWND hwndDesktop, LONG index);
/// The desktop's colour of a SYSCLR_* index as RGB.
LONG WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG reserved);

// --- Drawing ------------------------------------------------------------------------------
/// During WM_PAINT: a space for the invalid part (whole window outside paint);
/// *prclPaint receives the rectangle to redraw. hps NULLHANDLE: a new space.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
/// The window's device context (one per window, freed with the window):
/// character video spaces associate with it; their writes repaint the window.
HDC WinOpenWindowDC(HWND hwnd);
/// A space for drawing outside WM_PAINT; shown when it is released.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);
/// Fills a rectangle (xRight, yTop excluded) with a colour index.
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG color);
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_QUERYEXTENT = 0x0002;
constexpr ULONG DT_UNDERSCORE = 0x0010;
constexpr ULONG DT_STRIKEOUT = 0x0020;
constexpr ULONG DT_TEXTATTRS = 0x0040;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;
constexpr ULONG DT_MNEMONIC = 0x2000;
constexpr ULONG DT_WORDBREAK = 0x4000;
constexpr ULONG DT_ERASERECT = 0x8000;
/// Draws cchText characters (-1: up to the NUL) in the rectangle; returns the
/// characters drawn. DT_QUERYEXTENT stores the text's extent in *prcl instead.
LONG WinDrawText(HPS hps, LONG cchText, PCSZ text, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd);
constexpr ULONG DB_PATCOPY = 0x0000;
constexpr ULONG DB_STANDARD = 0x0100;
constexpr ULONG DB_INTERIOR = 0x0200;
constexpr ULONG DB_DEPRESSED = 0x0400;
constexpr ULONG DB_RAISED = 0x0800;
/// Draws a border cx, cy wide inside the rectangle in clrFore; DB_INTERIOR fills the inside with
/// clrBack.
BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG fl);

// --- Timers ------------------------------------------------------------------------------
/// Starts (or restarts) timer id of a window: WM_TIMER every timeout ms. Returns id.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);

// --- Pointer -----------------------------------------------------------------------------
constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_TEXT = 2;
constexpr LONG SPTR_WAIT = 3;
constexpr LONG SPTR_SIZE = 4;
constexpr LONG SPTR_MOVE = 5;
constexpr LONG SPTR_SIZENWSE = 6;
constexpr LONG SPTR_SIZENESW = 7;
constexpr LONG SPTR_SIZEWE = 8;
constexpr LONG SPTR_SIZENS = 9;
constexpr LONG SPTR_ILLEGAL = 18;
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
/// The window under a desktop point (pptl in hwndParent's coordinates);
/// fChildren TRUE descends into child windows.
HWND WinWindowFromPoint(HWND hwndParent, const POINTL* pptl, BOOL fChildren);
/// Sends all mouse input to hwnd (NULLHANDLE releases the capture).
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG id, BOOL fCopy);
/// Sets the pointer shape over the program's windows.
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);
HPOINTER WinQueryPointer(HWND hwndDesktop);
/// A program's own pointer from a picture: rows of width characters, '.' clear,
/// 'X' black, 'O' white; the hot spot counts from the lower-left corner.
HPOINTER WinCreatePointerFromText(const char* const* rows, LONG width, LONG height, LONG xHot,
                                  LONG yHot);
BOOL WinDestroyPointer(HPOINTER hptr);

// --- Tracking -------------------------------------------------------------------------------
constexpr ULONG TF_LEFT = 0x0001;
constexpr ULONG TF_TOP = 0x0002;
constexpr ULONG TF_RIGHT = 0x0004;
constexpr ULONG TF_BOTTOM = 0x0008;
constexpr ULONG TF_MOVE = 0x000F;
constexpr ULONG TF_SETPOINTERPOS = 0x0010;
constexpr ULONG TF_GRID = 0x0020;  ///< moving edges go in steps of cxGrid, cyGrid
constexpr ULONG TF_STANDARD = 0x0040;
constexpr ULONG TF_ALLINBOUNDARY = 0x0080;
struct TRACKINFO {
    LONG cxBorder;
    LONG cyBorder;
    LONG cxGrid;
    LONG cyGrid;
    LONG cxKeyboard;
    LONG cyKeyboard;
    RECTL rclTrack;          ///< in: start rectangle; out: where the user left it
    RECTL rclBoundary;       ///< the rectangle must stay inside (TF_ALLINBOUNDARY)
    POINTL ptlMinTrackSize;  ///< sizing keeps the rectangle at least this big (0: no limit)
    POINTL ptlMaxTrackSize;  ///< and at most this big (0: no limit)
    ULONG fs;
};
using PTRACKINFO = TRACKINFO*;
/// Lets the user move the edges fs names (TF_MOVE: all four) with the pointer
/// (until the button is released) or the arrow keys (cxKeyboard, cyKeyboard
/// per press, until Enter; Esc cancels), on the grid with TF_GRID, within the
/// track sizes and (TF_ALLINBOUNDARY) the boundary; an outline shows the
/// rectangle meanwhile. Coordinates are hwnd's (HWND_DESKTOP: the screen).
/// FALSE when cancelled.
BOOL WinTrackRect(HWND hwnd, HPS hps, PTRACKINFO pti);

// --- Frame controls --------------------------------------------------------------------------
struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;  ///< FCF_VERTSCROLL, FCF_HORZSCROLL, FCF_MENU, FCF_SYSMENU, FCF_ACCELTABLE
    HMODULE_W hmodResources;
    USHORT idResources;  ///< menu and accelerator table
};
using PFRAMECDATA = FRAMECDATA*;
/// Creates the frame controls the flags name that the frame lacks (for example
/// scroll bars a program destroyed); WM_UPDATEFRAME lays them out.
BOOL WinCreateFrameControls(HWND hwndFrame, PFRAMECDATA pfcdata, PCSZ pszTitle);

// --- Task list ----------------------------------------------------------------------------
constexpr ULONG MAXNAMEL = 60;
constexpr ULONG SWL_VISIBLE = 0x04;
constexpr ULONG SWL_INVISIBLE = 0x01;
constexpr ULONG SWL_JUMPABLE = 0x02;
constexpr ULONG SWL_NOTJUMPABLE = 0x01;
struct SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    ULONG hprog;
    PID idProcess;
    ULONG idSession;
    ULONG uchVisibility;
    ULONG fbJump;
    CHAR szSwtitle[MAXNAMEL + 4];
    ULONG bProgType;
};
using PSWCNTRL = SWCNTRL*;
/// Adds the frame's entry to the desktop's window list (its title there).
HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl);
ULONG WinChangeSwitchEntry(HSWITCH hsw, const SWCNTRL* pswctl);
ULONG WinRemoveSwitchEntry(HSWITCH hsw);
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);
ULONG WinQuerySwitchEntry(HSWITCH hsw, PSWCNTRL pswctl);
/// Copies up to cMax entries of the process's window list; returns the number of entries.
ULONG WinQuerySwitchList(PSWCNTRL entries, ULONG cMax);

// --- Code page of the window boundary --------------------------------------------------------
/// 437 (default) or 850: the code page of every text the window calls exchange.
BOOL WinSetCp(HMQ hmq, ULONG codePage);
ULONG WinQueryCp(HMQ hmq);
/// Text of code page cpSrc (437, 850 or 37) in code page cpDst, at most
/// cchDestMax - 1 bytes and a NUL; a character cpDst lacks becomes '?'.
BOOL WinCpTranslateString(HAB hab, ULONG cpSrc, PCSZ pszSrc, ULONG cpDst, ULONG cchDestMax,
                          PSZ pchDest);
UCHAR WinCpTranslateChar(HAB hab, ULONG cpSrc, UCHAR chSrc, ULONG cpDst);
