#include "mirror/qvmirror/listing.h"

#include <cstddef>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

constexpr ULONG kAll = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
constexpr ULONG kMaxBlock = 512;

// Reads the chained entries the kernel put into buffer.
void readBlock(const unsigned char* buffer, size_t size, ULONG count,
               std::vector<QvEntry>& entries) {
    size_t at = 0;
    for (ULONG i = 0; i < count && at + offsetof(FILEFINDBUF3, achName) <= size; ++i) {
        FILEFINDBUF3 f;
        std::memcpy(&f, buffer + at, offsetof(FILEFINDBUF3, achName));
        const size_t nameAt = at + offsetof(FILEFINDBUF3, achName);
        const size_t length = std::min<size_t>(f.cchName, size - nameAt);
        std::string name(reinterpret_cast<const char*>(buffer + nameAt), length);
        if (name != "." && name != "..") {
            QvEntry e;
            e.name = std::move(name);
            e.attributes = f.attrFile;
            e.date = FDateValue(f.fdateLastWrite);
            e.time = FTimeValue(f.ftimeLastWrite);
            e.size = f.cbFile;
            entries.push_back(std::move(e));
        }
        if (f.oNextEntryOffset == 0) break;
        at += f.oNextEntryOffset;
    }
}

}  // namespace

bool QvEntry::isDirectory() const {
    return (attributes & FILE_DIRECTORY) != 0;
}

APIRET QvListDirectory(const std::string& dirPath, ULONG firstBlock, bool grow,
                       std::vector<QvEntry>& entries, ULONG* firstCount) {
    entries.clear();
    if (firstCount) *firstCount = 0;
    const std::string fileSpec = dirPath + "*";
    std::vector<unsigned char> buffer(sizeof(FILEFINDBUF3) * kMaxBlock);
    HDIR dir = HDIR_CREATE;
    ULONG block = firstBlock;
    ULONG count = block;
    APIRET rc = DosFindFirst(fileSpec.c_str(), &dir, kAll, buffer.data(),
                             ULONG(sizeof(FILEFINDBUF3) * block), &count, FIL_STANDARD);
    if (rc == ERROR_NO_MORE_FILES) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (firstCount) *firstCount = count;
    for (;;) {
        readBlock(buffer.data(), buffer.size(), count, entries);
        if (grow && block < kMaxBlock) block *= 2;
        count = block;
        rc = DosFindNext(dir, buffer.data(), ULONG(sizeof(FILEFINDBUF3) * block), &count);
        if (rc != NO_ERROR) break;
    }
    DosFindClose(dir);
    return rc == ERROR_NO_MORE_FILES ? NO_ERROR : rc;
}
