// Finding and reading the macro file.
#pragma once

#include <optional>
#include <string>

/// The macro's path: the name itself when it holds a \ / or : and can be
/// opened; else the name, then the name + ".CMD", searched in the current
/// directory and along the directories of "PATH". None when not found.
std::optional<std::string> locateMacro(const std::string& name);

/// The whole file with every Ctrl-Z and NUL made a blank. None when the file
/// cannot be opened or read, or is empty.
std::optional<std::string> readMacro(const std::string& path);
