// Resources for the window layer: menus, accelerator tables and dialog
// templates in a module's table (platform/kernel/resources.h), and the calls
// that load strings, messages and pointers by module handle (0: the program).
//
//   const std::vector<MENUITEMDEF> kMenu = {{IDM_FILE, "~File", MIS_SUBMENU, 0, {...}}};
//   const DLGDEF kAbout = {"Product Information", {...}};
//   TESSARO_RESOURCES(MenuResource(1, kMenu), DialogResource(27, kAbout),
//                     StringResource(9000, "ChromaxWindow"));
//
// A frame (WinCreateStdWindow with FCF_MENU, FCF_ACCELTABLE, FCF_ICON), a
// dialog (WinLoadDlg, WinDlgBox) and the loaders below look first at what
// WinDefineMenu, WinDefineAccelTable and WinDefineDialog defined at run time
// for that module and id, then at the module's table. A missing resource
// makes the loader fail and sets PMERR_RESOURCE_NOT_FOUND (WinGetLastError).
// A static control styled SS_BITMAP or SS_ICON with the text "#id" shows that
// bitmap or pointer of its dialog's module.
#pragma once

#include <vector>

#include "platform/kernel/resources.h"
#include "platform/window/dialogs.h"
#include "platform/window/menus.h"
#include "platform/window/wintypes.h"

/// A menu of the module's table; items must live as long as the module.
constexpr RESOURCE MenuResource(USHORT id, const std::vector<MENUITEMDEF>& items) {
    return {RT_MENU, id, RF_RECORD, &items, 0};
}
constexpr RESOURCE AccelResource(USHORT id, const std::vector<ACCEL>& table) {
    return {RT_ACCELTABLE, id, RF_RECORD, &table, 0};
}
constexpr RESOURCE DialogResource(USHORT id, const DLGDEF& dialog) {
    return {RT_DIALOG, id, RF_RECORD, &dialog, 0};
}

// Errors of the window calls: severity in the high word, code in the low word.
using ERRORID = ULONG;
constexpr ULONG SEVERITY_ERROR = 0x0008;
constexpr ULONG PMERR_RESOURCE_NOT_FOUND = 0x100A;
#define ERRORIDERROR(e) (static_cast<USHORT>(e))
#define ERRORIDSEV(e) (static_cast<USHORT>(static_cast<ULONG>(e) >> 16))
/// The last error of the calling thread's window calls, which is then reset (0: none).
ERRORID WinGetLastError(HAB hab);

/// Copies string id of module hmod into buffer (at most cchMax - 1 bytes and a
/// NUL); returns the length copied, 0 when there is no such string.
LONG WinLoadString(HAB hab, HMODULE_W hmod, ULONG id, LONG cchMax, PSZ buffer);
/// The same for a text of the module's message table.
LONG WinLoadMessage(HAB hab, HMODULE_W hmod, ULONG id, LONG cchMax, PSZ buffer);
/// Loads pointer (or icon) id of module hmod; WinDestroyPointer frees it.
/// NULLHANDLE when there is none, the image does not decode, or the caller is
/// not the window system's (main) thread.
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE_W hmod, ULONG id);
