/*
 * Checks the two stages that turn log bytes into actions: splitting a stream into numbered lines,
 * and parsing one line into an action. Both tests are tables. The splitter's results are rendered
 * into one string, so a single comparison covers the number, status, text and order of the lines,
 * and each row is fed in several block sizes to show that block borders do not matter.
 */
#include "stageupd/log_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using stage::LineStatus;

// Renders lines as "n:text" or "n:<too long>" / "n:<nul>", joined by " / ".
std::string Render(const std::vector<stage::LogLine>& lines) {
    std::string text;
    for (const auto& line : lines) {
        // Tests the text so far, not the line index; even an empty line adds its number, so the
        // separator is never left out between lines.
        if (!text.empty()) text += " / ";
        text += std::to_string(line.number) + ":";
        switch (line.status) {
            case LineStatus::Ok:
                text += line.text;
                break;
            case LineStatus::TooLong:
                text += "<too long>";
                break;
            case LineStatus::HasNul:
                text += "<nul>";
                break;
        }
    }
    return text;
}

// Feeds the bytes in blocks of chunk, which must not be 0 or the loop would not advance. An empty
// stream skips feed and reaches finish alone.
std::string Split(const std::string& bytes, std::size_t chunk) {
    stage::LogLineSplitter splitter;
    std::vector<stage::LogLine> lines;
    for (std::size_t i = 0; i < bytes.size(); i += chunk) {
        splitter.feed(std::string_view(bytes).substr(i, chunk), lines);
    }
    splitter.finish(lines);
    return Render(lines);
}

TEST(LogLineSplitter, LineEndsAndLimits) {
    // The limit counts the text without its line end: 255 characters plus CR LF are 257 bytes and
    // still accepted, while 256 characters are refused.
    const std::string limit(255, 'x');
    const std::string over(256, 'y');
    // bytes is a std::string so that it can hold a NUL. That row gives its length, 14, because
    // construction from the bare literal would stop after "Delete|a".
    struct Row {
        const char* name;
        std::string bytes;
        std::string expected;
    } rows[] = {
        {"empty stream", "", ""},
        {"LF", "a|b\nc\n", "1:a|b / 2:c"},
        {"CR LF", "a|b\r\nc\r\n", "1:a|b / 2:c"},
        {"last line without end", "a\nDelete|x.txt", "1:a / 2:Delete|x.txt"},
        {"last line ending in CR", "a\r", "1:a"},
        {"CR inside a line stays", "a\rb\n", "1:a\rb"},
        {"empty lines", "\n\r\n\n", "1: / 2: / 3:"},
        {"255 characters", limit + "\n", "1:" + limit},
        {"255 characters and CR LF", limit + "\r\n", "1:" + limit},
        {"255 characters at the end", limit, "1:" + limit},
        {"256 characters refused", over + "\nnext\n", "1:<too long> / 2:next"},
        {"256 characters at the end", "a\n" + over, "1:a / 2:<too long>"},
        {"very long line", std::string(5000, 'z') + "\r\nok", "1:<too long> / 2:ok"},
        {"NUL refused", std::string("Delete|a\0b\nok\n", 14), "1:<nul> / 2:ok"},
    };
    for (const auto& row : rows) {
        // Blocks of 1 part every CR from its LF. Even 4096 splits the very long line, whose row is
        // 5004 bytes.
        for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(4096)}) {
            EXPECT_EQ(Split(row.bytes, chunk), row.expected) << row.name << ", chunk " << chunk;
        }
    }
}

TEST(ParseLogLine, Actions) {
    using stage::ActionKind;
    // Ignored rows expect empty fields, even where the line held some: "Copy|s|d" must not leave
    // "s" behind in source.
    struct Row {
        const char* line;
        ActionKind kind;
        const char* source;
        const char* target;
        const char* code;
    } rows[] = {
        {"Copy|C:\\STAGE\\A.DLL|C:\\GATWX\\A.DLL|+ - - -", ActionKind::Copy, "C:\\STAGE\\A.DLL",
         "C:\\GATWX\\A.DLL", "+ - - -"},
        {"Copy|s|d|", ActionKind::Copy, "s", "d", ""},
        {"Copy|s|d|+ + + +|extra", ActionKind::Copy, "s", "d", "+ + + +"},
        {"Copy|s|d", ActionKind::Ignored, "", "", ""},
        {"Copy|s", ActionKind::Ignored, "", "", ""},
        {"Copy||d|+", ActionKind::Ignored, "", "", ""},
        {"Copy|s||+", ActionKind::Ignored, "", "", ""},
        {"Delete|C:\\GATWX\\OLD.DLL", ActionKind::Delete, "", "C:\\GATWX\\OLD.DLL", ""},
        {"Delete|x|more", ActionKind::Delete, "", "x", ""},
        {"Delete|", ActionKind::Ignored, "", "", ""},
        {"Delete", ActionKind::Ignored, "", "", ""},
        {"copy|s|d|+", ActionKind::Ignored, "", "", ""},
        {"Rename|a|b", ActionKind::Ignored, "", "", ""},
        {"", ActionKind::Ignored, "", "", ""},
        {"|||", ActionKind::Ignored, "", "", ""},
    };
    for (const auto& row : rows) {
        stage::StageAction action = stage::ParseLogLine(row.line);
        EXPECT_EQ(action.kind, row.kind) << row.line;
        EXPECT_EQ(action.source, row.source) << row.line;
        EXPECT_EQ(action.target, row.target) << row.line;
        EXPECT_EQ(action.code, row.code) << row.line;
    }
}

}  // namespace
