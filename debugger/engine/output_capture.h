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

enum class Capture { CharacterDevice, Always };

/// When fd is a character device (or always): replaces it by the write end of
/// a pipe and starts a reader that hands each line of stream (STREAM_STDOUT or
/// STREAM_STDERR) to the session's front end. False when fd is left alone.
/// The reader runs, and uses the session, for the life of the process.
bool captureOutput(DebugSession& session, int fd, ULONG stream,
                   Capture when = Capture::CharacterDevice);
