// The librarian's dialogs. The main dialog keeps which button Enter presses
// (UM_SETDEFAULT moves the emphasis): Cancel, or Install while a name is
// typed, or Uninstall while a library is selected.
#include "imaging/installer/librarian.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "imaging/installer/defaults.h"
#include "imaging/installer/messages.h"
#include "imaging/shared/binding.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/profile/profile.h"

namespace {

// State of one run of the main dialog. RunLibrarian keeps it on its stack and LibrarianProc
// reaches it through the window's QWL_USER pointer, so it has to outlive the dialog window.
struct Librarian {
    HAB hab;
    HIAB instance;
    // NULLHANDLE while there is no help to offer. HelpError resets it after destroying the
    // instance, and RunLibrarian hands the final value back to its caller.
    HWND help;
    // Starts as Cancel because the dialog template gives that button the default emphasis.
    // UM_SETDEFAULT needs the old value to know which button loses it.
    USHORT defaultButton = IDC_CANCEL;
};

// A handler library's table, loaded for the formats dialog.
struct Table {
    std::string name;
    USHORT count;
    // Filled in by the library's own export, so Formats keeps the module loaded for as long as the
    // table is in use.
    HANDLERENTRY* entries;
};

// Chooses between the information box and the alarm with a warning box in ShowInstallerMessage. A
// new success message has to be added here, or it is shown as an error.
bool IsSuccess(USHORT message) {
    return message == MSG_INSTALLED || message == MSG_UNINSTALLED;
}

// Changes only a to z and leaves other bytes alone, independent of the locale: "pxlfmt16.dll"
// becomes "PXLFMT16.DLL".
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The buffer starts zeroed, so a query that writes nothing yields an empty string, which callers
// treat as "no name typed".
std::string Text(HWND dlg, USHORT id) {
    char text[CCHMAXPATH] = {};
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}

// Gives the zero-based index of the first selected item. With no selection the list answers
// LIT_NONE, which is negative as a SHORT, hence the callers' tests against 0.
SHORT Selection(HWND dlg, USHORT id) {
    return SHORT1FROMMR(
        WinSendDlgItemMsg(dlg, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
}

// The second half of mp1 is the buffer size, which bounds what the list box may copy.
std::string ItemText(HWND dlg, USHORT id, SHORT index) {
    char text[CCHMAXPATH] = {};
    WinSendDlgItemMsg(dlg, id, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), text);
    return text;
}

// Null until WM_INITDLG has stored the pointer; messages that use the state rely on that having
// happened.
Librarian* LibrarianOf(HWND dlg) {
    return static_cast<Librarian*>(WinQueryWindowPtr(dlg, QWL_USER));
}

// Sent rather than posted, so defaultButton and the emphasis are already up to date when this
// returns.
void SetDefault(HWND dlg, USHORT button) {
    WinSendMsg(dlg, UM_SETDEFAULT, MPFROMSHORT(button), nullptr);
}

// A module's name between the last backslash and the last period.
std::string LibraryName(HMODULE module) {
    char path[CCHMAXPATH] = {};
    if (DosQueryModuleName(module, sizeof path, path) != NO_ERROR) return {};
    std::string name = path;
    // The directory goes first, so that a period in it cannot be taken for the extension's:
    // "C:\A.B\LIB" gives "LIB", and "C:\PXL\PXLFMT16.DLL" gives "PXLFMT16".
    if (const size_t slash = name.rfind('\\'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

// Fills the list from the formats the instance knows, since the enumeration yields formats and not
// libraries. Each format leads to its module, and the module's file name becomes the list entry.
void ListInstalled(HWND dlg, const Librarian& l) {
    HENUMFORMAT formats = PxlCreateEnumFormat(l.instance, 0);
    std::set<HMODULE> seen;
    for (HFORMAT f = formats != nullptr ? PxlQueryEnumFormat(formats, 0) : nullptr; f != nullptr;
         f = PxlQueryEnumFormat(formats, PXLENUM_NEXT)) {
        // A library with several formats turns up once for each of them; insert reports false for
        // a module already seen, so it is listed once.
        if (!seen.insert(f->entry.hmod).second) continue;
        const std::string name = LibraryName(f->entry.hmod);
        if (!name.empty())
            WinSendDlgItemMsg(dlg, IDC_LIBRARIES, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
                              MPFROMP(name.c_str()));
    }
    if (formats != nullptr) PxlDestroyEnumFormat(formats);
    PxlQueryErrorCode(l.instance);  // the enumeration's end is no error
}

// After a change of the list's selection.
void SelectionChanged(HWND dlg) {
    // Formats works on a selected library or a typed name, so it stays enabled if either exists;
    // Uninstall needs the selection. This and NameChanged must keep the same condition for
    // Formats.
    const bool selected = Selection(dlg, IDC_LIBRARIES) >= 0;
    WinEnableControl(dlg, IDC_UNINSTALL, selected ? TRUE : FALSE);
    WinEnableControl(dlg, IDC_FORMATS, selected || !Text(dlg, IDC_LIBRARY_NAME).empty());
    SetDefault(dlg, selected ? IDC_UNINSTALL : IDC_CANCEL);
}

// After the entry field got the focus or changed.
void NameChanged(HWND dlg) {
    const bool typed = !Text(dlg, IDC_LIBRARY_NAME).empty();
    WinEnableControl(dlg, IDC_INSTALL, typed ? TRUE : FALSE);
    WinEnableControl(dlg, IDC_FORMATS, typed || Selection(dlg, IDC_LIBRARIES) >= 0);
    // The most recent action wins: typing makes Install the default even while a library is still
    // selected, and selecting one afterwards makes it Uninstall.
    SetDefault(dlg, typed ? IDC_INSTALL : IDC_CANCEL);
}

// Installs the typed library and mirrors the result in the list. The name is cleared only on
// success, so after a failure the user can correct it.
void Install(HWND dlg, Librarian& l) {
    // An empty list can mean that Uninstall has deleted the whole profile application, so the
    // defaults are put back before a library is added.
    if (SHORT1FROMMR(WinSendDlgItemMsg(dlg, IDC_LIBRARIES, LM_QUERYITEMCOUNT, nullptr, nullptr)) ==
        0)
        WriteDefaults();
    std::string name = Upper(Text(dlg, IDC_LIBRARY_NAME));
    if (name.empty()) {
        ShowInstallerMessage(dlg, MSG_NO_INSTALL_NAME);
    } else {
        // Upper has run already, so one search finds the extension in any case: "pxlfmt16.dll"
        // becomes "PXLFMT16", the form in which LibraryName lists installed libraries.
        if (const size_t dll = name.find(".DLL"); dll != std::string::npos) name.resize(dll);
        // The last argument selects the direction: 1 installs, 0 in Uninstall removes.
        const ULONG result = PxlInstallHandler(l.instance, name.c_str(), 1);
        if (result == PxlOwnError(PXLINST_ALREADY)) {
            ShowInstallerMessage(dlg, MSG_ALREADY_INSTALLED);
        } else if (result == PxlOwnError(PXLERR_NONE)) {
            ShowInstallerMessage(dlg, MSG_INSTALLED);
            WinSendDlgItemMsg(dlg, IDC_LIBRARIES, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
                              MPFROMP(name.c_str()));
            WinSetDlgItemText(dlg, IDC_LIBRARY_NAME, "");
        } else {
            ShowInstallerMessage(dlg, MSG_INSTALL_FAILED);
        }
    }
    SetDefault(dlg, IDC_CANCEL);
}

// Removes the selected library; a name in the entry field plays no part. The list entry goes only
// when the library reports success.
void Uninstall(HWND dlg, Librarian& l) {
    const SHORT at = Selection(dlg, IDC_LIBRARIES);
    if (at < 0) {
        ShowInstallerMessage(dlg, MSG_NO_UNINSTALL_NAME);
    } else {
        const ULONG result =
            PxlInstallHandler(l.instance, ItemText(dlg, IDC_LIBRARIES, at).c_str(), 0);
        if (result == PxlOwnError(PXLINST_NOTINSTALLED)) {
            ShowInstallerMessage(dlg, MSG_NOT_INSTALLED);
        } else if (result == PxlOwnError(PXLERR_NONE)) {
            ShowInstallerMessage(dlg, MSG_UNINSTALLED);
            WinSendDlgItemMsg(dlg, IDC_LIBRARIES, LM_DELETEITEM, MPFROMSHORT(at), nullptr);
            // Clears any selection left after the deletion, so that SelectionChanged sees none and
            // disables Uninstall.
            WinSendDlgItemMsg(dlg, IDC_LIBRARIES, LM_SELECTITEM, MPFROMSHORT(LIT_NONE),
                              MPFROMSHORT(FALSE));
            SelectionChanged(dlg);
            WinSetDlgItemText(dlg, IDC_LIBRARY_NAME, "");
        } else {
            ShowInstallerMessage(dlg, MSG_UNINSTALL_FAILED);
        }
        // The null key deletes the whole application, defaults included, once the list holds no
        // library; Install writes the defaults again.
        if (SHORT1FROMMR(
                WinSendDlgItemMsg(dlg, IDC_LIBRARIES, LM_QUERYITEMCOUNT, nullptr, nullptr)) == 0)
            PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", nullptr, nullptr, 0);
    }
    SetDefault(dlg, IDC_CANCEL);
}

// --- Formats and details ---------------------------------------------------------------

void ShowDetails(HWND dlg, const FORMATINFO& info) {
    WinSetDlgItemText(dlg, IDC_DETAIL_NAME, info.szShortName);
    WinSendDlgItemMsg(dlg, IDC_DETAIL_DESCRIPTION, MLM_INSERT, MPFROMP(info.szDescription),
                      nullptr);
    // The limit is raised before the text is set, so that a long author entry is not cut to the
    // field's smaller default.
    WinSendDlgItemMsg(dlg, IDC_DETAIL_AUTHOR, EM_SETTEXTLIMIT, MPFROMSHORT(256), nullptr);
    WinSetDlgItemText(dlg, IDC_DETAIL_AUTHOR, info.szAuthor);
    WinSetDlgItemText(dlg, IDC_DETAIL_EXTENSION, info.szExtension);
    char version[32];
    // The minor number is padded to two digits: 1 and 5 show as "1.05", 2 and 10 as "2.10".
    std::snprintf(version, sizeof version, "%d.%02d", info.usVersionMajor, info.usVersionMinor);
    WinSetDlgItemText(dlg, IDC_DETAIL_VERSION, version);
    // Each property bit doubles as the string id of its label (1, 2, 4 and 8 in the program's
    // resources), so a new bit needs a string with the same number. FormatsProc has already
    // recomputed the first two bits.
    for (USHORT bit : {PXLFMT_LOADABLE, PXLFMT_SAVEABLE, PXLFMT_COMPOSITE, PXLFMT_RASTER})
        if (info.fsProperties & bit)
            WinSendDlgItemMsg(dlg, IDC_DETAIL_ATTRIBUTES, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                              MPFROMP(InstallerText(bit)));
}

MRESULT EXPENTRY DetailsProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // mp2 carries the pointer given to WinDlgBox. It refers to OpenDetails' local copy,
            // which lives until the modal dialog closes.
            ShowDetails(dlg, *static_cast<const FORMATINFO*>(PVOIDFROMMP(mp2)));
            return nullptr;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDC_HELP) {
                if (HWND help = WinQueryHelpInstance(dlg))
                    WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(IDD_DETAILS),
                               MPFROMSHORT(HM_RESOURCEID));
                return nullptr;
            }
            // Any command but Help closes the dialog, so OK, Enter and Escape need no cases of
            // their own.
            WinDismissDlg(dlg, SHORT1FROMMP(mp1));
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

void OpenDetails(HWND dlg, const Table& t) {
    const SHORT at = Selection(dlg, IDC_FORMATS_LIST);
    // Covers both no selection and an index beyond the table, so the entry access below stays in
    // range.
    if (at < 0 || at >= t.count) return;
    FORMATINFO info = t.entries[at].info;
    WinDlgBox(HWND_DESKTOP, dlg, DetailsProc, 0, IDD_DETAILS, &info);
}

MRESULT EXPENTRY FormatsProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* t = static_cast<Table*>(WinQueryWindowPtr(dlg, QWL_USER));
    switch (msg) {
        case WM_INITDLG:
            t = static_cast<Table*>(PVOIDFROMMP(mp2));
            WinSetWindowPtr(dlg, QWL_USER, t);
            WinSetDlgItemText(dlg, IDC_FORMATS_LIBRARY, t->name.c_str());
            // Items are appended at the end in table order, which keeps a list index equal to its
            // table index; OpenDetails depends on that, so this list must not be sorted.
            for (USHORT i = 0; i < t->count; ++i) {
                HANDLERENTRY& e = t->entries[i];
                // The loadable and saveable flags are derived from the entry points, not taken
                // from the library's claim. An entry with only pfnSave ends up saveable but not
                // loadable, because loading needs both pfnRecognize and pfnLoad. The change is
                // made in the table itself, so the details dialog shows it too.
                e.info.fsProperties &= static_cast<USHORT>(~(PXLFMT_LOADABLE | PXLFMT_SAVEABLE));
                if (e.pfnRecognize != nullptr && e.pfnLoad != nullptr)
                    e.info.fsProperties |= PXLFMT_LOADABLE;
                if (e.pfnSave != nullptr) e.info.fsProperties |= PXLFMT_SAVEABLE;
                WinSendDlgItemMsg(dlg, IDC_FORMATS_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                                  MPFROMP(e.info.szShortName));
            }
            WinSendDlgItemMsg(dlg, IDC_FORMATS_LIST, LM_SELECTITEM, MPFROMSHORT(0),
                              MPFROMSHORT(TRUE));
            return nullptr;
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDC_FORMATS_LIST && SHORT2FROMMP(mp1) == LN_ENTER)
                OpenDetails(dlg, *t);
            return nullptr;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_FORMATS_DETAILS:
                // Enter acts like the Details button, which the template makes the default.
                case DID_OK:
                    OpenDetails(dlg, *t);
                    return nullptr;
                case IDC_HELP:
                    if (HWND help = WinQueryHelpInstance(dlg))
                        WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(IDD_FORMATS),
                                   MPFROMSHORT(HM_RESOURCEID));
                    return nullptr;
                default:
                    WinDismissDlg(dlg, IDC_CANCEL);
                    return nullptr;
            }
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

// Shows the formats of a library that need not be installed: it is loaded just for the dialog. A
// typed name takes precedence over the selected one.
void Formats(HWND dlg) {
    std::string name = Text(dlg, IDC_LIBRARY_NAME);
    if (name.empty()) {
        const SHORT at = Selection(dlg, IDC_LIBRARIES);
        if (at >= 0) name = ItemText(dlg, IDC_LIBRARIES, at);
    }
    if (name.empty()) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return;
    }
    HMODULE module = 0;
    char failed[CCHMAXPATH] = {};
    if (DosLoadModule(failed, sizeof failed, name.c_str(), &module) != NO_ERROR) {
        ShowInstallerMessage(dlg, MSG_NOT_A_DLL);
        return;
    }
    PFN entry = nullptr;
    // Ordinal 0 asks for the export by name. A DLL without it loads well enough but is no handler
    // library.
    if (DosQueryProcAddr(module, 0, PXL_HANDLER_EXPORT, &entry) != NO_ERROR || entry == nullptr) {
        ShowInstallerMessage(dlg, MSG_NOT_A_LIBRARY);
    } else {
        Table table{Upper(name), 0, nullptr};
        // The export returns the number of entries and stores the table's address through its
        // argument.
        table.count = reinterpret_cast<PFNPXLQUERYHANDLERINFO>(entry)(&table.entries);
        if (table.count == 0 || table.entries == nullptr)
            ShowInstallerMessage(dlg, MSG_NO_FORMATS);
        else
            WinDlgBox(HWND_DESKTOP, dlg, FormatsProc, 0, IDD_FORMATS, &table);
    }
    // Comes after the modal dialog has closed, since FormatsProc and OpenDetails read the
    // library's table until then. Every path that loaded the module passes here.
    DosFreeModule(module);
}

