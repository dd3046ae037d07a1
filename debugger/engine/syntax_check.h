// The check of a macro's syntax before it runs: the interpreter tokenises the
// whole text at the start of a run, so a run that ends at once finds every
// error it would report before the first clause.
#pragma once

#include <optional>
#include <string>

#include "platform/kernel/types.h"

struct SyntaxError {
    LONG line = 0;        ///< as the interpreter reports it (0: none named)
    std::string message;  ///< the interpreter's report ("Error 14 running ..., line 5: ...")
};

/// Tokenises text (the macro at path) without running any of it; none when it
/// has no error. Runs on a thread of its own.
std::optional<SyntaxError> checkSyntax(const std::string& path, const std::string& text);
