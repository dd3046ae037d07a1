// Fonts: the display's character cell sizes as the Fonts submenu (items 81
// to 96, "heightxwidth"), the chosen one kept in the profile key "_TWYFONT"
// (cell width and height, 32 bits each).
#pragma once

namespace twy {

struct Terminal;

constexpr int kMaxFonts = 16;

/// Fills the submenu from the display's sizes (keeping its first items when
/// the display reports none), sets the stored cell size and posts
/// UM_FITFRAME 1.
void StartFonts(Terminal& t);
/// The menu's size index: sets it, stores it and posts UM_FITFRAME 3.
void ChooseFont(Terminal& t, int index);

}  // namespace twy
