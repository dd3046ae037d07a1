// lanpeek: the LAN adapter status viewer.
#include <cstdio>
#include <cstring>

#include "lanstatus/dir_status.h"
#include "lanstatus/lanpeek_dialog.h"
#include "platform/kernel/standard_options.h"

namespace {

constexpr const char* kUsage =
    "Usage: lanpeek\n"
    "Shows the status of LAN adapters 0 to 3 (the host's first four network\n"
    "interfaces) as the IEEE 802.2 status command reports it: addresses, type,\n"
    "data rate and the other fields of the adapter's status.\n"
    "TESSARO_LAN_FIXTURE=DIR takes the interfaces from a fixture folder instead.\n";

}  // namespace

int main(int argc, char** argv) {
    // A negative result means the arguments held nothing to answer; zero or more becomes the exit
    // code at once, before an adapter is probed or the window system is started.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "lanpeek", kUsage, "1.02");
        rc >= 0)
        return rc;
    lanpeek::Probe probe = lanpeek::ProbeAdapters();
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    lanpeek::RunLanpeekDialog(probe);
    // The queue was made on the anchor block hab, so it is destroyed before WinTerminate gives
    // that up.
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
