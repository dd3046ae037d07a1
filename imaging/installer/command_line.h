// The installer's command-line mode: every argument in order, "-i NAME" or
// "/i NAME" installs a handler library, "-u NAME" or "/u NAME" removes one
// (the letter in either case), anything else does nothing. The exit code
// comes from the last argument.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

constexpr int EXIT_DONE = 0;
constexpr int EXIT_NOT_AN_OPTION = 2;
constexpr int EXIT_ALREADY_OR_NOT_INSTALLED = 3;
constexpr int EXIT_FAILED = 4;

/// Installs (install 1) or removes (0) a library: a _PXLINSTALLHANDLER result.
using InstallCall = std::function<ULONG(const std::string& library, USHORT install)>;
/// Reports a message number with the library name it concerns.
using Report = std::function<void(USHORT message, const std::string& library)>;

/// Runs the arguments; the exit code of the last one.
int RunArguments(const std::vector<std::string>& args, const InstallCall& install,
                 const Report& report);
