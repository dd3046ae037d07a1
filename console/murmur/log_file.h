// The console's log file: each line an optional 17-character time stamp, the
// text and CR LF. Opened for writing, created when missing, shared for reading
// and writing with other programs; every write appends, also when someone else
// has emptied or shortened the file meanwhile.
#pragma once

#include <ctime>
#include <string>

#include "platform/kernel/types.h"

namespace murmur {

struct LineBatch;

/// " 5Jan26 13:04:05 ": day (blank-padded), month, two-digit year, time, blank.
std::string FormatTimestamp(std::time_t when);

class LogFile {
  public:
    ~LogFile() { Close(); }
    /// Opens name (a platform path) and moves to its end.
    APIRET Open(const std::string& name);
    void Close();
    bool IsOpen() const { return open_; }
    /// Writes one line; with timestamps on and stamp > 0 the time stamp comes first.
    /// Returns the error of a failed write; a short write sets shortWrite.
    APIRET WriteLine(const char* text, std::size_t length, long stamp, bool timestamps,
                     bool& shortWrite);
    /// Writes the lines at once, each as WriteLine would.
    APIRET WriteLines(const LineBatch& lines, bool timestamps, bool& shortWrite);

  private:
    APIRET Append(const std::string& bytes, bool& shortWrite);

    HFILE file_ = 0;
    bool open_ = false;
};

}  // namespace murmur
