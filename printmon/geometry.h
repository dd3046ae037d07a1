// Page geometry in points from the paper and margin settings.
#pragma once

#include "platform/kernel/types.h"
#include "printmon/settings.h"

namespace quill {

/// Tenths of a millimetre to points: a * 2835 / 10000, truncated (32-bit).
SHORT PointsOf(LONG tenthsMm);
/// (a - b) in points, computed as (a * 2835 - b * 2835) / 10000.
SHORT PointsBetween(LONG a, LONG b);

/// Sets TM, BM, LM, RM, ELM, ERM and DY from the paper size, the four
/// margins and the orientation.
void RecomputeGeometry(MonitorSettings& s);

}  // namespace quill
