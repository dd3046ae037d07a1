// Runs the built qvmirror and qvstat on temporary folders bound to drive
// letters S: and T:, with the profile QV.PRO in the working directory.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace qvtest {

namespace fs = std::filesystem;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

/// Sets a file's modification time to now + offset seconds.
inline void age(const fs::path& p, long offsetSeconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) + offsetSeconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

inline std::time_t mtime(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mtime;
}

/// The hidden/system/archive byte the kernel keeps beside the file.
inline int attribByte(const fs::path& p) {
    unsigned char b = 0;
    return ::getxattr(p.c_str(), "user.tessaro.attrib", &b, 1) == 1 ? b : 0;
}

inline void setAttribByte(const fs::path& p, unsigned char b) {
    ASSERT_EQ(::setxattr(p.c_str(), "user.tessaro.attrib", &b, 1, 0), 0);
}

inline bool readOnly(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return (st.st_mode & S_IWUSR) == 0;
}

class Drives : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qvtest-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        src = root / "s";
        tgt = root / "t";
        cwd = root / "cwd";
        fs::create_directories(src);
        fs::create_directories(tgt);
        fs::create_directories(cwd);
        profile("");
    }
    void TearDown() override {
        std::string cmd = "chmod -R u+w '" + root.string() + "' 2>/dev/null";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
        fs::remove_all(root);
    }

    void profile(const std::string& text) { spit(cwd / "QV.PRO", text); }

    /// Runs program with args; extra holds more "VAR=value" words (and may end
    /// with a command that runs the program, such as strace); input feeds
    /// stdin. A run that hangs is ended after 20 seconds.
    Result run(const std::string& program, const std::string& args, const std::string& extra = "",
               const std::string& input = "") {
        spit(root / "in.txt", input);
        const std::string cmd =
            "cd '" + cwd.string() + "' && timeout -k 5 20 env -u DPATH TESSARO_DRIVE_S='" +
            src.string() + "' TESSARO_DRIVE_T='" + tgt.string() + "' " + extra + " '" +
            TESSARO_BIN_DIR + "/" + program + "' " + args + " <'" + (root / "in.txt").string() +
            "' >'" + (root / "out.txt").string() + "' 2>'" + (root / "err.txt").string() + "'";
        const int status = std::system(cmd.c_str());
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(root / "out.txt");
        r.err = slurp(root / "err.txt");
        return r;
    }

    Result mirror(const std::string& extra = "") { return run("qvmirror", "S: T:", extra); }

    fs::path root, src, tgt, cwd;
};

/// True when text holds line as a whole line.
inline bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

/// The lines of text that are not "Searching" lines.
inline std::string actions(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("Searching ", 0) != 0) out += line + "\n";
    }
    return out;
}

}  // namespace qvtest
