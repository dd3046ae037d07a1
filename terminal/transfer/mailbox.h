// The hand-over of received elements from the line-in thread to a transfer.
// Elements keep their bounds and their order; the line-in thread waits only
// while the transfer has 64 of them (512 characters) still to take, so
// nothing is lost and the two threads need not meet for every element.
#pragma once
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/kernel/types.h"
#include "terminal/shared/line_element.h"

namespace twy {

class Mailbox {
  public:
    static constexpr std::size_t kSlots = 64;

    /// A transfer begins taking elements.
    void open();
    /// The transfer has ended: a waiting deliverer goes on, what is held and
    /// what comes later is dropped (it is not the transfer's).
    void close();
    /// Line-in thread: puts the element in, waiting while the mailbox is full.
    void deliver(const char* chars, std::size_t n);
    /// Transfer: the next element, waiting up to ms; false on time-out.
    bool take(ULONG ms, std::uint8_t* chars, std::size_t& n);

  private:
    struct Element {
        std::uint8_t chars[kLineElementChars];
        std::size_t count;
    };
    std::mutex lock_;
    std::condition_variable arrived_, room_;
    bool open_ = false;
    bool taking_ = false;      ///< the transfer waits for an element
    bool delivering_ = false;  ///< the line-in thread waits for room
    std::array<Element, kSlots> ring_{};
    std::size_t head_ = 0, count_ = 0;
};

}  // namespace twy
