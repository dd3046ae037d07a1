// Single-byte code pages of the platform (437, 850) to Unicode.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

/// The Unicode character of a code-page byte. With glyphs, bytes 0..31 and 127
/// give the pictures the PC character set shows for them (as in video cells);
/// otherwise they stay control characters. Unknown code pages are taken as 437.
char16_t CpToUnicode(USHORT codePage, BYTE ch, bool glyphs = false);
/// The byte of a Unicode character in a code page, or fallback when it has none.
BYTE CpFromUnicode(USHORT codePage, char16_t ch, BYTE fallback = '?');
