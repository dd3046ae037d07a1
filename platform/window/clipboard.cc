// The clipboard's text, in the code page.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/window/internal.h"

using namespace winimpl;

namespace {
// Passes text between programs and the system clipboard, converting it with toQt and fromQt. Each
// call first repeats itself through onGui when awayFromGui says so, and then works only while
// gOpen is set by WinOpenClipbrd. WinCloseClipbrd clears the flag again.
bool gOpen = false;
std::string gText;
}  // namespace

BOOL WinOpenClipbrd(HAB hab) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinOpenClipbrd(hab); });
    if (!isGuiThread()) return FALSE;
    gOpen = true;
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB hab) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinEmptyClipbrd(hab); });
    if (!gOpen) return FALSE;
    QGuiApplication::clipboard()->clear();
    return TRUE;
}

BOOL WinSetClipbrdData(HAB hab, const void* data, ULONG fmt, ULONG fs) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinSetClipbrdData(hab, data, fmt, fs); });
    if (!gOpen || fmt != CF_TEXT) return FALSE;
    QGuiApplication::clipboard()->setText(data != nullptr ? toQt(static_cast<const char*>(data))
                                                          : QString());
    return TRUE;
}

const char* WinQueryClipbrdData(HAB hab, ULONG fmt) {
    if (awayFromGui())
        return onGui<const char*>(nullptr, [&] { return WinQueryClipbrdData(hab, fmt); });
    if (!gOpen || fmt != CF_TEXT) return nullptr;
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    if (m == nullptr || !m->hasText()) return nullptr;
    // The returned pointer leads into gText, so the next successful query overwrites the text; a
    // caller that needs it longer must copy it.
    gText = fromQt(m->text());
    return gText.c_str();
}

BOOL WinCloseClipbrd(HAB hab) {
    if (awayFromGui()) return onGui(FALSE, [&] { return WinCloseClipbrd(hab); });
    if (!gOpen) return FALSE;
    gOpen = false;
    return TRUE;
}
