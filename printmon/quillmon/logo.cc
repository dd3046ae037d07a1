// The logo thread: closes the About dialog that the first paint shows as a
// start-up logo, after the system's logo display time.
#include <algorithm>

#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"
#include "platform/profile/profile.h"
#include "printmon/quillmon/monitor_window.h"

namespace quill {

void LogoThread(ULONG_PTR app) {
    Quillmon& q = *reinterpret_cast<Quillmon*>(app);
    const ULONG time = static_cast<ULONG>(
        PrfQueryProfileInt(HINI_SYSTEMPROFILE, "VX_ControlPanel", "LogoDisplayTime", 0));
    DosSemWait(q.logoSemaphore, 20000);  // the About command clears it
    if (time == 0) return;
    DosSleep(std::min<ULONG>(time, 10000));
    if (HWND about = q.about) WinPostMsg(about, WM_COMMAND, MPFROMSHORT(DID_OK), MPVOID);
}

}  // namespace quill
