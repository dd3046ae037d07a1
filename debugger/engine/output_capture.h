// Capture of standard output and error: when a handle is a character device,
// a pipe takes its place and a reader thread turns what arrives into console
// lines. Redirected handles are left alone.
#pragma once

#include <functional>
#include <string>

#include "debugger/engine/session.h"

/// Splits a byte stream into lines: CR becomes a blank, LF ends a line, and a
/// partial line waits for its LF.
class LineSplitter {
  public:
    explicit LineSplitter(std::function<void(std::string)> emit) : emit_(std::move(emit)) {
        line_.reserve(512);
    }
    void feed(const char* data, size_t length);

  private:
    std::function<void(std::string)> emit_;
    std::string line_;
};

/// When fd is a character device: replaces it by the write end of a pipe and
/// starts a reader that posts each line as a ConsoleChunk with attribute to the
/// console (stream is the chunk's capture bit). False when fd is left alone.
bool captureOutput(DebugSession& session, int fd, ViewAttribute attribute, ULONG stream);
