// The transfer dialog: dialog 800 for the host transfer program, 820 for
// Xmodem, one procedure. The PC file is picked from the current directory's
// lists or typed; what it names is resolved when OK is pressed.
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"
#include "terminal/window/transfers.h"

namespace twy {
namespace {

// A longer wildcard is cut to this length, while a file name over its own limit is refused.
constexpr std::size_t kMaxWildcard = 16;
// Eight characters, a dot and three more: the length of an 8.3 name.
constexpr std::size_t kMaxFileName = 12;

// Lives on the stack of RunTransferDialog. The dialog keeps a pointer to it, which stays valid
// because the dialog is modal.
struct DialogState {
    Terminal* t;
    // 'S' titles the dialog Send; any other value titles it Receive.
    char command;
    bool xmodem;
    // Filled when OK accepts a file; a cancelled dialog leaves it untouched.
    TransferRequest* request;
    std::string wildcard = "*.*";
};

// Returns at most 255 characters, which is enough for the longest entry limit set below, 128. The
// zeroed buffer makes a failed query read as empty.
std::string text(HWND dlg, USHORT id) {
    char buf[256] = {};
    WinQueryDlgItemText(dlg, id, sizeof buf, buf);
    return buf;
}

bool checked(HWND dlg, USHORT id) {
    return SHORT1FROMMP(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
}

void check(HWND dlg, USHORT id, bool on) {
    WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(on), nullptr);
}

void error(HWND dlg, const char* message) {
    WinMessageBox(HWND_DESKTOP, dlg, message, "Error!", 0, MB_OK | MB_ERROR);
}

// Drives are numbered from 1, so 3 becomes 'A' + 3 - 1 = 'C'.
char currentDrive() {
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    return static_cast<char>('A' + disk - 1);
}

// The names a search finds with these attributes, in order.
APIRET find(const std::string& pattern, ULONG attributes, std::vector<FILEFINDBUF3>& out) {
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 buf[16];
    ULONG count = 16;
    APIRET rc =
        DosFindFirst(pattern.c_str(), &dir, attributes, buf, sizeof buf, &count, FIL_STANDARD);
    // One call can return up to 16 entries. They are packed, so the next one is found through
    // oNextEntryOffset and not by array index, and count tells where the batch ends.
    while (rc == NO_ERROR) {
        auto* p = reinterpret_cast<const std::uint8_t*>(buf);
        for (ULONG i = 0; i < count; ++i) {
            const auto* e = reinterpret_cast<const FILEFINDBUF3*>(p);
            out.push_back(*e);
            p += e->oNextEntryOffset;
        }
        // The last call overwrote count with the number it returned, so the capacity is set again
        // before the next batch.
        count = 16;
        rc = DosFindNext(dir, buf, sizeof buf, &count);
    }
    DosFindClose(dir);
    // Running out of files is the normal end of a search. On another error, the entries found so
    // far stay in out.
    return rc == ERROR_NO_MORE_FILES ? NO_ERROR : rc;
}

// Clears the list first, so a refresh replaces the items; LIT_END keeps them in the given order.
void fillList(HWND dlg, USHORT id, const std::vector<std::string>& items) {
    WinSendDlgItemMsg(dlg, id, LM_DELETEALL, nullptr, nullptr);
    for (const std::string& s : items)
        WinSendDlgItemMsg(dlg, id, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(s.c_str()));
}

// The current directory and the two lists.
void refresh(HWND dlg, DialogState& s) {
    const char drive = currentDrive();
    BYTE dir[CCHMAXPATH] = {};
    ULONG cb = sizeof dir;
    // The directory comes back without drive or leading backslash: on D: the text WORK\OUT is
    // shown as D:\WORK\OUT. After a failure the method still goes on, so that the drive list is
    // there to pick another drive from.
    if (DosQueryCurrentDir(0, dir, &cb) != NO_ERROR) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "Drive %c: is Not Ready.  Please       \rSelect Another Drive", drive);
        error(dlg, message);
    }
    const std::string current = std::string(1, drive) + ":\\" + reinterpret_cast<char*>(dir);
    WinSetDlgItemText(dlg, IDC_CURDIR, current.c_str());

    std::vector<std::string> dirs;
    std::vector<FILEFINDBUF3> found;
    find("*.*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY,
         found);
    // "." would lead nowhere and is dropped; ".." stays as the way up.
    for (const FILEFINDBUF3& f : found)
        if (std::string(f.achName) != ".") dirs.push_back(f.achName);
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    // Bit 0 of the map is A:, and the shift binds tighter than the &. A map of binary 1100 adds
    // [C:] and [D:], the form enterDirectory recognises as a drive.
    for (int d = 0; d < 26; ++d)
        if (map & 1u << d) dirs.push_back(std::string("[") + static_cast<char>('A' + d) + ":]");
    fillList(dlg, IDC_DIRS, dirs);

