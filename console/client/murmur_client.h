// The debug-output client call: formatted text is cut into lines and each line
// goes, as one element of giveable shared memory, to the console's queue
// "\QUEUES\MURMUR32". Without a running console the text is dropped.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace murmur {

/// Results below 0 (the call's error codes).
constexpr int kErrOpen = -1;        ///< opening the queue failed, or no line buffer
constexpr int kErrAlloc = -2;       ///< allocating the shared block failed
constexpr int kErrGive = -3;        ///< giving the console access failed
constexpr int kErrWrite = -4;       ///< writing the element failed (also: the console went away)
constexpr int kErrFree = -5;        ///< freeing the own access failed
constexpr int kFormatBase = -1000;  ///< formatting error e gives e - 1000

constexpr std::size_t kMaxFormatted = 250;
/// Threads that may have a line under assembly at once.
constexpr std::size_t kMaxWriters = 55;

/// printf's work: formats (keeping at most 250 characters) and sends.
/// Returns the number of characters kept, 0 without a console, or an error.
int MurmurVPrintf(const char* format, std::va_list args);
/// Sends count characters as they are (no formatting, no 250 limit).
/// Returns count, 0 without a console, or an error.
int MurmurWrite(const char* chars, std::size_t count);
/// Sends the calling thread's unfinished line, if any, as a line (the end of
/// its text: end of input, the thread's or the process's end do this too).
/// Returns 0 or an error.
int MurmurFlush();

}  // namespace murmur
