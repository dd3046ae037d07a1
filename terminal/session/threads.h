// Small helpers for the session's threads and queues.
#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "platform/kernel/queues.h"
#include "platform/kernel/types.h"

namespace twy {

/// Ends a session thread: written by the process itself, never by another.
constexpr std::uint16_t LINE_STOP = 0xFFFF;
constexpr ULONG kStopRequest = 0xFFFF0000u;

/// Starts fn on a thread of the platform with the given stack; its id is
/// returned (0 when it could not start).
TID StartThread(ULONG stack, std::function<void()> fn);

/// Waits for the next element of an owned queue: its writer's request data
/// and its block. False when the queue is gone.
bool ReadQueueElement(HQUEUE hq, REQUESTDATA& request, const std::uint8_t*& block);

/// Opens a queue that another thread creates, polling every 100 ms; gives up
/// when failed turns true or after timeoutMs (0 when it never opened).
HQUEUE WaitForQueue(const std::string& name, const std::atomic<bool>& failed,
                    ULONG timeoutMs = 30000);

}  // namespace twy
