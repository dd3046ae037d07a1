// Page geometry (see geometry.h).
#include "printmon/geometry.h"

namespace quill {

// Turns paper and margin sizes in tenths of a millimetre into page coordinates in whole points;
// 2970 gives 841.
SHORT PointsOf(LONG tenthsMm) {
    return static_cast<SHORT>(tenthsMm * 2835 / 10000);
}

// Truncates once, after subtracting, so the result can differ by a point from two PointsOf calls.
SHORT PointsBetween(LONG a, LONG b) {
    return static_cast<SHORT>((a * 2835 - b * 2835) / 10000);
}

void RecomputeGeometry(MonitorSettings& s) {
    const LONG h = s.paper_height, w = s.paper_width;
    const bool landscape = s.rotate == 90;
    const LONG across = landscape ? h : w;  // the text line runs along this side
    const LONG down = landscape ? w : h;
    s.TM = PointsBetween(down, s.top_margin);
    s.BM = PointsOf(s.bottom_margin);
    s.LM = PointsOf(s.left_margin);
    s.RM = PointsBetween(across, s.right_margin);
    s.ELM = PointsOf(s.right_margin);
    s.ERM = PointsBetween(across, s.left_margin);
    // Shifts a page turned by 90 degrees back onto the sheet.
    s.DY = landscape ? static_cast<SHORT>(-PointsOf(w)) : 0;
}

}  // namespace quill
