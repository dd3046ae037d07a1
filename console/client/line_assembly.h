// Line assembly of the debug-output client: characters become lines the way a
// simple terminal would show them (CR overwrites, BS steps back, TAB stops at
// multiples of 5, BEL marks the line to ring, LF and FF end it, a line holds at
// most 101 characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace murmur {

constexpr int32_t kLineWidth = 101;

struct LineAssembly {
    int32_t column = 0;
    int32_t rightmost = -1;  ///< highest column written since the last send, -1 none
    bool bell = false;
    char text[104] = {};
};

/// Receives a finished line: text is NUL-terminated, length counts the NUL and
/// is negative when the line rings. Returns 0 or a negative error that stops the feed.
using LineSink = std::function<int(const char* text, int32_t length)>;

/// Feeds count characters; returns 0, or the first error of the sink.
int FeedLine(LineAssembly& line, const char* chars, std::size_t count, const LineSink& send);
/// Sends the unfinished line, if it holds anything; returns 0 or the sink's error.
int FlushLine(LineAssembly& line, const LineSink& send);

}  // namespace murmur
