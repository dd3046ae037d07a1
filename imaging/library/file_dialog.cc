// _PXLFILEDIALOG: open and save with the registered formats that load or
// save, their properties, and lists of files, directories and drives that
// a thread of the dialog's own fills, so that a slow drive never stalls the
// dialog. The dialog keeps its own drive and directory.
//
// The fill thread reads a copy of the place and pattern made before it
// starts, which the dialog changes only while no fill runs (the busy flag),
// and reaches the dialog only through its controls and one final message. The dialog does not end
// while a fill runs: Cancel, Open and closing wait for its end.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/library/dialog_ids.h"
#include "imaging/library/dialog_support.h"
#include "imaging/library/exports.h"
#include "imaging/library/file_names.h"
#include "imaging/library/library.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/file_library.h"
#include "imaging/shared/pool.h"
#include "imaging/shared/segments.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/threads.h"

namespace {

constexpr ULONG UM_CHANGEPLACE = WM_USER + 0;  ///< mp1 text or null ("*.*")
// The last message of a fill. It clears the busy state, so a fill that never sent it would leave
// the dialog unable to end.
constexpr ULONG UM_FILLDONE = WM_USER + 1;
constexpr ULONG kFillStack = 16 * 1024;

/// One entry of the format combo box (from the general pool).
struct FormatItem {
    USHORT zero;
    USHORT open;
    CHAR room[256];
    // Null stands for the entry that leaves the format to be determined, which is added for
    // opening but not for saving.
    HFORMAT format;
    PVOID properties;  ///< null until the user opens the format's properties
};

// The state of one dialog, shared by the window procedure and the fill thread. ExpFileDialog
// creates it and deletes it after the dialog has ended and the last fill thread has been waited
// for.
struct FileDialogData {
    PPXLFILEDLG settings = nullptr;
    HIAB instance = nullptr;
    HMODULE module = 0;
    HWND parent = NULLHANDLE, owner = NULLHANDLE, help = NULLHANDLE;
    HWND dlg = NULLHANDLE;
    // An entry's index here is stored as its handle in the combo box, so the order must not change
    // once Init has run.
    std::vector<FormatItem*> items;
    FilePlace place;
    std::string pattern = "*.*";
    FilePlace fillPlace;  // what the fill thread lists
    std::string fillPattern;
    // Set before a fill starts and cleared by UM_FILLDONE, or at once if the thread cannot be
    // created.
    std::atomic<bool> busy{false};
    bool closeWhenDone = false;
    // The last fill thread, or 0 if there is none to wait for. It stays set after the fill is
    // done, because the thread may still be shutting down.
    TID fill = 0;
};

FileDialogData* DataOf(HWND dlg) {
    return static_cast<FileDialogData*>(WinQueryWindowPtr(dlg, QWL_USER));
}

// The buffer starts zeroed, so a failed query gives an empty string. The message takes the index
// and the buffer size packed into one parameter.
std::string ItemText(HWND dlg, USHORT id, SHORT index) {
    char text[CCHMAXPATH] = {};
    WinSendDlgItemMsg(dlg, id, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), text);
    return text;
}

std::string DlgText(HWND dlg, USHORT id) {
    char text[CCHMAXPATH] = {};
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}

