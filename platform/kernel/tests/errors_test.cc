// Callers and stored files compare status codes with the platform's own
// numbers, so each call below must answer with exactly the number the
// platform gave for that situation.
#include "platform/kernel/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/semaphores.h"

namespace {

namespace fs = std::filesystem;

// Takes the flags and mode that decide the outcome and drops the action DosOpen reports, since the
// cases below compare status codes only.
APIRET open(const std::string& path, ULONG flags, ULONG mode, HFILE* file) {
    ULONG action = 0;
    return DosOpen(path.c_str(), file, &action, 0, FILE_NORMAL, flags, mode, nullptr);
}

TEST(Errors, CallersSeeThePlatformsNumbers) {
    // mkdtemp overwrites the six X characters in place, so the path has to be a writable string
    // and not a literal.
    std::string folder = fs::temp_directory_path() / "tessaro-errors-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    setenv("TESSARO_RUNTIME_DIR", folder.c_str(), 1);
    // Binds drive Q: to the new folder before the first path is used, so Q:\HELD is a file inside
    // it.
    setenv("TESSARO_DRIVE_Q", folder.c_str(), 1);
    const ULONG openOnly = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
    const ULONG create = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
    const ULONG shared = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;

    HFILE held = 0, other = 0;
    // This handle stays open, denying writing, until the table is filled. The later open of the
    // same file asks for read and write access, which is what earns it 32.
    ASSERT_EQ(open("Q:\\HELD", create, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE, &held),
              NO_ERROR);
    HQUEUE queue = 0, again = 0;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\ERRORS"), NO_ERROR);
    HEV event = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &event, 0, FALSE), NO_ERROR);
    REQUESTDATA request{};
    ULONG length = 0;
    PVOID data = nullptr;

    struct Case {
        const char* what;
        APIRET got;
        APIRET number;
    };
    // The calls run here, in row order, while the array is being filled; the loop below only
    // compares. The held file, the queue and the event must therefore exist before this point. The
    // queue must also still be empty and the event unposted, or the last two rows would succeed.
    const Case cases[] = {
        {"opening a missing file", open("Q:\\MISSING", openOnly, shared, &other), 110},
        {"deleting a missing file", DosDelete("Q:\\MISSING"), 2},
        {"deleting in a missing folder", DosDelete("Q:\\NONE\\FILE"), 3},
        {"opening a file another open denies writing", open("Q:\\HELD", openOnly, shared, &other),
         32},
        {"a queue name in use", DosCreateQueue(&again, QUE_FIFO, "\\QUEUES\\ERRORS"), 332},
        {"an empty queue read without waiting",
         DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, nullptr, 0), 342},
        {"a wait on an event that is not posted", DosWaitEventSem(event, 1), 640},
    };
    // EXPECT lets the remaining rows report after one mismatch, and the text names the row that
    // failed.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.number) << c.what;

    DosCloseEventSem(event);
    DosCloseQueue(queue);
    DosClose(held);
    unsetenv("TESSARO_RUNTIME_DIR");
    unsetenv("TESSARO_DRIVE_Q");
    fs::remove_all(folder);
}

}  // namespace
