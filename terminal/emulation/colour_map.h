// The KORDANC colour map: the PC colour (0..7) shown for each of the host's
// colour digits 0..7, edited by the colour dialog and kept in the profile
// key "_TWYColors" as 8 bytes.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>

namespace emu {

using ColourBytes = std::array<std::uint8_t, 8>;

constexpr ColourBytes kDefaultColours = {0, 4, 2, 6, 3, 5, 3, 7};

class ColourMap {
  public:
    std::uint8_t at(int digit) const;
    void set(int entry, std::uint8_t colour);
    /// The default map over the current one.
    void reset();
    ColourBytes bytes() const;
    /// Loads a stored map; entries beyond 7 are taken modulo 8.
    void load(const ColourBytes& stored);

  private:
    mutable std::mutex lock_;
    ColourBytes map_ = kDefaultColours;
};

}  // namespace emu
