// The viewer's resource table (module 0: the program): dialog 1259.
#include "lanstatus/resources.h"

#include "platform/window/win.h"
#include "platform/window/winres.h"

namespace lanpeek {
namespace {

// Rows of a label and two columns of values. A row's first item takes the
// spare width, so every row has both value columns (an empty one where a
// field has one value) to keep the columns aligned.
DLGITEMDEF Label(const char* text) {
    return {WC_STATIC, 0, text, WS_VISIBLE | SS_TEXT, 0, {}, 150};
}
DLGITEMDEF Field(unsigned short id, LONG cx = 150) {
    return {WC_STATIC, id, "", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW, {}, cx};
}
DLGITEMDEF Blank() {
    return Field(0);
}
DLGITEMDEF Radio(unsigned short id, const char* text, ULONG extra = 0) {
    return {WC_BUTTON, id, text, WS_VISIBLE | BS_AUTORADIOBUTTON | extra, DLGITEM_SAMEROW};
}

const DLGDEF kDialog = {
    "LAN Adapter Lanpeek",
    {{WC_STATIC,
      0,
      "Adapter",
      WS_VISIBLE | SS_GROUPBOX,
      0,
      {{WC_STATIC, 0, "Adapter number:", WS_VISIBLE | SS_TEXT},
       Radio(IDC_ADAPTER0, "0", WS_TABSTOP | WS_GROUP),
       Radio(IDC_ADAPTER0 + 1, "1"),
       Radio(IDC_ADAPTER0 + 2, "2"),
       Radio(IDC_ADAPTER0 + 3, "3")}},
     Label("Local address:"),
     Field(IDC_LOCAL),
     Field(IDC_LOCAL_CANONICAL),
     Label("Universal address:"),
     Field(IDC_UNIVERSAL),
     Field(IDC_UNIVERSAL_CANONICAL),
     Label("Functional address:"),
     Field(IDC_FUNCTIONAL),
     Blank(),
     {WC_LISTBOX, IDC_FUNCTIONAL_NAMES, "", WS_VISIBLE | WS_TABSTOP, 0, {}, 300},
     Label("SAPs max / open:"),
     Field(IDC_MAX_SAPS),
     Field(IDC_OPEN_SAPS),
     Label("Stations max / open:"),
     Field(IDC_MAX_STATIONS),
     Field(IDC_OPEN_STATIONS),
     Label("Adapter type:"),
     Field(IDC_ADAPTER_TYPE, 304),
     Label("Ring number:"),
     Field(IDC_RING_NUMBER),
     Blank(),
     Label("Data rate:"),
     Field(IDC_DATA_RATE),
     Blank(),
     Label("Microcode level:"),
     Field(IDC_MICROCODE),
     Blank(),
     Label("Early token release:"),
     Field(IDC_EARLY_TOKEN_RELEASE),
     Blank(),
     Label("Ring utilisation:"),
     Field(IDC_UTILISATION),
     Blank(),
     Label("Shared RAM:"),
     Field(IDC_SHARED_RAM),
     Blank(),
     {WC_STATIC, IDC_NOTE, "", WS_VISIBLE | SS_TEXT, 0, {}, 450},
     {WC_STATIC, IDC_VERSION, "", WS_VISIBLE | SS_TEXT},
     {WC_BUTTON, DID_OK, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT}}};

}  // namespace
}  // namespace lanpeek

TESSARO_RESOURCES(DialogResource(lanpeek::ID_DIALOG, lanpeek::kDialog));
