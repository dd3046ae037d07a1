// The colour selector's resource table (module 0: the program): menu,
// accelerators, icon, client pointer, logo dialog and string table.
#include "colour/chromax/resources.h"

#include "colour/chromax/texts.h"
#include "colour/model/colour_model.h"
#include "platform/window/win.h"
#include "platform/window/winres.h"

namespace chromax {
namespace {

using colour::ColourModelMenuText;

// One item per colour model, its command the model's id.
std::vector<MENUITEMDEF> ModelItems() {
    std::vector<MENUITEMDEF> items;
    // EnableMenus walks the same kColourModels list, so a model added there gets both its menu
    // item and its enabling without a change here.
    for (colour::ColourModel m : colour::kColourModels) {
        // The model's value serves as the command id. Command recognises it with IsColourModel
        // before it looks at the IDM_ ids, so a model's value must not equal one of those, or the
        // IDM_ command would never be reached. The item starts disabled like most of the menu.
        items.push_back({USHORT(m), ColourModelMenuText(m), MIS_TEXT, MIA_DISABLED});
    }
    return items;
}

// Items marked MIA_DISABLED stay grey until PlaceFrame first shows the frame and calls
// EnableMenus, which lists their ids one by one. A new item marked this way must be added to that
// list, or it can never be chosen. About carries no such mark and is therefore absent from it. The
// tilde stands before the mnemonic letter, and the text after the tab is only a label for the key:
// the key itself works through kAccelerators, so the two have to be changed together. The
// separator has id 0 because it sends no command.
const std::vector<MENUITEMDEF> kMenu = {
    {IDM_DISPLAY, "~Display", MIS_SUBMENU, 0, {{IDM_EXIT, "E~xit\tF3", MIS_TEXT, MIA_DISABLED}}},
    {IDM_OPTIONS,
     "~Options",
     MIS_SUBMENU,
     0,
     {{IDM_COLOR_MODEL, "~Color model", MIS_SUBMENU, MIA_DISABLED, ModelItems()},
      {IDM_SAVE_POSITION, "Save window ~position...", MIS_TEXT, MIA_DISABLED},
      {IDM_SAVE_OPTIONS, "Save program ~options...", MIS_TEXT, MIA_DISABLED}}},
    {IDM_HELP,
     "~Help",
     MIS_SUBMENU,
     0,
     {{IDM_HELP_FOR_HELP, "~Help for help...\tShift+F10", MIS_TEXT, MIA_DISABLED},
      {IDM_HELP_EXTENDED, "~Extended help...\tF2", MIS_TEXT, MIA_DISABLED},
      {IDM_HELP_KEYS, "~Keys help...\tF9", MIS_TEXT, MIA_DISABLED},
      {IDM_HELP_INDEX, "Help ~index...\tF11", MIS_TEXT, MIA_DISABLED},
      {0, "", MIS_SEPARATOR},
      {IDM_ABOUT, "~About..."}}}};

// Each key sends the same command as its menu item, so both routes end in Command in the window's
// code. The keys must match the labels after the tabs in kMenu: F3 is shown beside Exit, Shift+F10
// beside Help for help, F2, F9 and F11 beside the other help items. Shift has to be named in the
// flags; without AF_SHIFT the entry would stand for F10 alone, which is the usual key for reaching
// the menu bar.
const std::vector<ACCEL> kAccelerators = {{AF_VIRTUALKEY, VK_F3, IDM_EXIT},
                                          {AF_VIRTUALKEY | AF_SHIFT, VK_F10, IDM_HELP_FOR_HELP},
                                          {AF_VIRTUALKEY, VK_F2, IDM_HELP_EXTENDED},
                                          {AF_VIRTUALKEY, VK_F9, IDM_HELP_KEYS},
                                          {AF_VIRTUALKEY, VK_F11, IDM_HELP_INDEX}};

// One template serves two uses. As a modal dialog, from About or at a start with a negative
// display time, it is closed with the OK button. As the timed logo it has the same button disabled
// and hidden by ShowLogo, which finds it by DID_OK, so the button must keep that id. The version
// text is a literal of its own and does not follow the version passed in main.
const DLGDEF kLogo = {
    "Chromax",
    {{WC_STATIC, ID_LOGO_ICON, "#1", WS_VISIBLE | SS_ICON},
     {WC_STATIC, ID_LOGO_NAME, "Chromax Program", WS_VISIBLE | SS_TEXT | DT_CENTER},
     {WC_STATIC, ID_LOGO_VERSION, "Version 1.00 (9/11/92)", WS_VISIBLE | SS_TEXT | DT_CENTER},
     {WC_BUTTON, DID_OK, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT}}};

// The frame's icon, a colour wheel, and the client's pointer, a cross.
const char* const kIcon[] = {"32 32 9 1",
                             ". c None",
                             "k c #202020",
                             "r c #FF0000",
                             "y c #FFFF00",
                             "g c #00FF00",
                             "c c #00FFFF",
                             "b c #0000FF",
                             "m c #FF00FF",
                             "w c #FFFFFF",
                             "................................",
                             "...........kkkkkkkkkk...........",
                             "........kkkkyyyyyyyykkkk........",
                             ".......kkkyyyyyyyyyyyykkk.......",
                             "......kkgyyyyyyyyyyyyyyrkk......",
                             ".....kkgggyyyyyyyyyyyyrrrkk.....",
                             "....kkgggggyyyyyyyyyyrrrrrkk....",
                             "...kkggggggyyyyyyyyyyrrrrrrkk...",
                             "..kkggggggggyyyyyyyyrrrrrrrrkk..",
                             "..kkggggggggyyyyyyyyrrrrrrrrkk..",
                             "..kggggggggggyyyyyyrrrrrrrrrrk..",
                             ".kkggggggggggyyyyyyrrrrrrrrrrkk.",
                             ".kggggggggggggwwwwrrrrrrrrrrrrk.",
                             ".kgggggggggggwwwwwwrrrrrrrrrrrk.",
                             ".kggggggggggwwwwwwwwrrrrrrrrrrk.",
                             ".kggggggggggwwwwwwwwrrrrrrrrrrk.",
                             ".kccccccccccwwwwwwwwmmmmmmmmmmk.",
                             ".kccccccccccwwwwwwwwmmmmmmmmmmk.",
                             ".kcccccccccccwwwwwwmmmmmmmmmmmk.",
                             ".kccccccccccccwwwwmmmmmmmmmmmmk.",
                             ".kkccccccccccbbbbbbmmmmmmmmmmkk.",
                             "..kccccccccccbbbbbbmmmmmmmmmmk..",
                             "..kkccccccccbbbbbbbbmmmmmmmmkk..",
                             "..kkccccccccbbbbbbbbmmmmmmmmkk..",
                             "...kkccccccbbbbbbbbbbmmmmmmkk...",
                             "....kkcccccbbbbbbbbbbmmmmmkk....",
                             ".....kkcccbbbbbbbbbbbbmmmkk.....",
                             "......kkcbbbbbbbbbbbbbbmkk......",
                             ".......kkkbbbbbbbbbbbbkkk.......",
                             "........kkkkbbbbbbbbkkkk........",
                             "...........kkkkkkkkkk...........",
                             "................................"};

// The first string gives 32 columns, 32 rows, 3 colours, one character per pel and the hot spot at
// column 15, row 15, counted from 0. The black lines run along that column and row but stop short
// of the middle: rows 13 to 17 and columns 13 to 17 stay transparent where they cross, so the pel
// being pointed at remains visible. White edges on both sides of the black keep the cross
// recognisable on dark and light ground alike.
const char* const kPointer[] = {"32 32 3 1 15 15",
                                ". c None",
                                "k c #000000",
                                "w c #FFFFFF",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "................................",
                                "wwwwwwwwwwwww.....wwwwwwwwwwwwww",
                                "kkkkkkkkkkkkk.....kkkkkkkkkkkkkk",
                                "wwwwwwwwwwwww.....wwwwwwwwwwwwww",
                                "................................",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw...............",
                                "..............wkw..............."};

}  // namespace
}  // namespace chromax

