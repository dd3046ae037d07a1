// A private runtime directory and profiles for each test, and a client of
// the session's queues as another program would be.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"
#include "terminal/shared/pool.h"
#include "terminal/shared/session_names.h"
#include "terminal/shared/transfer_records.h"

namespace twytest {

class Isolated : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/twysession-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("TESSARO_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
        ::setenv("TESSARO_USER_PROFILE", (dir_ + "/user.ini").c_str(), 1);
        ::setenv("TESSARO_SYSTEM_PROFILE", (dir_ + "/system.ini").c_str(), 1);
        std::filesystem::create_directory(dir_ + "/run");
        std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

/// A whole file's bytes ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Waits up to seconds for done() to hold.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

/// Characters handed to a receive handler, from any thread.
struct Received {
    std::mutex lock;
    std::string text;
    void add(const char* p, std::size_t n) {
        std::lock_guard g(lock);
        text.append(p, n);
    }
    std::string get() {
        std::lock_guard g(lock);
        return text;
    }
};

// A child process holding a session letter until its standard input closes.
struct Child {
    pid_t pid = 0;
    int in = -1;
    std::string letter;
    int status = -1;
    explicit Child(const char* arg, const char* program = "twy_session_child") {
        int toChild[2], fromChild[2];
        EXPECT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const std::string prog = std::string(TESSARO_BIN_DIR) + "/" + program;
            ::execl(prog.c_str(), prog.c_str(), arg, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        char buf[16] = {};
        const ssize_t n = ::read(fromChild[0], buf, sizeof buf - 1);
        ::close(fromChild[0]);
        letter = n > 0 ? std::string(buf, static_cast<std::size_t>(n) - 1) : "";
        if (letter == "none") ::waitpid(pid, &status, 0);
    }
    ~Child() {
        ::close(in);
        if (letter != "none") ::waitpid(pid, &status, 0);
    }
};

// A client of a session as twyget is one: its own view of the segment, the
// status queue it creates and the request queue it writes.
struct QueueClient {
    SEL sel = 0;
    HQUEUE status = 0, requests = 0;
    twy::Pool pool;
    explicit QueueClient(const twy::SessionNames& n) {
        EXPECT_EQ(DosGetShrSeg(n.segment.c_str(), &sel), NO_ERROR);
        pool = twy::Pool(sel);
        EXPECT_EQ(DosCreateQueue(&status, QUE_FIFO | QUE_CONVERT_ADDRESS, n.status.c_str()),
                  NO_ERROR);
        PID owner = 0;
        EXPECT_EQ(DosOpenQueue(&owner, &requests, n.request.c_str()), NO_ERROR);
    }
    ~QueueClient() {
        DosCloseQueue(requests);
        DosCloseQueue(status);
        DosFreeSeg(sel);
    }
    void send(const twy::TransferRequest& r) {
        std::uint8_t* block = pool.alloc(static_cast<USHORT>(r.blockSize()));
        ASSERT_NE(block, nullptr);
        twy::WriteTransferRequest(block, r);
        ASSERT_EQ(DosWriteQueue(requests, 0, static_cast<ULONG>(r.blockSize()), block, 0),
                  NO_ERROR);
    }
    /// A record of the status queue if one waits (freed with the size it has).
    bool tryRead(std::vector<std::uint8_t>& out) {
        REQUESTDATA req{};
        ULONG cb = 0;
        PVOID data = nullptr;
        BYTE prio = 0;
        if (DosReadQueue(status, &req, &cb, &data, 0, DCWW_NOWAIT, &prio, 0) != NO_ERROR)
            return false;
        const auto* p = static_cast<const std::uint8_t*>(data);
        out.assign(p, p + cb);
        pool.free(p, static_cast<USHORT>(cb));
        return true;
    }
    /// The next record of the status queue (freed with size), within seconds.
    std::vector<std::uint8_t> read(USHORT size, double seconds = 5) {
        REQUESTDATA req{};
        ULONG cb = 0;
        PVOID data = nullptr;
        BYTE prio = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (DosReadQueue(status, &req, &cb, &data, 0, DCWW_NOWAIT, &prio, 0) == NO_ERROR) {
                const auto* p = static_cast<const std::uint8_t*>(data);
                std::vector<std::uint8_t> out(p, p + size);
                pool.free(p, size);
                return out;
            }
            DosSleep(5);
        }
        ADD_FAILURE() << "no status record within " << seconds << " s";
        return {};
    }
    twy::TransferStatus readStatus(double seconds = 5) {
        const auto block = read(twy::kTransferStatusSize, seconds);
        if (block.empty()) return {'?', ' ', ' ', 0, 0, "(none)"};
        return twy::ReadTransferStatus(block.data());
    }
    /// Status records up to the final "C" or "Z" (the last of the list).
    std::vector<twy::TransferStatus> readToEnd(double seconds = 20) {
        std::vector<twy::TransferStatus> all;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            const double left =
                std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
            all.push_back(readStatus(left > 0.1 ? left : 0.1));
            if (all.back().kind == 'C' || all.back().kind == 'Z' || all.back().kind == '?') break;
        }
        return all;
    }
};

}  // namespace twytest