    std::vector<std::string> files;
    // find appends to its vector, so the directories from the first search must go before it is
    // used for files.
    found.clear();
    const APIRET rc =
        find(s.wildcard, FILE_NORMAL | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM, found);
    // A wildcard that matches nothing is no error and just leaves the list empty; only other
    // failures bring up a box.
    if (rc == ERROR_NOT_READY) {
        error(dlg, "Drive Not Ready!");
    } else if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND) {
        char message[48];
        std::snprintf(message, sizeof message, "Error %lu on DosFindFirst",
                      static_cast<unsigned long>(rc));
        error(dlg, message);
    }
    for (const FILEFINDBUF3& f : found) files.push_back(f.achName);
    fillList(dlg, IDC_FILES, files);
}

// False as well for a path that does not exist or cannot be queried.
bool isDirectory(const std::string& path) {
    FILESTATUS3 st{};
    return DosQueryPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st) == NO_ERROR &&
           (st.attrFile & FILE_DIRECTORY);
}

// Stay and Invalid both keep the dialog open and refresh it, Invalid with a beep; File lets OK go
// on and close it.
enum class Entry { Stay, Invalid, File };

// What the PC File entry names: a wildcard for the list, a drive or a
// directory to change to, or a file in the current directory (its full path).
Entry resolve(DialogState& s, std::string entry, std::string& path) {
    // Upper case also serves the drive arithmetic below, which counts from 'A'. The cast keeps
    // characters above 127 from reaching toupper as negative values.
    for (char& c : entry) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (entry.empty()) return Entry::Stay;
    // Tested before drive and directory, so an entry like D:\*.TXT becomes the search pattern as a
    // whole and changes neither of them.
    if (entry.find_first_of("?*") != std::string::npos) {
        s.wildcard = entry.substr(0, kMaxWildcard);
        return Entry::Stay;
    }
    if (entry.size() >= 2 && entry[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(entry[0]))) {
        // Takes effect at once and is not undone if the rest of the entry proves invalid: D:\NOPE
        // can leave D: as the current drive. The caller therefore refreshes after Invalid too.
        if (DosSetDefaultDisk(static_cast<ULONG>(entry[0] - 'A' + 1)) != NO_ERROR)
            return Entry::Invalid;
        entry.erase(0, 2);
    }
    std::string name = entry;
    // For D:\WORK\A.TXT the drive is already gone, leaving \WORK\A.TXT: the last slash is at 5, so
    // the directory is \WORK and the name A.TXT. For \A.TXT the slash is at 0 and the part before
    // it would be empty, so the root is named explicitly.
    if (const std::size_t slash = entry.find_last_of("\\/"); slash != std::string::npos) {
        const std::string dir = slash == 0 ? "\\" : entry.substr(0, slash);
        if (DosSetCurrentDir(dir.c_str()) != NO_ERROR) return Entry::Invalid;
        name = entry.substr(slash + 1);
    } else if (!name.empty() && isDirectory(name)) {
        // A bare directory name is entered and not taken as a file, so the user can walk the tree
        // by typing.
        return DosSetCurrentDir(name.c_str()) == NO_ERROR ? Entry::Stay : Entry::Invalid;
    }
    // Reached for a drive alone, such as D:, or an entry ending in a slash; the change is already
    // made and only the lists need refreshing.
    if (name.empty()) return Entry::Stay;
    if (name.size() > kMaxFileName) return Entry::Invalid;
    BYTE dir[CCHMAXPATH] = {};
    ULONG cb = sizeof dir;
    DosQueryCurrentDir(0, dir, &cb);
    const std::string d = reinterpret_cast<char*>(dir);
    // The steps above have made the named drive and directory current, so the full path is built
    // from them. In the root d is empty and the second backslash is left out: C:\A.TXT, but
    // D:\WORK\A.TXT. Whether the file exists is not tested here.
    path = std::string(1, currentDrive()) + ":\\" + d + (d.empty() ? "" : "\\") + name;
    return Entry::File;
}

