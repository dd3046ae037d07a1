// A memfd mapping held by several processes; see shared_object.h.
#include "platform/kernel/shared_object.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/kernel/errors.h"

namespace tessaro::kernel {

namespace {

// Shares one memory block between processes by passing its memfd, and the listening sockets that
// hand it out, over a local socket. Create makes the block; Open connects to a current holder,
// checks the answer with ParseDesc and lets Adopt map the received descriptors. A holder that has
// called Serve answers each connection in OnReadable, with either a refusal or the description and
// descriptors. Since openers receive the listeners too, an object can stay reachable after its
// creator has ended, provided another holder serves it.
constexpr char kMagic[4] = {'T', 'S', 'O', '1'};
constexpr char kRefused[4] = {'T', 'S', 'O', '0'};
// Magic, size, first selector, selector count, flags and name length: 18 bytes, followed by the
// name itself.
constexpr size_t kHeaderSize = 4 + 4 + 2 + 2 + 4 + 2;

size_t PageRound(size_t n) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Zero counts as one byte, so the result is at least one page. With 4096-byte pages 1 gives
    // 4096 and 4097 gives 8192.
    return (std::max<size_t>(n, 1) + page - 1) / page * page;
}

APIRET Map(int memfd, size_t size, unsigned char** base, size_t* mapped) {
    size_t len = PageRound(size);
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
    if (p == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
    *base = static_cast<unsigned char*>(p);
    *mapped = len;
    return NO_ERROR;
}

}  // namespace

SharedObject::~SharedObject() {
    // Done in the body, while listeners_ still holds the descriptors to unwatch; members are
    // destroyed only afterwards. base_ is null when creation failed before the mapping.
    StopServing();
    if (base_ != nullptr) munmap(base_, mapped_);
}

APIRET SharedObject::Create(const SharedDesc& desc, std::vector<Fd> listeners,
                            std::shared_ptr<SharedObject>* out) {
    std::shared_ptr<SharedObject> o(new SharedObject);
    o->desc_ = desc;
    o->listeners_ = std::move(listeners);
    o->memfd_ = Fd(memfd_create("tessaro", MFD_CLOEXEC));
    if (!o->memfd_) return ERROR_TOO_MANY_OPEN_FILES;
    // A new memfd is empty, and touching mapped pages beyond its end raises SIGBUS, so it is sized
    // before it is mapped. The new bytes read as zero.
    if (ftruncate(o->memfd_.get(), static_cast<off_t>(PageRound(desc.size))) != 0) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (APIRET rc = Map(o->memfd_.get(), desc.size, &o->base_, &o->mapped_); rc != NO_ERROR) {
        return rc;
    }
    *out = std::move(o);
    return NO_ERROR;
}

APIRET SharedObject::Adopt(const SharedDesc& desc, std::vector<Fd> fds,
                           std::shared_ptr<SharedObject>* out) {
    // The memfd comes first, then one listener for the name if there is one, then one per
    // selector: a named object with two selectors needs 1 + 1 + 2 = 4. Create does not check this
    // count, so a wrong listener list shows up only here, in the opener.
    size_t want = 1 + ((desc.flags & SharedDesc::kHasName) ? 1 : 0) + desc.selCount;
    if (fds.size() != want) return ERROR_INVALID_DATA;
    std::shared_ptr<SharedObject> o(new SharedObject);
    o->desc_ = desc;
    o->memfd_ = std::move(fds[0]);
    for (size_t i = 1; i < fds.size(); ++i) o->listeners_.push_back(std::move(fds[i]));
    struct stat st {};
    // Checks the real length of the memfd against the announced size, since access past its end
    // would raise SIGBUS.
    if (fstat(o->memfd_.get(), &st) != 0 || static_cast<size_t>(st.st_size) < desc.size) {
        return ERROR_INVALID_DATA;
    }
    if (APIRET rc = Map(o->memfd_.get(), desc.size, &o->base_, &o->mapped_); rc != NO_ERROR) {
        return rc;
    }
    *out = std::move(o);
    return NO_ERROR;
}

APIRET SharedObject::Open(Kind kind, const std::string& name, std::shared_ptr<SharedObject>* out) {
    // A holder that ends between accepting and answering leaves the opener
    // with no answer: ask again; the name is gone once nobody accepts.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Fd conn;
        pid_t peer = 0;
        if (APIRET rc = ConnectName(kind, name, &conn, &peer); rc != NO_ERROR) return rc;
        unsigned char buf[kHeaderSize + kMaxNameLength + 1];
        std::vector<Fd> fds;
        long n = ReceivePacket(conn.get(), buf, sizeof buf, &fds, true);
        // No usable answer leads to another connection; the loop ends when ConnectName fails or
        // after 1000 attempts.
        if (n <= 0) continue;
        // Tested before ParseDesc, which would turn the 4-byte refusal into ERROR_INVALID_DATA
        // because it is shorter than the header.
        if (n == sizeof kRefused && std::memcmp(buf, kRefused, sizeof kRefused) == 0) {
            return ERROR_ACCESS_DENIED;
        }
        SharedDesc desc;
        if (!ParseDesc(buf, static_cast<size_t>(n), &desc)) return ERROR_INVALID_DATA;
        return Adopt(desc, std::move(fds), out);
    }
    return ERROR_FILE_NOT_FOUND;
}

