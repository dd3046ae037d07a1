// Buffered files. The buffer holds the 8 KB-aligned block of the file that
// contains the current position: position = start + offset, start a multiple
// of 8192, valid the bytes of the block that hold data (read from the file
// or written). Moving to another block writes a modified buffer back first.
#include <atomic>
#include <cstring>
#include <new>

#include "imaging/shared/file_library.h"
#include "imaging/shared/numbered_sem.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"

// Gives access to a file through one block held in memory, converting line ends in text mode.
// FilOpen builds the record, takes the 0x1A mark off and loads a block; later calls check the
// handle, take the Lock and work at start + offset. Bytes pass singly through Peek and Put, which
// call Advance when the block is used up; Load flushes before it replaces the buffer. Errors stay
// in lastError until FilQueryError fetches them, and FilClose puts the mark back and frees the
// record.
constexpr USHORT FILF_DIRTY = 0x0002;       // the buffer holds unwritten bytes
constexpr USHORT FILF_EOFMARK = 0x0004;     // 0x1A is appended at close
constexpr USHORT FILF_HIDDENMARK = 0x0010;  // read-only text file: its final 0x1A is not data

// Type and signature must stay the first two fields, in this order, because FilHandleType reads
// them through an untyped pointer. FilOpen sets them last, so IsFile refuses a half-built record.
struct FILFILE {
    USHORT type;
    USHORT signature;
    HSEM semaphore;
    USHORT flags;
    std::atomic<TID> lockThread;  // 0 while nobody holds the lock
    ULONG lockDepth;
    CHAR name[CCHMAXPATH];
    HFILE file;
    USHORT lastError;
    USHORT mode;
    BYTE* buffer;
    ULONG valid;
    ULONG start;
    ULONG offset;     // may reach 8192: the next block is loaded when it is used
    ULONG hiddenEnd;  // with FILF_HIDDENMARK: where the data end
};

