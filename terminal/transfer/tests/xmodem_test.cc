// The Xmodem state machines against a peer in memory: handshakes, time-outs,
// repeats, errors and both block sizes.
#include <gtest/gtest.h>

#include "terminal/transfer/checks.h"
#include "terminal/transfer/tests/script_line.h"
#include "terminal/transfer/xmodem.h"

using namespace twy;
using twytest::MemoryFile;
using twytest::ScriptLine;

namespace {

const std::string C = "C", NAK = "\x15", ACK = "\x06", EOT = "\x04", CAN = "\x18";
const std::string kAbort = kXmodemAbort;
const XmodemTimings kT;  // a ScriptLine does not wait

// Builds a block as it should stand on the line: start byte, number, its complement, data filled
// with zeros to size, then the check. Number 1 gives 01 01 FE; a 128-byte block comes to 133 bytes
// with CRC and 132 with a sum.
std::string Block(std::uint8_t number, std::string data, std::size_t size, bool crc) {
    data.resize(size, '\0');
    std::string b;
    b += size == 1024 ? '\x02' : '\x01';
    b += static_cast<char>(number);
    b += static_cast<char>(255 - number);
    b += data;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    if (crc) {
        const std::uint16_t v = Crc16(0, p, size);
        b += static_cast<char>(v >> 8);
        b += static_cast<char>(v & 0xFF);
    } else {
        b += static_cast<char>(Checksum8(p, size));
    }
    return b;
}

// The step 7 is odd, so 256 neighbouring bytes all differ and a lost or shifted byte shows in the
// comparison.
std::string Pattern(std::size_t n, int seed = 0) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return s;
}

TEST(Checks, KnownValues) {
    const auto* digits = reinterpret_cast<const std::uint8_t*>("123456789");
    EXPECT_EQ(Crc16(0, digits, 9), 0x31C3);
    // The digits add up to 477, which is 0x1DD; the low byte stays.
    EXPECT_EQ(Checksum8(digits, 9), 0xDD);
    EXPECT_EQ(Crc32Msb(digits, 9), 0xFC891918u);
    EXPECT_EQ(Crc32Msb(nullptr, 0), 0u);
}

TEST(XmodemReceive, SilentSenderGetsTenCThenElevenNaksThenTheAbort) {
    ScriptLine line;
    MemoryFile file;
    XmodemReceive(line, file, kT);
    // The whole list of writes is compared, so an extra or misplaced character fails as well as a
    // wrong count.
    std::vector<std::string> expected(10, C);
    expected.insert(expected.end(), 11, NAK);
    expected.push_back(kAbort);
    EXPECT_EQ(line.sent, expected);
    EXPECT_EQ(line.last().kind, 'C');
    EXPECT_EQ(line.last().code, 99);
    EXPECT_EQ(line.last().text, "Handshake failed.  Restart file transfer");
    EXPECT_TRUE(file.closed);
}

// A sender that answers each ACK with the next of its blocks, then EOT.
struct Sender {
    std::vector<std::string> blocks;
    std::size_t next = 0;
    // The write that brings the first block. It is cleared after use, so that a NAK which began
    // the transfer asks for a repeat from then on.
    std::string answerTo = C;
    void operator()(ScriptLine& l, const std::string& got) {
        if (got == answerTo || got == ACK) {
            answerTo = "";
            // Past the last block an ACK brings EOT. queue() cuts a 133-byte block into 17
            // elements, so the transfer has to put it together across reads.
            l.queue(next < blocks.size() ? blocks[next++] : EOT);
        } else if (got == NAK && next > 0) {
            // next already stands past the block just sent; while it is 0 nothing has gone out and
            // the NAK stays unanswered.
            l.queue(blocks[next - 1]);
        }
    }
};

