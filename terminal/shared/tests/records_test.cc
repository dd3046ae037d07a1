/*
 * Checks the shared records byte by byte: blocks are written, compared with the bytes expected at
 * their offsets and in many cases read back. Some buffers are filled with 0xEE first, so that a
 * byte the writer leaves out shows up. Other cases go to the limits: overlong text, fields without
 * a terminator and blocks cut short. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "terminal/shared/line_element.h"
#include "terminal/shared/profile_record.h"
#include "terminal/shared/session_names.h"
#include "terminal/shared/transfer_records.h"

using namespace twy;

namespace {

// Takes int so that one list can mix character and number literals; each value is cut to a byte.
std::vector<std::uint8_t> bytes(std::initializer_list<int> v) {
    return std::vector<std::uint8_t>(v.begin(), v.end());
}

TEST(LineElement, OpenPortLayout) {
    PortSettings s;
    s.speed = 9600;
    s.dataBits = 8;
    s.parity = 0;
    s.stopBits = 2;
    s.portDigit = '3';
    s.readerPause = 0x1234;
    std::uint8_t b[16];
    std::memset(b, 0xEE, sizeof b);
    WriteLineElement(b, OpenPortElement(s));
    // 9600 is 0x2580, so 0x80 comes first. The zeros in bytes 0 to 7 must have replaced the 0xEE
    // filling.
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 16),
              bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x25, 8, 0, 2, '3', 0x34, 0x12}));
    const PortSettings back = ReadPortSettings(ReadLineElement(b));
    EXPECT_EQ(back.speed, 9600);
    EXPECT_EQ(back.portDigit, '3');
    EXPECT_EQ(back.readerPause, 0x1234);
    EXPECT_EQ(back.stopBits, 2);
}

TEST(LineElement, ReceivedCharsPushAndPop) {
    std::uint8_t b[16];
    // Ten characters are offered and eight kept: the count is 8, and i and j are absent. The error
    // word 0x0102 appears as 2, 1.
    WriteLineElement(b, CharsElement(LINE_RECEIVED, "abcdefghij", 10, 0x0102));
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 16),
              bytes({1, 0, 8, 0, 0, 0, 2, 1, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));
    EXPECT_EQ(ReadLineElement(b).chars(), 8u);

    WriteLineElement(b, PushHandlerElement(0x04030201));
    // Compares 12 bytes only, since the index takes 4 of the 8 payload bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 12), bytes({3, 0, 2, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(PushedHandler(ReadLineElement(b)), 0x04030201u);
    WriteLineElement(b, PopHandlerElement());
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 4), bytes({4, 0, 1, 0}));

    // A count beyond 8 in a foreign element never reads past the payload.
    b[2] = 200;
    EXPECT_EQ(ReadLineElement(b).chars(), 8u);

    // A send element that a longer write continues has 1 in its reserved word.
    LineElement send = CharsElement(LINE_SEND, "ab", 2);
    send.more = true;
    WriteLineElement(b, send);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 6), bytes({1, 0, 2, 0, 1, 0}));
    EXPECT_TRUE(ReadLineElement(b).more);
}

TEST(TransferRecords, RequestRoundTripAndSize) {
    TransferRequest r;
    r.command = 'R';
    r.protocol = 'I';
    r.hostSystem = 'V';
    r.ascii = 'A';
    r.crlf = 'C';
    r.recordFormat = "V";
    r.append = ' ';
    r.recordLength = "80";
    r.options = "NOTRUNC";
    r.pcPath = "C:\\OUT.TXT";
    r.hostName = "PROFILE EXEC A ";
    std::vector<std::uint8_t> b(r.blockSize() + 2, 0xEE);
    // The 144 already includes both terminators, so only the 10 and 15 characters are added: 169.
    ASSERT_EQ(r.blockSize(), 144u + 10 + 15);
    WriteTransferRequest(b.data(), r);
    EXPECT_EQ(b[5], 'V');
    EXPECT_EQ(b[6], 0);
    // Both sides are built with an explicit length of 6; otherwise the padding zeros would end
    // them after "80" and go unchecked.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[8]), 6), std::string("80\0\0\0\0", 6));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[14])), "NOTRUNC");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[142])), "C:\\OUT.TXT");
    EXPECT_EQ(b[r.blockSize() + 1], 0xEE);  // nothing written beyond the block's two strings
    auto back = ReadTransferRequest(b.data(), r.blockSize());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->hostName, r.hostName);
    EXPECT_EQ(back->recordLength, "80");
    EXPECT_EQ(back->recordFormat, "V");
    EXPECT_EQ(back->blockSize(), r.blockSize());

    // Six digits fill the length field and two characters the format without a terminator.
    r.recordLength = "123456";
    r.recordFormat = "FB";
    WriteTransferRequest(b.data(), r);
    // The reader has to stop after 6 bytes here, because the options follow directly at offset 14.
    EXPECT_EQ(ReadTransferRequest(b.data(), r.blockSize())->recordLength, "123456");
    EXPECT_EQ(ReadTransferRequest(b.data(), r.blockSize())->recordFormat, "FB");
    // The B in byte 6 is still there: the first byte alone decides that no format is given.
    b[5] = ' ';  // a blank is "not given"
    EXPECT_EQ(ReadTransferRequest(b.data(), r.blockSize())->recordFormat, "");

    // Strings that do not end within the block are refused.
    EXPECT_FALSE(ReadTransferRequest(b.data(), r.blockSize() - 1));
    EXPECT_FALSE(ReadTransferRequest(b.data(), 143));

    const TransferRequest q = ControlRequest('?');
    EXPECT_EQ(q.blockSize(), 144u);
    WriteTransferRequest(b.data(), q);
    EXPECT_EQ(b[142], 0);
    EXPECT_EQ(b[143], 0);
}

TEST(TransferRecords, StatusLayout) {
    TransferStatus s;
    s.kind = 'B';
    s.direction = 'R';
    s.protocol = 'I';
    s.bytes = 0x01020304;
    s.code = 7;
    // 200 characters do not fit a 128-byte field: 127 stay, and byte 136 is the terminator.
    s.text = std::string(200, 'x');
    std::uint8_t b[kTransferStatusSize + 1];
    b[kTransferStatusSize] = 0xEE;
    WriteTransferStatus(b, s);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 9), bytes({'B', 'R', 'I', 4, 3, 2, 1, 7, 0}));
    EXPECT_EQ(b[kTransferStatusSize - 1], 0);
    EXPECT_EQ(b[kTransferStatusSize], 0xEE);
    EXPECT_EQ(ReadTransferStatus(b).text.size(), 127u);
}

TEST(ProfileRecord, DefaultAndStoredLengths) {
    ProfileRecord r = ProfileRecord::Default();
    EXPECT_EQ(r.storedLength(), 48u);
    EXPECT_EQ(r.name(), "DEFAULT");
    EXPECT_EQ(r.word(PRO_TYPE), TYPE_KORDANC);
    EXPECT_EQ(r.word(PRO_RESERVED26), 217);
    const std::uint8_t* d = r.data();
    EXPECT_EQ(d[18], 111);
    EXPECT_EQ(d[36], 132);
    EXPECT_EQ(d[46], 0);

    // The stored length ends at the first empty string.
    EXPECT_TRUE(r.setScript({"logon", "", "never", "sent"}));
    EXPECT_EQ(r.script(), std::vector<std::string>{"logon"});
    EXPECT_EQ(r.storedLength(), 48u + 6);

    EXPECT_TRUE(r.setScript({"a", "bb", "ccc"}));
    EXPECT_EQ(r.storedLength(), 48u + 2 + 3 + 4);

    std::uint8_t summary[46];
    WriteProfileSummary(summary, r.data());
    // Byte 0 held the D of DEFAULT and now has the marker, while the host word at 24 is copied
    // unchanged.
    EXPECT_EQ(summary[0], '?');
    EXPECT_EQ(SummaryDefaultHost(summary), HOST_KESH);
}

TEST(ProfileRecord, ScriptStaysInsideItsArea) {
    ProfileRecord r;
    // Twelve full fields would need 769 bytes: the area keeps what fits.
    std::vector<std::string> full(12, std::string(70, 'k'));
    EXPECT_FALSE(r.setScript(full));
    // Ten strings of 64 bytes give 48 + 640 = 688.
    EXPECT_LE(r.storedLength(), kProfileRecordSize);
    const auto kept = r.script();
    EXPECT_EQ(kept.size(), 10u);  // 10 x 64 = 640 <= 642
    for (const auto& s : kept) EXPECT_EQ(s.size(), 63u);
    EXPECT_EQ(r.data()[kProfileRecordSize - 1], 0);

    // A record whose area holds no terminator ends its script before the end.
    std::uint8_t junk[kProfileRecordSize];
    std::memset(junk, 'z', sizeof junk);
    r.overlay(junk, sizeof junk);
    EXPECT_TRUE(r.script().empty());
    EXPECT_EQ(r.storedLength(), 48u);
    // The name field has no zero either, so all 10 bytes come back.
    EXPECT_EQ(r.name(), std::string(10, 'z'));
}

TEST(ProfileRecord, NameIsUpperCasedAndTerminated) {
    ProfileRecord r;
    r.setName("longprofilename");
    EXPECT_EQ(r.name(), "LONGPROFI");
    EXPECT_EQ(r.data()[9], 0);
}

TEST(SessionNames, BuiltFromTheLetter) {
    const SessionNames n = NamesForLetter('K');
    EXPECT_EQ(n.segment, "\\SHAREMEM\\K\\TALKWYN.MEM");
    EXPECT_EQ(n.lineIn, "\\QUEUES\\K\\TALKWYN.QLI");
    EXPECT_EQ(n.status, "\\QUEUES\\K\\TALKWYN.STS");
    EXPECT_EQ(n.commInSem, "\\SEM\\K\\TALKWYN.CIN");
}

}  // namespace
