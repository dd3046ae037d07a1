// Resources by module and id: menus, accelerator tables and dialog templates
// defined at run time (WinDefine*), else taken from the module's table; and
// strings, messages, pointers, icons and the pictures of static controls from
// the table.
#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/window/internal.h"

namespace winimpl {
namespace {

using Key = std::pair<HMODULE_W, ULONG>;

// m guards every map here and the handle counter. The three definition maps are keyed by module
// and id, so two modules can use the same id. accels is keyed by handle and holds copies made at
// load time, apart from accelDefs.
struct Resources {
    std::mutex m;
    std::map<Key, std::vector<MENUITEMDEF>> menus;
    std::map<Key, std::vector<ACCEL>> accelDefs;
    std::map<Key, DLGDEF> dialogs;
    std::map<HACCEL, std::vector<ACCEL>> accels;
    // Counts from 1 because 0 is the failure result of WinLoadAccelTable and means "no table" to
    // WinSetAccelTable.
    HACCEL nextAccel = 1;
};

Resources& res() {
    static Resources r;
    return r;
}

// One value per thread: a failure on one thread neither shows up nor gets cleared on another, and
// no lock is needed.
thread_local ERRORID tLastError = 0;

// The entry type/id of the module's table, or null (PMERR_RESOURCE_NOT_FOUND).
const RESOURCE* tableEntry(HMODULE_W hmod, USHORT type, ULONG id, USHORT form) {
    const RESOURCE* r = nullptr;
    // Callers cast r->data according to the form they asked for, so an entry stored in another
    // form is reported as not found rather than handed out.
    if (ResFind(hmod, type, id, &r) != NO_ERROR || r->form != form) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return nullptr;
    }
    return r;
}

// Run-time definitions are searched first, so a definition hides a table entry with the same
// module and id. The result is a copy the caller may use without the lock; *out is left as it was
// when neither place has the record.
template <class T>
bool findRecord(const std::map<Key, T>& defined, HMODULE_W hmod, USHORT type, ULONG id, T* out) {
    {
        // The block ends the lock before the table is searched. defined has to be one of the maps
        // in res(), since that is what this mutex guards.
        std::lock_guard lock(res().m);
        auto it = defined.find({hmod, id});
        if (it != defined.end()) {
            *out = it->second;
            return true;
        }
    }
    // The form check proves only that the entry is a record. That it is a T depends on the caller
    // pairing type with the right map.
    const RESOURCE* r = tableEntry(hmod, type, id, RF_RECORD);
    if (r == nullptr) return false;
    *out = *static_cast<const T*>(r->data);
    return true;
}

// Copies at most cchMax - 1 bytes and terminates them: a text of 25 bytes with cchMax 10 stores 9
// bytes and a NUL and returns 9. A result of 0 stands for an empty text as well as for a failure.
LONG loadText(HMODULE_W hmod, USHORT type, ULONG id, LONG cchMax, PSZ buffer) {
    if (buffer == nullptr || cchMax <= 0) return 0;
    // Terminated before the lookup, so a missing resource leaves an empty string in the buffer.
    buffer[0] = 0;
    const RESOURCE* r = tableEntry(hmod, type, id, RF_BYTES);
    if (r == nullptr) return 0;
    LONG n = std::min<LONG>(static_cast<LONG>(r->size), cchMax - 1);
    std::memcpy(buffer, r->data, static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

// An XPM's hot spot: the fifth and sixth values of its values line.
bool xpmHotSpot(const char* const* xpm, QPoint* hot) {
    // The hot spot is optional in an XPM: "16 16 2 1 7 3" converts six values and gives 7, 3,
    // while "16 16 2 1" converts four, returns false and leaves *hot alone.
    int w, h, colours, chars, x, y;
    if (xpm == nullptr || xpm[0] == nullptr ||
        std::sscanf(xpm[0], "%d %d %d %d %d %d", &w, &h, &colours, &chars, &x, &y) != 6)
        return false;
    *hot = QPoint(x, y);
    return true;
}

}  // namespace

void setLastError(ULONG code) {
    // The severity goes into the high 16 bits and the code into the low ones; 0 stays plain 0 so
    // that it still reads as "no error".
    tLastError = code == 0 ? 0 : (SEVERITY_ERROR << 16) | code;
}

bool findMenuTemplate(HMODULE_W hmod, ULONG id, std::vector<MENUITEMDEF>* items) {
    return findRecord(res().menus, hmod, RT_MENU, id, items);
}

bool findDialogTemplate(HMODULE_W hmod, ULONG id, DLGDEF* def) {
    return findRecord(res().dialogs, hmod, RT_DIALOG, id, def);
}

// Hands out a copy, so the caller can walk the table while another thread loads more.
bool accelTable(HACCEL haccel, std::vector<ACCEL>* table) {
    std::lock_guard lock(res().m);
    auto it = res().accels.find(haccel);
    if (it == res().accels.end()) return false;
    *table = it->second;
    return true;
}

// Calls ResFind itself instead of tableEntry because two forms are accepted here. *image is
// written only on success.
bool resourceImage(HMODULE_W hmod, USHORT type, ULONG id, QImage* image, QPoint* hotSpot) {
    const RESOURCE* r = nullptr;
    if (ResFind(hmod, type, id, &r) != NO_ERROR) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return false;
    }
    QImage decoded;
    bool hot = false;
    if (r->form == RF_XPM) {
        const auto* xpm = static_cast<const char* const*>(r->data);
        decoded = QImage(xpm);
        if (hotSpot != nullptr) hot = xpmHotSpot(xpm, hotSpot);
    } else if (r->form == RF_BYTES) {
        decoded.loadFromData(static_cast<const uchar*>(r->data), static_cast<int>(r->size));
    }
    // Catches data that does not decode as well as an entry in neither form, as decoded is then
    // still null.
    if (decoded.isNull()) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return false;
    }
    // Without a hot spot of its own the image gets its middle: 32 by 32 gives 16, 16.
    if (hotSpot != nullptr && !hot) *hotSpot = QPoint(decoded.width() / 2, decoded.height() / 2);
    *image = decoded;
    return true;
}

