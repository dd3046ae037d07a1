// What the adapter reads from the macro's text (clause lines, labels), the
// call levels it makes of the trace's nesting, and the tree of variables.
#include <gtest/gtest.h>

#include "debugger/dap/call_stack.h"
#include "debugger/dap/source_map.h"
#include "debugger/dap/variable_tree.h"

namespace {

// Each row asks for a line and gives the one where the next clause begins. The numbers beside the
// text are its line numbers, so a line added there shifts the rows below it.
TEST(SourceMap, BreakpointLinesMoveToTheNextLineWhereAClauseBegins) {
    const char* text =
        "#!/usr/bin/regina\n"        // 1
        "/* a comment\n"             // 2
        "   over lines */\n"         // 3
        "x = 1,\n"                   // 4
        "  + 2   /* continued */\n"  // 5
        "\n"                         // 6
        "if x then\n"                // 7
        "  say 'a;b' -- note\n"      // 8
        "else\n"                     // 9
        "  nop\n"                    // 10
        "  ;\n"                      // 11
        "y = 2 /* x\n"               // 12
        " y */ ; z = 3\n"            // 13
        "sub: procedure\n"           // 14
        "  return \"it's\"\n";       // 15
    SourceMap map(text);
    struct Row {
        LONG asked, at;
    } rows[] = {{1, 4},   {2, 4},   {4, 4},   {5, 7},   {6, 7},  {8, 8}, {9, 10},
                {11, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 0}, {0, 4}};
    for (const Row& r : rows) EXPECT_EQ(map.clauseLineFrom(r.asked), r.at) << "line " << r.asked;
    EXPECT_TRUE(map.isLabelLine(14));
    EXPECT_FALSE(map.isLabelLine(15));
    EXPECT_EQ(map.routineOf(13), "");
    EXPECT_EQ(map.routineOf(15), "sub");
}

// The nesting below is what the trace showed for a macro of this text.
TEST(CallStack, CallsAreLevelsThatEnterAnotherRoutineOrALabel) {
    SourceMap map(
        "do i = 1 to 2\n"                                // 1
        "  call work i\n"                                // 2
        "end\n"                                          // 3
        "exit\n"                                         // 4
        "work: procedure\n"                              // 5
        "  do j = 1 to 1\n"                              // 6
        "    if arg(1) > 1 then call work arg(1) - 1\n"  // 7
        "    x = j\n"                                    // 8
        "  end\n"                                        // 9
        "  return\n");                                   // 10
    // main's DO (1), its body calling work (2), work's DO (6) and body (7), the
    // recursive call entering at the label (5), its DO (6) and body (8).
    std::vector<NestLevel> levels = {{1, 1}, {2, 2}, {5, 6}, {7, 7}, {5, 6}, {8, 8}};
    // The six nesting levels make only three frames, because a DO and its body belong to the
    // routine they are in.
    std::vector<CallFrame> frames = callFrames(levels, 8, map);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].routine, "work");
    EXPECT_EQ(frames[0].line, 8);
    EXPECT_EQ(frames[1].routine, "work");
    EXPECT_EQ(frames[1].line, 7);
    EXPECT_EQ(frames[2].routine, "");
    EXPECT_EQ(frames[2].line, 2);
    // Levels entered before the trace began end the list.
    frames = callFrames({{0, 0}, {5, 6}, {8, 8}}, 8, map);
    EXPECT_EQ(frames.size(), 1u);
}

// Covers a plain variable, a stem with tails and a default, a stem with a default only, and a
// value that was cut.
TEST(VariableTree, StemsHoldTheirTailsInOrder) {
    VariableTree tree({{"X", "1", false},
                       {"A.10", "ten", false},
                       {"A.2", "two", false},
                       {"A.NAME", "n", false},
                       {"A.", "0", false},
                       {"LONG", "abc", true},
                       {"B.", "empty", false}});
    const auto* top = tree.children(VariableTree::kTop);
    ASSERT_TRUE(top);
    // Seven variables give four entries, sorted by name: A., B., LONG and X.
    ASSERT_EQ(top->size(), 4u);
    EXPECT_EQ((*top)[0].name, "A.");
    EXPECT_EQ((*top)[0].value, "3 tails, default 0");
    EXPECT_EQ((*top)[1].name, "B.");
    // B. has a default but no tails, so there is nothing to open and its reference is 0.
    EXPECT_EQ((*top)[1].reference, 0);
    EXPECT_EQ((*top)[2].value, "abc...");
    const auto* tails = tree.children((*top)[0].reference);
    ASSERT_TRUE(tails);
    std::vector<std::string> names, full;
    for (auto& e : *tails) {
        names.push_back(e.name);
        full.push_back(e.fullName);
    }
    // By text "10" would come before "2"; whole-number tails go by value and ahead of names.
    EXPECT_EQ(names, (std::vector<std::string>{"2", "10", "NAME"}));
    EXPECT_EQ(full, (std::vector<std::string>{"A.2", "A.10", "A.NAME"}));
    EXPECT_FALSE(tree.children(0));
    // Only two levels exist here, the top and the tails of A., so 99 is out of range.
    EXPECT_FALSE(tree.children(99));
}

}  // namespace
