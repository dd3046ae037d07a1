/*
 * Sends numbered frames, holding lock_ from numbering to the last byte so that frames neither mix
 * nor leave out of order.
 */
#include "debugger/dap/transport.h"

#include <unistd.h>

#include <cerrno>

#include "debugger/dap/framing.h"

bool Transport::send(Json message) {
    std::lock_guard<std::mutex> g(lock_);
    if (broken_) return false;
    message["seq"] = ++seq_;
    std::string frame = encodeFrame(serialise(message));
    size_t done = 0;
    while (done < frame.size()) {
        ssize_t n = ::write(fd_, frame.data() + done, frame.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Part of a frame may already be out, so nothing more is sent after it.
            broken_ = true;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool Transport::broken() {
    std::lock_guard<std::mutex> g(lock_);
    return broken_;
}
