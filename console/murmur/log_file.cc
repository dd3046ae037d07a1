/*
 * Appends console lines to a file that other programs may use at the same time. WriteLine and
 * WriteLines both build their bytes with AppendLine and pass them to Append, which seeks to the
 * end and writes them with one call. Open must have succeeded before either is used, since Append
 * does not look at open_.
 */
#include "console/murmur/log_file.h"

#include <cstdio>
#include <string>

#include "console/murmur/reader.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace murmur {

std::string FormatTimestamp(std::time_t when) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    localtime_r(&when, &t);
    char text[32];
    // Fixed width: 2 + 3 + 2 for the date, a blank, 8 for the time and a blank make 17 characters.
    std::snprintf(text, sizeof text, "%2d%s%02d %02d:%02d:%02d ", t.tm_mday, kMonths[t.tm_mon],
                  t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

APIRET LogFile::Open(const std::string& name) {
    // Reopening gives back the previous handle first; if the open then fails, the log stays
    // closed.
    Close();
    ULONG action = 0;
    APIRET rc = DosOpen(name.c_str(), &file_, &action, 0, FILE_NORMAL,
                        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
    if (rc != NO_ERROR) return rc;
    ULONG position = 0;
    rc = DosSetFilePtr(file_, 0, FILE_END, &position);
    if (rc != NO_ERROR) {
        // open_ is still false here, so a later Close would skip this handle.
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

APIRET LogFile::Append(const std::string& bytes, bool& shortWrite) {
    shortWrite = false;
    ULONG position = 0;
    // At the end each time: the file may have been emptied since the last line.
    if (APIRET rc = DosSetFilePtr(file_, 0, FILE_END, &position); rc != NO_ERROR) return rc;
    ULONG written = 0;
    APIRET rc = DosWrite(file_, bytes.data(), ULONG(bytes.size()), &written);
    // DosWrite can report success and still store fewer bytes than asked, so the count is compared
    // too.
    if (rc == NO_ERROR && written != bytes.size()) shortWrite = true;
    return rc;
}

namespace {

void AppendLine(std::string& out, const char* text, std::size_t length, long stamp,
                bool timestamps) {
    if (timestamps && stamp > 0) out += FormatTimestamp(std::time_t(stamp));
    out.append(text, length);
    out += "\r\n";
}

}  // namespace

APIRET LogFile::WriteLine(const char* text, std::size_t length, long stamp, bool timestamps,
                          bool& shortWrite) {
    std::string line;
    AppendLine(line, text, length, stamp, timestamps);
    return Append(line, shortWrite);
}

APIRET LogFile::WriteLines(const LineBatch& lines, bool timestamps, bool& shortWrite) {
    std::string out;
    out.reserve(lines.text.size() + lines.size() * (timestamps ? 19 : 2));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines.Text(i);
        // Through LONG a stamp with its top bit set turns negative, and AppendLine then leaves the
        // time out.
        AppendLine(out, text.data(), text.size(), long(LONG(lines.lines[i].stamp)), timestamps);
    }
    return Append(out, shortWrite);
}

}  // namespace murmur