// Saves just the fields the open dialog has. Reading the other dialog's controls would replace its
// remembered values with blanks.
void remember(HWND dlg, DialogState& s) {
    TransferDialogMemory& m = s.t->transfers.remembered;
    if (!s.xmodem) {
        m.hostFile = text(dlg, IDC_HOSTFILE);
        m.recordFormat = text(dlg, IDC_RECFM);
        m.recordLength = text(dlg, IDC_LRECL);
        m.options = text(dlg, IDC_OPTIONS);
        m.ascii = checked(dlg, IDC_ASCII);
        m.crlf = checked(dlg, IDC_CRLF);
        m.append = checked(dlg, IDC_APPEND);
    } else {
        m.oneK = checked(dlg, IDC_ONEK);
    }
}

// Reached from the OK button and from a double-click in the file list; both take the file from the
// PC File entry.
void ok(HWND dlg, DialogState& s) {
    std::string path;
    switch (resolve(s, text(dlg, IDC_PCFILE), path)) {
        case Entry::Stay:
            refresh(dlg, s);
            return;
        case Entry::Invalid:
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            refresh(dlg, s);
            return;
        case Entry::File:
            break;
    }
    // Must come before the request is filled, because the host branch below copies its values from
    // what was just remembered.
    remember(dlg, s);
    TransferRequest& r = *s.request;
    r.protocol = s.xmodem ? 'X' : 'I';
    r.pcPath = path;
    if (s.xmodem) {
        r.options = checked(dlg, IDC_ONEK) ? "1K" : "";
    } else {
        const TransferDialogMemory& m = s.t->transfers.remembered;
        r.hostName = m.hostFile;
        // An empty field is fine here: substr from 0 on an empty string gives an empty string.
        r.recordFormat = m.recordFormat.substr(0, 1);
        r.recordLength = m.recordLength.substr(0, 6);
        r.options = m.options;
        // These options travel as single characters, with a blank for off.
        r.append = m.append ? 'A' : ' ';
        r.ascii = m.ascii ? 'A' : 'B';
        r.crlf = m.crlf ? 'C' : ' ';
        // The choice goes into the session's profile as well as the request, and WM_INITDLG reads
        // it there to preselect the button next time.
        const bool ludo = checked(dlg, IDC_LUDO);
        r.hostSystem = ludo ? 'T' : 'V';
        s.t->session->profile().setWord(PRO_HOST, ludo ? HOST_LUDO : HOST_KESH);
    }
    // Comes last, so the request is complete when RunTransferDialog returns true.
    WinDismissDlg(dlg, DID_OK);
}

