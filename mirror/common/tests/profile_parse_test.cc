/*
 * Feeds small profile texts to QvParseProfile and compares the resulting options and notes. The
 * parser leaves defaults such as the wastebin name unset, so the last test calls QvApplyDefaults
 * itself before checking them.
 */
#include "mirror/common/profile_parse.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

struct Parsed {
    QvOptions options;
    std::vector<QvNote> notes;
};

Parsed parse(std::string_view text) {
    Parsed p;
    QvParseProfile(text, p.options, p.notes);
    return p;
}

}  // namespace

TEST(QvProfile, ListsAndContinuationLines) {
    // Besides continuation lines, this text exercises a lower-case keyword, a quoted blank, a
    // carriage return before the newline and a trailing backslash on a directory.
    const Parsed p = parse(
        "* comment line\n"
        "- another comment\n"
        "SKIPFILE *.TMP *.*\n"
        "  *.BAK\n"
        "includedir data\n"
        "  \\src\\lib \"My Documents\"\n"
        "PROTECTFILE KEEP.ME\r\n"
        "PROTECTDIR \\KEEP\\\n"
        "RESTRICTDIR \\A \\B\n"
        "INCLUDEFILE ?*.DOC\n"
        "SKIPDIR \\NOISE\n");
    EXPECT_TRUE(p.notes.empty());
    // "*.*" is stored as "*", and "?*.DOC" further down as "*.DOC", because file patterns are
    // normalised when they are added.
    const auto& l = p.options.lists;
    // The value read last comes first.
    EXPECT_EQ(l[SKIPFILE], (Strings{"*.BAK", "*", "*.TMP"}));
    EXPECT_EQ(l[INCLUDEDIR], (Strings{"\\My Documents", "\\src\\lib", "\\data"}));
    EXPECT_EQ(l[PROTECTFILE], (Strings{"KEEP.ME"}));
    EXPECT_EQ(l[PROTECTDIR], (Strings{"\\KEEP"}));
    EXPECT_EQ(l[RESTRICTDIR], (Strings{"\\B", "\\A"}));
    EXPECT_EQ(l[INCLUDEFILE], (Strings{"*.DOC"}));
    EXPECT_EQ(l[SKIPDIR], (Strings{"\\NOISE"}));
}

TEST(QvProfile, SingleValues) {
    // WASTEBINAGE and TARGETDRIVE have their values on the following line, which the parser
    // accepts while a value is still awaited.
    const Parsed p = parse(
        "WASTEBIN TRASH\n"
        "WASTEBINAGE\n"
        "  14\n"
        "SourceDrive d:\n"
        "TARGETDRIVE\n"
        "e:\n"
        "MESSAGEFILE OTHER.MSG\n");
    EXPECT_TRUE(p.notes.empty());
    EXPECT_EQ(p.options.wastebinName, "TRASH");
    EXPECT_EQ(p.options.wastebinAge, 14u);
    EXPECT_EQ(p.options.profileSourceDrive, "D:");
    EXPECT_EQ(p.options.profileTargetDrive, "E:");
    EXPECT_EQ(p.options.messageFile, "OTHER.MSG");
}

TEST(QvProfile, IgnoredInputAndItsMessages) {
    struct Row {
        const char* text;
        std::vector<QvNote> notes;
    };
    const Row rows[] = {
        {"JUSTAWORD\n", {{6, {"1"}}}},
        {"SKIPFILE \"open quote\nSKIPFILE ok\n", {{6, {"1"}}}},
        {"\n\nWASTEBINAGE many\n", {{3, {"many"}}}},
        {"SOURCEDRIVE D\n", {{9, {"D", "1"}}}},
        {"* c\nTARGETDRIVE\n\n12\n", {{9, {"12", "4"}}}},
        {"WASTEBIN\nSKIPFILE *.X\n", {{6, {"1"}}}},
        {"WASTEBIN A B\n", {{6, {"1"}}}},
        {"WASTEBIN .\n", {{6, {"1"}}}},  // the target's root itself, or above it
        {"WASTEBIN\n..\n", {{6, {"2"}}}},
        {"WASTEBIN \\\n", {{6, {"1"}}}},
        {"WASTEBIN OLD\\..\n", {{6, {"1"}}}},
        {"WASTEBIN \\BIN\\OLD\n", {}},
        {"MESSAGEFILE\nX.MSG\n", {{6, {"1"}}, {6, {"2"}}}},
        {"WASTEBINAGE\n", {{6, {"1"}}}},
        {"12 34\nD: x\n", {}},
    };
    for (const auto& row : rows) {
        const Parsed p = parse(row.text);
        EXPECT_EQ(p.notes, row.notes) << row.text;
    }
}

TEST(QvProfile, WastebinNamingTheTargetRootIsRefused) {
    EXPECT_EQ(parse("WASTEBIN .\n").options.wastebinName, "");
    // A refused name leaves the earlier one in place.
    EXPECT_EQ(parse("WASTEBIN TRASH\nWASTEBIN \\\n").options.wastebinName, "TRASH");
}

TEST(QvProfile, AgeKeepsDefaultOnBadValueAndCapsHugeOnes) {
    EXPECT_EQ(parse("WASTEBINAGE x\n").options.wastebinAge, 7u);
    EXPECT_EQ(parse("WASTEBINAGE 0\n").options.wastebinAge, 0u);
    // Twenty digits would make std::stoul throw, so the parser caps by token length before
    // converting.
    EXPECT_EQ(parse("WASTEBINAGE 99999999999999999999\n").options.wastebinAge, 65535u);
}

TEST(QvProfile, DefaultsProtectAndSkipTheWastebin) {
    Parsed p = parse("PROTECTDIR \\wastebin\n");
    QvApplyDefaults(p.options);
    EXPECT_EQ(p.options.wastebinName, "WASTEBIN");
    EXPECT_EQ(p.options.lists[PROTECTDIR], (Strings{"\\wastebin"}));
    EXPECT_EQ(p.options.lists[SKIPDIR], (Strings{"\\WASTEBIN"}));
    EXPECT_EQ(p.options.lists[RESTRICTDIR], (Strings{"\\"}));
    // "NODOT" matches only because "*.*" was stored as "*"; the raw pattern demands a dot.
    EXPECT_TRUE(QvFileListMatches(parse("SKIPFILE *.*\n").options, SKIPFILE, "NODOT"));
}
