// Screen print: the 25 rows of the screen as a raw document "TALKWYN ScrPrt"
// on the default printer.
#pragma once
#include <string>
#include <string_view>

namespace twy {

/// Each row of 80 characters followed by CR LF, character 0 as a space: 2050
/// bytes from the 2000 characters of the screen.
std::string ScreenPrintText(std::string_view chars);

/// Prints the screen's characters; false when the printer could not be
/// opened or the job failed.
bool PrintScreen(std::string_view chars);

}  // namespace twy
