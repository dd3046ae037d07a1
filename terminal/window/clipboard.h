// The clipboard's text, read and replaced as a whole.
#pragma once
#include <string>

#include "platform/window/win.h"

namespace twy {

/// The clipboard's text (empty when it holds none or cannot be opened).
std::string ClipboardText(HAB hab);
/// Replaces what the clipboard holds by the text.
void SetClipboardText(HAB hab, const std::string& text);

}  // namespace twy
