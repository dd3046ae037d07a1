// The profile syntax ("QV.PRO"): comment lines, blank-separated tokens with
// double quotes, keywords for the seven lists and the single values.
#pragma once

#include <string_view>
#include <vector>

#include "mirror/common/messages.h"
#include "mirror/common/options.h"

/// Reads a whole profile into options. Messages for ignored input (syntax
/// errors, bad numbers and drives) are appended to notes in line order; none of
/// them stops the reading.
void QvParseProfile(std::string_view text, QvOptions& options, std::vector<QvNote>& notes);
