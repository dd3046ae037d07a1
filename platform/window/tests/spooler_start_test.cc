// WinInitialize fills the spooler's printer definitions before a program's
// first print query: a real child process starts the window system with a
// profile of its own and a print server on a local socket (or none).
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/window/win.h"

// The parent test starts this same executable again with a prepared environment, and the child
// writes what it reads from the system profile to a file for the parent to compare.
// SPOOLER_START_OUT names that file and also tells the child test that it is the child.
// PrintServer answers on a thread of the parent, unwrapping HTTP and passing each body to
// answer(), which builds the IPP reply from printer() and attr(). The server must be listening
// before the child starts and is stopped only after the child has ended.
extern char** environ;

namespace {

// --- a print server answering the destination queries over IPP --------------------

std::string attr(uint8_t tag, const std::string& name, const std::string& value) {
    // One IPP attribute: a tag byte, then name and value, each behind a two-byte length with the
    // high byte first. "printer-name" gets 00 0C and "Laser" 00 05.
    std::string b(1, char(tag));
    b += char(name.size() >> 8), b += char(name.size() & 0xFF), b += name;
    b += char(value.size() >> 8), b += char(value.size() & 0xFF), b += value;
    return b;
}

std::string printer(const std::string& name, const std::string& model, const std::string& info) {
    // The explicit length 4 keeps the zero bytes; without it the string would end at the first
    // one. The state is the big-endian number 3, idle.
    const std::string idle("\0\0\0\3", 4), type("\0\0\x10\0", 4);
    // The leading byte 4 opens a new printer group, which is what separates two printers in one
    // reply.
    return std::string(1, '\x04') + attr(0x42, "printer-name", name) +
           attr(0x45, "printer-uri-supported", "ipp://localhost/printers/" + name) +
           attr(0x41, "printer-make-and-model", model) + attr(0x41, "printer-info", info) +
           attr(0x23, "printer-type", type) + attr(0x23, "printer-state", idle);
}

// Two printers; "Laser" is the default.
std::string answer(const std::string& request) {
    // The header is version 2.0 and status 0, then the request id copied from bytes 4 to 7 so that
    // the client can match the reply. The request must hold at least 8 bytes, which serve()
    // checks.
    std::string r = std::string("\x02\x00\x00\x00", 4) + request.substr(4, 4) + "\x01" +
                    attr(0x47, "attributes-charset", "utf-8") +
                    attr(0x48, "attributes-natural-language", "en");
    // Bytes 2 and 3 are the operation, here 0x4001, the CUPS query for the default printer. It
    // gets one printer; other operations get both.
    const bool getDefault = request[2] == '\x40' && request[3] == '\x01';
    r += printer("Laser", "Acme Laser 9000", "Office laser");
    if (!getDefault) r += printer("Ink", "Acme Ink, v2.1", "");
    return r + "\x03";
}

// The socket listens before the thread starts, so a client may connect as soon as the constructor
// returns. Connections are served one after another on the single thread.
class PrintServer {
  public:
    explicit PrintServer(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~PrintServer() {
        // Shutting the listening socket down wakes the thread out of accept(), which then fails
        // and ends the loop. The descriptor is closed only after the join, so the thread can't use
        // a number that has been given out again.
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
        // The socket file outlives the descriptor, and a later bind to the same path would fail
        // while it exists.
        unlink(path_.c_str());
    }

  private:
    void serve() {
        for (int c; (c = accept(fd_, nullptr, nullptr)) >= 0; close(c)) {
            // Holds bytes received but not yet used. It lives as long as the connection, so
            // several requests can follow each other on it.
            std::string in;
            for (;;) {
                size_t end = in.find("\r\n\r\n");
                if (end == std::string::npos) {
                    if (!more(c, &in)) break;
                    continue;
                }
                std::string head = in.substr(0, end), lower = head;
                for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                size_t at = lower.find("content-length:");
                // Lowering the case keeps the length, so a position found in the copy also fits
                // the original. 15 is the length of "content-length:", and without that header the
                // body counts as empty.
                size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
                // A client that sends this header may hold its body back until it is told to go
                // on.
                if (lower.find("expect: 100-continue") != std::string::npos)
                    send(c, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
                // The four bytes are the blank line after the head: with the head ending at 200
                // and a body of 90, 294 bytes are needed.
                while (in.size() < end + 4 + length && more(c, &in)) {
                }
                if (in.size() < end + 4 + length) break;
                std::string body = in.substr(end + 4, length);
                // Anything beyond this request stays as the start of the next one.
                in.erase(0, end + 4 + length);
                // answer() reads up to byte 7, so a shorter body gets an empty reply.
                std::string out = length >= 8 ? answer(body) : "";
                std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                    "Content-Length: " +
                    std::to_string(out.size()) + "\r\n\r\n" + out;
                send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
    }
    static bool more(int c, std::string* in) {
        char buf[4096];
        ssize_t n = recv(c, buf, sizeof buf, 0);
        // Zero means the client closed the connection and a negative value is an error; both end
        // it.
        if (n <= 0) return false;
        in->append(buf, size_t(n));
        return true;
    }
    std::string path_;
    int fd_ = -1;
    std::thread thread_;
};

// --- the child: a program's start and its first print query ------------------------

std::string query(PCSZ app, PCSZ key) {
    char buf[256] = {};
    // The default "-" makes a missing key visible in the output, apart from a key with an empty
    // value.
    PrfQueryProfileString(HINI_SYSTEMPROFILE, app, key, "-", buf, sizeof buf);
    return buf;
}

// Runs only as the child the test below starts.
TEST(SpoolerStart, ChildQueriesThePrinters) {
    const char* out = std::getenv("SPOOLER_START_OUT");
    if (out == nullptr) GTEST_SKIP() << "run by SpoolerStart.FirstPrintQuerySeesTheDefinitions";
    ASSERT_NE(WinInitialize(0), 0u);
    // This query runs right after the start, with no other call between that could fill the
    // definitions.
    std::string printerName = query("VX_SPOOLER", "PRINTER");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the child exits.
    std::ofstream(out) << printerName << '\n'
                       << query("VX_SPOOLER_PRINTER", "Laser") << '\n'
                       << query("VX_SPOOLER_PRINTER_DESCR", "Laser") << '\n'
                       << query("VX_SPOOLER_PRINTER", "Ink") << '\n'
                       << query("VX_SPOOLER_PRINTER_DESCR", "Ink") << '\n';
}

TEST(SpoolerStart, FirstPrintQuerySeesTheDefinitions) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("spooler_start_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // In the expected text the comma and the dot of "Acme Ink, v2.1" each become a blank, giving
    // "Acme Ink  v2 1". Ink has no info text, so its description is its name.
    struct Row {
        bool server;
        const char* seen;  // the child's query results, one a line
    } rows[] = {
        {true,
         "Laser;\nCUPS;CUPS.Acme Laser 9000;Laser;\nOffice laser\nCUPS;CUPS.Acme Ink  v2 1;Ink;\n"
         "Ink\n"},
        {false, "-\n-\n-\n-\n-\n"},  // no print server: nothing written, nothing fails
    };
    for (const Row& row : rows) {
        const std::string socket = (dir / "cups.sock").string();
        const std::string profile = (dir / "system.ini").string(), out = (dir / "seen").string();
        // Definitions left by the row with a server would otherwise show up in the row without
        // one.
        fs::remove(profile);
        std::unique_ptr<PrintServer> server;
        if (row.server) server = std::make_unique<PrintServer>(socket);
        std::vector<std::string> env = {"CUPS_SERVER=" + socket,
                                        "TESSARO_SYSTEM_PROFILE=" + profile,
                                        "TESSARO_USER_PROFILE=" + (dir / "user.ini").string(),
                                        "SPOOLER_START_OUT=" + out, "QT_QPA_PLATFORM=offscreen"};
        for (char** e = environ; *e; ++e) {
            std::string v = *e, name = v.substr(0, v.find('='));
            // Variables set above are not taken over a second time, since a lookup could then find
            // the inherited value. The whole TESSARO_ group is dropped, so settings of the calling
            // shell don't reach the child.
            if (name != "CUPS_SERVER" && name.rfind("TESSARO_", 0) != 0 &&
                name != "SPOOLER_START_OUT" && name != "QT_QPA_PLATFORM")
                env.push_back(v);
        }
        std::vector<char*> envp;
        // The pointers are taken once the list is complete; adding strings later could move them
        // and leave the pointers dangling.
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=SpoolerStart.ChildQueriesThePrinters";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child has ended and its connections are closed, so the server thread is not held in
        // a read when it is told to stop.
        server.reset();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "server " << row.server;
        std::ifstream in(out);
        std::stringstream seen;
        seen << in.rdbuf();
        EXPECT_EQ(seen.str(), row.seen) << "server " << row.server;
    }
    fs::remove_all(dir);
}

}  // namespace
