/*
 * Checks the status texts with literal values, without a fixture folder, an adapter or a window.
 * Tables of rows run related functions over the same type and configuration, so that a change to
 * the shared token-ring test shows up in both the rate and the early token release. The other
 * cases sit on edges: bits without a name, marker values, padding widths and bytes with unrelated
 * bits set.
 */
#include <gtest/gtest.h>

#include "lanstatus/status_text.h"

namespace lanpeek {
namespace {

TEST(StatusText, AddressesInBothBitOrders) {
    std::array<std::uint8_t, 6> a = {0x10, 0x00, 0x5A, 0x01, 0x02, 0xFF};
    EXPECT_EQ(AddressText(a), "x10005A0102FF");
    EXPECT_EQ(CanonicalAddressText(a), "(x08005A8040FF)");
    // 0x5A reads the same in both directions and 0 has no bits, so these two must come back
    // unchanged; the other rows would expose a shift in the wrong direction.
    struct Row {
        std::uint8_t in, out;
    } bytes[] = {{0x01, 0x80}, {0x80, 0x01}, {0xC0, 0x03}, {0x5A, 0x5A}, {0x0F, 0xF0}, {0, 0}};
    // The cast prints the byte as a number on failure; streamed as it is, it would appear as a
    // character.
    for (const Row& r : bytes) EXPECT_EQ(ReverseBits(r.in), r.out) << int(r.in);
    EXPECT_EQ(FunctionalAddressText(0xC0000081), "xC0000081");
}

TEST(StatusText, FunctionalNamesFromBitZeroUp) {
    auto names = FunctionalNames(0x81);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "Active Monitor                  ");
    EXPECT_EQ(names[1], "NETBIOS                         ");
    for (auto& n : names) EXPECT_EQ(n.size(), 32u);
    // Sets bits 2, 17, 30 and 31. The names must follow bit order and not the order written here,
    // with "Unknown" for bits 2 and 31.
    names = FunctionalNames(0x40000000u | (1u << 17) | (1u << 2) | (1u << 31));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].substr(0, 7), "Unknown");
    EXPECT_EQ(names[1].substr(0, 19), "LAN Station Manager");
    EXPECT_EQ(names[2].substr(0, 21), "Remote Program Update");
    EXPECT_EQ(names[3].substr(0, 7), "Unknown");
    EXPECT_TRUE(FunctionalNames(0).empty());
}

TEST(StatusText, TypeRateAndEarlyTokenRelease) {
    // One row drives three functions. Types 3, 33 and 300 lie between known codes, and 256 with
    // 0x11 shows that the token-ring bits have no effect on Ethernet.
    struct Row {
        std::uint16_t type;
        std::uint8_t config;
        const char *name, *rate, *etr;
    } rows[] = {
        {256, 0x00, "Ethernet", "10Mb", "n/a"},
        {256, 0x11, "Ethernet", "10Mb", "n/a"},
        {1280, 0x01, "Wireless", "??? Mb", "n/a"},
        {512, 0, "Lan On Coax", "2Mb", "n/a"},
        {768, 0, "MAP 802.4", "??? Mb", "n/a"},
        {1024, 0, "FDDI", "100 Mb", "n/a"},
        {16, 0x01, "Unknown or OEM Token-Ring Adapter", "16Mb", "On"},
        {16, 0x11, "Unknown or OEM Token-Ring Adapter", "16Mb", "Off"},
        {16, 0x10, "Unknown or OEM Token-Ring Adapter", "4Mb", "n/a"},
        {3, 0x01, "Unknown", "Unknown", "n/a"},
        {32, 0x01, "Token-Ring Adapter, model 32", "16Mb", "On"},
        {64, 0x00, "Token-Ring Adapter, model 64", "4Mb", "n/a"},
        {33, 0x01, "Unknown", "Unknown", "n/a"},
        {300, 0x01, "Unknown", "Unknown", "n/a"},
        {16384, 0, "Broadband PC Network Adapter, model 1", "2Mb", "n/a"},
        {1025, 0, "FDDI Adapter, model 1", "100 Mb", "n/a"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(AdapterTypeName(r.type), r.name) << r.type;
        // The speed is left at its default of all ones, so the rows see the fixed rates.
        EXPECT_EQ(DataRateText(r.type, r.config), r.rate) << r.type;
        EXPECT_EQ(EarlyTokenReleaseText(r.type, r.config), r.etr) << r.type;
    }
    // A host link whose speed is known shows it.
    EXPECT_EQ(DataRateText(256, 0, 1000), "1000Mb");
    EXPECT_EQ(DataRateText(1280, 0, 54), "54Mb");
    // A known speed does not replace the token-ring rate, which still comes from configuration bit
    // 0.
    EXPECT_EQ(DataRateText(16, 1, 1000), "16Mb");
}

TEST(StatusText, RamUtilisationCountsAndProbeBoxes) {
    EXPECT_EQ(SharedRamText(0x00), "8 KB");
    EXPECT_EQ(SharedRamText(0x04), "16 KB");
    EXPECT_EQ(SharedRamText(0x08), "32 KB");
    // All bits are set, yet only bits 2 and 3 count, giving index 3.
    EXPECT_EQ(SharedRamText(0xFF), "64 KB");
    EXPECT_EQ(UtilisationText(123), " 12%");
    EXPECT_EQ(UtilisationText(1000), "100%");
    EXPECT_EQ(UtilisationText(0xFFFF), "Not Available");
    EXPECT_EQ(CountText(7), "0007");
    EXPECT_EQ(RingNumberText({0x0A, 0xBC}), "x0ABC");
    // Microcode: three bytes in hexadecimal, then seven EBCDIC characters.
    EXPECT_EQ(MicrocodeText({0x00, 0x12, 0xAB, 0xC3, 0xF1, 0x4B, 0xF0, 0x81, 0x40, 0x6D}),
              "0012ABC1.0a _");
    EXPECT_EQ(ProbeFailureText({0x1D, 0x1D, 0x1D, 0x1D}), "No LAN Adapters Present");
    EXPECT_EQ(ProbeFailureText({0x1D, 0x3C, 0x1D, 0x1D}),
              "Adap0 RC-x1D Adap1 RC-x3C \nAdap2 RC-x1D Adap3 RC-x1D");
}

}  // namespace
}  // namespace lanpeek
