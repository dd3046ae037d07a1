// The adapter's way to the client: framed messages on a file descriptor, one
// at a time from any thread, numbered in the order they leave.
#pragma once

#include <mutex>

#include "debugger/dap/protocol.h"

class Transport {
  public:
    explicit Transport(int fd) : fd_(fd) {}
    /// Numbers and sends message; false once the client is gone.
    bool send(Json message);
    bool broken();

  private:
    std::mutex lock_;
    int fd_;
    long long seq_ = 0;
    bool broken_ = false;
};
