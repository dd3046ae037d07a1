#include "mirror/qvmirror/cutoff.h"

namespace {

int daysIn(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

}  // namespace

QvDate QvCutoffDate(QvDate today, unsigned age) {
    QvDate d = today;
    unsigned left = age;
    // While the remaining age reaches back past the first of the month, step to
    // the last day of the previous month.
    while (left >= unsigned(d.day)) {
        left -= unsigned(d.day);
        if (--d.month == 0) {
            d.month = 12;
            --d.year;
        }
        d.day = daysIn(d.month, d.year);
    }
    d.day -= int(left);
    return d;
}

std::uint16_t QvPackDate(QvDate date) {
    if (date.year < 1980) return 0;
    const int years = date.year - 1980 > 127 ? 127 : date.year - 1980;
    return std::uint16_t(years * 512 + date.month * 32 + date.day);
}

std::uint16_t QvPackTime(int hours, int minutes, int seconds) {
    return std::uint16_t(hours * 2048 + minutes * 32 + seconds / 2);
}
