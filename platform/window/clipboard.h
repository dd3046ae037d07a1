// The clipboard, for text. Texts are in the code page and copied on set, so
// the caller keeps ownership of what it passes.
#pragma once

#include "platform/window/wintypes.h"

constexpr ULONG CF_TEXT = 1;
constexpr ULONG CFI_POINTER = 0x0400;
constexpr ULONG CFI_HANDLE = 0x0200;

BOOL WinOpenClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
/// CF_TEXT: data points to a NUL-terminated text, copied at once. NULL data with CF_TEXT empties
/// the text.
BOOL WinSetClipbrdData(HAB hab, const void* data, ULONG fmt, ULONG rgfFmtInfo);
/// CF_TEXT: a NUL-terminated text valid until the clipboard is closed; null when there is none.
const char* WinQueryClipbrdData(HAB hab, ULONG fmt);
BOOL WinCloseClipbrd(HAB hab);