// --- The main dialog -------------------------------------------------------------------

void HelpError(HWND dlg, Librarian& l, ULONG code) {
    char text[512];
    // Formatted into a local buffer first, because the caption's InstallerText call below reuses
    // the returned one. Code 0x2001 shows as "00002001".
    std::snprintf(text, sizeof text, InstallerText(MSG_HELP_ERROR),
                  static_cast<unsigned long>(code));
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinMessageBox(HWND_DESKTOP, dlg, text, InstallerText(MSG_CAPTION + MSG_HELP_ERROR), 0,
                  MB_OK | MB_WARNING | MB_APPLMODAL);
    if (l.help != NULLHANDLE) {
        // The dialog is detached before the instance is destroyed, and the handle is cleared so
        // that neither the Help button nor the caller uses it again.
        WinAssociateHelpInstance(NULLHANDLE, dlg);
        WinDestroyHelpInstance(l.help);
        l.help = NULLHANDLE;
    }
    WinEnableControl(dlg, IDC_HELP, FALSE);
}

MRESULT EXPENTRY LibrarianProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Librarian* l = LibrarianOf(dlg);
    switch (msg) {
        case WM_INITDLG:
            l = static_cast<Librarian*>(PVOIDFROMMP(mp2));
            // Has to precede the SetDefault below, whose UM_SETDEFAULT message fetches the state
            // from this pointer.
            WinSetWindowPtr(dlg, QWL_USER, l);
            // One less than the buffer in Text, leaving room for the terminating zero.
            WinSendDlgItemMsg(dlg, IDC_LIBRARY_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH - 1),
                              nullptr);
            ListInstalled(dlg, *l);
            // Nothing is typed or selected yet; NameChanged and SelectionChanged enable these
            // later.
            for (USHORT id : {IDC_INSTALL, IDC_UNINSTALL, IDC_FORMATS})
                WinEnableControl(dlg, id, FALSE);
            SetDefault(dlg, IDC_CANCEL);
            WinEnableControl(dlg, IDC_HELP, l->help != NULLHANDLE ? TRUE : FALSE);
            if (l->help != NULLHANDLE) WinAssociateHelpInstance(l->help, dlg);
            WinCentreWindow(dlg);
            return nullptr;
        case UM_SETDEFAULT: {
            const USHORT button = SHORT1FROMMP(mp1);
            // The old button is cleared only if it differs, so asking for the current default
            // again just renews its emphasis.
            if (button != l->defaultButton)
                WinSendDlgItemMsg(dlg, l->defaultButton, BM_SETDEFAULT, MPFROMSHORT(FALSE),
                                  nullptr);
            WinSendDlgItemMsg(dlg, button, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
            l->defaultButton = button;
            return nullptr;
        }
        case WM_CONTROL: {
            const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            if (id == IDC_LIBRARIES && code == LN_SELECT) SelectionChanged(dlg);
            if (id == IDC_LIBRARY_NAME && (code == EN_SETFOCUS || code == EN_CHANGE))
                NameChanged(dlg);
            return nullptr;
        }
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK:  // Enter: the remembered default button
                    // Posted as if the button had been pressed, so Enter runs through the same
                    // cases below. defaultButton is never DID_OK, so this does not repeat itself.
                    WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(l->defaultButton),
                               MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
                    return nullptr;
                case IDC_INSTALL:
                    Install(dlg, *l);
                    return nullptr;
                case IDC_UNINSTALL:
                    Uninstall(dlg, *l);
                    return nullptr;
                case IDC_FORMATS:
                    Formats(dlg);
                    return nullptr;
                case IDC_HELP:
                    if (l->help != NULLHANDLE) WinSendMsg(l->help, HM_EXT_HELP, nullptr, nullptr);
                    return nullptr;
                default:
                    WinDismissDlg(dlg, IDC_CANCEL);
                    return nullptr;
            }
        case HM_ERROR:
            HelpError(dlg, *l, LONGFROMMP(mp1));
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

}  // namespace

