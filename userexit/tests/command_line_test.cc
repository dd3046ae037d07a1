/*
 * Checks the exact text of built command lines and the words that lines split into, without
 * starting a process. Block makes the argument blocks from literal lists, and the expected strings
 * spell out every blank, the last one included.
 */
#include "userexit/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

KELPARGS Block(std::vector<const char*> args, std::vector<USHORT> lengths = {}) {
    KELPARGS block{};
    block.count = USHORT(args.size());
    // Stops at the last slot, while count keeps the full number asked for.
    for (std::size_t i = 0; i < args.size() && i < KELPEXIT_MAX_ARGS; ++i) {
        block.args[i] = args[i];
        block.lengths[i] = i < lengths.size() ? lengths[i] : 0;
    }
    return block;
}

TEST(BuildCommandLine, Lines) {
    struct Row {
        const char* name;
        const char* program;
        KELPARGS args;
        const char* expected;
    } rows[] = {
        {"no arguments", "SYNC", Block({}), "C:\\GATWX SYNC "},
        {"two arguments", "SEND", Block({"a.txt", "/q"}), "C:\\GATWX SEND a.txt /q "},
        {"stated length shorter than the text", "P", Block({"longer", "xy"}, {2, 1}),
         "C:\\GATWX P longer xy "},
        {"stated length longer than the text", "P", Block({"ab"}, {200}), "C:\\GATWX P ab "},
        {"nine arguments", "P", Block({"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
         "C:\\GATWX P 1 2 3 4 5 6 7 8 9 "},
        {"empty argument", "P", Block({"", "b"}), "C:\\GATWX P  b "},
        {"null strings", nullptr, Block({nullptr}), "C:\\GATWX   "},
        {"quotes and shell characters stay text", "P", Block({"\"a b\"", "$(x);|&"}),
         "C:\\GATWX P \"a b\" $(x);|& "},
    };
    // Blanks are written even around nothing: a null program and one null argument leave three
    // after the command, and an empty first argument leaves two before "b".
    for (const auto& row : rows) {
        std::string line;
        EXPECT_TRUE(kelp::BuildCommandLine(row.program, row.args, line)) << row.name;
        EXPECT_EQ(line, row.expected) << row.name;
    }
}

TEST(BuildCommandLine, RefusesMoreThanNineArguments) {
    KELPARGS block = Block({"1"});
    // Only the count is too high; the refusal must come from it alone, without looking at the
    // strings.
    block.count = 10;
    std::string line = "old";
    EXPECT_FALSE(kelp::BuildCommandLine("P", block, line));
    EXPECT_EQ(line, "");
}

TEST(SplitCommandWords, Words) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(kelp::SplitCommandWords("C:\\GATWX P a b "), (Words{"C:\\GATWX", "P", "a", "b"}));
    EXPECT_EQ(kelp::SplitCommandWords("  x\t\ty  "), (Words{"x", "y"}));
    // Quotes do not group, so the blank inside them still separates two words.
    EXPECT_EQ(kelp::SplitCommandWords("\"a b\""), (Words{"\"a", "b\""}));
    EXPECT_EQ(kelp::SplitCommandWords(" \t "), Words{});
}

}  // namespace
