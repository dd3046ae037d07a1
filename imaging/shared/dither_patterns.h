// The twelve standard dither patterns, as the installer writes them to the
// profile entry "Dither patterns" of application "Paxelware": each pattern
// its order N and N x N thresholds row by row, 16-bit little-endian words.
//
// Slots 0-2 diamond, 3-5 diagonal, 6-8 circle, 9-11 square; within a
// family high, medium and low contrast (orders 4, 6 and 8).
#pragma once

#include <array>

#include "platform/kernel/types.h"

constexpr ULONG DITHER_PATTERNS_SIZE = 952;

/// The profile data: 476 words, 952 bytes.
const std::array<BYTE, DITHER_PATTERNS_SIZE>& DefaultDitherPatterns();
