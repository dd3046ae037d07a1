// Request decoding: what is a request, what is answered as a bad one, and
// what is ignored; arguments of the wrong type are refused, not misread.
#include <gtest/gtest.h>

#include "debugger/dap/protocol.h"

namespace {

// Compares both the kind and whether a seq was found, since the two are independent: a bad message
// can still carry a usable seq.
TEST(Protocol, DecodesRequestsAndSaysWhatIsWrongWithOthers) {
    // {"seq":13} is Bad yet has a seq, because seq is read before type is checked; {"seq":1, has
    // none, because the text does not parse at all. In the quoted "12" row the seq is no integer,
    // which makes an otherwise good request Bad.
    struct Row {
        const char* body;
        Incoming::Kind kind;
        bool hasSeq;
    } rows[] = {
        {R"({"seq":3,"type":"request","command":"threads"})", Incoming::IsRequest, true},
        {R"({"seq":4,"type":"request","command":"launch","arguments":{"program":"a"}})",
         Incoming::IsRequest, true},
        {R"({"seq":5,"type":"request","command":"next","arguments":null})", Incoming::IsRequest,
         true},
        {R"({"seq":6,"type":"response","request_seq":1,"success":true,"command":"runInTerminal"})",
         Incoming::Ignored, true},
        {R"({"seq":7,"type":"event","event":"x"})", Incoming::Ignored, true},
        {R"({"seq":8,"type":"request"})", Incoming::Bad, true},
        {R"({"seq":9,"type":"request","command":""})", Incoming::Bad, true},
        {R"({"seq":10,"type":"request","command":"x","arguments":[1]})", Incoming::Bad, true},
        {R"({"seq":11,"type":"reply"})", Incoming::Bad, true},
        {R"({"type":"request","command":"threads"})", Incoming::Bad, false},
        {R"({"seq":"12","type":"request","command":"threads"})", Incoming::Bad, false},
        {R"({"seq":13})", Incoming::Bad, true},
        {R"([1,2])", Incoming::Bad, false},
        {R"({"seq":1,)", Incoming::Bad, false},
        {"", Incoming::Bad, false},
        {"\xff\xfe", Incoming::Bad, false},
    };
    for (const Row& r : rows) {
        Incoming in = decodeMessage(r.body);
        EXPECT_EQ(in.kind, r.kind) << r.body;
        EXPECT_EQ(in.seq.has_value(), r.hasSeq) << r.body;
        if (r.kind == Incoming::Bad) {
            EXPECT_FALSE(in.error.empty()) << r.body;
        }
    }
    Incoming in = decodeMessage(
        R"({"seq":4,"type":"request","command":"launch","arguments":{"program":"a"}})");
    EXPECT_EQ(in.request.seq, 4);
    EXPECT_EQ(in.request.command, "launch");
    // An empty optional would compare unequal to "a", so this checks that the argument is there as
    // well as its value.
    EXPECT_EQ(stringArgument(in.request.arguments, "program"), "a");
}

TEST(Protocol, ArgumentsOfAnotherTypeAreRefused) {
    // One member of each type the getters ask for, so that each can be asked for a member of
    // another type, and a null.
    Json args = Json::parse(R"({"s":"x","n":5,"b":true,"o":{},"a":[],"z":null})");
    EXPECT_EQ(stringArgument(args, "s"), "x");
    EXPECT_EQ(integerArgument(args, "n"), 5);
    EXPECT_TRUE(boolArgument(args, "b", false));
    EXPECT_FALSE(stringArgument(args, "z"));  // null is missing
    EXPECT_FALSE(integerArgument(args, "missing"));
    // A missing object comes back as a reference to an empty one, not as an optional.
    EXPECT_TRUE(objectArgument(args, "missing").empty());
    EXPECT_THROW(stringArgument(args, "n"), BadArgument);
    EXPECT_THROW(integerArgument(args, "s"), BadArgument);
    // 1.5 is a JSON number but not an integer, and is refused rather than cut to 1.
    EXPECT_THROW(integerArgument(Json::parse(R"({"n":1.5})"), "n"), BadArgument);
    // The number 5 is not taken as true.
    EXPECT_THROW(boolArgument(args, "n", false), BadArgument);
    EXPECT_THROW(objectArgument(args, "a"), BadArgument);
    EXPECT_THROW(arrayArgument(args, "o"), BadArgument);
}

TEST(Protocol, TextThatIsNoUtf8StillMakesAMessage) {
    // \xe9 would begin a three-byte UTF-8 sequence, but a newline follows it, so the byte is
    // invalid.
    Json e = event("output", {{"output", std::string("caf\xe9\n")}});
    std::string text = serialise(e);
    // The bad byte has become EF BF BD, the UTF-8 form of U+FFFD, and the newline has become a
    // backslash and an n.
    EXPECT_NE(text.find("caf\xef\xbf\xbd\\n"), std::string::npos) << text;
    Json r = errorResponse(7, "launch", "no");
    EXPECT_EQ(r["request_seq"], 7);
    EXPECT_FALSE(r["success"]);
    EXPECT_EQ(r["message"], "no");
}

}  // namespace
