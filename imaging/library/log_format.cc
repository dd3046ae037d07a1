/*
 * Builds log entries as strings: the caller makes a prefix first and hands it to the text or the
 * hexadecimal form, and does the writing itself.
 */
#include "imaging/library/log_format.h"

#include <cstdio>
#include <cstring>

std::string LogPrefix(const char* stream, const LogStamp* stamp) {
    std::string prefix;
    if (stamp != nullptr) {
        // Two digits for the year also past 1999, so the columns stay where they are.
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", stamp->month % 100,
                      stamp->day % 100, (stamp->year - 1900) % 100, stamp->hours % 100,
                      stamp->minutes % 100, stamp->seconds % 100);
        prefix = text;
    }
    prefix.resize(20, ' ');
    prefix += stream != nullptr ? stream : "";
    // This pads but never cuts: a stream name over 10 characters widens the prefix, and
    // LogHexEntry indents by the actual width so its columns still line up.
    if (prefix.size() < kLogPrefixWidth) prefix.resize(kLogPrefixWidth, ' ');
    return prefix;
}

std::string LogTextEntry(const std::string& prefix, const BYTE* data, std::size_t length) {
    std::string entry = prefix;
    entry.append(reinterpret_cast<const char*>(data), length);
    entry += "\r\n";
    return entry;
}

std::string LogHexEntry(const std::string& prefix, const BYTE* data, std::size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string entry;
    // 20 bytes give a line of 16 and a line of 4; 0x3A comes out as "3A ".
    for (std::size_t at = 0; at < length; at += 16) {
        entry += at == 0 ? prefix : std::string(prefix.size(), ' ');
        for (std::size_t i = at; i < length && i < at + 16; ++i) {
            entry += kDigits[data[i] >> 4];
            entry += kDigits[data[i] & 15];
            entry += ' ';
        }
        entry += "\r\n";
    }
    return entry;
}
