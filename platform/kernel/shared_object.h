// Private to platform/kernel: a memfd mapping that several processes hold.
//
// Every holder keeps the memfd and the object's listening sockets (its name,
// if any, and its selector claims). The service thread of each holder answers
// an opener with a description packet and these descriptors, so the object and
// its names live exactly as long as some holder does.
//
// Description packet (little-endian): "TSO1", size u32, first selector u16,
// selector count u16, flags u32, name length u16, name bytes. Descriptors:
// the memfd, then the name listener (flag kHasName), then one selector claim
// per selector.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/named_objects.h"

namespace tessaro::kernel {

struct SharedDesc {
    static constexpr uint32_t kHasName = 1;
    static constexpr uint32_t kGiveable = 2;
    static constexpr uint32_t kGettable = 4;
    uint32_t size = 0;
    uint16_t firstSel = 0;
    uint16_t selCount = 0;
    uint32_t flags = 0;
    std::string name;
};

class SharedObject : public Watch, public std::enable_shared_from_this<SharedObject> {
  public:
    ~SharedObject() override;

    /// A new object of size bytes (zero-filled) with the given listeners.
    static APIRET Create(const SharedDesc& desc, std::vector<Fd> listeners,
                         std::shared_ptr<SharedObject>* out);
    /// Adopts what an opener received (maps the memfd).
    static APIRET Adopt(const SharedDesc& desc, std::vector<Fd> fds,
                        std::shared_ptr<SharedObject>* out);
    /// Connects to a listener of (kind, name) and adopts the reply.
    static APIRET Open(Kind kind, const std::string& name, std::shared_ptr<SharedObject>* out);

    /// Starts answering openers; call once the object is registered.
    void Serve();
    /// Stops answering; the descriptors close with the object.
    void StopServing();

    /// Descriptors to attach when handing the object to another process.
    std::vector<int> Descriptors() const;
    /// The description packet.
    std::string DescPacket() const;
    static bool ParseDesc(const unsigned char* p, size_t n, SharedDesc* desc);

    void GrantTo(pid_t pid);
    bool MayOpen(pid_t pid);

    const SharedDesc& desc() const { return desc_; }
    unsigned char* base() const { return base_; }

    void OnReadable(int fd, uint32_t events) override;

  private:
    SharedObject() = default;
    SharedDesc desc_;
    Fd memfd_;
    std::vector<Fd> listeners_;
    unsigned char* base_ = nullptr;
    size_t mapped_ = 0;
    bool serving_ = false;
    std::mutex grantsLock_;
    std::vector<pid_t> grants_;
};

}  // namespace tessaro::kernel
