// A child process for the named-object tests: one command per run, results
// as lines on standard output, "ready" when it holds what it was asked to.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/semaphores.h"

namespace {

// Runs a single command chosen by the first argument and turns its outcome into text lines and an
// exit code that a parent process can follow. A command either finishes its work and returns, or
// takes its objects and parks in HoldForever until a signal ends the process. Fail prints a step
// word with the status and yields exit code 1, while exit code 2 stands for too few arguments or
// an unknown command. Say flushes after its line because output into a pipe is fully buffered, and
// a parent waiting for "ready" would see nothing while the child sleeps.
void Say(const std::string& s) {
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

// Call this only after all objects are taken, since the parent may act as soon as it reads
// "ready". pause() returns after a handled signal, hence the loop around it.
[[noreturn]] void HoldForever() {
    Say("ready");
    for (;;) pause();
}

// Returns 1 so that main can report and leave in one statement: Fail("open", 5) prints "open 5"
// and the process exits with 1.
int Fail(const char* what, APIRET rc) {
    Say(std::string(what) + " " + std::to_string(rc));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Guarantees argv[2] for all commands. The further operands named beside a command must be
    // supplied by whoever starts it.
    if (argc < 3) return 2;
    std::string cmd = argv[1];
    const char* name = argv[2];

    if (cmd == "write-queue") {  // NAME TAG COUNT: COUNT elements "TAG i owner"
        PID owner = 0;
        HQUEUE q;
        // The open also reports the process that owns the queue. That id goes into the text, so
        // the reader can compare it with its own.
        if (APIRET rc = DosOpenQueue(&owner, &q, name); rc != NO_ERROR) return Fail("open", rc);
        int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            std::string text =
                std::string(argv[3]) + " " + std::to_string(i) + " " + std::to_string(owner);
            // The request word repeats the number in the text, so a reader can match one with the
            // other. The length counts the closing zero: "A 0 12" has 6 characters and is sent as
            // 7 bytes.
            if (APIRET rc = DosWriteQueue(q, static_cast<ULONG>(i),
                                          static_cast<ULONG>(text.size() + 1), text.data(), 0);
                rc != NO_ERROR) {
                return Fail("write", rc);
            }
        }
        DosCloseQueue(q);
        Say("done");
        return 0;
    }
    if (cmd == "give-many") {  // NAME TAG COUNT: COUNT giveable blocks "TAG i owner", each freed
                               // once written
        PID owner = 0;
        HQUEUE q;
        if (APIRET rc = DosOpenQueue(&owner, &q, name); rc != NO_ERROR) return Fail("open", rc);
        int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            std::string text =
                std::string(argv[3]) + " " + std::to_string(i) + " " + std::to_string(owner);
            PVOID p;
            // An unnamed block, just large enough for the text and its zero. OBJ_GIVEABLE is what
            // lets it be handed to another process below. NO_ERROR is 0, so a bare status in the
            // condition means failure.
            if (APIRET rc = DosAllocSharedMem(&p, nullptr, static_cast<ULONG>(text.size() + 1),
                                              PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_GIVEABLE)) {
                return Fail("alloc", rc);
            }
            std::memcpy(p, text.c_str(), text.size() + 1);
            // Given before the element is written, so the owner already has read access when it
            // finds the address in its queue.
            if (APIRET rc = DosGiveSharedMem(p, owner, PAG_READ)) return Fail("give", rc);
            if (APIRET rc = DosWriteQueue(q, static_cast<ULONG>(i),
                                          static_cast<ULONG>(text.size() + 1), p, 0)) {
                return Fail("write", rc);
            }
            // The owner may not have read the element yet, so its access has to rest on the give
            // above and not on this process keeping the block.
            if (APIRET rc = DosFreeMem(p)) return Fail("free", rc);
        }
        DosCloseQueue(q);
        Say("done");
        return 0;
    }
    if (cmd ==
        "write-until-error") {  // NAME: writes until a write fails; prints its status and count
        PID owner = 0;
        HQUEUE q;
        if (APIRET rc = DosOpenQueue(&owner, &q, name); rc != NO_ERROR) return Fail("open", rc);
        char data[100] = {};
        // Only a failed write ends the loop. As i counts from 0, it equals the number of writes
        // that succeeded: if the write with i = 3 fails, 0, 1 and 2 went through and 3 is printed.
        for (ULONG i = 0;; ++i) {
            if (APIRET rc = DosWriteQueue(q, i, sizeof data, data, 0); rc != NO_ERROR) {
                Say(std::to_string(rc) + " " + std::to_string(i));
                return 0;
            }
        }
    }
    if (cmd == "hold-queue") {  // NAME: owns the queue and never reads it
        HQUEUE q;
        if (APIRET rc = DosCreateQueue(&q, QUE_FIFO, name)) return Fail("queue", rc);
        HoldForever();
    }
    if (cmd == "create") {  // KIND NAME: prints the status of creating it
        // The kind takes the place of the name here, so the name moves to argv[3].
        std::string kind = argv[2];
        name = argv[3];
        // Stays in place, and is printed, when the kind matches none of the branches.
        APIRET rc = ERROR_INVALID_FUNCTION;
        if (kind == "queue") {
            HQUEUE q;
            rc = DosCreateQueue(&q, QUE_FIFO, name);
        } else if (kind == "segment") {
            SEL sel;
            rc = DosAllocShrSeg(4096, name, &sel);
        } else if (kind == "memory") {
            PVOID p;
            rc = DosAllocSharedMem(&p, name, 4096, PAG_READ | PAG_WRITE | PAG_COMMIT);
        } else if (kind == "sem") {
            HSEM s;
            rc = DosCreateSem(CSEM_NOEXCLUSIVE, &s, name);
        } else if (kind == "event") {
            HEV e;
            rc = DosCreateEventSem(name, &e, DC_SEM_SHARED, FALSE);
        }
        // The status is the answer itself, so a refused creation also exits with 0 and the parent
        // has to read the line.
        Say(std::to_string(rc));
        return 0;
    }
    if (cmd == "hold-all") {  // NAME: queue, segment and semaphore of that name
        std::string n = name;
        HQUEUE q;
        SEL sel;
        HSEM s;
        // One base name gives three full names: "A" becomes \QUEUES\A, \SHAREMEM\A and \SEM\A.
        // "ready" follows only when all three exist.
        if (APIRET rc = DosCreateQueue(&q, QUE_FIFO, ("\\QUEUES\\" + n).c_str()))
            return Fail("queue", rc);
        if (APIRET rc = DosAllocShrSeg(0, ("\\SHAREMEM\\" + n).c_str(), &sel))
            return Fail("seg", rc);
        if (APIRET rc = DosCreateSem(CSEM_NOEXCLUSIVE, &s, ("\\SEM\\" + n).c_str()))
            return Fail("sem", rc);
        HoldForever();
    }
    if (cmd == "hold-segment") {  // NAME TEXT: creates the segment with TEXT at offset 0
        SEL sel;
        if (APIRET rc = DosAllocShrSeg(0, name, &sel)) return Fail("seg", rc);
        // Copied with its closing zero before "ready" is printed, so a parent that has seen the
        // line can read the whole text.
        std::strcpy(static_cast<char*>(DosSelToPtr(sel, 0)), argv[3]);
        HoldForever();
    }
    if (cmd == "read-segment") {  // NAME: prints the text at offset 0
        SEL sel;
        if (APIRET rc = DosGetShrSeg(name, &sel)) return Fail("get", rc);
        // Printed before the segment is freed, as the pointer is good only while the segment is
        // held. A failed free shows in the exit code alone.
        Say(static_cast<const char*>(DosSelToPtr(sel, 0)));
        return DosFreeSeg(sel) == NO_ERROR ? 0 : 1;
    }
    if (cmd == "own-locks") {  // NAME: requests "\SEM\NAME" and the mutex "\SEM32\NAME"
        std::string n = name;
        HSEM s;
        HMTX m;
        if (APIRET rc = DosOpenSem(&s, ("\\SEM\\" + n).c_str())) return Fail("opensem", rc);
        // The -1 means waiting without a limit. Both locks are held by the time "ready" appears,
        // so ending the process then leaves them with a dead owner.
        if (APIRET rc = DosSemRequest(s, -1)) return Fail("request", rc);
        if (APIRET rc = DosOpenMutexSem(("\\SEM32\\" + n).c_str(), &m))
            return Fail("openmutex", rc);
        if (APIRET rc = DosRequestMutexSem(m, SEM_INDEFINITE_WAIT)) return Fail("requestmutex", rc);
        HoldForever();
    }
    if (cmd == "sub-write") {  // NAME TEXT [QUEUE]: block with TEXT; prints its token
        SEL sel;
        if (APIRET rc = DosGetShrSeg(name, &sel)) return Fail("get", rc);
        USHORT off;
        std::string text = argv[3];
        // The block comes from inside the shared segment and off is its offset there. Nothing here
        // calls DosSubSet, so the segment must have been prepared for suballocation beforehand.
        if (APIRET rc = DosSubAlloc(sel, &off, static_cast<USHORT>(text.size() + 1)))
            return Fail("alloc", rc);
        char* p = static_cast<char*>(DosSelToPtr(sel, off));
        std::memcpy(p, text.c_str(), text.size() + 1);
        if (argc > 4) {  // and send the block's address through a queue
            PID owner;
            HQUEUE q;
            if (APIRET rc = DosOpenQueue(&owner, &q, argv[4])) return Fail("open", rc);
            if (APIRET rc = DosWriteQueue(q, 7, static_cast<ULONG>(text.size() + 1), p, 0)) {
                return Fail("write", rc);
            }
            DosCloseQueue(q);
        }
        char buf[16];
        // Eight hexadecimal digits and the zero fit in 16 bytes. "token-read" parses its operand
        // in base 16, so this line can be passed to it unchanged.
        std::snprintf(buf, sizeof buf, "%08X", DosPtrToToken(p));
        Say(buf);
        return DosFreeSeg(sel) == NO_ERROR ? 0 : 1;
    }
    if (cmd == "token-read") {  // NAME TOKEN: opens the segment, prints the text at TOKEN
        SEL sel;
        if (APIRET rc = DosGetShrSeg(name, &sel)) return Fail("get", rc);
        // Resolved only after the segment has been opened by name, because the token refers to
        // memory this process must hold first.
        auto* p = static_cast<const char*>(
            DosTokenToPtr(static_cast<ULONG>(std::strtoul(argv[3], nullptr, 16))));
        Say(p == nullptr ? "(null)" : p);
        return DosFreeSeg(sel) == NO_ERROR ? 0 : 1;
    }
    if (cmd == "sub-stress") {  // NAME TAG COUNT: COUNT blocks of 24 bytes filled with TAG
        SEL sel;
        if (APIRET rc = DosGetShrSeg(name, &sel)) return Fail("get", rc);
        int count = std::atoi(argv[4]);
        std::string out;
        for (int i = 0; i < count; ++i) {
            USHORT off;
            if (APIRET rc = DosSubAlloc(sel, &off, 24)) return Fail("alloc", rc);
            // Only the first character of TAG is used and no zero is written. Runs with different
            // tags can thus be told apart in the segment, and the printed offsets say where each
            // block lies.
            std::memset(DosSelToPtr(sel, off), argv[3][0], 24);
            out += std::to_string(off) + " ";
        }
        Say(out);
        return DosFreeSeg(sel) == NO_ERROR ? 0 : 1;
    }
    if (cmd == "give") {  // QUEUE TEXT: a line in giveable memory, given to the owner
        PID owner;
        HQUEUE q;
        if (APIRET rc = DosOpenQueue(&owner, &q, name)) return Fail("open", rc);
        std::string text = argv[3];
        PVOID p;
        if (APIRET rc = DosAllocSharedMem(&p, nullptr, static_cast<ULONG>(text.size() + 1),
                                          PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_GIVEABLE)) {
            return Fail("alloc", rc);
        }
        std::memcpy(p, text.c_str(), text.size() + 1);
        if (APIRET rc = DosGiveSharedMem(p, owner, PAG_READ)) return Fail("give", rc);
        // For "hi" the size with its zero is 3, so len is -3 and the cast below turns it into
        // 0xFFFFFFFD in 32 bits. The reader has to undo the sign.
        LONG len = -static_cast<LONG>(text.size() + 1);  // a negative length, as for a bell line
        if (APIRET rc = DosWriteQueue(q, 42, static_cast<ULONG>(len), p, 0))
            return Fail("write", rc);
        // Frees the block twice on purpose and prints both statuses, so the parent can check what
        // each free gives once the block has been given away.
        APIRET freed = DosFreeMem(p);
        APIRET again = DosFreeMem(p);
        DosCloseQueue(q);
        Say(std::to_string(freed) + " " + std::to_string(again));
        return 0;
    }
    return 2;
}
