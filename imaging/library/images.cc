// Recognition, loading and saving through the handlers' procedures.
//
// A save writes into a temporary file beside the target and renames it to
// the target's name only when the handler succeeded (the rename never
// replaces a file), so neither a failed nor an interrupted save leaves a
// partial image under the name, and an existing file is never replaced.
#include <atomic>
#include <string>

#include "imaging/library/exports.h"
#include "imaging/library/library.h"
#include "imaging/shared/binding.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/threads.h"

namespace {

bool OpenForReading(PCSZ name, HFILE* file) {
    ULONG action;
    return name != nullptr &&
           DosOpen(name, file, &action, 0, FILE_NORMAL,
                   OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_ACCESS_READONLY | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT,
                   nullptr) == NO_ERROR;
}

void Rewind(HFILE file) {
    ULONG position;
    DosSetFilePtr(file, 0, FILE_BEGIN, &position);
}

// Runs a handler procedure with PXLF_HANDLER (and a status bit) set.
template <typename F>
auto WhileHandlerRuns(HIAB instance, USHORT status, F&& call) {
    instance->status |= status;
    instance->flags |= PXLF_HANDLER;
    auto result = call();
    instance->status &= ~status;
    instance->flags &= ~PXLF_HANDLER;
    return result;
}

BOOL Recognizes(HIAB instance, HFORMAT format, HFILE file) {
    Rewind(file);
    return WhileHandlerRuns(instance, 0, [&] { return format->entry.pfnRecognize(format, file); });
}

// A name of our own in the target's directory: "S:\IMG\.~pxlsave.<pid>.<n>",
// short whatever the target's name, and distinct for every save of the process.
std::string TemporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    std::size_t cut = target.find_last_of("\\/:");
    std::size_t at = cut == std::string::npos ? 0 : cut + 1;
    return target.substr(0, at) + ".~pxlsave." + std::to_string(DosQueryProcessId()) + "." +
           std::to_string(counter++);
}

bool Exists(PCSZ name) {
    FILESTATUS3 status;
    return DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

}  // namespace

HFORMAT ExpQueryFileFormat(HIAB instance, PCSZ fileName) {
    HFILE file;
    if (!OpenForReading(fileName, &file)) {
        SetOwnError(instance, PXLERR_DISK);
        return nullptr;
    }
    HFORMAT found = nullptr;
    for (USHORT i = 0; i < instance->formatCount && found == nullptr; ++i) {
        HFORMAT format = instance->formats[i];
        if (format->entry.pfnLoad != nullptr && Recognizes(instance, format, file)) found = format;
    }
    DosClose(file);
    if (found == nullptr) SetOwnError(instance, PXLERR_UNRECOGNIZED);
    return found;
}

HBITMAP ExpLoadImage(HIAB instance, HFORMAT format, PCSZ fileName, PVOID loadParameter) {
    const bool given = format != nullptr;
    if (!given) {
        format = PxlQueryFileFormat(instance, fileName);
        if (format == nullptr) {
            // Recognition's own code stays when it could not even open the file.
            if (instance->error != PxlOwnError(PXLERR_DISK))
                SetOwnError(instance, PXLERR_UNRECOGNIZED);
            return 0;
        }
    }
    HFILE file;
    if (!OpenForReading(fileName, &file)) {
        SetOwnError(instance, PXLERR_DISK);
        return 0;
    }
    if (given) {
        if (format->entry.pfnLoad == nullptr) {
            DosClose(file);
            SetOwnError(instance, PXLERR_NOTSUPPORTED);
            return 0;
        }
        if (!Recognizes(instance, format, file)) {
            DosClose(file);
            SetOwnError(instance, PXLERR_UNRECOGNIZED);
            return 0;
        }
    }
    Rewind(file);
    instance->flags &= ~PXLF_HANDLERERROR;
    HBITMAP bitmap = WhileHandlerRuns(
        instance, PXLS_LOADING, [&] { return format->entry.pfnLoad(format, file, loadParameter); });
    DosClose(file);
    if (bitmap == 0 && (instance->flags & PXLF_HANDLERERROR) == 0)
        SetOwnError(instance, PXLERR_LOAD);
    return bitmap;
}

BOOL ExpSaveImage(HIAB instance, HFORMAT format, PCSZ fileName, PVOID properties, HBITMAP bitmap) {
    if (format->entry.pfnSave == nullptr) {
        SetOwnError(instance, PXLERR_NOTSUPPORTED);
        return FALSE;
    }
    char full[CCHMAXPATH];
    if (fileName == nullptr || Exists(fileName) ||
        DosQueryPathInfo(fileName, FIL_QUERYFULLNAME, full, sizeof full) != NO_ERROR) {
        SetOwnError(instance, PXLERR_DISK);
        return FALSE;
    }
    const std::string temporary = TemporaryName(full);
    HFILE file;
    ULONG action;
    if (DosOpen(temporary.c_str(), &file, &action, 0, FILE_NORMAL,
                OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT,
                nullptr) != NO_ERROR) {
        SetOwnError(instance, PXLERR_DISK);
        return FALSE;
    }
    instance->flags &= ~PXLF_HANDLERERROR;
    BOOL saved = WhileHandlerRuns(instance, PXLS_SAVING, [&] {
        return format->entry.pfnSave(format, file, properties, bitmap);
    });
    bool flushed = DosResetBuffer(file) == NO_ERROR;
    DosClose(file);
    if (saved && flushed && DosMove(temporary.c_str(), full) == NO_ERROR) return TRUE;
    DosDelete(temporary.c_str());
    if (saved) {
        SetOwnError(instance, PXLERR_DISK);  // written, but the name was taken meanwhile
    } else if ((instance->flags & PXLF_HANDLERERROR) == 0) {
        SetOwnError(instance, PXLERR_SAVE);
    }
    return FALSE;
}
