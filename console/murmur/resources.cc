// The console's resource table (module 0: the program).
#include "console/murmur/resources.h"

namespace murmur {
namespace {

// The text after \t merely displays a shortcut; the key itself works through kAccelerators, so
// change both together. Pause and Help have no submenu and act straight from the menu bar.
const std::vector<MENUITEMDEF> kMenu = {{IDM_FILE,
                                         "~File",
                                         MIS_SUBMENU,
                                         0,
                                         {{IDM_WRITEOLD, "~Write all old lines to LogFile\tAlt+W"},
                                          {IDM_LOGGING, "~Log new lines to LogFile\tAlt+L"},
                                          {IDM_TIMESTAMP, "~Timestamp new lines to LogFile\tAlt+T"},
                                          {IDM_LOGNAME, "LogFile ~name...\tAlt+N"},
                                          {IDM_ERASELOG, "~Erase LogFile"},
                                          {0, "", MIS_SEPARATOR},
                                          {IDM_CLOSE, "~Close\tF3"}}},
                                        {IDM_OPTIONS,
                                         "~Options",
                                         MIS_SUBMENU,
                                         0,
                                         {{IDM_ERASELINES, "~Erase lines\tAlt+E"},
                                          {IDM_BEEP, "~Beep on arrival\tAlt+B"},
                                          {IDM_SAVEPOS, "Save window ~position\tAlt+P"},
                                          {IDM_SELFTEST, "~Self test\tAlt+S"}}},
                                        {IDM_PAUSE, "~Pause"},
                                        {IDM_HELP, "~Help"}};

// Each key sends the id of a menu item, so key and menu share one command path. Esc is a second
// key for erasing the lines, beside Alt+E, and the menu text does not mention it.
const std::vector<ACCEL> kAccelerators = {
    {AF_CHAR | AF_ALT, 'w', IDM_WRITEOLD},   {AF_CHAR | AF_ALT, 'l', IDM_LOGGING},
    {AF_CHAR | AF_ALT, 't', IDM_TIMESTAMP},  {AF_CHAR | AF_ALT, 'n', IDM_LOGNAME},
    {AF_VIRTUALKEY, VK_F3, IDM_CLOSE},       {AF_CHAR | AF_ALT, 'e', IDM_ERASELINES},
    {AF_VIRTUALKEY, VK_ESC, IDM_ERASELINES}, {AF_CHAR | AF_ALT, 'b', IDM_BEEP},
    {AF_CHAR | AF_ALT, 'p', IDM_SAVEPOS},    {AF_CHAR | AF_ALT, 's', IDM_SELFTEST}};

// LogDialogProc reaches the entry field and the check box by these ids and supplies their
// contents, so the field starts empty here. The check box toggles itself, which is why the
// procedure has no case for it and asks for its state on OK. The static texts have id 0, as
// nothing addresses them.
const DLGDEF kLogDialog =
    DLGDEF{"LogFile name",
           {{WC_STATIC, 0, "Please enter the drive, path,", WS_VISIBLE | SS_TEXT},
            {WC_STATIC, 0, "and name for the log file:", WS_VISIBLE | SS_TEXT},
            {WC_ENTRYFIELD,
             ID_LOGNAMEFIELD,
             "",
             WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL,
             0,
             {},
             300},
            {WC_BUTTON, ID_LOGCHECK, "~Log new lines", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
            {WC_BUTTON, DID_OK, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT},
            {WC_BUTTON, DID_CANCEL, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON}}};

}  // namespace
}  // namespace murmur

// Menu and accelerators can share one id because they are resources of different types. The
// dialog's id must match the one RunLogDialog passes to WinDlgBox, which looks in module 0.
TESSARO_RESOURCES(MenuResource(murmur::ID_RESOURCES, murmur::kMenu),
                  AccelResource(murmur::ID_RESOURCES, murmur::kAccelerators),
                  DialogResource(murmur::ID_LOGDIALOG, murmur::kLogDialog));
