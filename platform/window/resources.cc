// The program's resources defined in code: menus, accelerator tables and
// dialog templates by module and id.
#include "platform/window/internal.h"

namespace winimpl {
namespace {

using Key = std::pair<HMODULE_W, ULONG>;

struct Resources {
    std::mutex m;
    std::map<Key, std::vector<MENUITEMDEF>> menus;
    std::map<Key, std::vector<ACCEL>> accelDefs;
    std::map<Key, DLGDEF> dialogs;
    std::map<HACCEL, std::vector<ACCEL>> accels;
    HACCEL nextAccel = 1;
};

Resources& res() {
    static Resources r;
    return r;
}

}  // namespace

bool findMenuTemplate(HMODULE_W hmod, ULONG id, std::vector<MENUITEMDEF>* items) {
    std::lock_guard lock(res().m);
    auto it = res().menus.find({hmod, id});
    if (it == res().menus.end()) return false;
    *items = it->second;
    return true;
}

bool findDialogTemplate(HMODULE_W hmod, ULONG id, DLGDEF* def) {
    std::lock_guard lock(res().m);
    auto it = res().dialogs.find({hmod, id});
    if (it == res().dialogs.end()) return false;
    *def = it->second;
    return true;
}

bool accelTable(HACCEL haccel, std::vector<ACCEL>* table) {
    std::lock_guard lock(res().m);
    auto it = res().accels.find(haccel);
    if (it == res().accels.end()) return false;
    *table = it->second;
    return true;
}

}  // namespace winimpl

using namespace winimpl;

BOOL WinDefineMenu(HMODULE_W hmod, ULONG idMenu, std::vector<MENUITEMDEF> items) {
    std::lock_guard lock(res().m);
    res().menus[{hmod, idMenu}] = std::move(items);
    return TRUE;
}

BOOL WinDefineAccelTable(HMODULE_W hmod, ULONG idAccel, std::vector<ACCEL> accels) {
    std::lock_guard lock(res().m);
    res().accelDefs[{hmod, idAccel}] = std::move(accels);
    return TRUE;
}

BOOL WinDefineDialog(HMODULE_W hmod, ULONG idDlg, DLGDEF dialog) {
    std::lock_guard lock(res().m);
    res().dialogs[{hmod, idDlg}] = std::move(dialog);
    return TRUE;
}

HACCEL WinLoadAccelTable(HAB, HMODULE_W hmod, ULONG idAccel) {
    std::lock_guard lock(res().m);
    auto it = res().accelDefs.find({hmod, idAccel});
    if (it == res().accelDefs.end()) return 0;
    HACCEL h = res().nextAccel++;
    res().accels[h] = it->second;
    return h;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
    Window* w = lookup(hwndFrame);
    if (w == nullptr || w->kind != Kind::Frame) return FALSE;
    std::vector<ACCEL> table;
    if (haccel != 0 && !accelTable(haccel, &table)) return FALSE;
    w->accel = haccel;
    return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
    Window* w = lookup(hwndFrame);
    return w != nullptr ? w->accel : 0;
}