void ShowInstallerMessage(HWND owner, USHORT message) {
    const bool success = IsSuccess(message);
    if (!success) WinAlarm(HWND_DESKTOP, WA_ERROR);
    // Copied, because the caption's InstallerText call overwrites the buffer this text comes from.
    const std::string text = InstallerText(message);
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), InstallerText(MSG_CAPTION + message), 0,
                  MB_OK | MB_APPLMODAL | (success ? MB_INFORMATION : MB_WARNING));
}

// Loads and runs the dialog in separate steps, so that its window can be put in the switch list in
// between. If loading fails, *help stays as it was.
void RunLibrarian(HAB hab, HIAB instance, HWND* help) {
    Librarian l{hab, instance, *help};
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, LibrarianProc, 0, IDD_LIBRARIAN, &l);
    if (dlg == NULLHANDLE) return;
    SWCNTRL entry{};
    entry.hwnd = dlg;
    entry.uchVisibility = SWL_VISIBLE;
    std::snprintf(entry.szSwtitle, sizeof entry.szSwtitle, "%s", InstallerText(STR_TITLE));
    HSWITCH listed = WinAddSwitchEntry(&entry);
    WinProcessDlg(dlg);
    if (listed != 0) WinRemoveSwitchEntry(listed);
    // Dismissing the dialog only hides it and ends WinProcessDlg; the window still has to be
    // destroyed, and before l goes out of scope.
    WinDestroyWindow(dlg);
    *help = l.help;
}