using namespace chromax;

// The menu, accelerators and icon share ID_FRAME because WinCreateStdWindow takes a single
// resource id for all of them; ID_POINTER is loaded separately when the client is created. The
// colour words fill 18 consecutive ids, so that IDS_COLOUR_WORDS + n is word n of
// kEnglishColourWords, and the component names fill 9 in the same way. No other string may use an
// id inside these ranges, and reordering a block changes which word an id yields. Strings fetched
// through the window code's Text helper have to fit its buffer of 256 characters, terminator
// included.
TESSARO_RESOURCES(
    MenuResource(ID_FRAME, kMenu), AccelResource(ID_FRAME, kAccelerators),
    PointerResource(ID_FRAME, kIcon), PointerResource(ID_POINTER, kPointer),
    DialogResource(ID_LOGO, kLogo), StringResource(IDS_CLASS, "ChromaxWindow"),
    StringResource(IDS_TITLE, "Chromax"),
    StringResource(IDS_SAVE_POSITION_TEXT,
                   "Save the current window position for use at the next program start?"),
    StringResource(IDS_SAVE_POSITION_TITLE, "Save Window Position"),
    StringResource(IDS_SAVE_OPTIONS_TEXT,
                   "Save the current program options for use at the next program start?"),
    StringResource(IDS_SAVE_OPTIONS_TITLE, "Save Program Options"),
    StringResource(IDS_POINTER_POSITION, "Desktop pointer position:"),
    StringResource(IDS_COLOR_INDEX, "Color Index:"),
    StringResource(IDS_COLOR_VALUE, "Color Value:"), StringResource(IDS_NONE, "(none)"),
    StringResource(IDS_COLOUR_WORDS + 0, colour::kEnglishColourWords[0]),
    StringResource(IDS_COLOUR_WORDS + 1, colour::kEnglishColourWords[1]),
    StringResource(IDS_COLOUR_WORDS + 2, colour::kEnglishColourWords[2]),
    StringResource(IDS_COLOUR_WORDS + 3, colour::kEnglishColourWords[3]),
    StringResource(IDS_COLOUR_WORDS + 4, colour::kEnglishColourWords[4]),
    StringResource(IDS_COLOUR_WORDS + 5, colour::kEnglishColourWords[5]),
    StringResource(IDS_COLOUR_WORDS + 6, colour::kEnglishColourWords[6]),
    StringResource(IDS_COLOUR_WORDS + 7, colour::kEnglishColourWords[7]),
    StringResource(IDS_COLOUR_WORDS + 8, colour::kEnglishColourWords[8]),
    StringResource(IDS_COLOUR_WORDS + 9, colour::kEnglishColourWords[9]),
    StringResource(IDS_COLOUR_WORDS + 10, colour::kEnglishColourWords[10]),
    StringResource(IDS_COLOUR_WORDS + 11, colour::kEnglishColourWords[11]),
    StringResource(IDS_COLOUR_WORDS + 12, colour::kEnglishColourWords[12]),
    StringResource(IDS_COLOUR_WORDS + 13, colour::kEnglishColourWords[13]),
    StringResource(IDS_COLOUR_WORDS + 14, colour::kEnglishColourWords[14]),
    StringResource(IDS_COLOUR_WORDS + 15, colour::kEnglishColourWords[15]),
    StringResource(IDS_COLOUR_WORDS + 16, colour::kEnglishColourWords[16]),
    StringResource(IDS_COLOUR_WORDS + 17, colour::kEnglishColourWords[17]),
    StringResource(IDS_NOT_AVAILABLE, "N/A"), StringResource(IDS_LUMINANCE, "luminance (Y)"),
    StringResource(IDS_I, "I"), StringResource(IDS_Q, "Q"), StringResource(IDS_HUE, "hue"),
    StringResource(IDS_SATURATION, "saturation"), StringResource(IDS_VALUE, "value"),
    StringResource(IDS_LIGHTNESS, "lightness"), StringResource(IDS_UNDEFINED, "(undefined)"),
    StringResource(IDS_COLOR_NAME, "Color Name:"), StringResource(IDS_HELP_TITLE, "Chromax Help"),
    StringResource(IDS_HELP_ERROR, "An error has been encountered in the user help system."),
    StringResource(IDS_HELP_CANNOT_START,
                   "The user help cannot be started. The .HLP file may be missing."),
    StringResource(IDS_HELP_NOT_AVAILABLE, "No help is available for this item."),
    StringResource(IDS_COMPONENT_NAMES + 0, "white"),
    StringResource(IDS_COMPONENT_NAMES + 1, "black"),
    StringResource(IDS_COMPONENT_NAMES + 2, "red"),
    StringResource(IDS_COMPONENT_NAMES + 3, "flesh ochre"),
    StringResource(IDS_COMPONENT_NAMES + 4, "yellow"),
    StringResource(IDS_COMPONENT_NAMES + 5, "green"),
    StringResource(IDS_COMPONENT_NAMES + 6, "cyan"),
    StringResource(IDS_COMPONENT_NAMES + 7, "blue"),
    StringResource(IDS_COMPONENT_NAMES + 8, "magenta"));