void SharedObject::Serve() {
    if (serving_) return;
    serving_ = true;
    // shared_from_this needs an object already owned by a shared_ptr, as those from Create and
    // Adopt are. Neither of them starts serving; the caller does.
    for (const Fd& l : listeners_) WatchFd(l.get(), shared_from_this());
}

void SharedObject::StopServing() {
    if (!serving_) return;
    serving_ = false;
    for (const Fd& l : listeners_) Unwatch(l.get());
}

// The order must match what Adopt expects. The numbers are borrowed: they stay owned by this
// object and must not be closed by the caller.
std::vector<int> SharedObject::Descriptors() const {
    std::vector<int> fds{memfd_.get()};
    for (const Fd& l : listeners_) fds.push_back(l.get());
    return fds;
}

// Field order and widths must stay in step with the offsets in ParseDesc and with kHeaderSize.
std::string SharedObject::DescPacket() const {
    std::string p(kMagic, 4);
    PutLe32(&p, desc_.size);
    PutLe16(&p, desc_.firstSel);
    PutLe16(&p, desc_.selCount);
    PutLe32(&p, desc_.flags);
    PutLe16(&p, static_cast<uint16_t>(desc_.name.size()));
    p += desc_.name;
    return p;
}

bool SharedObject::ParseDesc(const unsigned char* p, size_t n, SharedDesc* desc) {
    if (n < kHeaderSize || std::memcmp(p, kMagic, 4) != 0) return false;
    desc->size = GetLe32(p + 4);
    desc->firstSel = GetLe16(p + 8);
    desc->selCount = GetLe16(p + 10);
    desc->flags = GetLe32(p + 12);
    size_t len = GetLe16(p + 16);
    // The length must match exactly: a name of 3 bytes needs a packet of 21. Truncated packets and
    // trailing bytes are both rejected.
    if (kHeaderSize + len != n || len > kMaxNameLength) return false;
    desc->name.assign(reinterpret_cast<const char*>(p + kHeaderSize), len);
    // An empty object is refused. On false, desc may already be partly filled and must not be
    // used.
    return desc->size > 0;
}

void SharedObject::GrantTo(pid_t pid) {
    std::lock_guard lock(grantsLock_);
    if (std::find(grants_.begin(), grants_.end(), pid) == grants_.end()) grants_.push_back(pid);
}

bool SharedObject::MayOpen(pid_t pid) {
    // Named and gettable objects are open to any peer that connects; others need an earlier
    // GrantTo for that pid.
    if (desc_.flags & (SharedDesc::kHasName | SharedDesc::kGettable)) return true;
    std::lock_guard lock(grantsLock_);
    return std::find(grants_.begin(), grants_.end(), pid) != grants_.end();
}

void SharedObject::OnReadable(int fd, uint32_t) {
    Fd conn;
    pid_t peer = 0;
    bool refused = false;
    // Several holders watch the same listener: the losers find nothing pending.
    while (AcceptPeer(fd, &conn, &peer, &refused)) {
        if (refused) continue;
        if (!MayOpen(peer)) {
            // Open recognises this packet and returns ERROR_ACCESS_DENIED; closing without an
            // answer would make it retry instead.
            SendPacket(conn.get(), kRefused, sizeof kRefused, nullptr, 0);
            continue;
        }
        std::string packet = DescPacket();
        std::vector<int> fds = Descriptors();
        SendPacket(conn.get(), packet.data(), packet.size(), fds.data(), fds.size());
    }
}

}  // namespace tessaro::kernel
