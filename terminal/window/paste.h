// Pasting clipboard text as typed keys: a filter by terminal type, then a
// paste thread that posts each character to the client as a character
// message, so the active emulation maps it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace twy {

struct Terminal;

/// What a terminal type types of pasted text: ANSI and TTY drop line feeds;
/// VT100 and VT220 drop carriage returns; KORDANC drops carriage returns and
/// types a line feed as the converter's new-line character (type A line
/// feed, type B backspace).
std::string PasteFilter(std::uint16_t type, std::uint16_t converter, std::string_view text);

/// The Paste command: the clipboard's text to the paste thread (the warning
/// alarm when the clipboard holds none). Pastes made while one runs follow it.
void Paste(Terminal& t);
/// True when the clipboard holds text.
bool ClipboardHasText(Terminal& t);
/// Ends the paste thread (at exit): what it has not typed yet is dropped.
void StopPasting(Terminal& t);
/// A paste-thread mark reached the window (UM_PASTED).
void PasteMarkReached(Terminal& t);

}  // namespace twy
