// Fixtures for the file-service tests: a temporary folder bound to a drive
// letter, small file helpers and a way to start the helper process.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/process.h"

// Makes a fresh folder and publishes it in the environment as TESSARO_DRIVE_ plus the letter,
// which is how the file calls find the drive. The destructor removes both. Two live objects with
// the same letter would share one variable, so a test uses one at a time.
class TempDrive {
  public:
    explicit TempDrive(char letter = 'S') : letter_(letter) {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset and falls back to /tmp.
        std::string tmpl =
            std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/kftest-XXXXXX";
        root_ = ::mkdtemp(tmpl.data());
        ::setenv(var().c_str(), root_.c_str(), 1);
    }
    ~TempDrive() {
        ::unsetenv(var().c_str());
        // With an error code, remove_all reports a failure instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }
    std::string host(const std::string& rel) const { return root_ + "/" + rel; }
    // For "A.TXT" this gives S:\A.TXT, the form the file calls take, while host() gives the real
    // path under root_. Folders inside rel are split by a backslash here and by a slash there.
    std::string path(const std::string& rel) const { return std::string{letter_, ':', '\\'} + rel; }
    void write(const std::string& rel, const std::string& content) const {
        // Parent folders are made first, so write("Sub/inner.txt", ...) needs no mkdir before it.
        std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
        std::ofstream(host(rel), std::ios::binary) << content;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void mkdir(const std::string& rel) const { std::filesystem::create_directories(host(rel)); }
    std::vector<std::string> names(const std::string& rel = "") const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(host(rel)))
            out.push_back(e.path().filename());
        // Directory order is unspecified, so the names are sorted by byte value to be comparable.
        // Upper case sorts before lower case.
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::string var() const { return std::string("TESSARO_DRIVE_") + letter_; }
    char letter_;
    std::string root_;
};

inline std::string childProgram() {
    return std::string(TESSARO_BIN_DIR) + "/kernel_files_child";
}

/// The platform's argument block: program name, NUL, arguments, NUL, NUL.
inline std::string argBlock(const std::vector<std::string>& args) {
    std::string block = "kernel_files_child";
    block += '\0';
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Arguments are joined by single spaces without quoting: {"exit", "3"} becomes
        // kernel_files_child, NUL, exit 3, NUL, NUL. An argument that holds a space can't be told
        // from two.
        if (i > 0) block += ' ';
        block += args[i];
    }
    block += '\0';
    block += '\0';
    return block;
}

/// Starts the helper without waiting; returns its pid (0 on failure).
inline PID startChild(const std::vector<std::string>& args) {
    RESULTCODES rc{};
    char fail[256] = {};
    std::string block = argBlock(args);
    if (DosExecPgm(fail, sizeof fail, EXEC_ASYNCRESULT, block.c_str(), nullptr, &rc,
                   childProgram().c_str()) != NO_ERROR)
        return 0;
    // An asynchronous start returns while the helper still runs, and codeResult then holds its
    // pid. waitChild() later collects the exit result for that pid.
    return rc.codeResult;
}

inline RESULTCODES waitChild(PID pid) {
    RESULTCODES rc{};
    PID got = 0;
    DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &rc, &got, pid);
    return rc;
}

/// Reads a line from a pipe handle.
inline std::string readLine(HFILE h) {
    // Reads one byte at a time so that nothing after the newline is taken from the pipe. A closed
    // pipe or an error also ends the line, and what came before it is returned.
    std::string line;
    char c;
    ULONG n;
    while (DosRead(h, &c, 1, &n) == NO_ERROR && n == 1 && c != '\n') line += c;
    return line;
}
