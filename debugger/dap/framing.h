// The protocol's framing: each message is a header block ("Content-Length: N"
// and any other headers, each line ended by CR LF, the block by an empty line)
// followed by N bytes of JSON.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class FrameDecoder {
  public:
    struct Limits {
        size_t header = 8192;    ///< a longer header block is dropped
        size_t body = 64 << 20;  ///< a longer message is dropped, unread
    };
    /// onMessage gets each whole message body; onError a text for each header
    /// block or message that was dropped. Decoding goes on after either.
    FrameDecoder(std::function<void(std::string)> onMessage,
                 std::function<void(std::string)> onError, Limits limits);
    FrameDecoder(std::function<void(std::string)> onMessage,
                 std::function<void(std::string)> onError)
        : FrameDecoder(std::move(onMessage), std::move(onError), Limits{}) {}

    /// Takes bytes as they arrive, in pieces of any size.
    void feed(const char* data, size_t length);

  private:
    void headerBlock(const std::string& block);

    std::function<void(std::string)> onMessage_, onError_;
    Limits limits_;
    std::string buffer_;
    size_t bodyLength_ = 0;  ///< of the message under way
    enum class State { Header, Body, SkipHeader, SkipBody } state_ = State::Header;
};

/// The frame of one message body.
std::string encodeFrame(const std::string& body);
