// What the imaging dialogs' tests do in a dialog as its user would, and read
// back: items of list and combo boxes, texts, states, button presses.
#pragma once

#include <string>
#include <vector>

#include "platform/window/win.h"

namespace imaging_test {

inline std::vector<std::string> Items(HWND dlg, USHORT id) {
    std::vector<std::string> items;
    const SHORT n = SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (SHORT i = 0; i < n; ++i) {
        char text[512] = {};
        WinSendDlgItemMsg(dlg, id, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), text);
        items.push_back(text);
    }
    return items;
}

inline std::string Text(HWND dlg, USHORT id) {
    char text[512] = {};
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}

inline bool Enabled(HWND dlg, USHORT id) {
    return WinIsWindowEnabled(WinWindowFromID(dlg, id)) != FALSE;
}

inline bool Checked(HWND dlg, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
}

inline SHORT Selection(HWND dlg, USHORT id) {
    return SHORT1FROMMR(
        WinSendDlgItemMsg(dlg, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
}

inline void Select(HWND dlg, USHORT id, SHORT index) {
    WinSendDlgItemMsg(dlg, id, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
}

/// The button's command, as a press of it gives.
inline void Command(HWND dlg, USHORT id) {
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

/// A click on a check box or radio button.
inline void Click(HWND dlg, USHORT id) {
    WinSendDlgItemMsg(dlg, id, BM_CLICK, nullptr, nullptr);
}

}  // namespace imaging_test
