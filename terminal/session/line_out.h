// Writing line elements: characters for the line in elements of at most 8,
// in order, each a 16-byte block of the pool.
#pragma once
#include <cstddef>

#include "platform/kernel/types.h"
#include "terminal/shared/line_element.h"
#include "terminal/shared/pool.h"

namespace twy {

/// Writes one element; a full pool is retried every retryMs. False when the
/// queue refused it (the block is freed again).
bool WriteElement(Pool& pool, HQUEUE queue, const LineElement& e, ULONG retryMs);

/// Characters for the line-out queue, split into send elements that the
/// port-control thread writes to the line in one piece; the keyboard senders'
/// pool retry is 20 ms.
bool SendChars(Pool& pool, HQUEUE lineOut, const char* chars, std::size_t n, ULONG retryMs = 20);

}  // namespace twy