bool staticControlImage(const Window& w, QImage* image) {
    USHORT type = (w.style & 0x0F) == SS_BITMAP ? RT_BITMAP : RT_POINTER;
    // The control names its picture by its text, "#" and a decimal id: "#12" is resource 12.
    if (w.text.size() < 2 || w.text[0] != '#') return false;
    char* end = nullptr;
    unsigned long id = std::strtoul(w.text.c_str() + 1, &end, 10);
    // The whole text must be the number, so "#12a" is refused, and so is an id above 65535.
    if (*end != 0 || id > 0xFFFF) return false;
    // Module 0 is used unless the control's top-level window is a dialog, which supplies its own
    // module.
    HMODULE_W hmod = 0;
    if (Window* top = lookup(topLevelOf(w.parent)); top != nullptr && top->kind == Kind::Dialog)
        hmod = top->dlgModule;
    return resourceImage(hmod, type, id, image, nullptr);
}

void setFrameIcon(HWND hwndFrame, HMODULE_W hmod, ULONG id) {
    QImage icon;
    Window* w = lookup(hwndFrame);
    if (w == nullptr || !w->widget || !resourceImage(hmod, RT_POINTER, id, &icon, nullptr)) return;
    w->widget->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

}  // namespace winimpl

using namespace winimpl;

ERRORID WinGetLastError(HAB) {
    // Reading clears the value, so a second call in a row returns 0.
    ERRORID e = tLastError;
    tLastError = 0;
    return e;
}

BOOL WinDefineMenu(HMODULE_W hmod, ULONG idMenu, std::vector<MENUITEMDEF> items) {
    std::lock_guard lock(res().m);
    res().menus[{hmod, idMenu}] = std::move(items);
    return TRUE;
}

BOOL WinDefineAccelTable(HMODULE_W hmod, ULONG idAccel, std::vector<ACCEL> accels) {
    std::lock_guard lock(res().m);
    // Replaces an earlier definition with the same key. Handles already loaded keep their own copy
    // and do not change.
    res().accelDefs[{hmod, idAccel}] = std::move(accels);
    return TRUE;
}

BOOL WinDefineDialog(HMODULE_W hmod, ULONG idDlg, DLGDEF dialog) {
    std::lock_guard lock(res().m);
    res().dialogs[{hmod, idDlg}] = std::move(dialog);
    return TRUE;
}

HACCEL WinLoadAccelTable(HAB, HMODULE_W hmod, ULONG idAccel) {
    std::vector<ACCEL> table;
    // findRecord locks the same non-recursive mutex, so the lock below may be taken only after it
    // returns.
    if (!findRecord(res().accelDefs, hmod, RT_ACCELTABLE, idAccel, &table)) return 0;
    std::lock_guard lock(res().m);
    // Each load makes a new handle with its own copy, even for an id loaded before.
    HACCEL h = res().nextAccel++;
    res().accels[h] = std::move(table);
    return h;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
    Window* w = lookup(hwndFrame);
    if (w == nullptr || w->kind != Kind::Frame) return FALSE;
    std::vector<ACCEL> table;
    // Handle 0 takes the frame's table away. The copy fetched here only proves that the handle
    // exists; the frame stores just the handle.
    if (haccel != 0 && !accelTable(haccel, &table)) return FALSE;
    w->accel = haccel;
    return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
    Window* w = lookup(hwndFrame);
    return w != nullptr ? w->accel.load() : 0;
}

LONG WinLoadString(HAB, HMODULE_W hmod, ULONG id, LONG cchMax, PSZ buffer) {
    return loadText(hmod, RT_STRING, id, cchMax, buffer);
}

LONG WinLoadMessage(HAB, HMODULE_W hmod, ULONG id, LONG cchMax, PSZ buffer) {
    return loadText(hmod, RT_MESSAGE, id, cchMax, buffer);
}

HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE_W hmod, ULONG id) {
    if (awayFromGui())
        return onGui<HPOINTER>(0, [&] { return WinLoadPointer(hwndDesktop, hmod, id); });
    QImage image;
    QPoint hot;
    // A caller that was not passed on above and still is not on the GUI thread gets 0 before any
    // image is decoded.
    if (!isGuiThread() || !resourceImage(hmod, RT_POINTER, id, &image, &hot)) return 0;
    return addPointer(image, hot);
}