TEST(XmodemReceive, CrcBlocksOfBothSizesAndARepeatedBlockWrittenOnce) {
    const std::string a = Pattern(128), b = Pattern(1024, 3), c = "tail";
    ScriptLine line;
    MemoryFile file;
    // Block 1 comes twice (its ACK was "lost"): it is acknowledged, not written again.
    Sender s{{Block(1, a, 128, true), Block(1, a, 128, true), Block(2, b, 1024, true),
              Block(3, c, 128, true)}};
    line.peer = std::ref(s);
    XmodemReceive(line, file, kT);
    // "tail" is 4 bytes, so 124 zeros fill its block. The padding ends up in the file.
    EXPECT_EQ(file.written, a + b + c + std::string(124, '\0'));
    ASSERT_EQ(line.statuses.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(line.statuses[i].kind, 'B');
    EXPECT_EQ(line.statuses[2].bytes, 128u + 1024 + 128);
    EXPECT_EQ(line.statuses[3].kind, 'M');
    EXPECT_EQ(line.statuses[3].code, XM_CODE_COMPLETE);
    EXPECT_EQ(line.statuses[3].text, "File Transfer Complete");
    EXPECT_EQ(line.statuses[4].kind, 'Z');
    EXPECT_EQ(line.statuses[4].code, 0);
    EXPECT_EQ(line.count(ACK), 5);  // three blocks, the repeat, EOT
    EXPECT_TRUE(file.closed);
}

TEST(XmodemReceive, SenderWithoutCrcIsAskedForSumsAndUnderstood) {
    ScriptLine line;
    MemoryFile file;
    // The block carries a sum because it answers the first NAK, which comes after the ten "C".
    Sender s{{Block(1, "sums", 128, false)}};
    s.answerTo = NAK;  // ignores every "C"
    line.peer = std::ref(s);
    XmodemReceive(line, file, kT);
    EXPECT_EQ(line.count(C), 10);
    EXPECT_EQ(file.written, "sums" + std::string(124, '\0'));
    EXPECT_EQ(line.last().kind, 'Z');
}

TEST(XmodemReceive, DamagedBlockIsRetransmittedAndCounted) {
    ScriptLine line;
    MemoryFile file;
    std::string bad = Block(1, "x", 128, true);
    // Index 10 lies in the data, which starts at 3, so number and complement still agree and it is
    // the CRC that fails.
    bad[10] ^= 1;
    Sender s{{bad}};
    bool first = true;
    // Sender alone would repeat the damaged block at the NAK, so the first NAK is taken here and
    // the rest passed on. s.next is 1 by then, and the ACK for the good block brings EOT.
    line.peer = [&](ScriptLine& l, const std::string& got) {
        if (got == NAK && first) {  // the answer to the damaged block: now the good one
            first = false;
            l.queue(Block(1, "x", 128, true));
            return;
        }
        s(l, got);
    };
    XmodemReceive(line, file, kT);
    EXPECT_EQ(line.statuses[0].kind, 'B');
    EXPECT_EQ(line.statuses[0].code, 1);  // the error
    EXPECT_EQ(line.statuses[1].bytes, 128u);
    // The error count carries on into later records; a good block does not reset it.
    EXPECT_EQ(line.statuses[1].code, 1);
    EXPECT_EQ(line.last().kind, 'Z');
    EXPECT_EQ(line.last().code, 1);
    EXPECT_EQ(file.written.size(), 128u);
}

TEST(XmodemReceive, Failures) {
    struct Row {
        const char* name;
        std::string answer;  // what the sender sends after the first "C"
        bool failWrites;
        // The time-out that brings the cancel, counted from 0: 2 is the third, -1 matches none.
        int cancelAt;
        const char* text;
        bool abortSent;
    } rows[] = {
        {"wrong number", Block(3, "x", 128, true), false, -1,
         "File Transfer Aborted (Invalid Block Sequence)", true},
        {"sender cancels", CAN, false, -1, "File Transfer Aborted by Sender", false},
        {"disk full", Block(1, "x", 128, true), true, -1, "Error Writing Output File!", true},
        {"user cancels", "", false, 2, "File Transfer Cancelled by User", true},
        {"every block damaged", std::string(1, '\x01') + "\x01\xFE" + std::string(129, 'x'), false,
         -1, "File Transfer Aborted due to Errors", true},
    };
    for (const Row& r : rows) {
        ScriptLine line;
        MemoryFile file;
        file.failWrites = r.failWrites;
        line.cancelAfterTimeouts = r.cancelAt;
        line.peer = [&](ScriptLine& l, const std::string& got) {
            // The same answer comes to every request, so the damaged block returns until the
            // receiver gives up. It fails either way: its 132 bytes are one short of a CRC block,
            // and as a sum block its 128 "x" (0x78) add up to 0x3C00, low byte 0, not "x". An
            // empty answer queues nothing, which leaves the cancel row with time-outs.
            if (got == C || got == NAK) l.queue(r.answer);
        };
        XmodemReceive(line, file, kT);
        EXPECT_EQ(line.last().kind, 'C') << r.name;
        EXPECT_EQ(line.last().code, 99) << r.name;
        EXPECT_EQ(line.last().text, r.text) << r.name;
        EXPECT_EQ(line.sent.back() == kAbort, r.abortSent) << r.name;
        EXPECT_TRUE(file.closed) << r.name;
    }
}

// A receiver that opens with handshake and acknowledges every block, keeping
// what it received.
struct Receiver {
    std::string handshake = C;
    std::vector<std::string> blocks;
    bool started = false;
    // To be called before XmodemSend: the peer runs on writes alone, and the sender sends no block
    // until it has a handshake.
    void start(ScriptLine& l) {
        started = true;
        l.queue(handshake);
    }
    void operator()(ScriptLine& l, const std::string& got) {
        // EOT is kept here as well, so two data blocks make three entries.
        blocks.push_back(got);
        l.queue(ACK);
    }
};

TEST(XmodemSend, A129ByteFileIsTwoBlocksThePaddedSecondOfZeros) {
    for (const std::string& handshake : {NAK, C}) {
        const bool crc = handshake == C;
        ScriptLine line;
        MemoryFile file;
        file.content = Pattern(129);
        Receiver r{handshake, {}, false};
        r.start(line);
        // std::ref lets the line work on r itself. A copy inside peer would collect the blocks and
        // leave r.blocks empty for the checks below.
        line.peer = std::ref(r);
        XmodemSend(line, file, false, kT);
        ASSERT_EQ(r.blocks.size(), 3u);
        EXPECT_EQ(r.blocks[0], Block(1, file.content.substr(0, 128), 128, crc));
        EXPECT_EQ(r.blocks[1], Block(2, file.content.substr(128), 128, crc));
        EXPECT_EQ(r.blocks[1].substr(4, 127), std::string(127, '\0'));
        EXPECT_EQ(r.blocks[2], EOT);
        EXPECT_EQ(line.statuses.back().kind, 'Z');
        EXPECT_EQ(line.statuses.back().bytes, 256u);  // whole blocks count
        EXPECT_TRUE(file.closed);
    }
}

TEST(XmodemSend, OneKBlocksCarryWhatTheHandshakeAsked) {
    for (const std::string& handshake : {C, NAK}) {
        ScriptLine line;
        MemoryFile file;
        // 1500 is 1024 + 476, so the second block ends in 548 zeros. The block size does not
        // decide the check: after a NAK even 1024-byte blocks carry a sum.
        file.content = Pattern(1500);
        Receiver r{handshake, {}, false};
        r.start(line);
        line.peer = std::ref(r);
        XmodemSend(line, file, true, kT);
        ASSERT_EQ(r.blocks.size(), 3u);
        EXPECT_EQ(r.blocks[0], Block(1, file.content.substr(0, 1024), 1024, handshake == C));
        EXPECT_EQ(r.blocks[1], Block(2, file.content.substr(1024), 1024, handshake == C));
        EXPECT_EQ(line.statuses.back().kind, 'Z');
    }
}

TEST(XmodemSend, EmptyFileSendsOnlyEotAndUnansweredBlocksAreRepeated) {
    ScriptLine line;
    MemoryFile file;
    line.queue(C);
    int eots = 0;
    line.peer = [&](ScriptLine& l, const std::string& got) {
        if (got == EOT && ++eots == 2) l.queue(ACK);  // the first EOT goes unanswered
    };
    XmodemSend(line, file, false, kT);
    EXPECT_EQ(line.sent, (std::vector<std::string>{EOT, EOT}));
    EXPECT_EQ(line.statuses.back().kind, 'Z');
    // The time-out after the first EOT counts as an error.
    EXPECT_EQ(line.statuses.back().code, 1);

    ScriptLine again;
    MemoryFile one;
    one.content = "a";
    again.queue(C);
    int sends = 0;
    again.peer = [&](ScriptLine& l, const std::string&) {
        // Writes 1 and 2 get no answer, write 3 a NAK, write 4 an ACK, and so does write 5, the
        // EOT. That makes four copies of the block and an error count of 3.
        if (++sends == 3) l.queue(NAK);  // two time-outs, a NAK, then ACKs
        if (sends >= 4) l.queue(ACK);
    };
    XmodemSend(again, one, false, kT);
    EXPECT_EQ(again.count(Block(1, "a", 128, true)), 4);
    EXPECT_EQ(again.statuses.back().kind, 'Z');
    EXPECT_EQ(again.statuses.back().code, 3);
}

TEST(XmodemSend, Failures) {
    struct Row {
        const char* name;
        // Each string arrives as one read, so {"CC"} is two characters at once and {C, C} two
        // reads in a row.
        std::vector<std::string> atStart;  // elements the receiver sends first
        std::string afterBlock;            // its answer to the first block
        bool failReads;
        std::uint16_t code;
        const char* text;
        bool abortSent;
    } rows[] = {
        {"two characters in the handshake", {"CC"}, "", false, 23, "Error during Handshake!", true},
        {"a second character within 500 ms",
         {C, C},
         "",
         false,
         23,
         "Error during Handshake!",
         true},
        {"a strange handshake", {"x"}, "", false, 23, "Error during Handshake!", true},
        {"receiver cancels at once", {CAN}, "", false, 28, "Transfer Aborted by Receiver", false},
        {"receiver cancels a block", {C}, CAN, false, 28, "Transfer Aborted by Receiver", false},
        {"unreadable file", {C}, "", true, 23, "I/O Error on Input File", true},
    };
    for (const Row& r : rows) {
        ScriptLine line;
        MemoryFile file;
        file.content = "data";
        file.failReads = r.failReads;
        for (const auto& e : r.atStart) line.incoming.push_back(e);
        line.peer = [&](ScriptLine& l, const std::string&) {
            // sent already holds the write being answered, so size 1 means the first one; later
            // writes get no answer.
            if (!r.afterBlock.empty() && l.sent.size() == 1) l.queue(r.afterBlock);
        };
        XmodemSend(line, file, false, kT);
        EXPECT_EQ(line.last().kind, 'C') << r.name;
        EXPECT_EQ(line.last().code, r.code) << r.name;
        EXPECT_EQ(line.last().text, r.text) << r.name;
        // A CAN in place of the handshake can end the transfer before anything is written, so
        // back() must not be reached on an empty list.
        EXPECT_EQ(!line.sent.empty() && line.sent.back() == kAbort, r.abortSent) << r.name;
        EXPECT_TRUE(file.closed) << r.name;
    }
    ScriptLine line;
    MemoryFile file;
    // Counted from 0, so the fourth read with nothing queued is the cancel.
    line.cancelAfterTimeouts = 3;
    XmodemSend(line, file, false, kT);  // waits for a receiver until the user cancels
    EXPECT_EQ(line.last().text, "File Transfer Cancelled by User");
    EXPECT_EQ(line.sent.back(), kAbort);
}

}  // namespace
