// The shared log: entries of every stream of every process appended to the
// file the profile names ("Paxelware", "Log file"), which ends in one 0x1A.
// Writers take the system semaphore "\SEM\PAXEL\LOG" for the length of one
// entry, so an entry never lands on another writer's: each one replaces the
// final mark, and two writers positioning at once would overwrite each other.
#include <cstring>
#include <string>

#include "imaging/library/exports.h"
#include "imaging/library/library.h"
#include "imaging/library/log_format.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/pool.h"
#include "platform/kernel/country.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/semaphores.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kLogFile = "Log file";
constexpr const char* kLogLock = "\\SEM\\PAXEL\\LOG";
constexpr BYTE kEofMark = 0x1A;

HSEM OpenLock() {
    HSEM sem = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (DosOpenSem(&sem, kLogLock) == NO_ERROR) return sem;
        APIRET rc = DosCreateSem(CSEM_NOEXCLUSIVE, &sem, kLogLock);
        if (rc == NO_ERROR) return sem;
        if (rc != ERROR_ALREADY_EXISTS) break;  // else another writer made it meanwhile
    }
    return 0;
}

void Write(HFILE file, const std::string& bytes) {
    ULONG written;
    DosWrite(file, bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

// Positions on the final 0x1A, or at the end when the file has none.
void PositionAtMark(HFILE file) {
    ULONG position = 0;
    if (DosSetFilePtr(file, -1, FILE_END, &position) != NO_ERROR) {
        DosSetFilePtr(file, 0, FILE_END, &position);
        return;
    }
    BYTE last = 0;
    ULONG got = 0;
    if (DosRead(file, &last, 1, &got) != NO_ERROR || got != 1 || last != kEofMark)
        DosSetFilePtr(file, 0, FILE_END, &position);
    else
        DosSetFilePtr(file, -1, FILE_END, &position);
}

}  // namespace

BOOL ExpQueryLogFile(HIAB, PSZ buffer, USHORT size) {
    if (buffer == nullptr || size == 0) return FALSE;
    ULONG n = PrfQueryProfileString(HINI_USERPROFILE, kPaxelware, kLogFile, "", buffer, size);
    return n > 1 && buffer[0] != 0 ? TRUE : FALSE;
}

HLOG ExpOpenLog(HIAB instance, PCSZ streamName) {
    auto* log = static_cast<HLOG>(PoolAlloc(instance->generalPool, sizeof(PXLLOG)));
    if (log == nullptr) return nullptr;
    std::memset(log, 0, sizeof *log);
    if (streamName != nullptr) std::strncpy(log->name, streamName, sizeof log->name - 1);
    char path[256];
    ULONG action;
    if (!PxlQueryLogFile(instance, path, sizeof path) ||
        DosOpen(path, &log->file, &action, 0, FILE_NORMAL,
                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT,
                nullptr) != NO_ERROR) {
        PoolFree(instance->generalPool, log);
        return nullptr;
    }
    log->lock = OpenLock();
    log->instance = instance;
    log->type = PXLT_LOG;
    log->signature = PXL_SIGNATURE;
    return log;
}

BOOL ExpWriteLog(HLOG log, const void* data, USHORT length, USHORT, USHORT flags) {
    LogStamp stamp{};
    bool stamped = (flags & PXLLOG_TIMESTAMP) != 0;
    if (stamped) {
        DATETIME now{};
        DosGetDateTime(&now);
        stamp = LogStamp{now.year, now.month, now.day, now.hours, now.minutes, now.seconds};
    }
    const std::string prefix = LogPrefix(log->name, stamped ? &stamp : nullptr);
    const auto* bytes = static_cast<const BYTE*>(data);
    if (bytes == nullptr) length = 0;
    if (log->lock != 0) DosSemRequest(log->lock, -1);
    PositionAtMark(log->file);
    Write(log->file, (flags & PXLLOG_HEX) != 0 ? LogHexEntry(prefix, bytes, length)
                                               : LogTextEntry(prefix, bytes, length));
    Write(log->file, std::string(1, static_cast<char>(kEofMark)));
    if (log->lock != 0) DosSemClear(log->lock);
    return TRUE;
}

BOOL ExpCloseLog(HLOG log) {
    DosClose(log->file);
    if (log->lock != 0) DosCloseSem(log->lock);
    log->type = 0;
    log->signature = 0;
    PoolFree(log->instance->generalPool, log);
    return TRUE;
}
