// Handle checks through a kernel copy of the record's header
// (process_vm_readv on the own process), so reading a bad handle fails
// instead of faulting. Where that call is not allowed, a pipe write of the
// same bytes tells readable memory (EFAULT otherwise).
#include "imaging/shared/handle_check.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

// The common head of every record but the instance's.
struct OwnedHeader {
    USHORT type;
    USHORT signature;
    HIAB instance;
};
static_assert(offsetof(PXLFORMAT, instance) == offsetof(OwnedHeader, instance));
static_assert(offsetof(PXLENUMFORMAT, instance) == offsetof(OwnedHeader, instance));
static_assert(offsetof(PXLLOG, instance) == offsetof(OwnedHeader, instance));
static_assert(offsetof(PXLCOLORMAP, instance) == offsetof(OwnedHeader, instance));

bool PipeProbe(const void* p, std::size_t n) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    bool ok = ::write(fds[1], p, n) == static_cast<ssize_t>(n);
    ::close(fds[0]);
    ::close(fds[1]);
    return ok;
}

// Copies n bytes at p into out when the process may read them.
bool SafeCopy(const void* p, void* out, std::size_t n) {
    iovec local{out, n};
    iovec remote{const_cast<void*>(p), n};
    ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(n)) return true;
    if (got < 0 && (errno == ENOSYS || errno == EPERM) && PipeProbe(p, n)) {
        __builtin_memcpy(out, p, n);
        return true;
    }
    return false;
}

// Every record is aligned for its pointers.
template <typename T>
bool ReadHeader(const void* handle, T* out) {
    if (handle == nullptr || reinterpret_cast<std::uintptr_t>(handle) % alignof(OwnedHeader) != 0)
        return false;
    return SafeCopy(handle, out, sizeof *out);
}

}  // namespace

USHORT PxlHandleType(const void* handle) {
    USHORT head[2];
    if (!ReadHeader(handle, &head)) return 0;
    if (head[1] != PXL_SIGNATURE || head[0] < PXLT_INSTANCE || head[0] > PXLT_COLORMAP) return 0;
    return head[0];
}

HIAB PxlCheckHandle(const void* handle, USHORT type) {
    if (type == PXLT_INSTANCE) {
        USHORT head[2];
        if (!ReadHeader(handle, &head) || head[0] != PXLT_INSTANCE || head[1] != PXL_SIGNATURE)
            return nullptr;
        return static_cast<HIAB>(const_cast<void*>(handle));
    }
    OwnedHeader head;
    if (!ReadHeader(handle, &head) || head.type != type || head.signature != PXL_SIGNATURE)
        return nullptr;
    return PxlCheckHandle(head.instance, PXLT_INSTANCE);
}
