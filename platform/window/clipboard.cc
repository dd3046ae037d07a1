// The clipboard's text, in the code page.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/window/internal.h"

using namespace winimpl;

namespace {
bool gOpen = false;
std::string gText;
}  // namespace

BOOL WinOpenClipbrd(HAB) {
    if (!isGuiThread()) return FALSE;
    gOpen = true;
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB) {
    if (!gOpen) return FALSE;
    QGuiApplication::clipboard()->clear();
    return TRUE;
}

BOOL WinSetClipbrdData(HAB, const void* data, ULONG fmt, ULONG) {
    if (!gOpen || fmt != CF_TEXT) return FALSE;
    QGuiApplication::clipboard()->setText(data != nullptr ? toQt(static_cast<const char*>(data))
                                                          : QString());
    return TRUE;
}

const char* WinQueryClipbrdData(HAB, ULONG fmt) {
    if (!gOpen || fmt != CF_TEXT) return nullptr;
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    if (m == nullptr || !m->hasText()) return nullptr;
    gText = fromQt(m->text());
    return gText.c_str();
}

BOOL WinCloseClipbrd(HAB) {
    if (!gOpen) return FALSE;
    gOpen = false;
    return TRUE;
}
