// Pictures of the resource table, as XPM rows.
#pragma once

namespace twy {

extern const char* const kIcon[];  ///< 32 x 32, the frame's icon
extern const char* const kLogo[];  ///< 64 x 64, the product dialog's bitmap

}  // namespace twy
