// Message catalogues: the text source that tools/msgc reads and the binary
// message file it writes, which DosGetMessage reads.
//
// Source (one entry a line; bytes are kept as they are, in the code page):
//   ; comment            lines starting with ';' and blank lines are skipped
//   component QV_        three characters: letters, digits or '_'; once, first
//   2 E Abort:  Invalid drive name %1
//   |second line         a line starting with '|' continues the entry above
//                        after a line end; the text is the rest of the line
//   11 E                 an entry with an empty text
// An entry is a decimal number 0..9999, one blank, a class letter (E error,
// W warning, I information, H help, P prompt, ? no class) and, after one
// more blank, its text verbatim to the end of the line. Numbers need not be
// in order but must be unique.
//
// Binary file (all integers little-endian):
//   0   4  magic "TMSG"
//   4   2  format version, 1
//   6   3  component id
//   9   3  zero
//   12  4  entry count N
//   16  12*N index, ascending by number: number (2), class letter (1), zero (1),
//           offset of the text from the start of the file (4), length (4)
//   ..      the texts, without terminators
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::msg {

struct Message {
    std::uint16_t number = 0;
    char cls = 'E';
    std::string text;
};

struct Catalogue {
    std::string component;          ///< three characters
    std::vector<Message> messages;  ///< ascending by number
    /// The entry with that number, or nullptr.
    const Message* find(unsigned number) const;
};

/// Parses a message source. On failure returns nullopt and sets error to
/// "line N: what".
std::optional<Catalogue> parseSource(std::string_view text, std::string& error);
/// The binary message file of a catalogue.
std::string encodeCatalogue(const Catalogue& catalogue);
/// Reads a binary message file; nullopt when it is not one or is damaged.
std::optional<Catalogue> decodeCatalogue(std::string_view bytes);

}  // namespace tessaro::msg
