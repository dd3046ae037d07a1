// Private to platform/kernel: the service of one printer port (the program
// tessaro-portsvc). It holds the name "\PORT\LPTn" and runs the chain:
//
//   writers (one job at a time, in connection order)
//     -> monitors in chain order (each reads what reaches its place and
//        writes what it passes on)
//       -> the device of the port map (opened for the first data of a job,
//          closed by the job's close record)
//
// A job is done when a close record reaches the device after the current
// writer sent its own; the writer is told and the next writer's job starts.
// A writer that hangs up mid-job gets its close record made for it; a monitor
// that hangs up leaves the chain, the records queued for it go on to the next
// stage, and a close record it swallowed is made for it. Every stage holds a
// bounded queue and upstream reading pauses while the stage after is full.
// The service ends once it has had no client and no device work for a
// moment.
#pragma once

#include "platform/kernel/named_objects.h"

namespace tessaro::kernel::port {

/// Runs the service of port 1..3 on its bound name until it is idle.
int RunPortService(int port, Fd listener);

}  // namespace tessaro::kernel::port
