// Finding and reading the macro file.
#pragma once

#include <optional>
#include <string>

/// The host path of the macro: the name itself when it holds a \ / or : and
/// names a readable file; else the name, then the name + ".CMD", searched by
/// the platform's path search (the current directory, then the directories of
/// "PATH", names matching in any case). None when not found.
std::optional<std::string> locateMacro(const std::string& name);

/// The whole file (a host path) with every Ctrl-Z and NUL made a blank. None
/// when the file cannot be opened or read, or is empty.
std::optional<std::string> readMacro(const std::string& path);
