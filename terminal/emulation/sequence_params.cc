/*
 * Reads digits up to the first other character, clamping inside the loop so n cannot overflow.
 */
#include "terminal/emulation/sequence_params.h"

namespace emu {

int LeadingNumber(std::string_view text) {
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > kMaxParam) n = kMaxParam;
    }
    return n;
}

}  // namespace emu
