// Single-byte code pages: 437 and 850, the PC's (the programs' text), and
// 037, EBCDIC for the US and Canada (host transfers, page segments, adapter
// microcode levels). Each is one table of Unicode characters; a byte goes
// from one code page to another through Unicode.
#pragma once

#include "platform/kernel/types.h"

constexpr ULONG CP_437 = 437;
constexpr ULONG CP_850 = 850;
constexpr ULONG CP_037 = 37;

/// True for 437, 850 and 37.
bool CpIsKnown(ULONG codePage);
/// The Unicode character of a byte. With glyphs, PC bytes 0..31 and 127 give
/// the pictures the PC character set shows for them (as in video cells);
/// otherwise they stay control characters. Unknown code pages are taken as 437.
char16_t CpToUnicode(ULONG codePage, BYTE ch, bool glyphs = false);
/// The byte of a Unicode character in a code page (the lowest when several
/// have it), or fallback when it has none.
BYTE CpFromUnicode(ULONG codePage, char16_t ch, BYTE fallback = '?');
/// A byte of code page from as the byte of the same character in code page to.
BYTE CpTranslateChar(ULONG from, ULONG to, BYTE ch, BYTE fallback = '?');
/// Translates count bytes (in and out may be the same buffer); returns how many
/// had no equivalent and became fallback.
ULONG CpTranslate(ULONG from, ULONG to, const BYTE* in, ULONG count, BYTE* out,
                  BYTE fallback = '?');
