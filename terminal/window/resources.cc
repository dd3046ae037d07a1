// The program's resource table: the menu bar and accelerators of the main
// window, its icon and logo, and the dialog templates.
#include <string>

#include "platform/window/win.h"
#include "terminal/window/colour_dialog.h"
#include "terminal/window/ids.h"
#include "terminal/window/pictures.h"

namespace twy {
namespace {

// The first button of a set carries WS_GROUP, and those after it belong to its group until the
// next WS_GROUP. Checking one automatically unchecks the others of that group, so leaving out
// first would join two sets into one choice.
DLGITEMDEF radio(USHORT id, const char* text, bool first = false) {
    return {WC_BUTTON, id, text,
            WS_VISIBLE | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0)};
}

// isDefault marks the button that Enter presses, so a dialog should have one at most.
DLGITEMDEF button(USHORT id, const char* text, bool isDefault = false) {
    return {WC_BUTTON, id, text,
            WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (isDefault ? BS_DEFAULT : 0)};
}

// BS_HELP makes the button send WM_HELP in place of WM_COMMAND, so the dialog's command handling
// does not see it.
DLGITEMDEF helpButton(USHORT id) {
    return {WC_BUTTON, id, "Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_HELP};
}

// The children are nested in the box's own entry. No item here carries coordinates; the order of
// the items and DLGITEM_SAMEROW are what the templates say about placement.
DLGITEMDEF group(const char* title, std::vector<DLGITEMDEF> children, bool sameRow = false) {
    return {WC_STATIC,          0, title, WS_VISIBLE | SS_GROUPBOX, sameRow ? DLGITEM_SAMEROW : 0u,
            std::move(children)};
}

// The id is 0, so this suits fixed wording. A text that changes while the dialog is open needs an
// id of its own, as in kScript.
DLGITEMDEF text(const char* s, ULONG layout = 0) {
    return {WC_STATIC, 0, s, WS_VISIBLE | SS_TEXT, layout};
}

// CBS_DROPDOWN has an entry field above its list, so a name can be typed as well as picked.
DLGITEMDEF nameBox(USHORT id) {
    return {WC_COMBOBOX, id, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, DLGITEM_SAMEROW, {}, 120};
}

// A tilde marks the mnemonic letter, and the text after a tab is just a label for the shortcut.
// Three items start disabled: Copy until Mark enables it, Paste until WM_INITMENU finds text on
// the clipboard, and Colors until applyProfile sees a KORDANC profile. Font items must be numbered
// on from IDM_FONT_FIRST, because command() subtracts it to get the font's index: 82 gives 1.
// IDM_QUIT stands in two menus with the same effect. Resume has no case in command(), so picking
// it just closes the menu.
const std::vector<MENUITEMDEF> kMenu = {
    {IDM_FILE,
     "~File",
     MIS_SUBMENU,
     0,
     {{IDM_SEND, "~Send"},
      {IDM_RECEIVE, "~Receive"},
      {IDM_PRINTSCREEN, "~Print Screen"},
      {IDM_CAPTURE, "~Capture"},
      {IDM_CLOSEPRINT, "C~lose Host Print"},
      {IDM_QUIT, "~Quit"},
      {IDM_ABOUT, "~About TALKWYN..."}}},
    {IDM_PROFILES,
     "~Profiles",
     MIS_SUBMENU,
     0,
     {{IDM_SELECTPROFILE, "~Select Profile"},
      {IDM_DELETEPROFILE, "~Delete Profile"},
      {IDM_INITPROFILES, "~Initialize Profiles"}}},
    {IDM_EDIT,
     "~Edit",
     MIS_SUBMENU,
     0,
     {{IDM_MARK, "Mar~k"},
      {IDM_COPY, "Cop~y\tCtrl+Ins", MIS_TEXT, MIA_DISABLED},
      {IDM_PASTE, "~Paste\tShift+Ins", MIS_TEXT, MIA_DISABLED}}},
    {IDM_CONNECTMENU,
     "~Connect",
     MIS_SUBMENU,
     0,
     {{IDM_CONNECT, "~Connect"}, {IDM_ABORTCONNECT, "~Abort Connect"}, {IDM_HANGUP, "~Hangup"}}},
    {IDM_CUSTOMIZE,
     "C~ustomize",
     MIS_SUBMENU,
     0,
     {{IDM_FONTS,
       "F~onts",
       MIS_SUBMENU,
       0,
       {{IDM_FONT_FIRST, "~Small"},
        {IDM_FONT_FIRST + 1, "Large(~EGA)"},
        {IDM_FONT_FIRST + 2, "Large(~VGA)"}}},
      {IDM_COLORS, "~Colors", MIS_TEXT, MIA_DISABLED}}},
    {IDM_EXITMENU, "E~xit", MIS_SUBMENU, 0, {{IDM_QUIT, "E~xit TALKWYN"}, {IDM_RESUME, "~Resume"}}},
    {IDM_HELP,
     "~Help",
     MIS_SUBMENU,
     0,
     {{IDM_HELPFORHELP, "~Help for help..."},
      {IDM_EXTHELP, "~Extended help..."},
      {IDM_KEYSHELP, "~Keys help..."},
      {IDM_HELPINDEX, "Help ~index..."}}}};

// These keys arrive as WM_COMMAND with the menu's own ids, so command() needs no separate case for
// them. Ctrl+Ins without a mark ends in CopyMark's check of markActive.
const std::vector<ACCEL> kAccelerators = {{AF_VIRTUALKEY | AF_CONTROL, VK_INSERT, IDM_COPY},
                                          {AF_VIRTUALKEY | AF_SHIFT, VK_INSERT, IDM_PASTE}};

// The text "#27" names the bitmap by its resource id. It has to match IDD_PRODUCT, under which the
// table below registers kLogo.
const DLGDEF kProduct{
    "Product Information",
    {{WC_STATIC, 0, "#27", WS_VISIBLE | SS_BITMAP},
     {WC_STATIC, 0, "TALKWYN", WS_VISIBLE | SS_TEXT | DT_CENTER, DLGITEM_SAMEROW},
     {WC_STATIC, 0, "Terminal Emulation for Tessaro", WS_VISIBLE | SS_TEXT, 0, {}, 260},
     text("Version 1.5"),
     button(DID_OK, "OK", true)}};

// Each group begins with a first radio button, which keeps its choice independent of the others.
// VT220 is written out by hand because it is shown disabled; it has no WS_GROUP, so it stays part
// of the Terminal Type group.
const DLGDEF kSettings{
    "Terminal Settings",
    {text("Profile:"),
     nameBox(IDC_PROFILENAME),
     {WC_BUTTON, IDC_RETRIEVE, "~Retrieve", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
      DLGITEM_SAMEROW},
     group("Terminal Type",
           {radio(110, "ANSI", true),
            radio(111, "KORDANC"),
            radio(112, "VT100"),
            {WC_BUTTON, 113, "VT220", WS_VISIBLE | WS_DISABLED | BS_AUTORADIOBUTTON},
            radio(114, "TTY")}),
     group("KORDAN Protocol Converter", {radio(301, "Type A", true), radio(302, "Type B")}, true),
     group("File Transfer", {radio(210, "Xmodem", true), radio(211, "XFER$PGM")}, true),
     group("Host System", {radio(212, "Kesh", true), radio(213, "Ludo")}),
     group("Port",
           {radio(191, "COM1", true), radio(192, "COM2"), radio(193, "COM3"), radio(194, "COM4")},
           true),
     group("Baud Rate",
           {radio(130, "300", true), radio(131, "1200"), radio(132, "2400"), radio(133, "4800"),
            radio(134, "9600"), radio(135, "19200")},
           true),
     group("Data Bits", {radio(170, "7", true), radio(171, "8")}),
     group("Stop Bits", {radio(180, "1", true), radio(181, "2")}, true),
     group("Parity", {radio(140, "Even", true), radio(141, "Odd"), radio(142, "None")}, true),
     {WC_BUTTON, IDC_DEFAULT, "~Default", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
     {WC_BUTTON, IDC_SAVE, "~Save", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, DLGITEM_SAMEROW},
     button(IDC_OK, "OK", true),
     button(IDC_CANCEL, "Cancel"),
     button(IDC_KEYS, "~Keys..."),
     helpButton(IDC_HELP)}};

// Built in a loop because the six Send and Response pairs differ just in their number and ids.
DLGDEF logonKeys() {
    std::vector<DLGITEMDEF> items;
    auto field = [](USHORT id) {
        return DLGITEMDEF{
            WC_ENTRYFIELD,   id, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL,
            DLGITEM_SAMEROW, {}, 220};
    };
    for (USHORT i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        items.push_back({WC_STATIC, 0, "Send " + n + ":", WS_VISIBLE | SS_TEXT});
        // Send fields take the odd ids and Response fields the even ones: i = 0 gives 401 and 402,
        // i = 5 gives 411 and 412.
        items.push_back(field(static_cast<USHORT>(IDC_KEYFIELD + 2 * i)));
        items.push_back(
            {WC_STATIC, 0, "Response " + n + ":", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW});
        items.push_back(field(static_cast<USHORT>(IDC_KEYFIELD + 2 * i + 1)));
    }
    items.push_back({WC_BUTTON, IDC_MANUAL, "Use Manual Connect Only",
                     WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX});
    items.push_back(button(IDC_KEYOK, "OK", true));
    items.push_back(button(IDC_KEYCANCEL, "Cancel"));
    items.push_back(helpButton(IDC_KEYHELP));
    return {"Logon Key Definitions", items};
}
// Objects in one source file are initialised from top to bottom, so this stands after the
// function's helpers and before the resource table that takes it.
const DLGDEF kLogonKeys = logonKeys();

// Delete is the default button, so Enter in this dialog deletes. Cancel shares its id with the
// settings dialog, which is no clash because ids need to be unique just within one dialog.
const DLGDEF kDelete{"Delete Profile",
                     {text("Profile:"), nameBox(IDC_DELETENAME),
                      button(IDC_DELETE, "~Delete", true), button(IDC_CANCEL, "Cancel")}};

// Escape in a dialog sends DID_CANCEL, so it gives the same answer as the Cancel button.
const DLGDEF kExit{
    "TALKWYN",
    {text("Exit TALKWYN Emulation?"),
     {WC_BUTTON, IDC_SAVEPOS, "Save Window Position", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
     button(DID_OK, "OK", true),
     button(DID_CANCEL, "Cancel")}};

// The first two texts have ids so that they can be replaced while the script runs. Cancel is the
// default button, so Enter stops the wait too.
const DLGDEF kScript{"Autokey Processing",
                     {{WC_STATIC, IDC_SCRIPTTEXT, "", WS_VISIBLE | SS_TEXT, 0, {}, 300},
                      {WC_STATIC, IDC_SCRIPTCOUNT, "0 Seconds Elapsed", WS_VISIBLE | SS_TEXT},
                      text("Select Connect Abort to Terminate"),
                      button(IDC_SCRIPTCANCEL, "Cancel", true)}};

}  // namespace
}  // namespace twy

// Resources are found by type and id together, so one id can serve several types. The menu,
// accelerators and icon must share ID_RESOURCES, because WinCreateStdWindow takes a single id for
// them; IDD_PRODUCT likewise names both a bitmap and a dialog.
TESSARO_RESOURCES(MenuResource(twy::ID_RESOURCES, twy::kMenu),
                  AccelResource(twy::ID_RESOURCES, twy::kAccelerators),
                  PointerResource(twy::ID_RESOURCES, twy::kIcon),
                  BitmapResource(twy::IDD_PRODUCT, twy::kLogo),
                  DialogResource(twy::IDD_PRODUCT, twy::kProduct),
                  DialogResource(twy::IDD_SETTINGS, twy::kSettings),
                  DialogResource(twy::IDD_LOGONKEYS, twy::kLogonKeys),
                  DialogResource(twy::IDD_DELETE, twy::kDelete),
                  DialogResource(twy::IDD_COLORS, twy::ColourDialog()),
                  DialogResource(twy::IDD_EXIT, twy::kExit),
                  DialogResource(twy::IDD_SCRIPT, twy::kScript));
