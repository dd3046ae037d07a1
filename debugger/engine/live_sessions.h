// The sessions of this process, so that an address a macro hands back as text
// is used only when it names a live session.
#pragma once

#include <cstdint>

struct DebugSession;

void addLiveSession(DebugSession* session);
void removeLiveSession(DebugSession* session);
/// The live session at address, or null.
DebugSession* findLiveSession(std::uintptr_t address);
