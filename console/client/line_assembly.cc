/*
 * Turns a character stream into finished lines, with the cursor, rightmost column and bell kept in
 * the LineAssembly between calls. FeedLine hands a line to the sink on LF, FF or full width, and
 * FlushLine sends the rest. The column is below kLineWidth whenever a character is taken, which
 * keeps writes inside the buffer.
 */
#include "console/client/line_assembly.h"

namespace murmur {

namespace {

// An empty line still has length 1 for its NUL, so the sign can carry the bell. The state is
// cleared even when the sink fails, so a failed line is not sent again.
int SendLine(LineAssembly& line, const LineSink& send) {
    line.text[line.rightmost + 1] = '\0';
    int32_t n = line.rightmost + 2;
    int rc = send(line.text, line.bell ? -n : n);
    line.column = 0;
    line.rightmost = -1;
    line.bell = false;
    return rc;
}

}  // namespace

int FlushLine(LineAssembly& line, const LineSink& send) {
    if (line.rightmost < 0 && !line.bell) {
        line.column = 0;
        return 0;
    }
    return SendLine(line, send);
}

int FeedLine(LineAssembly& line, const char* chars, std::size_t count, const LineSink& send) {
    for (std::size_t i = 0; i < count; ++i) {
        char c = chars[i];
        switch (c) {
            case '\a':
                line.bell = true;
                break;
            case '\b':
                if (line.column > 0) --line.column;
                break;
            case '\t': {
                // Column 3 goes to 5 and column 5 to 10; from 100 the target 105 is cut to 101,
                // which sends the line below.
                int32_t target = (line.column / 5 + 1) * 5;
                if (target > kLineWidth) target = kLineWidth;
                for (; line.column < target; ++line.column) {
                    if (line.column > line.rightmost) {
                        line.text[line.column] = ' ';
                        line.rightmost = line.column;
                    }
                }
                break;
            }
            case '\n':
            case '\f':
                if (int rc = SendLine(line, send); rc != 0) return rc;
                continue;
            case '\v':
                break;
            case '\r':
                line.column = 0;
                break;
            default:
                line.text[line.column] = c;
                if (line.column > line.rightmost) line.rightmost = line.column;
                ++line.column;
                break;
        }
        if (line.column >= kLineWidth) {
            if (int rc = SendLine(line, send); rc != 0) return rc;
        }
    }
    return 0;
}

}  // namespace murmur
