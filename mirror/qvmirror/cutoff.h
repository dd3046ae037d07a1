// The wastebin's cutoff: today minus the wastebin age, stepped back over
// calendar months. February has 29 days in every year divisible by 4.
#pragma once

#include <cstdint>

struct QvDate {
    int year;   ///< e.g. 2024
    int month;  ///< 1..12
    int day;    ///< 1..31
};

/// The date age days before today.
QvDate QvCutoffDate(QvDate today, unsigned age);

/// Packed file-system date ((year - 1980) * 512 + month * 32 + day); 0 before 1980.
std::uint16_t QvPackDate(QvDate date);
/// Packed time (hours * 2048 + minutes * 32 + seconds / 2).
std::uint16_t QvPackTime(int hours, int minutes, int seconds);
