// Decimal parameters of control sequences, saturated so that no value overflows.
#pragma once
#include <cstddef>
#include <string_view>

namespace emu {

constexpr int kMaxParam = 9999;

/// The number made by the digits at the start of text (0 when none).
int LeadingNumber(std::string_view text);

}  // namespace emu
