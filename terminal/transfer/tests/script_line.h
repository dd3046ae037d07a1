// An Xmodem line in memory for the protocol's own tests: a peer function
// answers what the transfer sends by queueing what it "receives"; a read with
// nothing queued is a time-out (timings do not matter). File contents live in
// memory too.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "terminal/transfer/xmodem.h"

namespace twytest {

struct Status {
    char kind;
    std::uint32_t bytes;
    std::uint16_t code;
    std::string text;
};

class ScriptLine : public twy::XmodemLine {
  public:
    /// Called with every write of the transfer.
    std::function<void(ScriptLine&, const std::string&)> peer;
    /// Elements still to be received (each cut into reads of up to 8).
    std::deque<std::string> incoming;
    std::vector<std::string> sent;
    std::vector<Status> statuses;
    int timeouts = 0;
    int cancelAfterTimeouts = -1;  ///< a cancel request arrives at this time-out

    void queue(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); i += 8) incoming.push_back(bytes.substr(i, 8));
    }
    Read read(ULONG, std::uint8_t* chars, std::size_t& n) override {
        if (incoming.empty()) {
            if (timeouts++ == cancelAfterTimeouts) return Read::Cancelled;
            return timeouts > 10000 ? Read::Cancelled : Read::Timeout;  // a runaway test ends
        }
        const std::string e = incoming.front();
        incoming.pop_front();
        n = e.size();
        std::copy(e.begin(), e.end(), chars);
        return Read::Data;
    }
    void send(const std::uint8_t* chars, std::size_t n) override {
        sent.emplace_back(reinterpret_cast<const char*>(chars), n);
        if (peer) peer(*this, sent.back());
    }
    void status(char kind, std::uint32_t bytes, std::uint16_t code,
                const std::string& text) override {
        statuses.push_back({kind, bytes, code, text});
    }
    const Status& last() const { return statuses.back(); }
    /// How many writes were exactly these bytes.
    int count(const std::string& bytes) const {
        int n = 0;
        for (const auto& s : sent) n += s == bytes;
        return n;
    }
};

class MemoryFile : public twy::TransferFile {
  public:
    std::string content, written;
    std::size_t pos = 0;
    bool closed = false, failWrites = false, failReads = false;
    bool read(void* buffer, ULONG n, ULONG& got) override {
        if (failReads) return false;
        got = static_cast<ULONG>(std::min<std::size_t>(n, content.size() - pos));
        std::copy_n(content.data() + pos, got, static_cast<char*>(buffer));
        pos += got;
        return true;
    }
    bool write(const void* buffer, ULONG n) override {
        if (failWrites) return false;
        written.append(static_cast<const char*>(buffer), n);
        return true;
    }
    void close() override { closed = true; }
};

}  // namespace twytest
