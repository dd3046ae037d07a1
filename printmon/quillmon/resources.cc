// quillmon's resource table (module 0: the program): menu, accelerators,
// icon, and the dialogs' templates.
#include <string>
#include <vector>

#include "platform/window/win.h"
#include "printmon/quillmon/ids.h"
#include "printmon/tables.h"

namespace quill {
namespace {

// Builds the menu, accelerators, icon and five dialog templates as constant tables and hands them
// to TESSARO_RESOURCES at the end. Small helpers make one control each with its class and style;
// the dialog functions nest these in lists, and all but the About dialog append the shared Buttons
// with the local operator+. An item with DLGITEM_SAMEROW stands beside the one before it, others
// start a new row. The control ids are the link to the code that runs the dialogs.
const std::vector<MENUITEMDEF> kMenu = {
    {IDM_SETTINGS,
     "~Settings",
     MIS_SUBMENU,
     0,
     {{IDM_MARGINS, "~Margins..."},
      {IDM_FONT, "~Font..."},
      {IDM_PAGINATION, "~Pagination..."},
      {IDM_OPTIONS, "~Other Options..."},
      {0, "", MIS_SEPARATOR},
      {IDM_SAVEDEFAULTS, "~Save Defaults"},
      {IDM_RESTOREDEFAULTS, "~Restore Defaults"}}},
    {IDM_EXIT, "~Exit \tF3"},
    {IDM_HELPMENU,
     "~Help",
     MIS_SUBMENU,
     0,
     {{IDM_EXTHELP, "~Extended Help..."},
      {IDM_KEYSHELP, "~Keys Help..."},
      {IDM_HELPINDEX, "Help ~Index..."},
      {0, "", MIS_SEPARATOR},
      {IDM_ABOUT, "~About"}}},
};

// The "\tF3" in the menu is just text; the key works through this table. F2 has an id of its own,
// which the window's Command treats like the Extended Help item.
const std::vector<ACCEL> kAccelerators = {{AF_VIRTUALKEY, VK_F3, IDM_EXIT},
                                          {AF_VIRTUALKEY, VK_F2, IDM_EXTHELP_KEY}};

// A sheet with lines of text turning into a sheet of type.
const char* const kIcon[] = {
    "32 32 4 1",
    "  c None",
    ". c #000000",
    "x c #FFFFFF",
    "o c #3050B0",
    "                                ",
    "   ..................           ",
    "   .xxxxxxxxxxxxxxxx..          ",
    "   .xxxxxxxxxxxxxxxx.x.         ",
    "   .xxoooooooooooxxx.xx.        ",
    "   .xxxxxxxxxxxxxxxx.....       ",
    "   .xxoooooooooxxxxxxxxx.       ",
    "   .xxxxxxxxxxxxxxxxxxxx.       ",
    "   .xxooooooooooooxxxxxx.       ",
    "   .xxxxxxxxxxxxxxxxxxxx.       ",
    "   .xxoooooooxxxxxxxxxxx.       ",
    "   .xxxxxxxxxxxxxxxxxxxx.       ",
    "   .xxxxxxxx.....xxxxxxx.       ",
    "   .xxxxxxx..xxx..xxxxxx.       ",
    "   .xxxxxx..xxxxx..xxxxx.       ",
    "   .xxxxxx..xxxxx..xxxxx.       ",
    "   .xxxxxx..xxxxx..xxxxx.       ",
    "   .xxxxxx..xx.x..xxxxxx.       ",
    "   .xxxxxxx..xx...xxxxxx.       ",
    "   .xxxxxxxx.....x..xxxx.       ",
    "   .xxxxxxxxxxxxxxx..xxx.       ",
    "   .xxxxxxxxxxxxxxxxxxxx.       ",
    "   .xxooooooooooooxxxxxx.       ",
    "   .xxxxxxxxxxxxxxxxxxxx.       ",
    "   .xxoooooooooooooooxxx.       ",
    "   .xxxxxxxxxxxxxxxxxxxx.       ",
    "   .xxooooooooxxxxxxxxxx.       ",
    "   .xxxxxxxxxxxxxxxxxxxx.       ",
    "   ......................       ",
    "                                ",
    "                                ",
    "                                ",
};

DLGITEMDEF Text(const std::string& text, ULONG layout = 0) {
    return {WC_STATIC, 0, text, WS_VISIBLE | SS_TEXT, layout};
}
// The first button of a set carries WS_GROUP, which bounds the set within which automatic radio
// buttons switch one another off. It is also the one created with a tab stop, so Tab enters the
// set once and the arrow keys move inside it. A set without a first button would merge with the
// controls before it.
DLGITEMDEF Radio(USHORT id, const std::string& text, bool first = false, ULONG layout = 0) {
    return {WC_BUTTON, id, text,
            WS_VISIBLE | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0), layout};
}
DLGITEMDEF Check(USHORT id, const std::string& text, ULONG layout = 0) {
    return {WC_BUTTON, id, text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, layout};
}
// The width comes after the child list in DLGITEMDEF, so an empty list is passed to reach it; List
// does the same.
DLGITEMDEF Entry(USHORT id, LONG cx, ULONG layout = 0) {
    return {WC_ENTRYFIELD, id, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL,
            layout,        {}, cx};
}
DLGITEMDEF List(USHORT id, LONG cx, ULONG layout = 0) {
    return {WC_LISTBOX, id, "", WS_VISIBLE | WS_TABSTOP, layout, {}, cx};
}
// The children are taken by value and moved in, so the finished template owns its whole tree of
// controls.
DLGITEMDEF Group(const std::string& title, std::vector<DLGITEMDEF> children, ULONG layout = 0) {
    return {WC_STATIC, 0, title, WS_VISIBLE | SS_GROUPBOX, layout, std::move(children)};
}
// BS_DEFAULT lets Enter choose OK. BS_HELP makes the third button send a help request instead of
// an ordinary command, so it does not close the dialog as a command would.
std::vector<DLGITEMDEF> Buttons() {
    return {{WC_BUTTON, DID_OK, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT},
            {WC_BUTTON, DID_CANCEL, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
            {WC_BUTTON, IDC_HELP, "Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_HELP}};
}
// Standard vectors have no operator+. The left list is a copy or a moved temporary, so extending
// it leaves the caller's list as it was.
std::vector<DLGITEMDEF> operator+(std::vector<DLGITEMDEF> a, const std::vector<DLGITEMDEF>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

DLGDEF FontDialog() {
    std::vector<DLGITEMDEF> families;
    // Button ids run on from IDC_FAMILY in the order of kFamilies, so id minus IDC_FAMILY is the
    // family's index, and this range of ids must stay free of other controls. Odd indexes join the
    // row of the one before, giving two per row: 0 and 1, then 2 and 3.
    for (int f = 0; f < kUserFamily; ++f)
        families.push_back(Radio(static_cast<USHORT>(IDC_FAMILY + f), kFamilies[f], f == 0,
                                 f % 2 ? DLGITEM_SAMEROW : 0));
    // The button for the user's own font has no label; the entry field beside it takes the name.
    // It follows the named families directly, at index kUserFamily, and belongs to the same radio
    // set.
    families.push_back(Radio(IDC_FAMILY + kUserFamily, "", false, DLGITEM_SAMEROW));
    families.push_back(Entry(IDC_USERFONT, 200, DLGITEM_SAMEROW));
    return {"Specify Font and Select OK.",
            std::vector<DLGITEMDEF>{
                Group("Font", families),
                Check(IDC_ITALIC, "Oblique/ Italic"),
                Check(IDC_BOLD, "Bold", DLGITEM_SAMEROW),
                Group("Size", {List(IDC_SIZE, 60)}),
                Group("Leading", {List(IDC_LEADING, 60)}, DLGITEM_SAMEROW),
            } + Buttons()};
}

// The paper list and the four margin lists share the first row. Of the page choices only the first
// opens a radio set, so the three exclude one another.
DLGDEF MarginsDialog() {
    return {"Set paper size and margins then select OK.",
            std::vector<DLGITEMDEF>{
                Group("Paper", {List(IDC_PAPER, 100)}),
                Group("Top", {List(IDC_TOP, 70)}, DLGITEM_SAMEROW),
                Group("Bottom", {List(IDC_BOTTOM, 70)}, DLGITEM_SAMEROW),
                Group("Left", {List(IDC_LEFT, 70)}, DLGITEM_SAMEROW),
                Group("Right", {List(IDC_RIGHT, 70)}, DLGITEM_SAMEROW),
                Group("Pages",
                      {Radio(IDC_FRAMES1, "1Page/Printed Sheet (normal)", true),
                       Radio(IDC_FRAMES2, "2 Page / Print"), Radio(IDC_FRAMES4, "4 Page / Print")}),
                Check(IDC_LANDSCAPE, "Landscape Orientation"),
                Check(IDC_FOLIO, "Folio (even pgs: swap LM,RM )"),
                Check(IDC_OUTLINE, "Outline pages if 2UP/4UP"),
            } + Buttons()};
}

DLGDEF PaginationDialog() {
    static const char* const kPlaces[] = {"T.L.", "T.C.", "T.R.", "B.L.", "B.C.", "B.R."};
    // The position in this array becomes part of each button's id, so reordering the entries
    // changes what an id selects.
    static const char* const kChoices[] = {"S1", "S2", "N", " ", "Date", "Job"};
    std::vector<DLGITEMDEF> items = {
        Text("S1"),
        Entry(IDC_S1, 220, DLGITEM_SAMEROW),
        Text("S2"),
        Entry(IDC_S2, 220, DLGITEM_SAMEROW),
        Check(IDC_NUMBERING, "Number lines in left margin"),
        Group("Size", {List(IDC_ALTSIZE, 60)}),
    };
    for (int place = 0; place < 6; ++place) {
        std::vector<DLGITEMDEF> radios;
        for (int code = 0; code < 6; ++code)
            radios.push_back(
                Radio(static_cast<USHORT>(IDC_CODE + place * 6 + code), kChoices[code], code == 0));
        // Places 0 and 3 start a row, so the three top places stand above the three bottom ones.
        items.push_back(Group(kPlaces[place], radios, place % 3 ? DLGITEM_SAMEROW : 0));
    }
    items.push_back(Text("Jobname is not available if print is by copy to lptn "));
    return {"Specify Text or PageNumber N for every page, select OK.", items + Buttons()};
}

DLGDEF OptionsDialog() {
    return {"Select or deselect program options, select OK.",
            std::vector<DLGITEMDEF>{
                Check(IDC_MINIMIZE, "Minimize on Startup"),
                Check(IDC_NOBLANK, "Supress Blank Pages"),
                Check(IDC_NLS, "Include NLS (accented) chars (CP850)"),
                Check(IDC_BARS, "Include some more chars from CP437 and some DOTC (slower)"),
                Check(IDC_DUMP, "Copy Stream to QUILLMON.DMP"),
                Check(IDC_NOHEADER, "Dump without header (special)"),
                Check(IDC_FLUSH, "Flush Driver at Close"),
                Check(IDC_ADDEOF, "Add PS EOF at end of job"),
                Text("Tab spacing is width of this string:"),
                Entry(IDC_TABSTRING, 200, DLGITEM_SAMEROW),
            } + Buttons()};
}

// An SS_ICON control does not show its text: "#" and a number name the icon resource to draw. The
// button is DID_OK, the command LogoThread posts to close this dialog at start-up.
DLGDEF AboutDialog() {
    return {"About QuillMon",
            {{WC_STATIC, 0, "#107", WS_VISIBLE | SS_ICON},
             Text("QuillMon PostScript Text Handler v2.15", DLGITEM_SAMEROW),
             {WC_BUTTON, DID_OK, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT}}};
}

// Objects in one source file are initialized in the order of their definitions, so the dialogs
// stand above the registration that uses them.
const DLGDEF kFontDialog = FontDialog();
const DLGDEF kMarginsDialog = MarginsDialog();
const DLGDEF kPaginationDialog = PaginationDialog();
const DLGDEF kOptionsDialog = OptionsDialog();
const DLGDEF kAboutDialog = AboutDialog();

}  // namespace
}  // namespace quill

// Menu, accelerators and icon must share one id, because WinCreateStdWindow takes a single
// resource id for all the parts its frame flags ask for.
TESSARO_RESOURCES(MenuResource(quill::ID_RESOURCES, quill::kMenu),
                  AccelResource(quill::ID_RESOURCES, quill::kAccelerators),
                  PointerResource(quill::ID_RESOURCES, quill::kIcon),
                  DialogResource(quill::IDD_FONT, quill::kFontDialog),
                  DialogResource(quill::IDD_MARGINS, quill::kMarginsDialog),
                  DialogResource(quill::IDD_PAGINATION, quill::kPaginationDialog),
                  DialogResource(quill::IDD_OPTIONS, quill::kOptionsDialog),
                  DialogResource(quill::IDD_ABOUT, quill::kAboutDialog));
