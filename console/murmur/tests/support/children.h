// Test support: programs of the build run as real child processes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace murmur::test_support {

inline std::string Bin(const std::string& name) {
    return std::string(TESSARO_BIN_DIR) + "/" + name;
}

struct ChildIo {
    const std::string* input = nullptr;  // written to the child's standard input, then closed
    int* output = nullptr;               // receives the read end of the child's standard output
    std::vector<std::string> env{};      // NAME=VALUE entries added to the child's environment
};

inline pid_t Spawn(const std::vector<std::string>& args, const ChildIo& io = {}) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (io.input && pipe(in) != 0) return -1;
    if (io.output && pipe(out) != 0) {
        if (io.input) {
            close(in[0]);
            close(in[1]);
        }
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (io.input) {
            dup2(in[0], 0);
            close(in[0]);
            close(in[1]);
        }
        if (io.output) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
        }
        for (const std::string& e : io.env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (io.output) {
        close(out[1]);
        *io.output = out[0];
    }
    if (io.input) {
        close(in[0]);
        std::size_t done = 0;
        while (done < io.input->size()) {
            ssize_t n = write(in[1], io.input->data() + done, io.input->size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        close(in[1]);
    }
    return pid;
}

// The child's exit code, or -1 when it did not exit normally.
inline int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace murmur::test_support
