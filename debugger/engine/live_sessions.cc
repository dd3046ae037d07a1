#include "debugger/engine/live_sessions.h"

#include <mutex>
#include <set>

namespace {
std::mutex lock;
// Built on first use, so registration works even during another file's static initialisation.
std::set<std::uintptr_t>& sessions() {
    static std::set<std::uintptr_t> s;
    return s;
}
}  // namespace

void addLiveSession(DebugSession* session) {
    std::lock_guard<std::mutex> g(lock);
    sessions().insert(reinterpret_cast<std::uintptr_t>(session));
}

void removeLiveSession(DebugSession* session) {
    std::lock_guard<std::mutex> g(lock);
    sessions().erase(reinterpret_cast<std::uintptr_t>(session));
}

// Compares the address as a number and casts it only on a match. The pointer is good only while
// the session stays registered.
DebugSession* findLiveSession(std::uintptr_t address) {
    std::lock_guard<std::mutex> g(lock);
    return sessions().count(address) ? reinterpret_cast<DebugSession*>(address) : nullptr;
}
