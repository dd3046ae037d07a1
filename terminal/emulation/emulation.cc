/*
 * Turns a terminal type number into a new handler that the caller owns. The ANSI and KORDANC
 * handlers keep references to the objects passed in, so those must outlive them. An unknown type
 * gets a handler that does nothing, so the result is not null.
 */
#include "terminal/emulation/emulation.h"

#include "terminal/emulation/ansi.h"
#include "terminal/emulation/kordanc.h"
#include "terminal/emulation/tty.h"
#include "terminal/emulation/vt100.h"

namespace emu {

std::unique_ptr<Emulation> MakeEmulation(std::uint16_t type, Screen& screen, Client& client,
                                         Shared& shared, ColourMap& colours) {
    switch (type) {
        case 110:
            return std::make_unique<AnsiEmulation>(screen, client, shared);
        case 111:
            return std::make_unique<KordancEmulation>(screen, client, shared, colours);
        case 112:
            return std::make_unique<Vt100Emulation>(screen, client, shared);
        case 114:
            return std::make_unique<TtyEmulation>(screen, client, shared);
        default:
            return std::make_unique<IgnoringEmulation>();
    }
}

}  // namespace emu
