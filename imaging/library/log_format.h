// The lines of the imaging log "PAXEL.LOG": every entry starts with a
// 30-column prefix, the time stamp (17 characters and 3 blanks, or 20
// blanks) and the stream name padded to 30; lines end in CR LF, and the file
// ends in one 0x1A after the last line.
#pragma once

#include <string>

#include "platform/kernel/types.h"

constexpr std::size_t kLogPrefixWidth = 30;

struct LogStamp {
    int year, month, day, hours, minutes, seconds;
};

/// The prefix: "MM/DD/YY HH:MM:SS" (the year minus 1900, two digits) padded
/// to 20, or 20 blanks without a stamp; then the stream name padded to 30.
std::string LogPrefix(const char* stream, const LogStamp* stamp);

/// A text entry: the prefix, the bytes unchanged, CR LF.
std::string LogTextEntry(const std::string& prefix, const BYTE* data, std::size_t length);

/// A hexadecimal entry: one line per 16 bytes, the prefix on the first and 30
/// blanks on the others, each byte as two upper-case digits and a blank,
/// CR LF. No data gives no lines.
std::string LogHexEntry(const std::string& prefix, const BYTE* data, std::size_t length);
