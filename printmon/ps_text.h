// Text that the prolog puts into PostScript strings and names.
//
// Every string the prolog writes (margin texts, tab string, date, job title)
// is escaped, so that no text can end its string early and run as PostScript:
// a backslash is doubled, parentheses get a backslash, and control
// characters are written as octal escapes. Font names keep only the
// characters a PostScript name may hold.
#pragma once

#include <string>
#include <string_view>

namespace quill {

/// The body of a PostScript string "(...)" that shows text, at most limit
/// characters long (an escape is never cut).
std::string PsStringBody(std::string_view text, size_t limit = std::string::npos);

/// text without whitespace, delimiters ( ) < > [ ] { } / % and bytes outside
/// printable ASCII, so that "/" + the result is one name.
std::string PsName(std::string_view text);

}  // namespace quill
