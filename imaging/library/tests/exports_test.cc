// The module exports the 38 names and its resource table, nothing else.
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs nm on the built library and sorts its dynamic symbols into functions and data, then
// compares both sets for equality, so a missing name fails as well as an extra one. A new export
// has to be added to the list and to the count. The test needs nm on the path and the library in
// TESSARO_BIN_DIR.
TEST(Exports, ExactlyThe38Names) {
    const std::set<std::string> expected = {
        "_PXLINITIALIZE",       "_PXLTERMINATE",        "_PXLQUERYHAB",
        "_PXLQUERYSTATUS",      "_PXLQUERYERRORCODE",   "_PXLQUERYERRORSTRING",
        "_PXLSETERRORCODE",     "_PXLQUERYHIAB",        "_PXLQUERYUSERPOINTER",
        "_PXLSETUSERPOINTER",   "_PXLINSTALLHANDLER",   "_PXLQUERYNUMFORMATS",
        "_PXLCREATEENUMFORMAT", "_PXLQUERYENUMFORMAT",  "_PXLDESTROYENUMFORMAT",
        "_PXLQUERYFORMATINDEX", "_PXLQUERYFORMATINFO",  "_PXLQUERYFORMATPROPERTIES",
        "_PXLQUERYFILEFORMAT",  "_PXLLOADIMAGE",        "_PXLLOADIMAGEASYNC",
        "_PXLSAVEIMAGE",        "_PXLSAVEIMAGEASYNC",   "_PXLPRINTIMAGE",
        "_PXLPRINTIMAGEASYNC",  "_PXLPRINTDIALOG",      "_PXLFILEDIALOG",
        "_PXLDITHERIMAGE",      "_PXLDITHERIMAGEASYNC", "_PXLHALFTONEIMAGE",
        "_PXLSMOOTHIMAGE",      "_PXLCREATECOLORMAP",   "_PXLMAPIMAGECOLORS",
        "_PXLDESTROYCOLORMAP",  "_PXLOPENLOG",          "_PXLWRITELOG",
        "_PXLCLOSELOG",         "_PXLQUERYLOGFILE",
    };
    // A set drops duplicates, so a name listed twice by mistake shows here as a smaller size.
    ASSERT_EQ(expected.size(), 38u);
    // The options restrict the output to dynamic symbols that the library defines, leaving out
    // those it imports. Error text is discarded; a failure of nm shows in the pclose status
    // instead.
    std::string command =
        "nm -D --defined-only " + std::string(TESSARO_BIN_DIR) + "/libpaxel16.so 2>/dev/null";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> functions, data;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        // The field widths in sscanf below are one less than these sizes, leaving room for the
        // terminating zero.
        char address[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) != 3) continue;
        std::string t = type;
        // T is a symbol in the code section and W a weak one; D, R, V and u are initialised data,
        // read-only data, weak objects and unique globals.
        if (t == "T" || t == "W") functions.insert(name);
        if (t == "D" || t == "R" || t == "V" || t == "u") data.insert(name);
    }
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_EQ(functions, expected);
    EXPECT_EQ(data, std::set<std::string>{"TessaroResources"});
}

}  // namespace
