// Test hooks of the window manager: drive modal dialogs and message boxes,
// simulate input through the real event path, render windows to images.
#pragma once

#include <functional>

#include "platform/window/fontdlg.h"
#include "platform/window/wintypes.h"

/// Called once each time a modal dialog runs (after WM_INITDLG, from inside
/// its loop, on the dialog's thread). The hook may send messages to the
/// dialog's items and dismiss it. Hooks may be set from any thread.
using PFNDLGHOOK = void (*)(HWND hwndDlg, ULONG idDlg, void* user);
void WinSetDialogHook(PFNDLGHOOK hook, void* user);

/// Called when a message box shows (on the thread that shows it); returns the MBID_* of the button
/// to press (a button the box does not have gives MBID_ERROR), or 0 to leave the box to the user.
using PFNMSGBOXHOOK = ULONG (*)(PCSZ text, PCSZ title, ULONG flStyle, void* user);
void WinSetMessageBoxHook(PFNMSGBOXHOOK hook, void* user);

/// Called when the font dialog shows with the font it starts from (family in
/// the code page, buffer of 64 bytes; point size; FATTR_SEL_* bits); changes
/// them as the user would and returns DID_OK or DID_CANCEL.
using PFNFONTDLGHOOK = ULONG (*)(char* family, LONG* pointSize, USHORT* fsSelection, void* user);
void WinSetFontDlgHook(PFNFONTDLGHOOK hook, void* user);

/// Delivers a key press (and release) to the window with the focus in hwnd's
/// top-level window, as the keyboard would. vk: a VK_* (0: none); ch: the
/// character in the code page (0: none); fs: KC_SHIFT, KC_CTRL, KC_ALT, and
/// KC_PREVDOWN for a repeat of a key held down (a press without a release).
/// The key carries the scan code of its key on the keyboard (the main key, not
/// the keypad's, for keys found on both).
BOOL WinTestKey(HWND hwnd, USHORT vk, UCHAR ch, USHORT fs);
/// Delivers the key with the host's key code (XKB: the Linux input code + 8)
/// as the keyboard would on a US layout with NumLock off; fs as for WinTestKey.
/// FALSE for a code the key table lacks.
BOOL WinTestHostKey(HWND hwnd, ULONG keycode, USHORT fs);
/// Delivers a mouse event (WM_BUTTON1DOWN ... WM_MOUSEMOVE) at x, y of hwnd.
BOOL WinTestMouse(HWND hwnd, ULONG msg, LONG x, LONG y);
/// Changes a frame as the window system does when the user works its border
/// and buttons: SWP_SIZE to cx, cy (with decoration), SWP_MINIMIZE,
/// SWP_MAXIMIZE or SWP_RESTORE. The frame learns of it afterwards.
BOOL WinTestWindowSystemChange(HWND hwndFrame, ULONG fl, LONG cx, LONG cy);
/// The rectangle WinTrackRect shows while the user tracks it (screen
/// coordinates); FALSE when nothing is tracked.
BOOL WinTestQueryTrackRect(PRECTL prcl);
/// Runs pending window events without waiting (posted messages stay queued
/// while a WinGetMsg loop could take them).
void WinTestProcessEvents();
/// Runs the calling thread's window events and posted messages until done()
/// holds or timeoutMs pass (a test waits for a condition, bounded). A WM_QUIT
/// taken meanwhile sets *quit (when given) and ends the wait. TRUE when done()
/// held.
BOOL WinTestPumpUntil(HAB hab, const std::function<bool()>& done, ULONG timeoutMs,
                      BOOL* quit = nullptr);
/// Renders the window (with its children) to a PNG file.
BOOL WinTestRenderToFile(HWND hwnd, PCSZ path);
/// Colour of a pel of the window as shown (x, y in window coordinates) as 0xRRGGBB; -1 outside.
LONG WinTestQueryPel(HWND hwnd, LONG x, LONG y);
/// The window's pels as the screen shows them now (what was last painted and
/// flushed, not a fresh rendering), 0xRRGGBB row by row from the top, at most
/// count of them. Returns the number stored, 0 when the window is not shown.
ULONG WinTestQueryShownPels(HWND hwnd, LONG* pels, ULONG count);

/// The panel a help instance shows: its id, 0xFFFF for the index, 0xFFFE for
/// help on help, 0 when the help window is closed.
ULONG WinTestQueryHelpPanel(HWND hwndHelp);
