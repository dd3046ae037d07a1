// The protocol's framing: whole messages whatever the pieces they arrive in,
// and bad header blocks or over-long messages dropped with the stream going on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/dap/framing.h"

namespace {

struct Decoded {
    std::vector<std::string> messages, errors;
};

// Feeds stream to a new decoder in chunks of piece bytes, the last one cut to what is left, and
// collects what the callbacks give. piece must not be 0, or the loop would not advance.
Decoded decode(const std::string& stream, size_t piece, FrameDecoder::Limits limits = {}) {
    Decoded d;
    FrameDecoder decoder([&](std::string m) { d.messages.push_back(m); },
                         [&](std::string e) { d.errors.push_back(e); }, limits);
    for (size_t at = 0; at < stream.size(); at += piece)
        decoder.feed(stream.data() + at, std::min(piece, stream.size() - at));
    return d;
}

TEST(Framing, MessagesComeWholeInAnyPieces) {
    // The second message has an empty body, which must still be delivered. The third is written by
    // hand to have another header first, a lower-case name and blanks around the number.
    std::string stream = encodeFrame("{\"a\":1}") + encodeFrame("") +
                         "Content-Type: application/json\r\ncontent-length:  3 \r\n\r\n[1]" +
                         encodeFrame("{\"b\":\"\\r\\n\\r\\n\"}");
    std::vector<std::string> want = {"{\"a\":1}", "", "[1]", "{\"b\":\"\\r\\n\\r\\n\"}"};
    // Pieces of 1 split every CR LF; stream.size() hands over all four messages in one call.
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), stream.size()}) {
        Decoded d = decode(stream, piece);
        EXPECT_EQ(d.messages, want) << "pieces of " << piece;
        EXPECT_TRUE(d.errors.empty()) << "pieces of " << piece;
    }
}

TEST(Framing, BadHeaderBlocksAreDroppedAndTheNextMessageStillComes) {
    struct Row {
        const char* name;
        std::string bad;
    } rows[] = {
        {"no length", "Content-Type: x\r\n\r\n"},
        {"not a number", "Content-Length: ten\r\n\r\n"},
        {"negative", "Content-Length: -5\r\n\r\n"},
        {"overflowing", "Content-Length: 99999999999999999999999\r\n\r\n"},
        {"no colon", "garbage\r\n\r\n"},
        {"empty block", "\r\n\r\n"},
    };
    // Exactly one error is expected per row: even the bare "\r\n\r\n" has to count as one bad
    // block, not two.
    for (const Row& r : rows)
        for (size_t piece : {size_t(1), size_t(64)}) {
            Decoded d = decode(r.bad + encodeFrame("{}"), piece);
            EXPECT_EQ(d.messages, std::vector<std::string>{"{}"}) << r.name;
            EXPECT_EQ(d.errors.size(), 1u) << r.name;
        }
}

// A length given short leaves the rest of the message in front of the next
// header: dropped, and the stream is back in step.
TEST(Framing, ALengthGivenShortLosesOnlyThatMessage) {
    // The body is 7 bytes but 3 are announced, so {"a is delivered as a message and the 4 bytes
    // ":1} stand right before the next Content-Length.
    std::string stream =
        "Content-Length: 3\r\n\r\n{\"a\":1}" + encodeFrame("{}") + encodeFrame("[]");
    for (size_t piece : {size_t(1), size_t(4096)}) {
        Decoded d = decode(stream, piece);
        EXPECT_EQ(d.messages, (std::vector<std::string>{"{\"a", "{}", "[]"})) << piece;
        EXPECT_EQ(d.errors.size(), 1u) << piece;
    }
}

TEST(Framing, OverLongHeadersAndMessagesAreSkippedUnkept) {
    // At most 64 header bytes and 100 body bytes. The filler block is over 200 bytes and the long
    // body 1000, so each causes one error; the header that announces the 1000 is itself within its
    // limit.
    FrameDecoder::Limits limits{64, 100};
    std::string longHeader = "X-Filler: " + std::string(200, 'x') + "\r\n\r\n";
    std::string longBody = encodeFrame(std::string(1000, 'y'));
    for (size_t piece : {size_t(1), size_t(5), size_t(4096)}) {
        Decoded d =
            decode(longHeader + encodeFrame("{}") + longBody + encodeFrame("[]"), piece, limits);
        EXPECT_EQ(d.messages, (std::vector<std::string>{"{}", "[]"})) << piece;
        EXPECT_EQ(d.errors.size(), 2u) << piece;
    }
}

}  // namespace
