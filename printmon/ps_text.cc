// PostScript strings and names (see ps_text.h).
#include "printmon/ps_text.h"

#include <cstdio>
#include <cstring>

namespace quill {

std::string PsStringBody(std::string_view text, size_t limit) {
    std::string out;
    for (unsigned char c : text) {
        // Room for the longest piece: a backslash, three octal digits and the terminator. A tab
        // becomes \011; bytes from 0x80 up pass unchanged.
        char piece[5];
        if (c == '\\' || c == '(' || c == ')') {
            piece[0] = '\\';
            piece[1] = static_cast<char>(c);
            piece[2] = '\0';
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(piece, sizeof piece, "\\%03o", c);
        } else {
            piece[0] = static_cast<char>(c);
            piece[1] = '\0';
        }
        const size_t n = std::strlen(piece);
        // Stops before a piece that would not fit whole: with limit 3, "ab(" gives "ab".
        if (out.size() + n > limit) break;
        out.append(piece, n);
    }
    return out;
}

std::string PsName(std::string_view text) {
    std::string out;
    // The range test also keeps a zero byte from strchr, which would match its terminator. "Times
    // Roman" becomes "TimesRoman".
    for (unsigned char c : text)
        if (c > 0x20 && c < 0x7F && std::strchr("()<>[]{}/%", c) == nullptr)
            out.push_back(static_cast<char>(c));
    return out;
}

}  // namespace quill
