#include "stageupd/attribute_code.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplyAttributeCode, SignsAtFixedPositions) {
    // Bits: read-only 01, hidden 02, system 04, archive 20.
    struct Row {
        std::uint16_t before;
        const char* code;
        std::uint16_t after;
    } rows[] = {
        {0x00, "", 0x20},         // archive set when there is no sign
        {0x27, "", 0x27},         // nothing else changes
        {0x20, "-", 0x00},        // "-" clears archive
        {0x00, "x", 0x20},        // any other sign sets it
        {0x00, "+ + + +", 0x27},  // archive, hidden, read-only, system
        {0x27, "- - - -", 0x00},
        {0x00, "+ + ", 0x22},     // hidden only
        {0x00, "+ . + .", 0x21},  // read-only only
        {0x00, "+ . . +", 0x24},  // system only
        {0x00, "+x+y+z+", 0x27},  // the characters between are not examined
        {0x07, "+ x ? !", 0x27},  // other signs keep
        {0x01, "-a-b-c-", 0x00},
        {0x01, "+ + ", 0x23},  // code shorter than position 4 keeps read-only
    };
    for (const auto& row : rows) {
        EXPECT_EQ(stage::ApplyAttributeCode(row.before, row.code), row.after)
            << "code '" << row.code << "' on " << row.before;
    }
}

}  // namespace
