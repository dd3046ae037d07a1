// The console's queue reader: owns "\QUEUES\<name>", copies each element's
// line out of its block and returns the block at once, logs the lines as they
// come, and holds them for the window, which takes them in batches. While the
// window is paused the reader goes on reading until it holds the bound
// (100,000 lines or 64 MiB of text); then it stops reading and the writers
// wait for room in the queue.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/client/line_blocks.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/types.h"

namespace murmur {

/// Lines copied out of their elements, text back to back.
struct LineBatch {
    struct Line {
        std::size_t at, length;
        ULONG stamp;  ///< the element's request word
        bool bell;
    };
    std::string text;
    std::vector<Line> lines;
    bool more = false;  ///< elements were still waiting after the last line

    std::size_t size() const { return lines.size(); }
    bool empty() const { return lines.empty(); }
    std::string_view Text(std::size_t i) const {
        return {text.data() + lines[i].at, lines[i].length};
    }
    void Add(const char* t, std::size_t n, bool bell, ULONG stamp) {
        lines.push_back({text.size(), n, stamp, bell});
        text.append(t, n);
    }
    void Clear() {
        text.clear();
        lines.clear();
        more = false;
    }
};

/// What the reader tells the window. Called on the reader thread (LinesWaiting
/// also on the window's, from SetFlowing); the window side posts its messages.
class ReaderEvents {
  public:
    virtual ~ReaderEvents() = default;
    /// First and last calls on the reader thread (its own window-system set-up).
    virtual void ThreadStarted() {}
    virtual void ThreadEnding() {}
    virtual void QueueReady() = 0;
    virtual void QueueInUse() = 0;
    virtual void QueueError(APIRET rc) = 0;
    virtual void ReadError(APIRET rc) = 0;
    /// Lines wait for Reader::TakeLines; not called again until they are taken.
    virtual void LinesWaiting() = 0;
    /// The lines as read: logged before the window shows them, also while paused.
    virtual void LogLines(const LineBatch& lines) = 0;
};

/// How much the reader holds for a paused (or slow) window before it stops reading.
struct HoldBound {
    std::size_t lines = 100000;
    std::size_t bytes = std::size_t(64) << 20;
};

class Reader {
  public:
    /// queueName: the upper-case name without "\QUEUES\".
    Reader(std::string queueName, ReaderEvents& events, HoldBound bound = {});
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// Starts the reader thread (stack 8092 bytes).
    APIRET Start();
    /// Window side: moves every held line into out; false when none, or paused.
    bool TakeLines(LineBatch& out);
    /// Window side: pause (false) or restart (true) the flow to the window.
    void SetFlowing(bool flowing);
    /// Ends the reader (also right after Start): closes the queue, which wakes
    /// a waiting read, and waits for the thread.
    void Stop();

    /// The reader thread's body (public for the thread entry).
    void Run();

  private:
    void ReadLoop();
    void Copy(LineBatch& batch, const REQUESTDATA& request, ULONG cb, void* data);
    bool MoreWaiting(HQUEUE queue);
    std::size_t AwaitRoom();  // lines that may still be held; 0 when stopping
    void Hand(LineBatch& batch);

    const std::string name_;
    ReaderEvents& events_;
    const HoldBound bound_;
    BlockReturns blocks_;  // reader thread only

    std::mutex m_;  // guards everything below
    std::condition_variable room_;
    LineBatch held_;
    bool flowing_ = true;
    bool posted_ = false;  // LinesWaiting was called and the lines not yet taken
    bool stopping_ = false;
    bool queueOpen_ = false;
    HQUEUE queue_ = 0;
    TID thread_ = 0;
};

}  // namespace murmur
