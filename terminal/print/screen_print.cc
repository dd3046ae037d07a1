/*
 * Turns the screen's characters into 25 lines of fixed length and sends them as one raw document,
 * on a printer opened and closed for this job.
 */
#include "terminal/print/screen_print.h"

#include "terminal/print/printer.h"

namespace twy {

std::string ScreenPrintText(std::string_view chars) {
    constexpr std::size_t kRows = 25, kCols = 80;
    std::string text;
    text.reserve(kRows * (kCols + 2));
    for (std::size_t row = 0; row < kRows; ++row) {
        for (std::size_t col = 0; col < kCols; ++col) {
            // The rows lie end to end: row 1, column 0 is character 80. Positions past the end of
            // a short input print as spaces.
            const std::size_t at = row * kCols + col;
            const char c = at < chars.size() ? chars[at] : 0;
            text.push_back(c ? c : ' ');
        }
        text += "\r\n";
    }
    return text;
}

bool PrintScreen(std::string_view chars) {
    const HDC hdc = OpenDefaultPrinter(0);
    if (!hdc) return false;
    const bool ok = PrintRawDocument(hdc, "TALKWYN ScrPrt", ScreenPrintText(chars));
    DevCloseDC(hdc);
    return ok;
}

}  // namespace twy
