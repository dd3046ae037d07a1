/*
 * Cuts a byte stream, arriving in pieces of any size, into message bodies, and puts the header in
 * front of an outgoing one. feed() gathers a header block up to its blank line; headerBlock() then
 * takes the length from it and sets the state that decides whether the bytes after it are
 * collected or skipped. What is dropped is reported through onError_, and decoding goes on with
 * the next header. A message cut off between calls is carried on by state_, buffer_ and
 * bodyLength_.
 */
#include "debugger/dap/framing.h"

#include <algorithm>

namespace {

constexpr const char* kEnd = "\r\n\r\n";

// Changes ASCII letters only and keeps the length, so an offset found in the lowered text also
// fits the original block.
std::string lower(std::string s) {
    for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

FrameDecoder::FrameDecoder(std::function<void(std::string)> onMessage,
                           std::function<void(std::string)> onError, Limits limits)
    : onMessage_(std::move(onMessage)), onError_(std::move(onError)), limits_(limits) {}

void FrameDecoder::feed(const char* data, size_t length) {
    std::string held;  // what follows a header block, while it is worked through
    while (length > 0) {
        if (state_ == State::SkipBody) {
            size_t n = std::min(length, bodyLength_);
            // While skipping, bodyLength_ counts the bytes still to drop; in Body it stays the
            // full size and buffer_ shows the progress.
            bodyLength_ -= n;
            data += n;
            length -= n;
            if (bodyLength_ == 0) state_ = State::Header;
            continue;
        }
        if (state_ == State::Body) {
            size_t n = std::min(length, bodyLength_ - buffer_.size());
            buffer_.append(data, n);
            data += n;
            length -= n;
            if (buffer_.size() == bodyLength_) {
                std::string body = std::move(buffer_);
                buffer_.clear();
                state_ = State::Header;
                onMessage_(std::move(body));
            }
            continue;
        }
        // A header block, or the rest of one too long to keep: up to its end.
        size_t keep = buffer_.size();
        buffer_.append(data, length);
        length = 0;
        // The end may straddle two calls: with 10 bytes held, the last 3 being CR LF CR, the
        // search starts at 7 and a single LF completes it.
        size_t from = keep >= 3 ? keep - 3 : 0;
        size_t end = buffer_.find(kEnd, from);
        if (end == std::string::npos) {
            if (state_ == State::Header && buffer_.size() > limits_.header) {
                onError_("a header block longer than " + std::to_string(limits_.header) +
                         " bytes was dropped");
                state_ = State::SkipHeader;
            }
            if (state_ == State::SkipHeader && buffer_.size() > 3)
                buffer_.erase(0, buffer_.size() - 3);  // the end may be split
            return;
        }
        std::string block = buffer_.substr(0, end);
        // The rest may hold a body and further headers, so it goes round the loop again. buffer_
        // must be emptied first, since Body measures its progress by its size.
        held = buffer_.substr(end + 4);
        buffer_.clear();
        if (state_ == State::SkipHeader)
            state_ = State::Header;
        else
            headerBlock(block);
        data = held.data();
        length = held.size();
    }
}

// A header line names the length when it holds "Content-Length:"; bytes in
// front of it (the rest of a message whose length was given short) are
// dropped, so that the stream comes back into step.
void FrameDecoder::headerBlock(const std::string& block) {
    // Reached when the block's end came in the same piece that took it past the limit, so feed()
    // had no cause to start skipping.
    if (block.size() > limits_.header) {
        onError_("a header block longer than " + std::to_string(limits_.header) +
                 " bytes was dropped");
        return;
    }
    std::string text = lower(block);
    const std::string name = "content-length";
    size_t at = std::string::npos;
    for (size_t from = 0; (from = text.find(name, from)) != std::string::npos;
         from += name.size()) {
        size_t colon = text.find_first_not_of(" \t", from + name.size());
        if (colon != std::string::npos && text[colon] == ':') {
            at = colon + 1;
            break;
        }
    }
    if (at == std::string::npos) {
        onError_("a header block without Content-Length was dropped");
        return;
    }
    size_t lineStart = text.rfind("\r\n", at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 2;
    if (text.find_first_not_of(" \t", lineStart) != text.find(name, lineStart))
        onError_("bytes in front of a header were dropped");
    size_t eol = block.find("\r\n", at);
    std::string value = trimmed(block.substr(at, eol == std::string::npos ? eol : eol - at));
    // At most 19 digits, 9999999999999999999, stay below 2^64, so stoull cannot overflow; a sign
    // is refused too.
    if (value.empty() || value.size() > 19 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        onError_("a Content-Length that is no number was dropped with its message");
        return;
    }
    size_t length = std::stoull(value);
    bodyLength_ = length;
    if (length > limits_.body) {
        onError_("a message of " + std::to_string(length) + " bytes (more than " +
                 std::to_string(limits_.body) + ") was dropped");
        state_ = State::SkipBody;
        return;
    }
    // Waiting in Body would hold an empty message back until more bytes came.
    if (length == 0) {
        onMessage_(std::string());
        return;
    }
    state_ = State::Body;
}

std::string encodeFrame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + kEnd + body;
}
