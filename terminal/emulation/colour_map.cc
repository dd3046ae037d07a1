/*
 * Holds an eight-entry table behind one mutex, so each load, reset or copy of it is seen whole by
 * other threads. Indexes and incoming colours are cut to three bits: digit 9 reads entry 1, colour
 * 12 is kept as 4.
 */
#include "terminal/emulation/colour_map.h"

namespace emu {

std::uint8_t ColourMap::at(int digit) const {
    std::lock_guard<std::mutex> g(lock_);
    return map_[static_cast<std::size_t>(digit & 7)];
}

void ColourMap::set(int entry, std::uint8_t colour) {
    std::lock_guard<std::mutex> g(lock_);
    map_[static_cast<std::size_t>(entry & 7)] = colour & 7;
}

void ColourMap::reset() {
    std::lock_guard<std::mutex> g(lock_);
    map_ = kDefaultColours;
}

ColourBytes ColourMap::bytes() const {
    std::lock_guard<std::mutex> g(lock_);
    return map_;
}

void ColourMap::load(const ColourBytes& stored) {
    std::lock_guard<std::mutex> g(lock_);
    for (std::size_t i = 0; i < map_.size(); ++i) map_[i] = stored[i] & 7;
}

}  // namespace emu