// Double-click in the Directories list: a drive or a directory.
void enterDirectory(HWND dlg, DialogState& s) {
    const SHORT i = SHORT1FROMMR(
        WinSendDlgItemMsg(dlg, IDC_DIRS, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
    // The query gives a negative index when nothing is selected.
    if (i < 0) return;
    char item[CCHMAXPATHCOMP] = {};
    WinSendDlgItemMsg(dlg, IDC_DIRS, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof item), MPFROMP(item));
    const std::string name = item;
    // Matches the [C:] form that refresh builds. A directory cannot be mistaken for it, since a
    // colon is not allowed in file names.
    if (name.size() == 4 && name[0] == '[' && name[2] == ':' && name[3] == ']') {
        const char previous = currentDrive();
        if (DosSetDefaultDisk(static_cast<ULONG>(name[1] - 'A' + 1)) != NO_ERROR) {
            error(dlg, "Error Accessing Drive!");
            // Goes back to the drive that was current before, so that the refresh below does not
            // list one that failed.
            DosSetDefaultDisk(static_cast<ULONG>(previous - 'A' + 1));
        }
    } else {
        // The result is not needed: if the change fails, the refresh shows the directory that is
        // still current.
        DosSetCurrentDir(name.c_str());
    }
    refresh(dlg, s);
}

MRESULT EXPENTRY TransferProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Null until WM_INITDLG has stored the pointer. Messages that arrive earlier go to the default
    // branch, which does not use it.
    auto* s = static_cast<DialogState*>(WinQueryWindowPtr(dlg, QWL_USER));
    switch (msg) {
        case WM_INITDLG: {
            // mp2 carries the last argument of WinDlgBox, the DialogState in RunTransferDialog.
            s = static_cast<DialogState*>(PVOIDFROMMP(mp2));
            WinSetWindowPtr(dlg, QWL_USER, s);
            char title[64];
            // Replaces the title from the definition, which cannot know the direction; a send over
            // Xmodem gives "Send File Using Xmodem".
            std::snprintf(title, sizeof title, "%s File Using %s",
                          s->command == 'S' ? "Send" : "Receive",
                          s->xmodem ? "Xmodem" : "XFER$PGM");
            WinSetWindowText(dlg, title);
            const TransferDialogMemory& m = s->t->transfers.remembered;
            const struct {
                USHORT id, limit;
                const std::string& value;
            } entries[] = {{IDC_HOSTFILE, 64, m.hostFile},
                           {IDC_RECFM, 1, m.recordFormat},
                           {IDC_LRECL, 5, m.recordLength},
                           {IDC_OPTIONS, 128, m.options}};
            // Both dialogs run this code, so in the Xmodem one these ids belong to no control and
            // the calls have nothing to act on. The same goes for the check boxes below.
            for (const auto& e : entries) {
                WinSendDlgItemMsg(dlg, e.id, EM_SETTEXTLIMIT, MPFROMSHORT(e.limit), nullptr);
                WinSetDlgItemText(dlg, e.id, e.value.c_str());
            }
            WinSendDlgItemMsg(dlg, IDC_PCFILE, EM_SETTEXTLIMIT, MPFROMSHORT(80), nullptr);
            check(dlg, IDC_ASCII, m.ascii);
            check(dlg, IDC_CRLF, m.crlf);
            check(dlg, IDC_APPEND, m.append);
            check(dlg, IDC_ONEK, m.oneK);
            // Any stored value other than HOST_LUDO selects Kesh, so one of the two buttons starts
            // out set.
            const bool ludo = s->t->session->profile().word(PRO_HOST) == HOST_LUDO;
            check(dlg, ludo ? IDC_LUDO : IDC_KESH, true);
            refresh(dlg, *s);
            return nullptr;
        }
        case WM_CONTROL: {
            // The low half of mp1 is the control's id, the high half the notification code.
            const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            if (id == IDC_DIRS && code == LN_ENTER) enterDirectory(dlg, *s);
            if (id == IDC_FILES && code == LN_SELECT) {
                const SHORT i = SHORT1FROMMR(WinSendDlgItemMsg(dlg, IDC_FILES, LM_QUERYSELECTION,
                                                               MPFROMSHORT(LIT_FIRST), nullptr));
                char item[CCHMAXPATHCOMP] = {};
                if (i >= 0)
                    WinSendDlgItemMsg(dlg, IDC_FILES, LM_QUERYITEMTEXT,
                                      MPFROM2SHORT(i, sizeof item), MPFROMP(item));
                // With no selection item is still empty, so the entry is cleared.
                WinSetDlgItemText(dlg, IDC_PCFILE, item);
            }
            // The double-click's first click has selected the item and so put its name in the PC
            // File entry, where ok reads it.
            if (id == IDC_FILES && code == LN_ENTER) ok(dlg, *s);
            return nullptr;
        }
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_XFEROK:
                    ok(dlg, *s);
                    break;
                case IDC_XFERHELP:
                    // The panel number is the dialog's number plus 2000: 2800 for dialog 800, 2820
                    // for dialog 820. Without a help instance the button does nothing.
                    if (HWND help = WinQueryHelpInstance(s->t->frame))
                        WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(s->xmodem ? 2820 : 2800),
                                   MPFROMSHORT(HM_RESOURCEID));
                    break;
                case IDC_XFERCANCEL:
                // Escape arrives as DID_CANCEL and ends the dialog just as the Cancel button does.
                case DID_CANCEL:
                    WinDismissDlg(dlg, DID_CANCEL);
                    break;
                default:
                    break;
            }
            // Commands not listed above also stop here. Passed on to WinDefDlgProc, they would
            // dismiss the dialog.
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

// Labels share id 0, since no code needs to address them.
DLGITEMDEF label(const char* text, bool sameRow = false) {
    return {WC_STATIC, 0, text, WS_VISIBLE | SS_TEXT, sameRow ? DLGITEM_SAMEROW : 0u};
}

// Placed on the previous item's row by default, because an entry normally follows its label.
DLGITEMDEF entry(USHORT id, LONG cx, bool sameRow = true) {
    return {WC_ENTRYFIELD,
            id,
            "",
            WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL,
            sameRow ? DLGITEM_SAMEROW : 0u,
            {},
            cx};
}

DLGITEMDEF box(USHORT id, const char* text, bool sameRow = false) {
    return {WC_BUTTON, id, text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
            sameRow ? DLGITEM_SAMEROW : 0u};
}

DLGITEMDEF button(USHORT id, const char* text, ULONG style = 0) {
    return {WC_BUTTON, id, text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | style};
}

