// The librarian's dialog templates and help table.
#include "imaging/installer/librarian.h"

namespace {

// Labels all have id 0, as no code addresses them; texts filled in at run time are spelled out
// with their own ids instead.
DLGITEMDEF Text(const char* text, ULONG layout = 0) {
    return {WC_STATIC, 0, text, WS_VISIBLE | SS_TEXT, layout};
}
// Pass isDefault for one button per dialog. In the main dialog it must agree with the initial
// Librarian::defaultButton.
DLGITEMDEF Button(USHORT id, const char* text, bool isDefault = false) {
    return {WC_BUTTON, id, text,
            WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (isDefault ? BS_DEFAULT : 0)};
}
// The field goes on the same row as the item before it, so its label has to come directly ahead in
// the list. style adds further entry field flags, such as ES_READONLY.
DLGITEMDEF Field(USHORT id, ULONG style, LONG cx = 260) {
    return {WC_ENTRYFIELD,   id, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN | style,
            DLGITEM_SAMEROW, {}, cx};
}

// Pairs of control id and help panel, ended by a zero pair. The Formats button leads to 257, the
// panel of the dialog it opens.
const HELPSUBTABLE_ENTRY kMainPanels[] = {{IDC_LIBRARIES, 256}, {IDC_LIBRARY_NAME, 256},
                                          {IDC_INSTALL, 256},   {IDC_UNINSTALL, 256},
                                          {IDC_FORMATS, 257},   {0, 0}};
const HELPSUBTABLE_ENTRY kFormatsPanels[] = {{IDC_FORMATS_LIST, 257}, {0, 0}};
const HELPSUBTABLE_ENTRY kDetailsPanels[] = {{IDC_DETAIL_ATTRIBUTES, 258}, {0, 0}};

}  // namespace

// Cancel carries the default emphasis because nothing is typed or selected at the start; the
// dialog procedure moves it from there. The list is unsorted here, as insertion does the sorting.
const DLGDEF kLibrarianDialog{
    "Paxelware Format Librarian",
    {Text("Enter the name of the library or select one from the list and select an action."),
     {WC_LISTBOX, IDC_LIBRARIES, "", WS_VISIBLE | WS_TABSTOP, 0, {}, 360, 140},
     Text("Format library:"),
     Field(IDC_LIBRARY_NAME, 0),
     Button(IDC_INSTALL, "~Install"),
     Button(IDC_UNINSTALL, "~Uninstall"),
     Button(IDC_FORMATS, "~Formats..."),
     Button(IDC_CANCEL, "Cancel", true),
     Button(IDC_HELP, "Help")}};

// The library name and the list start empty and are filled by FormatsProc on WM_INITDLG.
const DLGDEF kFormatsDialog{
    "Formats",
    {Text("Select a format from the following list and then an action."),
     Text("Library:"),
     {WC_STATIC, IDC_FORMATS_LIBRARY, "", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW},
     Text("Formats supported:"),
     {WC_LISTBOX, IDC_FORMATS_LIST, "", WS_VISIBLE | WS_TABSTOP, 0, {}, 300, 120},
     Button(IDC_FORMATS_DETAILS, "~Details...", true),
     Button(IDC_CANCEL, "Cancel"),
     Button(IDC_HELP, "Help")}};

// Display only: the author and description are read-only, and the attribute list is no tab stop.
// IDC_OK has the same number as IDC_CANCEL, which does no harm as DetailsProc closes on either.
const DLGDEF kDetailsDialog{
    "Format details",
    {Text("Name:"),
     {WC_STATIC, IDC_DETAIL_NAME, "", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW},
     Text("Description:"),
     {WC_MLE,
      IDC_DETAIL_DESCRIPTION,
      "",
      WS_VISIBLE | MLS_READONLY | MLS_WORDWRAP | MLS_BORDER,
      DLGITEM_SAMEROW,
      {},
      300,
      60},
     Text("Author:"),
     Field(IDC_DETAIL_AUTHOR, ES_READONLY, 300),
     Text("Extension:"),
     {WC_STATIC, IDC_DETAIL_EXTENSION, "", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW},
     Text("Version:"),
     {WC_STATIC, IDC_DETAIL_VERSION, "", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW},
     Text("Attributes:"),
     {WC_LISTBOX, IDC_DETAIL_ATTRIBUTES, "", WS_VISIBLE, DLGITEM_SAMEROW, {}, 300, 70},
     Button(IDC_OK, "OK", true),
     Button(IDC_HELP, "Help")}};

// Each row ties a dialog to its control panels and its general panel, up to the zero row. For the
// formats and details dialogs the panel number equals the dialog id, which their Help buttons rely
// on when they pass that id to HM_DISPLAY_HELP.
const HELPTABLE kLibrarianHelp[] = {{IDD_LIBRARIAN, kMainPanels, 256},
                                    {IDD_FORMATS, kFormatsPanels, 257},
                                    {IDD_DETAILS, kDetailsPanels, 258},
                                    {0, nullptr, 0}};
