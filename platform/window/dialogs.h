// Dialogs from templates in code, laid out automatically: items stack in
// rows, top to bottom; an item flagged DLGITEM_SAMEROW joins the row before;
// a group box holds its children; push buttons line up in one row at the
// bottom. Dialogs are centred over their owner (the screen for the desktop).
#pragma once

#include <string>
#include <vector>

#include "platform/window/controls.h"
#include "platform/window/wintypes.h"

constexpr ULONG DLGITEM_SAMEROW = 0x0001;

struct DLGITEMDEF {
    const char* className;  ///< WC_* or a registered class
    USHORT id;
    std::string text;  ///< in the code page; '~' marks a mnemonic
    ULONG style = WS_VISIBLE;
    ULONG layout = 0;                       ///< DLGITEM_* flags
    std::vector<DLGITEMDEF> children = {};  ///< the items inside a group box
    LONG cx = 0;                            ///< preferred width in pels (0: natural)
    LONG cy = 0;                            ///< preferred height in pels (0: natural)
};

struct DLGDEF {
    std::string title;
    std::vector<DLGITEMDEF> items;
    ULONG flStyle = FS_DLGBORDER;
};

/// Defines dialog idDlg of the program (hmod 0).
BOOL WinDefineDialog(HMODULE_W hmod, ULONG idDlg, DLGDEF dialog);

/// Creates the dialog hidden unless its template is visible (always: a dialog
/// shows when processed), sends WM_INITDLG; NULLHANDLE when it is not defined.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP dlgProc, HMODULE_W hmod, ULONG idDlg,
                PVOID createParams);
/// Shows the dialog modally and runs until WinDismissDlg; returns its result.
ULONG WinProcessDlg(HWND hwndDlg);
/// WinLoadDlg + WinProcessDlg + WinDestroyWindow. DID_ERROR when it cannot be loaded.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP dlgProc, HMODULE_W hmod, ULONG idDlg,
                PVOID createParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG result);
/// WM_COMMAND dismisses with the command id; WM_CLOSE means DID_CANCEL.
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

HWND WinWindowFromID(HWND hwndParent, ULONG id);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG id, PCSZ text);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG id, LONG cchBufferMax, PSZ buffer);
BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG id, USHORT value, BOOL fSigned);
BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG id, SHORT* result, BOOL fSigned);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinEnableControl(HWND hwndDlg, ULONG id, BOOL fEnable);
/// Converts points between dialog units (a quarter of the system font's average
/// character width, an eighth of its height) and pels: fCalcWindowCoords TRUE
/// converts dialog units to pels.
BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL points, ULONG count, BOOL fCalcWindowCoords);
/// Moves the window to the centre of its owner (of the screen without one).
BOOL WinCentreWindow(HWND hwnd);