// The PC file part both dialogs share.
std::vector<DLGITEMDEF> pcFileItems() {
    return {label("Current Directory:"),
            {WC_STATIC, IDC_CURDIR, "", WS_VISIBLE | SS_TEXT, DLGITEM_SAMEROW, {}, 320},
            label("PC File:"),
            entry(IDC_PCFILE, 320),
            label("Directories"),
            label("Files", true),
            {WC_LISTBOX, IDC_DIRS, "", WS_VISIBLE | WS_TABSTOP, 0, {}, 180},
            {WC_LISTBOX, IDC_FILES, "", WS_VISIBLE | WS_TABSTOP, DLGITEM_SAMEROW, {}, 180}};
}

}  // namespace

// Blocks until the dialog closes and is true only after OK. The profile selects the dialog: any
// transfer type other than TRANSFER_XMODEM gets the host one. Drive and directory changes made in
// the dialog remain in force for the process, even after Cancel.
bool RunTransferDialog(Terminal& t, char command, TransferRequest& request) {
    const bool xmodem = t.session->profile().word(PRO_TRANSFER) == TRANSFER_XMODEM;
    DialogState s{&t, command, xmodem, &request};
    return WinDlgBox(HWND_DESKTOP, t.frame, TransferProc, 0, xmodem ? IDD_XMODEM : IDD_HOSTXFER,
                     &s) == DID_OK;
}

// Registers the definitions under the ids that WinDlgBox is given, so it has to run before the
// first RunTransferDialog.
void DefineTransferDialogs() {
    // The order of the vector is the layout: an item marked for the same row joins the one before
    // it, so moving an item can also move its neighbour.
    std::vector<DLGITEMDEF> host = {label("Host File:"), entry(IDC_HOSTFILE, 320)};
    for (DLGITEMDEF& item : pcFileItems()) host.push_back(item);
    // The two host buttons are children of the group box. WS_GROUP on the first alone makes them
    // one group, in which choosing one clears the other.
    for (DLGITEMDEF item :
         std::vector<DLGITEMDEF>{label("RECFM:"),
                                 entry(IDC_RECFM, 30),
                                 label("LRECL:", true),
                                 entry(IDC_LRECL, 60),
                                 box(IDC_ASCII, "ASCII"),
                                 box(IDC_CRLF, "CRLF", true),
                                 box(IDC_APPEND, "Append", true),
                                 label("Other Options:"),
                                 entry(IDC_OPTIONS, 320),
                                 {WC_STATIC,
                                  0,
                                  "Host System",
                                  WS_VISIBLE | SS_GROUPBOX,
                                  0,
                                  {{WC_BUTTON, IDC_KESH, "Kesh",
                                    WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
                                   {WC_BUTTON, IDC_LUDO, "Ludo", WS_VISIBLE | BS_AUTORADIOBUTTON}}},
                                 button(IDC_XFEROK, "OK", BS_DEFAULT),
                                 button(IDC_XFERCANCEL, "Cancel"),
                                 button(IDC_XFERHELP, "Help", BS_HELP)})
        host.push_back(item);
    WinDefineDialog(0, IDD_HOSTXFER, DLGDEF{"File Using XFER$PGM", host});

    // Has none of the host fields, which is why remember and ok branch on xmodem before reading
    // controls.
    std::vector<DLGITEMDEF> xmodem = pcFileItems();
    for (DLGITEMDEF item : std::vector<DLGITEMDEF>{
             box(IDC_ONEK, "Use 1K Blocks"), button(IDC_XFEROK, "OK", BS_DEFAULT),
             button(IDC_XFERCANCEL, "Cancel"), button(IDC_XFERHELP, "Help", BS_HELP)})
        xmodem.push_back(item);
    WinDefineDialog(0, IDD_XMODEM, DLGDEF{"File Using Xmodem", xmodem});

    // Cancel is the sole button and the default, so Enter cancels too. It has the same id as in
    // the other two dialogs.
    WinDefineDialog(0, IDD_PROGRESS,
                    DLGDEF{"Transferring File",
                           {{WC_STATIC,
                             IDC_PROGRESS1,
                             "Initializing File Transfer",
                             WS_VISIBLE | SS_TEXT | DT_CENTER,
                             0,
                             {},
                             300},
                            {WC_STATIC,
                             IDC_PROGRESS2,
                             "for TALKWYN",
                             WS_VISIBLE | SS_TEXT | DT_CENTER,
                             0,
                             {},
                             300},
                            button(IDC_XFERCANCEL, "Cancel", BS_DEFAULT)}});
}

}  // namespace twy
