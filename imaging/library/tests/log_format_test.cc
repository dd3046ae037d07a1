/*
 * Checks the text of log entries with fixed inputs, comparing whole strings so that column
 * positions count. A prefix is 30 characters wide here: 20 for the stamp or blanks, 10 for the
 * padded name. The entry functions put the prefix before the data and end lines with CR LF.
 */
#include <gtest/gtest.h>

#include "imaging/library/log_format.h"

namespace {

TEST(LogFormat, PrefixWithAndWithoutStamp) {
    LogStamp stamp{1992, 3, 5, 14, 7, 9};
    EXPECT_EQ(LogPrefix("VIEWER", &stamp), "03/05/92 14:07:09   VIEWER    ");
    EXPECT_EQ(LogPrefix("VIEWER", nullptr), std::string(20, ' ') + "VIEWER    ");
    LogStamp later{2026, 12, 31, 23, 59, 58};
    EXPECT_EQ(LogPrefix("X", &later).substr(0, 20), "12/31/26 23:59:58   ")
        << "the columns hold after 1999";
    EXPECT_EQ(LogPrefix("", nullptr).size(), kLogPrefixWidth);
}

TEST(LogFormat, TextEntryKeepsTheBytes) {
    const BYTE data[] = {'a', 0, '\t', 0xFF};
    EXPECT_EQ(LogTextEntry("P", data, 4), std::string("Pa\0\t\xFF\r\n", 7));
}

TEST(LogFormat, HexEntryLinesOf16) {
    const BYTE three[] = {0x01, 0xAB, 0xFF};
    std::string prefix = LogPrefix("HEX", nullptr);
    EXPECT_EQ(LogHexEntry(prefix, three, 3), prefix + "01 AB FF \r\n");
    // 18 bytes split into lines of 16 and 2; the second is indented by the prefix width of 30.
    BYTE many[18];
    for (int i = 0; i < 18; ++i) many[i] = static_cast<BYTE>(i);
    EXPECT_EQ(LogHexEntry(prefix, many, 18),
              prefix + "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n" +
                  std::string(30, ' ') + "10 11 \r\n");
    EXPECT_EQ(LogHexEntry(prefix, many, 0), "");
}

}  // namespace
