// Wildcard patterns of the mirror's file lists and the profile-name check.
#pragma once

#include <string>
#include <string_view>

/// Case-insensitive match of a whole name: "*" matches any run (dots too), "?"
/// one character other than "." and also nothing at the end of the name or just
/// before a ".", every other character itself.
bool QvWildcardMatch(std::string_view pattern, std::string_view name);

/// Collapses "**", "*?" and "?*" to "*" until none is left; "*.*" becomes "*".
std::string QvNormalisePattern(std::string_view pattern);