namespace {

constexpr BYTE kCR = '\r';
constexpr BYTE kLF = '\n';
constexpr BYTE kEofMark = 0x1A;

bool IsFile(HBFILE f) {
    return f != nullptr && f->type == FILT_FILE && f->signature == FIL_SIGNATURE;
}
bool Text(const FILFILE* f) {
    return (f->mode & FILMODE_BINARY) == 0;
}
// The mode number doubles as a set of permissions: 1, 3 and 5 can read, 2 to 5 can write, 4 and 5
// append.
bool CanRead(const FILFILE* f) {
    return (f->mode & 0x0001) != 0;
}
bool CanWrite(const FILFILE* f) {
    return (f->mode & 0x0006) != 0;
}
bool Appending(const FILFILE* f) {
    return (f->mode & 0x0004) != 0;
}

// The record's lock, recursive per thread: a thread holding it passes through.
class Lock {
  public:
    explicit Lock(FILFILE* f) : f_(f) {
        TID me = DosQueryThreadId();
        // A thread stores only its own id here, so a match proves it already holds the lock and
        // may change lockDepth. FilReadLine needs this, as its calls to FilRead lock the record
        // again.
        if (f_->lockThread.load() == me) {
            ++f_->lockDepth;
            return;
        }
        DosSemRequest(f_->semaphore, -1);
        f_->lockThread.store(me);
        f_->lockDepth = 1;
    }
    ~Lock() {
        if (--f_->lockDepth > 0) return;
        // The owner is cleared before the semaphore: in the other order the next thread could
        // store its id and have it wiped by this 0.
        f_->lockThread.store(0);
        DosSemClear(f_->semaphore);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    FILFILE* f_;
};

ULONG FileSize(const FILFILE* f) {
    FILESTATUS3 st;
    if (DosQueryFileInfo(f->file, FIL_STANDARD, &st, sizeof st) != NO_ERROR) return 0;
    return st.cbFile;
}

// The end of the data, counting what the buffer holds beyond the file.
ULONG DataEnd(const FILFILE* f) {
    if ((f->flags & FILF_HIDDENMARK) != 0) return f->hiddenEnd;
    // Writes may still wait in the buffer: with 100 bytes on disk and 150 valid in the block at 0,
    // the end is 150. Appending at 100 would overwrite the last 50.
    ULONG size = FileSize(f);
    ULONG buffered = f->start + f->valid;
    return buffered > size ? buffered : size;
}

bool Flush(FILFILE* f) {
    if ((f->flags & FILF_DIRTY) == 0) return true;
    ULONG pos, written = 0;
    if (DosSetFilePtr(f->file, static_cast<LONG>(f->start), FILE_BEGIN, &pos) != NO_ERROR ||
        DosWrite(f->file, f->buffer, f->valid, &written) != NO_ERROR || written != f->valid) {
        f->lastError = FILERR_WRITE;
        return false;
    }
    // Dropped only after a complete write. After a failure the bytes stay in the buffer and the
    // next flush tries them again.
    f->flags &= ~FILF_DIRTY;
    return true;
}

// Makes the block at start the buffer's, read from the file.
bool Load(FILFILE* f, ULONG start, USHORT readError) {
    if (!Flush(f)) return false;
    ULONG pos, got = 0;
    f->start = start;
    f->valid = 0;
    if (DosSetFilePtr(f->file, static_cast<LONG>(start), FILE_BEGIN, &pos) != NO_ERROR ||
        DosRead(f->file, f->buffer, FIL_BUFFER_SIZE, &got) != NO_ERROR) {
        f->lastError = readError;
        return false;
    }
    // Keeps the hidden mark out of the buffer: with hiddenEnd 100, 101 bytes read become 100; with
    // hiddenEnd 8192, the single byte read at 8192 becomes 0.
    if ((f->flags & FILF_HIDDENMARK) != 0 && start + got > f->hiddenEnd)
        got = start < f->hiddenEnd ? f->hiddenEnd - start : 0;
    f->valid = got;
    return true;
}

bool MoveTo(FILFILE* f, ULONG position) {
    ULONG block = position / FIL_BUFFER_SIZE * FIL_BUFFER_SIZE;
    if (block != f->start && !Load(f, block, FILERR_SEEK)) return false;
    f->offset = position - block;
    return true;
}

bool Advance(FILFILE* f, USHORT error) {
    if (!Load(f, f->start + FIL_BUFFER_SIZE, error)) return false;
    f->offset = 0;
    return true;
}

// The byte at the current position; false at the end of the data.
bool Peek(FILFILE* f, BYTE* c) {
    if (f->offset >= FIL_BUFFER_SIZE && !Advance(f, FILERR_READ)) return false;
    if (f->offset >= f->valid) return false;
    *c = f->buffer[f->offset];
    return true;
}

bool Put(FILFILE* f, BYTE c) {
    // Advance reads the next block before it is changed, so its other bytes survive when the block
    // is written back.
    if (f->offset >= FIL_BUFFER_SIZE && !Advance(f, FILERR_WRITE)) return false;
    // After a seek past the end, say valid 100 and offset 150, bytes 100 to 149 are zeroed before
    // the new byte goes in. Otherwise leftovers of an earlier block would reach the file.
    if (f->offset > f->valid) std::memset(f->buffer + f->valid, 0, f->offset - f->valid);
    f->buffer[f->offset++] = c;
    if (f->offset > f->valid) f->valid = f->offset;
    f->flags |= FILF_DIRTY;
    return true;
}

// Takes the final 0x1A off an existing text file, keeping its dates;
// a read-only file only hides it.
void TakeEofMark(FILFILE* f) {
    FILESTATUS3 st;
    if (DosQueryFileInfo(f->file, FIL_STANDARD, &st, sizeof st) != NO_ERROR || st.cbFile == 0)
        return;
    ULONG pos, got = 0;
    BYTE last = 0;
    if (DosSetFilePtr(f->file, static_cast<LONG>(st.cbFile - 1), FILE_BEGIN, &pos) != NO_ERROR ||
        DosRead(f->file, &last, 1, &got) != NO_ERROR || got != 1 || last != kEofMark)
        return;
    if (!CanWrite(f)) {
        f->hiddenEnd = st.cbFile - 1;
        f->flags |= FILF_HIDDENMARK;
        return;
    }
    if (DosSetFileSize(f->file, st.cbFile - 1) != NO_ERROR) return;
    // Cutting the file changes its write date, so the dates queried before are set again.
    // FILF_EOFMARK follows only a successful cut: a file that came without the mark gets none at
    // close.
    FILESTATUS3 dates = st;
    DosSetFileInfo(f->file, FIL_STANDARD, &dates, sizeof dates);
    f->flags |= FILF_EOFMARK;
}

// Also serves the failure paths of FilOpen, where the buffer or semaphore may still be zero. The
// caller closes the file itself. The destructor is called by hand because the record was built by
// placement new in DosAllocMem memory.
void Release(FILFILE* f) {
    if (f->buffer != nullptr) DosFreeMem(f->buffer);
    if (f->semaphore != 0) DosCloseSem(f->semaphore);
    f->type = 0;
    f->signature = 0;
    f->~FILFILE();
    DosFreeMem(f);
}

}  // namespace

USHORT FilHandleType(const void* handle) {
    if (handle == nullptr) return 0;
    const auto* head = static_cast<const USHORT*>(handle);
    if (head[1] != FIL_SIGNATURE || (head[0] != FILT_FILE && head[0] != FILT_SEARCH)) return 0;
    return head[0];
}

USHORT FilOpen(PCSZ name, USHORT mode, HBFILE* out) {
    if (out == nullptr || name == nullptr) return FILERR_OPEN;
    *out = nullptr;
    USHORT how = mode & 0x0007;
    if (how < FILMODE_READ || how > FILMODE_READAPPEND) return FILERR_MODE;

    PVOID mem = nullptr;
    if (DosAllocMem(&mem, sizeof(FILFILE), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return FILERR_MEMORY;
    auto* f = new (mem) FILFILE{};
    f->mode = mode;
    PVOID buffer = nullptr;
    if (DosAllocMem(&buffer, FIL_BUFFER_SIZE, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
        Release(f);
        return FILERR_MEMORY;
    }
    f->buffer = static_cast<BYTE*>(buffer);
    if (CreateNumberedSem("BINDLE", &f->semaphore) != NO_ERROR) {
        f->semaphore = 0;
        Release(f);
        return FILERR_SEMAPHORE;
    }

    // Writers open for reading too, so the buffer can hold the file's blocks.
    ULONG action = 0;
    ULONG openFlag = how == FILMODE_READ ? OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS
                     : how == FILMODE_WRITE
                         ? OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS
                         : OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
    ULONG openMode = how == FILMODE_READ ? OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE
                                         : OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE;
    if (DosOpen(name, &f->file, &action, 0, FILE_NORMAL, openFlag, openMode | OPEN_FLAGS_NOINHERIT,
                nullptr) != NO_ERROR) {
        Release(f);
        return FILERR_OPEN;
    }
    if (DosQueryPathInfo(name, FIL_QUERYFULLNAME, f->name, sizeof f->name) != NO_ERROR) {
        std::strncpy(f->name, name, sizeof f->name - 1);
    }
    if (Text(f)) {
        if (action == FILE_EXISTED) {
            TakeEofMark(f);
        } else {
            f->flags |= FILF_EOFMARK;  // created or replaced
        }
    }
    // The mark is already cut or hidden, so appending starts in its place. The block is loaded
    // directly because MoveTo would find block 0 equal to the zeroed start and skip the first
    // read.
    ULONG position = Appending(f) ? DataEnd(f) : 0;
    ULONG block = position / FIL_BUFFER_SIZE * FIL_BUFFER_SIZE;
    if (!Load(f, block, FILERR_FIRSTREAD)) {
        DosClose(f->file);
        Release(f);
        return FILERR_FIRSTREAD;
    }
    f->offset = position - block;
    f->type = FILT_FILE;
    f->signature = FIL_SIGNATURE;
    *out = f;
    return 0;
}

BOOL FilClose(HBFILE f) {
    if (!IsFile(f)) return FALSE;
    {
        // This scope must end before Release, because the lock's destructor still uses the record
        // and its semaphore.
        Lock lock(f);
        Flush(f);
        if ((f->flags & FILF_EOFMARK) != 0) {
            ULONG pos, written;
            if (DosSetFilePtr(f->file, 0, FILE_END, &pos) == NO_ERROR)
                DosWrite(f->file, &kEofMark, 1, &written);
        }
        DosClose(f->file);
        f->type = 0;
    }
    Release(f);
    return TRUE;
}

ULONG FilRead(HBFILE f, PVOID buffer, ULONG count) {
    if (!IsFile(f) || buffer == nullptr) return 0;
    Lock lock(f);
    if (!CanRead(f)) {
        f->lastError = FILERR_READ;
        return 0;
    }
    auto* out = static_cast<BYTE*>(buffer);
    ULONG delivered = 0;
    while (delivered < count) {
        BYTE c;
        if (!Peek(f, &c)) {
            if (f->lastError == 0) f->lastError = FILERR_EOF;
            break;
        }
        ++f->offset;
        if (c == kCR && Text(f)) {
            BYTE next;
            // Looks one byte ahead, across a block border if needed; a CR without an LF behind it
            // is delivered unchanged. Reading 3 bytes from A CR LF B moves the position by 4.
            if (Peek(f, &next) && next == kLF) {
                ++f->offset;
                c = kLF;
            }
        }
        out[delivered++] = c;
    }
    return delivered;
}

ULONG FilWrite(HBFILE f, const void* data, ULONG count) {
    if (!IsFile(f) || data == nullptr) return 0;
    Lock lock(f);
    if (!CanWrite(f)) {
        f->lastError = FILERR_WRITE;
        return 0;
    }
    if (Appending(f) && !MoveTo(f, DataEnd(f))) return 0;
    const auto* in = static_cast<const BYTE*>(data);
    ULONG accepted = 0;
    // Counts bytes of data, not added CRs: two letters and an LF return 3 but take 4 in the file.
    // A CR in the data is stored unchanged, so text callers pass LF alone.
    for (; accepted < count; ++accepted) {
        if (in[accepted] == kLF && Text(f) && !Put(f, kCR)) break;
        if (!Put(f, in[accepted])) break;
    }
    return accepted;
}

ULONG FilReadLine(HBFILE f, PSZ buffer, ULONG size) {
    if (!IsFile(f) || buffer == nullptr || size == 0) return 0;
    Lock lock(f);
    ULONG n = 0;
    // Leaves room for the NUL. With size 5, ABCDEF and LF arrive as ABCD, then as EF and LF.
    while (n + 1 < size) {
        if (FilRead(f, buffer + n, 1) != 1) break;
        if (buffer[n++] == '\n') break;
    }
    buffer[n] = 0;
    return n;
}

ULONG FilWriteString(HBFILE f, PCSZ text) {
    if (text == nullptr) return 0;
    return FilWrite(f, text, static_cast<ULONG>(std::strlen(text)));
}

// Counts bytes as stored, so in text mode it gains one on FilRead's results with each CR LF.
// Positions for FilSeek should come from here, not from counted characters.
ULONG FilTell(HBFILE f) {
    if (!IsFile(f)) return 0xFFFFFFFFu;
    Lock lock(f);
    return f->start + f->offset;
}

BOOL FilSeek(HBFILE f, USHORT origin, LONG distance) {
    if (!IsFile(f)) return FALSE;
    Lock lock(f);
    long long base = origin == FILE_BEGIN     ? 0
                     : origin == FILE_CURRENT ? static_cast<long long>(f->start) + f->offset
                     : origin == FILE_END     ? static_cast<long long>(DataEnd(f))
                                              : -1;
    long long target = base + distance;
    // The base is tested by itself because an unknown origin gives -1, which a distance of 5 would
    // turn into 4. The 64-bit sum keeps large moves from wrapping round.
    if (base < 0 || target < 0 || target > 0xFFFFFFFFll) {
        f->lastError = FILERR_SEEK;
        return FALSE;
    }
    return MoveTo(f, static_cast<ULONG>(target)) ? TRUE : FALSE;
}

BOOL FilFlush(HBFILE f) {
    if (!IsFile(f)) return FALSE;
    Lock lock(f);
    return Flush(f) ? TRUE : FALSE;
}

BOOL FilQueryInfo(HBFILE f, FILINFO* info) {
    if (!IsFile(f) || info == nullptr) return FALSE;
    Lock lock(f);
    FILESTATUS3 st;
    if (!Flush(f) || DosQueryFileInfo(f->file, FIL_STANDARD, &st, sizeof st) != NO_ERROR)
        return FALSE;
    std::memcpy(info->szName, f->name, sizeof info->szName);
    info->fdateLastWrite = st.fdateLastWrite;
    info->ftimeLastWrite = st.ftimeLastWrite;
    info->cbFile = (f->flags & FILF_HIDDENMARK) != 0 ? f->hiddenEnd : st.cbFile;
    info->cbFileAlloc = st.cbFileAlloc;
    return TRUE;
}

USHORT FilQueryError(HBFILE f) {
    if (!IsFile(f)) return 0;
    Lock lock(f);
    // Successful calls leave an older code in place, so fetch it once before an operation whose
    // own error matters.
    USHORT err = f->lastError;
    f->lastError = 0;
    return err;
}
