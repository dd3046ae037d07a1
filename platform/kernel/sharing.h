// Share modes of open files, across threads and processes.
//
// Each open of a regular file holds markers: "has read", "has write", "denies
// read", "denies write". A marker is an open-file-description lock (F_OFD_*)
// on a region far beyond any real data, starting at 2^62:
//
//   region m = [2^62 + m * 1025, +1025)   m: 0 has read, 1 has write,
//                                             2 denies read, 3 denies write
//
// A description open for reading holds a shared lock on the region's first
// byte; a write-only description (which cannot hold shared locks) holds an
// exclusive lock on one free byte of the other 1024. So "someone holds m" is
// one F_OFD_GETLK probe for an exclusive lock on the whole region. Test and
// take happen under flock() on the same file (the gate), so two opens cannot
// both pass. The locks belong to the open description: they survive dup and
// inheritance by a child, and vanish with the last close or the death of the
// process. Locks of other programs that cover these offsets count as markers.
#pragma once

#include "platform/kernel/hostfile.h"
#include "platform/kernel/types.h"

enum class ShareMarker { HasRead = 0, HasWrite = 1, DeniesRead = 2, DeniesWrite = 3 };

/// Whether an open description other than fd's holds the marker.
bool ShareHeld(int fd, ShareMarker marker);
