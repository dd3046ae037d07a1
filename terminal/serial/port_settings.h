// The open-port element a profile asks for.
#pragma once
#include "terminal/shared/line_element.h"
#include "terminal/shared/profile_record.h"

namespace twy {

/// Port 191..194 = COM1..COM4, speed 130..135 (reader pause 20 ms up to 2400
/// bit/s, else 0), data 170/171, parity 140 even / 141 odd / 142 none, stop 180/181.
PortSettings PortSettingsOf(const ProfileRecord& record);

}  // namespace twy
