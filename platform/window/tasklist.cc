// The desktop's window list as the process sees it. A frame without a title
// bar takes its entry's title as its window title, which the desktop shows.
#include <unistd.h>

#include <cstring>

#include "platform/window/internal.h"

using namespace winimpl;

namespace {
// Entries stay in the order they were added, which is the order WinQuerySwitchList reports. There
// is no lock: each public function here first passes a call from elsewhere to the GUI thread.
std::vector<std::pair<HSWITCH, SWCNTRL>>& entries() {
    static std::vector<std::pair<HSWITCH, SWCNTRL>> e;
    return e;
}
// Counts from 1, as 0 reports failure. The handle of a removed entry is not given out again.
HSWITCH gNext = 1;

void showTitle(const SWCNTRL& s) {
    Window* w = lookup(s.hwnd);
    if (w != nullptr && w->kind == Kind::Frame && w->widget && !(w->frameFlags & FCF_TITLEBAR))
        w->widget->setWindowTitle(
            toQt(std::string(s.szSwtitle, strnlen(s.szSwtitle, sizeof s.szSwtitle))));
}
}  // namespace

HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl) {
    if (awayFromGui()) return onGui<HSWITCH>(0, [&] { return WinAddSwitchEntry(pswctl); });
    if (pswctl == nullptr) return 0;
    SWCNTRL s = *pswctl;
    // The caller's title may fill the array without a NUL, so the last byte is forced to one in
    // the copy.
    s.szSwtitle[sizeof s.szSwtitle - 1] = 0;
    // A process id of 0 stands for the calling process.
    if (s.idProcess == 0) s.idProcess = static_cast<PID>(getpid());
    HSWITCH h = gNext++;
    entries().emplace_back(h, s);
    showTitle(s);
    return h;
}

ULONG WinChangeSwitchEntry(HSWITCH hsw, const SWCNTRL* pswctl) {
    if (awayFromGui()) return onGui<ULONG>(1, [&] { return WinChangeSwitchEntry(hsw, pswctl); });
    if (pswctl == nullptr) return 1;
    for (auto& [h, s] : entries())
        if (h == hsw) {
            // Replaces the whole entry, window included; only the handle and the place in the list
            // remain.
            s = *pswctl;
            s.szSwtitle[sizeof s.szSwtitle - 1] = 0;
            showTitle(s);
            return 0;
        }
    return 1;
}

ULONG WinRemoveSwitchEntry(HSWITCH hsw) {
    if (awayFromGui()) return onGui<ULONG>(1, [&] { return WinRemoveSwitchEntry(hsw); });
    auto& e = entries();
    for (auto it = e.begin(); it != e.end(); ++it)
        if (it->first == hsw) {
            // Erasing invalidates the iterator, so the loop must be left at once.
            e.erase(it);
            return 0;
        }
    return 1;
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid) {
    if (awayFromGui()) return onGui<HSWITCH>(0, [&] { return WinQuerySwitchHandle(hwnd, pid); });
    for (auto& [h, s] : entries())
        if (s.hwnd == hwnd) return h;
    return 0;
}

ULONG WinQuerySwitchEntry(HSWITCH hsw, PSWCNTRL pswctl) {
    if (awayFromGui()) return onGui<ULONG>(1, [&] { return WinQuerySwitchEntry(hsw, pswctl); });
    for (auto& [h, s] : entries())
        if (h == hsw) {
            // A null pswctl just asks whether the handle exists.
            if (pswctl != nullptr) *pswctl = s;
            return 0;
        }
    return 1;
}

ULONG WinQuerySwitchList(PSWCNTRL out, ULONG cMax) {
    if (awayFromGui()) return onGui<ULONG>(0, [&] { return WinQuerySwitchList(out, cMax); });
    ULONG n = 0;
    for (auto& [h, s] : entries()) {
        // Counting goes on when out is full or null: with five entries and cMax 3, three are
        // stored and 5 is returned, which tells the caller the size needed.
        if (out != nullptr && n < cMax) out[n] = s;
        ++n;
    }
    return n;
}
