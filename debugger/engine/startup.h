// The command line of vell: MACRO [ARGS...].
#pragma once

#include <optional>
#include <string>

#include "debugger/engine/session.h"

/// Finds and reads the macro and joins the arguments into the session.
/// Returns the text of the start-up error box, or none when all is well.
std::optional<std::string> prepareSession(int argc, const char* const* argv, DebugSession& session);
