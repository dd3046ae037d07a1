#include "mirror/qvmirror/wastebin.h"

#include <cstdio>
#include <vector>

#include "mirror/common/messages.h"
#include "mirror/qvmirror/cutoff.h"
#include "mirror/qvmirror/listing.h"
#include "platform/kernel/country.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

std::string wastebinDir(const QvOptions& options) {
    return options.targetDrive + "\\" + options.wastebinName + "\\";
}

APIRET setAttributesOnly(const std::string& path, ULONG attributes) {
    FILESTATUS3 set{};
    set.attrFile = attributes;
    return DosSetPathInfo(path.c_str(), FIL_STANDARD, &set, sizeof set, 0);
}

}  // namespace

void QvAgeWastebin(const QvOptions& options) {
    const std::string dir = wastebinDir(options);
    FILESTATUS3 status{};
    if (DosQueryPathInfo(dir.substr(0, dir.size() - 1).c_str(), FIL_STANDARD, &status,
                         sizeof status) != NO_ERROR ||
        !(status.attrFile & FILE_DIRECTORY)) {
        return;
    }
    DATETIME now{};
    const APIRET got = DosGetDateTime(&now);
    if (got != NO_ERROR) {
        QvPutMessage(2, 23, {std::to_string(got)});
        return;
    }
    const USHORT cutDate =
        QvPackDate(QvCutoffDate({now.year, now.month, now.day}, options.wastebinAge));
    const USHORT cutTime = QvPackTime(now.hours, now.minutes, now.seconds);

    // The whole listing first: deleting while the listing runs could skip entries.
    std::vector<QvEntry> entries;
    const APIRET rc = QvListDirectory(dir, 64, false, entries);
    if (rc != NO_ERROR) QvPutMessage(2, 23, {std::to_string(rc)});
    for (const auto& e : entries) {
        if (e.isDirectory()) continue;
        const bool old = e.date < cutDate || (e.date == cutDate && e.time < cutTime);
        if (options.wastebinAge != 0 && !old) continue;
        const std::string path = dir + e.name;
        std::printf("Deleting %s from wastebin\n", path.c_str());
        if (e.attributes & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM)) {
            setAttributesOnly(path, FILE_ARCHIVED);
        }
        const APIRET del = DosDelete(path.c_str());
        if (del != NO_ERROR) {
            std::printf("Delete failed. RC=%u\n", unsigned(del));
        } else {
            std::printf("Bytes Deleted: %lu\n", static_cast<unsigned long>(e.size));
        }
    }
}

void QvCreateWastebin(const QvOptions& options) {
    std::string dir = wastebinDir(options);
    dir.pop_back();
    FILESTATUS3 status{};
    if (DosQueryPathInfo(dir.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR) return;
    const APIRET rc = DosCreateDir(dir.c_str(), nullptr);
    if (rc != NO_ERROR) QvPutMessage(2, 25, {dir, std::to_string(rc)});
}

void QvMoveToWastebin(const QvOptions& options, const std::string& path, const std::string& name,
                      ULONG size) {
    const std::string dest = wastebinDir(options) + name;
    std::printf("Moving %s  to %s \n", path.c_str(), dest.c_str());
    FILESTATUS3 before{};
    DosQueryPathInfo(path.c_str(), FIL_STANDARD, &before, sizeof before);
    // Read-only, hidden and system give way for the move; the wastebin copy ends up normal.
    const bool guarded = (before.attrFile & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM)) != 0;
    if (guarded) setAttributesOnly(path, FILE_ARCHIVED);
    APIRET rc = DosMove(path.c_str(), dest.c_str());
    if (rc == ERROR_ACCESS_DENIED || rc == ERROR_FILE_EXISTS || rc == ERROR_ALREADY_EXISTS) {
        // A file of that name is already in the wastebin: the newer one wins.
        FILESTATUS3 there{};
        if (DosQueryPathInfo(dest.c_str(), FIL_STANDARD, &there, sizeof there) == NO_ERROR &&
            !(there.attrFile & FILE_DIRECTORY)) {
            setAttributesOnly(dest, FILE_NORMAL);
            if (DosDelete(dest.c_str()) == NO_ERROR) rc = DosMove(path.c_str(), dest.c_str());
        }
    }
    if (rc != NO_ERROR) {
        // Still on the target: it keeps what it had.
        if (guarded) setAttributesOnly(path, before.attrFile & ~FILE_DIRECTORY);
        std::printf("Move failed.  RC ==> %u\n", unsigned(rc));
        return;
    }
    DATETIME now{};
    FILESTATUS3 stamp{};
    if (DosGetDateTime(&now) == NO_ERROR) {
        stamp.fdateLastWrite.year = USHORT(now.year - 1980);
        stamp.fdateLastWrite.month = now.month;
        stamp.fdateLastWrite.day = now.day;
        stamp.ftimeLastWrite.hours = now.hours;
        stamp.ftimeLastWrite.minutes = now.minutes;
        stamp.ftimeLastWrite.twosecs = USHORT(now.seconds / 2);
    }
    stamp.attrFile = FILE_NORMAL;
    DosSetPathInfo(dest.c_str(), FIL_STANDARD, &stamp, sizeof stamp, 0);
    std::printf("Bytes Moved: %lu\n", static_cast<unsigned long>(size));
}
