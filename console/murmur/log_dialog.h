// The log-file dialog: the log file's name and "Log new lines".
#pragma once

#include <string>

#include "platform/window/win.h"

namespace murmur {

struct LogDialogResult {
    std::string name;  ///< the entered name (at most 100 characters)
    bool logNewLines;  ///< the check box
};

/// Shows the dialog with the current name and logging state; false on Cancel.
bool RunLogDialog(HWND owner, const std::string& name, bool logging, LogDialogResult& result);

}  // namespace murmur
