// Attribute codes of "Copy" lines: signs at fixed positions.
//
//   position 0  archive    "-" clears, anything else (or nothing) sets
//   position 2  hidden     "+" sets, "-" clears, anything else keeps
//   position 4  read-only  as hidden
//   position 6  system     as hidden
//
// The characters between the positions are not examined.
#pragma once

#include <cstdint>
#include <string_view>

namespace stage {

/// DOS attribute bits.
constexpr std::uint16_t kAttrReadOnly = 0x01;
constexpr std::uint16_t kAttrHidden = 0x02;
constexpr std::uint16_t kAttrSystem = 0x04;
constexpr std::uint16_t kAttrArchive = 0x20;

/// The attributes that result from applying code to attributes.
std::uint16_t ApplyAttributeCode(std::uint16_t attributes, std::string_view code);

}  // namespace stage
