#include "console/murmur/log_file.h"

#include <cstdio>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace murmur {

std::string FormatTimestamp(std::time_t when) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    localtime_r(&when, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%2d%s%02d %02d:%02d:%02d ", t.tm_mday, kMonths[t.tm_mon],
                  t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

APIRET LogFile::Open(const std::string& name) {
    Close();
    ULONG action = 0;
    APIRET rc = DosOpen(name.c_str(), &file_, &action, 0, FILE_NORMAL,
                        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
    if (rc != NO_ERROR) return rc;
    ULONG position = 0;
    rc = DosSetFilePtr(file_, 0, FILE_END, &position);
    if (rc != NO_ERROR) {
        DosClose(file_);
        return rc;
    }
    open_ = true;
    return NO_ERROR;
}

void LogFile::Close() {
    if (open_) DosClose(file_);
    open_ = false;
}

APIRET LogFile::WriteLine(const char* text, std::size_t length, long stamp, bool timestamps,
                          bool& shortWrite) {
    shortWrite = false;
    std::string line;
    if (timestamps && stamp > 0) line = FormatTimestamp(std::time_t(stamp));
    line.append(text, length);
    line += "\r\n";
    ULONG written = 0;
    APIRET rc = DosWrite(file_, line.data(), ULONG(line.size()), &written);
    if (rc == NO_ERROR && written != line.size()) shortWrite = true;
    return rc;
}

}  // namespace murmur
