// Names of copies in progress, which listings never show.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kCopyTempPrefix = ".tessaro-copy-";

inline bool IsCopyTempName(std::string_view name) {
    return name.starts_with(kCopyTempPrefix);
}
