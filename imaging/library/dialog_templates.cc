// The library's dialog templates: open, save and print.
#include "imaging/library/dialog_ids.h"
#include "imaging/library/page_window.h"

namespace {

// Labels share id 0, so they cannot be told apart by id; a text that changes needs an id of its
// own.
DLGITEMDEF Text(const char* text, ULONG layout = 0) {
    return {WC_STATIC, 0, text, WS_VISIBLE | SS_TEXT, layout};
}
// The first button of a set carries WS_GROUP, which bounds the set in which choosing one button
// clears the others, and WS_TABSTOP, so Tab stops there and the arrow keys move within the set.
DLGITEMDEF Radio(USHORT id, const char* text, bool first = false) {
    return {WC_BUTTON, id, text,
            WS_VISIBLE | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0)};
}
// The default button is the one Enter presses; the dialogs here mark one each.
DLGITEMDEF Button(USHORT id, const char* text, bool isDefault = false) {
    return {WC_BUTTON, id, text,
            WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (isDefault ? BS_DEFAULT : 0)};
}
// The children are nested in the box's own definition, while layout places the box itself among
// its neighbours.
DLGITEMDEF Group(const char* title, std::vector<DLGITEMDEF> children, ULONG layout = 0) {
    return {WC_STATIC, 0, title, WS_VISIBLE | SS_GROUPBOX, layout, std::move(children)};
}
// The empty braces fill the place of the children, so that the next two values land in the width
// and height.
DLGITEMDEF List(USHORT id, LONG cx, LONG cy, ULONG layout = 0) {
    return {WC_LISTBOX, id, "", WS_VISIBLE | WS_TABSTOP, layout, {}, cx, cy};
}

// Open and save differ only in title and action text; they share the IDC_FILE_ ids, so code for
// one finds the same controls in the other.
DLGDEF FileDialog(const char* title, const char* action) {
    return {title,
            {Text("Name:"),
             {WC_ENTRYFIELD,
              IDC_FILE_NAME,
              "",
              WS_VISIBLE | WS_TABSTOP | ES_MARGIN,
              DLGITEM_SAMEROW,
              {},
              300},
             Text("Format:"),
             {WC_COMBOBOX,
              IDC_FILE_FORMAT,
              "",
              WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
              DLGITEM_SAMEROW,
              {},
              300},
             Text("Directory:"),
             {WC_STATIC, IDC_FILE_DIRECTORY, "", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW},
             Group("Files:", {List(IDC_FILE_FILES, 200, 180)}),
             Group("Directories:", {List(IDC_FILE_DIRECTORIES, 200, 180)}, DLGITEM_SAMEROW),
             Button(IDC_FILE_OK, action, true),
             Button(IDC_FILE_PROPERTIES, "~Properties..."),
             Button(IDC_CANCEL, "Cancel"),
             Button(IDC_HELP, "Help")}};
}

}  // namespace

// A tilde marks the mnemonic letter, here O and S beside the P of Properties. Both objects are
// built by a function call during static initialization, so static initializers in other source
// files must not read them.
const DLGDEF kOpenDialog = FileDialog("Open Image", "~Open");
const DLGDEF kSaveDialog = FileDialog("Save Image", "~Save");

// Left and Top each start a radio group, which keeps the two alignments independent. The mnemonics
// are all different, so the vertical Center uses E because the horizontal one has C. The page
// window has no WS_TABSTOP, so Tab passes over it.
const DLGDEF kPrintDialog{
    "Print Image",
    {Text("Printer:"),
     List(IDC_PRINT_PRINTERS, 420, 90),
     Text("Printer page:"),
     {kPageClass, IDC_PRINT_PAGE, "", WS_VISIBLE, 0, {}, 180, 180},
     Group("Horizontal Alignment",
           {Radio(IDC_PRINT_LEFT, "~Left", true), Radio(IDC_PRINT_HCENTER, "~Center"),
            Radio(IDC_PRINT_RIGHT, "~Right")},
           DLGITEM_SAMEROW),
     Group("Vertical Alignment",
           {Radio(IDC_PRINT_TOP, "~Top", true), Radio(IDC_PRINT_VCENTER, "C~enter"),
            Radio(IDC_PRINT_BOTTOM, "~Bottom")},
           DLGITEM_SAMEROW),
     Group("Options", {{WC_BUTTON, IDC_PRINT_TOFILE, "Pr~int to file",
                        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
                       {WC_ENTRYFIELD,
                        IDC_PRINT_FILENAME,
                        "",
                        WS_VISIBLE | WS_TABSTOP | ES_MARGIN,
                        DLGITEM_SAMEROW,
                        {},
                        260}}),
     Button(IDC_PRINT_PRINT, "~Print", true),
     Button(IDC_PRINT_PROPERTIES, "Pr~operties..."),
     Button(IDC_CANCEL, "Cancel"),
     Button(IDC_HELP, "Help")}};
