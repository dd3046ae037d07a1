// The clock's resource table (module 0: the program): the setup dialog.
#include "clock/resources.h"

#include "platform/window/win.h"
#include "platform/window/winres.h"

namespace horaview {
namespace {

// The three radio buttons are children of the group box, and their ids double as the display form
// values that the dialog procedure compares and stores, so renumbering them would change the
// meaning of saved records. DLGITEM_SAMEROW puts the entry field and its unit on the row of the
// label before them.
const DLGDEF kSetup = {
    "HORAVIEW Setup",
    {{WC_STATIC,
      IDD_SHOW_GROUP,
      "Show",
      WS_VISIBLE | SS_GROUPBOX,
      0,
      {{WC_BUTTON, IDD_TIME, "~Time only", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
       {WC_BUTTON, IDD_TIME_DATE, "Time & ~date", WS_VISIBLE | BS_AUTORADIOBUTTON},
       {WC_BUTTON, IDD_CDATE, "Time & date (~cdate form)", WS_VISIBLE | BS_AUTORADIOBUTTON}}},
     {WC_BUTTON, IDD_SECONDS, "Show ~seconds", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
     {WC_BUTTON, IDD_TOP, "~Move to top during refresh", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
     {WC_STATIC, IDD_UPDATE_LABEL, "Update every ", WS_VISIBLE | SS_TEXT},
     {WC_ENTRYFIELD,
      IDD_UPDATE,
      "",
      WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_RIGHT,
      DLGITEM_SAMEROW,
      {},
      40},
     {WC_STATIC, IDD_UPDATE_UNIT, "seconds", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW},
     {WC_BUTTON, DID_OK, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT},
     {WC_BUTTON, IDD_ABOUT, "~About", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON}}};

}  // namespace
}  // namespace horaview

// Stands at global scope, hence the qualified names, and in this file because kSetup is local to
// it. RunSetupDialog asks for the dialog by the same id.
TESSARO_RESOURCES(DialogResource(horaview::ID_SETUP, horaview::kSetup));
