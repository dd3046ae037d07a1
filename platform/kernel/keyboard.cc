// The keyboard device "KBD$": a handle whose only control is the query of
// the hardware id, taken from the system profile ("Keyboard", "HardwareId").
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/kernel/devices.h"
#include "platform/kernel/devices_internal.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/resolve.h"

namespace {

// Backs each keyboard handle with a real descriptor on /dev/null, so its number cannot collide
// with another open file, and remembers in gKeyboards which descriptors are keyboards.
// KeyboardOpen adds a handle, KeyboardIoctl refuses handles not in the set, and KeyboardForget
// removes one. gLock guards the set.
std::mutex gLock;
std::set<HFILE> gKeyboards;

}  // namespace

bool KeyboardIsName(const std::string& name) {
    return NamesEqual(name, "KBD$");
}

APIRET KeyboardOpen(bool noInherit, PHFILE file) {
    const int fd = ::open("/dev/null", O_RDONLY | (noInherit ? O_CLOEXEC : 0));
    if (fd < 0) return ApiFromErrno(errno);
    std::lock_guard g(gLock);
    gKeyboards.insert(static_cast<HFILE>(fd));
    *file = static_cast<HFILE>(fd);
    return NO_ERROR;
}

bool KeyboardIsHandle(HFILE file) {
    std::lock_guard g(gLock);
    return gKeyboards.count(file) != 0;
}

// Does not close the descriptor. It has to be called when the handle is closed, or a later file
// given the same number would pass for a keyboard.
void KeyboardForget(HFILE file) {
    std::lock_guard g(gLock);
    gKeyboards.erase(file);
}

APIRET KeyboardIoctl(HFILE file, ULONG function, PVOID data, ULONG cbDataMax, PULONG cbData) {
    if (!KeyboardIsHandle(file)) return ERROR_INVALID_HANDLE;
    if (function != KBD_GETHARDWAREID) return ERROR_INVALID_FUNCTION;
    if (!data || cbDataMax < sizeof(KBDHWID)) return ERROR_INVALID_PARAMETER;
    const std::string id = SystemProfileValue("Keyboard", "HardwareId");
    auto* out = static_cast<KBDHWID*>(data);
    out->cb = sizeof(KBDHWID);
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal; text without a number gives
    // 0, and only the low 16 bits are kept.
    out->idKbd = static_cast<USHORT>(std::strtoul(id.c_str(), nullptr, 0));
    out->usReserved1 = out->usReserved2 = 0;
    if (cbData) *cbData = sizeof(KBDHWID);
    return NO_ERROR;
}
