// The engine's link to the windows: each report becomes a posted message (the
// console read a sent one); values travel in blocks the receiver frees.
#include <cstring>

#include "debugger/windows/vell_windows.h"
#include "platform/window/window.h"

// Carries the engine's reports to the source, watch and console windows, with closed_ under lock_
// deciding whether a message may still be queued. The test and the post share one hold of the
// lock, so once close has set the flag no later post can slip in behind its draining of the queue.
// A false result leaves any block with the caller.
bool WindowLink::post(HWND to, ULONG msg, MPARAM mp1) {
    std::lock_guard<std::mutex> g(lock_);
    return !closed_ && WinPostMsg(to, msg, mp1, nullptr);
}

void WindowLink::paused(LONG line) {
    post(ui_.source.client, UM_PAUSED, MPFROMLONG(line));
}
void WindowLink::running(LONG line) {
    post(ui_.source.client, UM_RUNNING, MPFROMLONG(line));
}
void WindowLink::showLine(LONG line) {
    post(ui_.source.client, UM_SHOWLINE, MPFROMLONG(line));
}
void WindowLink::ended(LONG line) {
    post(ui_.source.client, UM_ENDED, MPFROMLONG(line));
}
void WindowLink::watchesFetched() {
    post(ui_.watch.client, UM_REFRESHWATCH, nullptr);
}

void WindowLink::output(ULONG stream, std::string text) {
    const DebugSession& s = *ui_.session;
    ViewAttribute attribute = stream == STREAM_SAY      ? s.sayAttribute
                              : stream == STREAM_STDOUT ? s.stdoutAttribute
                              : stream == STREAM_STDERR ? s.stderrAttribute
                              : stream == STREAM_PULLED ? s.pulledAttribute
                                                        : DebugSession::traceAttribute;
    auto* chunk = new ConsoleChunk{std::move(text), attribute};
    // A refused post has no receiver, so the block is freed here; after a successful one it must
    // not be touched.
    if (!post(ui_.console.client, UM_APPENDTEXT, MPFROMP(chunk))) delete chunk;
}

void WindowLink::error(std::string text) {
    auto* block = new std::string(std::move(text));
    if (!post(ui_.source.client, UM_ERRORBOX, MPFROMP(block))) delete block;
}

std::string WindowLink::readLine(ULONG maxLength) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (closed_) return "";
    }
    char buffer[256] = {};
    // One byte beyond maxLength leaves room for the terminator, capped at the buffer: 80 gives 81,
    // 300 gives 256.
    ReadLineRequest request{buffer, ULONG(std::min<ULONG>(maxLength + 1, sizeof buffer))};
    // Sent with the lock released, because a send waits for the window's answer and would stall
    // post and close meanwhile.
    WinSendMsg(ui_.console.client, UM_READLINE, MPFROMP(&request), nullptr);
    return buffer;
}

void WindowLink::close(HAB hab) {
    {
        std::lock_guard<std::mutex> g(lock_);
        closed_ = true;
    }
    QMSG q;
    // Messages removed here are not dispatched, so their blocks are freed in the receiver's place.
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
        if (q.msg == UM_APPENDTEXT) delete static_cast<ConsoleChunk*>(PVOIDFROMMP(q.mp1));
        if (q.msg == UM_ERRORBOX) delete static_cast<std::string*>(PVOIDFROMMP(q.mp1));
    }
}
