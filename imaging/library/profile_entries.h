// The library's two profile entries read as outside input: "Installed DLLs"
// (module names between blanks, upper case, without ".DLL") and "Dither
// patterns" (16-bit little-endian words: each pattern its order N, then
// N x N thresholds).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/types.h"

/// The names of the list in order; empty names (two blanks) are skipped.
std::vector<std::string> InstalledNames(std::string_view list);

/// A library name as the list keeps it: upper case, cut at the first ".DLL".
std::string InstalledName(std::string_view library);

/// Removes name where it stands as a whole name: with the blank behind it,
/// or, the last name, with the blank before it. False when it is not there.
bool RemoveInstalledName(std::string& list, const std::string& name);

/// Up to maxPatterns patterns from the start of the data; a pattern cut short
/// by the end of the data ends the reading. Each pattern holds N and its
/// thresholds.
std::vector<std::vector<USHORT>> ParseDitherPatterns(const BYTE* data, ULONG size,
                                                     std::size_t maxPatterns);
