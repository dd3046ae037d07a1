// The hand-over of received elements from the line-in thread to a transfer:
// one element at a time, the line-in thread waiting until the transfer has
// taken it, so characters are neither lost nor reordered.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/kernel/types.h"
#include "terminal/shared/line_element.h"

namespace twy {

class Mailbox {
  public:
    /// A transfer begins taking elements.
    void open();
    /// The transfer has ended: a waiting deliverer goes on, later elements are
    /// dropped (what the line sends after the end is not the transfer's).
    void close();
    /// Line-in thread: puts the element in and waits until it was taken (or
    /// the mailbox closed).
    void deliver(const char* chars, std::size_t n);
    /// Transfer: waits up to ms for an element; false on time-out.
    bool take(ULONG ms, std::uint8_t* chars, std::size_t& n);

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
    bool full_ = false;
    std::uint8_t chars_[kLineElementChars] = {};
    std::size_t count_ = 0;
};

}  // namespace twy
