/*
 * Moves text between the program and the clipboard, which each function opens and closes around
 * its own calls.
 */
#include "terminal/window/clipboard.h"

namespace twy {

std::string ClipboardText(HAB hab) {
    std::string text;
    if (WinOpenClipbrd(hab)) {
        // The text is copied while the clipboard is still open.
        if (const char* p = WinQueryClipbrdData(hab, CF_TEXT)) text = p;
        WinCloseClipbrd(hab);
    }
    return text;
}

void SetClipboardText(HAB hab, const std::string& text) {
    if (!WinOpenClipbrd(hab)) return;
    WinEmptyClipbrd(hab);
    WinSetClipbrdData(hab, text.c_str(), CF_TEXT, CFI_POINTER);
    WinCloseClipbrd(hab);
}

}  // namespace twy
