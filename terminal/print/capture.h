// Capture: every received character collected in a 65,536-byte buffer while
// capture is on, for the clipboard when it stops. Past 65,527 bytes the
// buffer starts again from its beginning with a 3000 Hz tone of 300 ms, so
// the text handed over holds what arrived after the last wrap. Characters
// come on the line-in thread; start and stop on the window thread.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace twy {

class Capture {
  public:
    static constexpr std::size_t kSize = 65536;
    static constexpr std::size_t kWrapAfter = 65527;

    void start();
    bool on() const;
    /// A copy of received characters (the line-in thread).
    void copy(const char* chars, std::size_t n);
    /// Ends the capture: the text since the start or the last wrap.
    std::string stop();

  private:
    mutable std::mutex lock_;
    std::unique_ptr<char[]> buffer_;
    std::size_t offset_ = 0;
};

}  // namespace twy
