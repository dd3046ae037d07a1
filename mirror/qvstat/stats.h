// The counters of qvstat, fed one report line of qvmirror at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct QvStatCounters {
    long sourceDirs = 0;
    long targetDirs = 0;
    long created = 0, replaced = 0, moved = 0, erased = 0;
    // 64 bits: a large tree moves more than 4 GB.
    std::uint64_t bytesCreated = 0, bytesReplaced = 0, bytesMoved = 0, bytesErased = 0;
    long dirsDeleted = 0;
    long mightBeDeleted = 0;
    long errors = 0;
};

class QvStatistics {
  public:
    QvStatistics(char sourceLetter, bool verbose, bool quiet)
        : source_(sourceLetter), verbose_(verbose), quiet_(quiet) {}

    /// Counts one input line (without its newline) and appends what is echoed to out.
    void line(std::string_view text, std::string& out);
    /// Appends the closing block headed "Backup Statistics :".
    void report(std::string& out) const;

    const QvStatCounters& counters() const { return c_; }

  private:
    char source_;
    bool verbose_;
    bool quiet_;
    QvStatCounters c_;
};
