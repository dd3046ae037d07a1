/*
 * Wraps one platform file handle for a transfer. The three public openers differ in the flags they
 * hand to open(), which first closes whatever was open and then records whether DosOpen succeeded.
 * Reads, writes and seeks test that record, so on a file that is not open they return false
 * without reaching the platform.
 */
#include "terminal/transfer/transfer_file.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace twy {

APIRET PcFile::open(const std::string& path, ULONG flags, ULONG mode) {
    close();
    ULONG action = 0;
    const APIRET rc = DosOpen(path.c_str(), &file_, &action, 0, FILE_NORMAL, flags,
                              mode | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, nullptr);
    open_ = rc == NO_ERROR;
    return rc;
}

APIRET PcFile::create(const std::string& path) {
    return open(path, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                OPEN_ACCESS_READWRITE);
}

APIRET PcFile::openForAppend(const std::string& path) {
    return open(path, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                OPEN_ACCESS_READWRITE);
}

APIRET PcFile::openForReading(const std::string& path) {
    return open(path, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, OPEN_ACCESS_READONLY);
}

bool PcFile::read(void* buffer, ULONG n, ULONG& got) {
    got = 0;
    return open_ && DosRead(file_, buffer, n, &got) == NO_ERROR;
}

bool PcFile::write(const void* buffer, ULONG n) {
    ULONG wrote = 0;
    // The platform can report NO_ERROR for a write that took fewer bytes than asked, so the count
    // is compared too.
    return open_ && DosWrite(file_, buffer, n, &wrote) == NO_ERROR && wrote == n;
}

bool PcFile::seekFromEnd(LONG offset, ULONG& position) {
    return open_ && DosSetFilePtr(file_, offset, FILE_END, &position) == NO_ERROR;
}

void PcFile::close() {
    if (open_) DosClose(file_);
    open_ = false;
    file_ = 0;
}

}  // namespace twy