// Gives a negative index when nothing is selected, which the callers test for.
SHORT Selection(HWND dlg, USHORT id) {
    return SHORT1FROMMR(
        WinSendDlgItemMsg(dlg, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
}

// The combo box is sorted, so a position in it says nothing about the position in items; the item
// handle holds that index. A negative handle becomes a huge ULONG and fails the range check.
FormatItem* SelectedItem(HWND dlg, FileDialogData& d) {
    const SHORT at = Selection(dlg, IDC_FILE_FORMAT);
    if (at < 0) return nullptr;
    const ULONG index =
        LONGFROMMR(WinSendDlgItemMsg(dlg, IDC_FILE_FORMAT, LM_QUERYITEMHANDLE, MPFROMSHORT(at), 0));
    return index < d.items.size() ? d.items[index] : nullptr;
}

LONG PropertiesSize(HFORMAT format) {
    return format != nullptr ? PxlQueryFormatProperties(format, nullptr, PXLPROP_QUERY) : 0;
}

// --- The fill thread ------------------------------------------------------------------

void Insert(HWND list, const std::string& text, SHORT where = LIT_SORTASCENDING) {
    // The message is sent, not posted, so the text needs to live only until the call returns and
    // temporaries may be passed.
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(text.c_str()));
}

// "C:\PICS\A.BMP" gives "A.BMP"; a path without a backslash comes back whole.
std::string LastComponent(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

// Inserts the names of the entries of pattern whose directory bit is wanted.
bool ListEntries(HWND list, const std::string& pattern, ULONG attributes, bool directories) {
    HFSEARCH search = nullptr;
    if (FilOpenSearch(pattern.c_str(), attributes, &search) != 0) return false;
    char name[CCHMAXPATH];
    // The result is -1 at the end and otherwise the entry's attributes. Their directory bit
    // decides what is inserted, so a search that also finds the other kind does no harm.
    for (LONG found; (found = FilNextMatch(search, name, sizeof name)) != -1;)
        if (((static_cast<ULONG>(found) & FILE_DIRECTORY) != 0) == directories)
            Insert(list, LastComponent(name));
    FilCloseSearch(search);
    return true;
}

// The thread's body. It needs its own anchor block and message queue, since it sends messages to
// windows that belong to the dialog's thread.
void Fill(ULONG_PTR arg) {
    auto& d = *reinterpret_cast<FileDialogData*>(arg);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    const HWND files = WinWindowFromID(d.dlg, IDC_FILE_FILES);
    const HWND dirs = WinWindowFromID(d.dlg, IDC_FILE_DIRECTORIES);
    const std::string prefix = PlacePrefix(d.fillPlace);
    WinSendMsg(files, LM_DELETEALL, nullptr, nullptr);
    bool searched = ListEntries(files, prefix + d.fillPattern, FILE_NORMAL, false);
    WinSendMsg(dirs, LM_DELETEALL, nullptr, nullptr);
    // The call stands left of && so that the directories are listed even when the search for files
    // failed.
    searched = ListEntries(dirs, prefix + "*.*", FILE_DIRECTORY, true) && searched;
    // The final backslash is dropped below the root but kept at the root: "C:\PICS\" is shown as
    // "C:\PICS", while "C:\" stays.
    WinSetDlgItemText(
        d.dlg, IDC_FILE_DIRECTORY,
        prefix.substr(0, prefix.size() - (d.fillPlace.directory.empty() ? 0 : 1)).c_str());
    // Both go to position 0 after the sorted names, so the list begins with "." and then "..",
    // which the root does not get. Drives follow at the end.
    if (!d.fillPlace.directory.empty()) Insert(dirs, "..", 0);
    Insert(dirs, ".", 0);
    ULONG current = 0, present = 0;
    DosQueryCurrentDisk(&current, &present);
    // Bit 0 of the map is drive A, so 0x0C adds [C:] and [D:].
    for (int letter = 0; letter < 26; ++letter)
        if (present & (1u << letter))
            Insert(dirs, std::string("[") + char('A' + letter) + ":]", LIT_END);
    if (!searched) ShowLibraryMessage(d.instance, d.dlg, PXLSTR_NOMEMORY);
    // Sent rather than posted, so the dialog has handled it before the thread takes its queue
    // down. The thread therefore outlives the busy state for a moment, which is why others wait
    // for it.
    WinSendMsg(d.dlg, UM_FILLDONE, nullptr, nullptr);
    if (hmq != 0) WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

// --- The dialog ------------------------------------------------------------------------

void SetBusy(HWND dlg, FileDialogData& d, bool busy) {
    // Runs on the dialog's thread at both ends of a fill. The lists do not repaint while entries
    // arrive, and Open and Cancel are disabled.
    d.busy.store(busy);
    WinEnableControl(dlg, IDC_FILE_OK, busy ? FALSE : TRUE);
    WinEnableControl(dlg, IDC_CANCEL, busy ? FALSE : TRUE);
    WinEnableWindowUpdate(WinWindowFromID(dlg, IDC_FILE_FILES), busy ? FALSE : TRUE);
    WinEnableWindowUpdate(WinWindowFromID(dlg, IDC_FILE_DIRECTORIES), busy ? FALSE : TRUE);
    WinSetPointer(HWND_DESKTOP,
                  WinQuerySysPointer(HWND_DESKTOP, busy ? SPTR_WAIT : SPTR_ARROW, FALSE));
}

bool DrivePresent(char letter) {
    ULONG current = 0, present = 0;
    DosQueryCurrentDisk(&current, &present);
    // The range test comes first and keeps the shift between 0 and 25. Only upper case letters
    // match: 'C' tests bit 2.
    return letter >= 'A' && letter <= 'Z' && (present & (1u << (letter - 'A'))) != 0;
}

// Moves to the drive, directory and pattern named in text, then starts a fill for them. Callers
// must make sure that no fill is running. A missing drive is refused before anything changes, so
// the old place and lists remain.
void ChangePlace(HWND dlg, FileDialogData& d, const std::string& text) {
    const PlaceChange change = ParsePlaceChange(text.empty() ? "*.*" : text);
    if (change.drive != 0 && !DrivePresent(change.drive)) {
        ShowLibraryMessage(d.instance, dlg, PXLSTR_INVALIDDISK);
        return;
    }
    // A new drive starts in the process's current directory on it, or in its root if that cannot
    // be read. Naming the drive already shown keeps the dialog's own directory. Drives count from
    // 1 here, so 'D' asks for 4.
    if (change.drive != 0 && change.drive != d.place.drive) {
        d.place.drive = change.drive;
        BYTE dir[CCHMAXPATH] = {};
        ULONG size = sizeof dir;
        d.place.directory =
            DosQueryCurrentDir(static_cast<ULONG>(change.drive - 'A' + 1), dir, &size) == NO_ERROR
                ? reinterpret_cast<char*>(dir)
                : "";
    }
    // Comes after the drive change, so that the path is applied to the new drive's directory.
    if (change.directory) EnterDirectory(d.place, change.path);
    d.pattern = change.pattern;
    WinSetDlgItemText(dlg, IDC_FILE_NAME, d.pattern.c_str());
    WinSendDlgItemMsg(dlg, IDC_FILE_NAME, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), nullptr);
    SetBusy(dlg, d, true);
    // The previous thread has reported its end but may still be shutting down. Waiting for it
    // makes sure that it is gone before its copies and its thread id are overwritten.
    if (d.fill != 0) DosWaitThread(&d.fill, DCWW_WAIT);
    d.fillPlace = d.place;
    d.fillPattern = d.pattern;
    if (DosCreateThread(&d.fill, Fill, reinterpret_cast<ULONG_PTR>(&d), CREATE_READY, kFillStack) !=
        NO_ERROR) {
        // No thread means no UM_FILLDONE, so the busy state is undone here, and the zero id keeps
        // later code from waiting for a thread that never ran.
        d.fill = 0;
        SetBusy(dlg, d, false);
        ShowLibraryMessage(d.instance, dlg, PXLSTR_NOMEMORY);
    }
}

// The item's own properties block, filled with the stored properties.
bool EnsureProperties(HWND dlg, FileDialogData& d, FormatItem& item) {
    // The block is made once and kept with the item, so the user's changes survive choosing
    // another format and coming back. FreeItems releases it.
    if (item.properties != nullptr) return true;
    const LONG size = PropertiesSize(item.format);
    item.properties =
        size > 0 ? PoolAlloc(d.instance->generalPool, static_cast<ULONG>(size)) : nullptr;
    if (item.properties == nullptr) {
        ShowLibraryMessage(d.instance, dlg, PXLSTR_NOMEMORY);
        return false;
    }
    PxlQueryFormatProperties(item.format, item.properties, PXLPROP_QUERY);
    return true;
}

// Changes the pattern and the name field but does not list again; the lists follow when the user
// presses Open with the new pattern.
void FormatChosen(HWND dlg, FileDialogData& d) {
    FormatItem* item = SelectedItem(dlg, d);
    if (item == nullptr) return;
    std::string pattern = "*.*";
    if (item->format != nullptr) {
        FORMATINFO info{};
        PxlQueryFormatInfo(item->format, &info);
        pattern = std::string("*.") + info.szExtension;
    }
    d.pattern = pattern;
    WinEnableControl(dlg, IDC_FILE_PROPERTIES, PropertiesSize(item->format) > 0 ? TRUE : FALSE);
    std::string name = DlgText(dlg, IDC_FILE_NAME);
    // Replaces everything from the first "*." on: "C:\PICS\*.BMP" becomes "C:\PICS\*.TIF" for an
    // extension of TIF. A plain file name is left as typed.
    if (const size_t star = name.find("*."); star != std::string::npos) {
        name = name.substr(0, star) + pattern;
        WinSetDlgItemText(dlg, IDC_FILE_NAME, name.c_str());
    }
}

// Whether name is an existing directory.
bool IsDirectory(const std::string& full) {
    // A failed query counts as no directory, so the name of a file that does not exist yet passes
    // as a file name.
    FILESTATUS3 status{};
    return DosQueryPathInfo(full.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
           (status.attrFile & FILE_DIRECTORY) != 0;
}

// Open or Save: a new place, or the chosen file; true when the dialog ends.
bool Choose(HWND dlg, FileDialogData& d) {
    std::string name = DlgText(dlg, IDC_FILE_NAME);
    if (name.empty()) name = "*.*";
    // Text with a wildcard names a place and a filter, so it refreshes the lists and leaves the
    // dialog open.
    if (HasWildcard(name)) {
        ChangePlace(dlg, d, name);
        return false;
    }
    const std::string full = FullFileName(d.place, name);
    if (IsDirectory(full)) {
        // With the pattern added, ChangePlace can tell the directory from the filter: "SUB" and
        // "*.BMP" give "SUB\*.BMP".
        ChangePlace(dlg, d, name + "\\" + d.pattern);
        return false;
    }
    FormatItem* item = SelectedItem(dlg, d);
    HFORMAT format = item != nullptr ? item->format : nullptr;
    PVOID properties = nullptr;
    const LONG size = PropertiesSize(format);
    if (size > 0) {
        // The caller gets a copy in a segment, because the item's own block is freed with the
        // items when the dialog ends. A size above 0 implies a format and thus an item, so item is
        // not null here.
        properties = PxlAllocSegment(static_cast<ULONG>(size));
        if (properties == nullptr) {
            ShowLibraryMessage(d.instance, dlg, PXLSTR_NOMEMORY);
            return false;
        }
        if (item->properties != nullptr)
            std::memcpy(properties, item->properties, static_cast<size_t>(size));
        else
            PxlQueryFormatProperties(format, properties, PXLPROP_QUERY);
    }
    std::string chosen = full;
    // The extension is added only if the last component has no dot: "PIC" becomes "PIC.BMP", while
    // "PIC.OLD" stays. Dots in directory names do not count.
    if (format != nullptr && LastComponent(chosen.c_str()).find('.') == std::string::npos) {
        FORMATINFO info{};
        PxlQueryFormatInfo(format, &info);
        chosen += std::string(".") + info.szExtension;
    }
    // The caller's settings are written only from here on, after the last way to fail, so a
    // cancelled or failed choice leaves them unchanged.
    std::snprintf(d.settings->szFileName, sizeof d.settings->szFileName, "%s", chosen.c_str());
    d.settings->format = format;
    d.settings->properties = properties;
    return true;
}

void DirectorySelected(HWND dlg, FileDialogData& d) {
    const SHORT at = Selection(dlg, IDC_FILE_DIRECTORIES);
    if (at < 0) return;
    const std::string entry = ItemText(dlg, IDC_FILE_DIRECTORIES, at);
    // A drive entry such as "[C:]" becomes "C:*.BMP", without a backslash, so that the drive's
    // current directory is used. "SUB" becomes "SUB\*.BMP".
    const std::string text = entry.size() == 4 && entry[0] == '[' && entry[2] == ':'
                                 ? entry.substr(1, 2) + d.pattern
                                 : entry + "\\" + d.pattern;
    WinSetDlgItemText(dlg, IDC_FILE_NAME, text.c_str());
}

void Init(HWND dlg, FileDialogData& d) {
    d.dlg = dlg;
    WinSendDlgItemMsg(dlg, IDC_FILE_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(255), nullptr);
    for (size_t i = 0; i < d.items.size(); ++i) {
        const FormatItem& item = *d.items[i];
        std::string text;
        if (item.format == nullptr) {
            char determine[128] = {};
            LoadLibraryString(d.instance->hab, d.module, PXLSTR_DETERMINE, determine,
                              sizeof determine);
            text = determine;
        } else {
            FORMATINFO info{};
            PxlQueryFormatInfo(item.format, &info);
            text = info.szShortName;
        }
        const SHORT at = SHORT1FROMMR(WinSendDlgItemMsg(
            dlg, IDC_FILE_FORMAT, LM_INSERTITEM,
            MPFROMSHORT(item.format == nullptr ? 0 : LIT_SORTASCENDING), MPFROMP(text.c_str())));
        // Sorting may place the entry anywhere, so its index in items is attached at the position
        // the insertion returned.
        WinSendDlgItemMsg(dlg, IDC_FILE_FORMAT, LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMLONG(i));
    }
    WinSendDlgItemMsg(dlg, IDC_FILE_FORMAT, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    FormatItem* first = SelectedItem(dlg, d);
    WinEnableControl(dlg, IDC_FILE_PROPERTIES,
                     first != nullptr && PropertiesSize(first->format) > 0 ? TRUE : FALSE);
    ChangePlace(dlg, d, "*.*");
    // Must follow ChangePlace, which writes the pattern into the name field and would overwrite
    // the caller's suggested name.
    WinSetDlgItemText(dlg, IDC_FILE_NAME,
                      d.settings->szFileName[0] != '\0' ? d.settings->szFileName : "*.*");
    WinEnableControl(dlg, IDC_HELP,
                     d.settings->usHelpPanel != 0 && d.help != NULLHANDLE ? TRUE : FALSE);
}

MRESULT EXPENTRY FileDialogProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    FileDialogData* d = DataOf(dlg);
    switch (msg) {
        case WM_INITDLG:
            d = static_cast<FileDialogData*>(PVOIDFROMMP(mp2));
            // Stored before Init runs, since filling and selecting in the controls can send
            // WM_CONTROL back to this procedure.
            WinSetWindowPtr(dlg, QWL_USER, d);
            Init(dlg, *d);
            return nullptr;
        case UM_CHANGEPLACE:
            if (!d->busy.load())
                ChangePlace(dlg, *d,
                            mp1 != nullptr ? static_cast<const char*>(PVOIDFROMMP(mp1)) : "");
            return nullptr;
        case UM_FILLDONE:
            SetBusy(dlg, *d, false);
            // Completes a WM_CLOSE that arrived during the fill; the dialog ends with 0, as for
            // Cancel.
            if (d->closeWhenDone) WinDismissDlg(dlg, 0);
            return nullptr;
        case WM_CONTROL: {
            // Controls can send notifications while they are being created, before WM_INITDLG has
            // stored the pointer.
            if (d == nullptr) return nullptr;
            const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            if (id == IDC_FILE_FORMAT && code == CBN_LBSELECT) {
                FormatChosen(dlg, *d);
            } else if (id == IDC_FILE_FILES && code == LN_SELECT) {
                const SHORT at = Selection(dlg, IDC_FILE_FILES);
                if (at >= 0)
                    WinSetDlgItemText(dlg, IDC_FILE_NAME,
                                      ItemText(dlg, IDC_FILE_FILES, at).c_str());
            } else if (id == IDC_FILE_DIRECTORIES && code == LN_SELECT) {
                DirectorySelected(dlg, *d);
            } else if ((id == IDC_FILE_FILES || id == IDC_FILE_DIRECTORIES) && code == LN_ENTER) {
                // A double click takes the same path as the Open button: the selection has already
                // put the name in the field. Posting lets the list box finish with its own message
                // first.
                WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(IDC_FILE_OK),
                           MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            }
            return nullptr;
        }
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_FILE_OK:
                    // The disabled button is not enough, because a double click posts this command
                    // too; the flag stops that one during a fill.
                    if (!d->busy.load() && Choose(dlg, *d)) WinDismissDlg(dlg, 1);
                    return nullptr;
                case IDC_FILE_PROPERTIES:
                    // The user edits the item's own block, which Choose later copies for the
                    // caller.
                    if (FormatItem* item = SelectedItem(dlg, *d); item != nullptr &&
                                                                  item->format != nullptr &&
                                                                  EnsureProperties(dlg, *d, *item))
                        PxlQueryFormatProperties(item->format, item->properties, PXLPROP_DIALOG);
                    return nullptr;
                case IDC_HELP:
                    ShowHelpPanel(d->help, d->settings->usHelpPanel);
                    return nullptr;
                default:  // Cancel, Esc
                    if (d->busy.load()) return nullptr;
                    // While the format list is dropped down, the first Esc only closes it; the
                    // next one ends the dialog.
                    if (SHORT1FROMMR(WinSendDlgItemMsg(dlg, IDC_FILE_FORMAT, CBM_ISLISTSHOWING,
                                                       nullptr, nullptr))) {
                        WinSendDlgItemMsg(dlg, IDC_FILE_FORMAT, CBM_SHOWLIST, MPFROMSHORT(FALSE),
                                          nullptr);
                        return nullptr;
                    }
                    WinDismissDlg(dlg, 0);
                    return nullptr;
            }
        case WM_CLOSE:
            if (d->busy.load())
                d->closeWhenDone = true;
            else
                WinDismissDlg(dlg, 0);
            return nullptr;
        case WM_HELP:
            if (d != nullptr) ShowHelpPanel(d->help, d->settings->usHelpPanel);
            return nullptr;
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

void FreeItems(FileDialogData& d) {
    for (FormatItem* item : d.items) {
        // The properties go first, because their address is held in the item that is freed next.
        if (item->properties != nullptr) PoolFree(d.instance->generalPool, item->properties);
        PoolFree(d.instance->generalPool, item);
    }
    d.items.clear();
}

// On failure the list is unchanged and the caller gives up; items added earlier are released by
// FreeItems.
bool AddItem(FileDialogData& d, HFORMAT format) {
    auto* item = static_cast<FormatItem*>(PoolAlloc(d.instance->generalPool, sizeof(FormatItem)));
    if (item == nullptr) return false;
    *item = FormatItem{0, d.settings->fOpen, {}, format, nullptr};
    d.items.push_back(item);
    return true;
}

// The starting place: the process's current drive and directory.
FilePlace CurrentPlace() {
    FilePlace place;
    ULONG drive = 0, present = 0;
    // Drives count from 1, so 3 gives 'C'. If the query fails, the drive keeps the default of
    // FilePlace.
    if (DosQueryCurrentDisk(&drive, &present) == NO_ERROR && drive >= 1 && drive <= 26)
        place.drive = static_cast<char>('A' + drive - 1);
    BYTE dir[CCHMAXPATH] = {};
    ULONG size = sizeof dir;
    // Drive number 0 means the current drive.
    if (DosQueryCurrentDir(0, dir, &size) == NO_ERROR)
        place.directory = reinterpret_cast<char*>(dir);
    return place;
}

}  // namespace

// Collects the formats, runs the dialog and cleans up. Memory failures are shown to the user
// rather than set as an error code.
ULONG ExpFileDialog(HIAB instance, HWND parent, HWND owner, PPXLFILEDLG settings) {
    if (settings == nullptr) {
        SetOwnError(instance, PXLERR_PARAMETER);
        return 0;
    }
    HMODULE module = 0;
    if (DosQueryModuleHandle("PAXEL16", &module) != NO_ERROR) return 0;
    auto* d = new (std::nothrow) FileDialogData;
    if (d != nullptr) {
        d->settings = settings;
        d->instance = instance;
        d->module = module;
        d->parent = parent;
        d->owner = owner;
        d->help = DialogHelpInstance(owner);
    }
    if (d == nullptr) {
        ShowLibraryMessage(instance, owner, PXLSTR_NOMEMORY);
        return 0;
    }
    d->place = CurrentPlace();
    // For opening, the null format is added before the enumerated ones; a failure here also keeps
    // the loop below from adding more.
    bool enough = !settings->fOpen || AddItem(*d, nullptr);
    HENUMFORMAT formats =
        PxlCreateEnumFormat(instance, settings->fOpen ? PXLFMT_LOADABLE : PXLFMT_SAVEABLE);
    if (formats != nullptr) {
        for (HFORMAT f = PxlQueryEnumFormat(formats, 0); f != nullptr && enough;
             f = PxlQueryEnumFormat(formats, PXLENUM_NEXT))
            enough = AddItem(*d, f);
        PxlDestroyEnumFormat(formats);
    }
    PxlQueryErrorCode(instance);  // the enumeration's end (or no formats) is no error
    ULONG result = 0;
    if (!enough) {
        ShowLibraryMessage(instance, owner, PXLSTR_NOMEMORY);
    } else {
        result = WinDlgBox(parent, owner, FileDialogProc, module,
                           settings->fOpen ? IDD_OPEN : IDD_SAVE, d);
    }
    // The dialog can end while the last thread is still shutting down, so it must be waited for
    // before the data it was given is deleted.
    if (d->fill != 0) DosWaitThread(&d->fill, DCWW_WAIT);
    FreeItems(*d);
    delete d;
    // Anything but 1 counts as no choice, which covers Cancel as well as a dialog that could not
    // be created.
    return result == 1 ? 1 : 0;
}
