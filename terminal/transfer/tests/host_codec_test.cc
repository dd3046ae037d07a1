// The host transfer's fields: the plane tables, length and check fields and
// the host commands of both syntaxes.
#include <gtest/gtest.h>

#include "terminal/shared/profile_record.h"
#include "terminal/transfer/host_codec.h"
#include "terminal/transfer/host_command.h"

using namespace twy;

namespace {

TEST(HostCodec, EveryByteRoundTripsThroughItsPlaneAndDataCharacter) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    PlaneEncoder encoder;
    std::string data;
    for (char b : bytes) encoder.encode(static_cast<std::uint8_t>(b), data);
    for (char c : data)
        EXPECT_TRUE(c >= ' ' && c < 127) << static_cast<int>(c);  // shown on the screen
    PlaneDecoder decoder;
    std::string back;
    ASSERT_TRUE(decoder.decode(data, back));
    EXPECT_EQ(back, bytes);
    // Every byte alone, after a frame in each plane: the plane character comes when due.
    for (int b = 0; b < 256; ++b) {
        std::string one;
        PlaneEncoder fresh;
        EXPECT_EQ(fresh.encode(static_cast<std::uint8_t>(b), one), 2u);
        EXPECT_EQ(fresh.encode(static_cast<std::uint8_t>(b), one), 1u);
        std::string decoded;
        ASSERT_TRUE(PlaneDecoder().decode(one, decoded)) << b;
        EXPECT_EQ(decoded, std::string(2, static_cast<char>(b)));
    }
}

TEST(HostCodec, TableEntriesAsWritten) {
    struct Row {
        int byte;
        const char* chars;  // plane character and data character
    } rows[] = {{0xC1, ";A"}, {0x40, "; "}, {0x5D, ";)"}, {0xF9, ";9"}, {'A', "=A"}, {'b', "=b"},
                {39, "=_"},   {42, "=<"},   {59, "=>"},   {0, "*A"},    {26, "*<"},  {31, "*/"},
                {62, "*2"},   {125, "*_"},  {255, "*9"},  {33, "'1"},   {128, "'a"}, {157, "'_"},
                {186, "'<"},  {192, "'i"},  {208, "'y"},  {225, "'J"},  {239, "'H"}, {'a', ";/"}};
    for (const Row& r : rows) {
        std::string out;
        PlaneEncoder().encode(static_cast<std::uint8_t>(r.byte), out);
        EXPECT_EQ(out, r.chars) << r.byte;
    }
}

TEST(HostCodec, DecoderKeepsItsPlaneAcrossFramesAndRefusesStrangers) {
    PlaneDecoder d;
    std::string out;
    ASSERT_TRUE(d.decode("A", out));  // plane 0 at the start: EBCDIC "A"
    ASSERT_TRUE(d.decode("=A", out));
    ASSERT_TRUE(d.decode("B", out));  // still plane 1
    EXPECT_EQ(out, std::string("\xC1") + "AB");
    EXPECT_EQ(d.plane(), 1);
    out.clear();
    EXPECT_FALSE(d.decode("Ba\x80", out));  // "a" has no byte in plane 1
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(d.plane(), 1);
    EXPECT_TRUE(d.decode(kEndOfFile, out));
    EXPECT_TRUE(out.empty());  // the end-of-file mark has no byte
}

TEST(HostCodec, LengthAndCheckFields) {
    EXPECT_EQ(LengthField(0), "aa");
    EXPECT_EQ(LengthField(2), "ac");
    EXPECT_EQ(LengthField(1906), ",S");
    EXPECT_EQ(LengthField(4095), "55");
    EXPECT_EQ(ReadLengthField(',', 'S'), 1906);
    EXPECT_EQ(ReadLengthField(';', 'a'), -1);  // plane characters carry no value
    EXPECT_EQ(ReadLengthField(' ', 'a'), -1);
    // CRC-32 (MSB first, inverted) of the EBCDIC codes, cut into the alphabet.
    struct Row {
        const char* data;
        const char* check;
    } rows[] = {{"", "aaaaap"},
                {"*z", "MNwIj5"},
                {";Hello", "qcaDHP"},
                {"=ABC", "zurXc+"},
                {"123456789", "lnwjP5"}};
    for (const Row& r : rows) EXPECT_EQ(CheckField(r.data), r.check) << r.data;
    EXPECT_EQ(PcFrame(kEndOfFile), "MNwIj5ac*z");
}

TEST(HostCommand, BothSyntaxes) {
    auto request = [](char command, char system) {
        TransferRequest r;
        r.command = command;
        r.hostSystem = system;
        return r;
    };
    TransferRequest plain = request('R', ' ');
    plain.hostName = "fn ft fm";
    EXPECT_EQ(HostCommand(plain, HOST_KESH), "XFER$PGM GTP fn ft fm");
    EXPECT_EQ(HostCommand(plain, HOST_LUDO), "XFER$PGM GTP fn ft fm");

    TransferRequest kesh = request('R', 'V');
    kesh.hostName = "fn ft fm";
    kesh.ascii = 'A';
    kesh.crlf = 'C';
    kesh.recordFormat = "V";
    kesh.recordLength = "80";
    EXPECT_EQ(HostCommand(kesh, HOST_LUDO),
              "XFER$PGM GTP fn ft fm( ASCII  CRLF  RECFM V LRECL 80)");

    TransferRequest ludo = request('S', 'T');
    ludo.hostName = "data.set";
    ludo.ascii = 'A';
    ludo.recordFormat = "V";
    ludo.recordLength = "80";
    EXPECT_EQ(HostCommand(ludo, HOST_KESH), "XFER$PGM PTP data.set ASCII  RECFM (V) LRECL (80)");

    // A blank host system takes the profile's default; APPEND and other options last.
    TransferRequest byDefault = request('S', ' ');
    byDefault.hostName = "x ";
    byDefault.append = 'A';
    byDefault.options = "BLKSIZE(800)";
    EXPECT_EQ(HostCommand(byDefault, HOST_LUDO), "XFER$PGM PTP x  APPEND  BLKSIZE(800)");
    EXPECT_EQ(HostCommand(byDefault, HOST_KESH), "XFER$PGM PTP x ( APPEND  BLKSIZE(800))");
}

}  // namespace
