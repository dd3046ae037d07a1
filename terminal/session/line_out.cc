/*
 * Copies line elements into pool blocks and queues them, cutting longer text into several
 * elements. A block belongs to the queue's reader once the write succeeds; until then it is freed
 * here.
 */
#include "terminal/session/line_out.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"

namespace twy {

bool WriteElement(Pool& pool, HQUEUE queue, const LineElement& e, ULONG retryMs) {
    std::uint8_t* block = pool.allocWaiting(kLineElementSize, retryMs);
    WriteLineElement(block, e);
    if (DosWriteQueue(queue, 0, kLineElementSize, block, 0) != NO_ERROR) {
        pool.free(block, kLineElementSize);
        return false;
    }
    return true;
}

bool SendChars(Pool& pool, HQUEUE lineOut, const char* chars, std::size_t n, ULONG retryMs) {
    for (std::size_t i = 0; i < n; i += kLineElementChars) {
        const std::size_t part = n - i < kLineElementChars ? n - i : kLineElementChars;
        LineElement e = CharsElement(LINE_SEND, chars + i, part);
        // Twenty characters become elements of 8, 8 and 4, with more set on the first two.
        e.more = i + part < n;
        if (!WriteElement(pool, lineOut, e, retryMs)) return false;
    }
    return true;
}

}  // namespace twy
