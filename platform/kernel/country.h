// Country information and date and time, from the locale.
#pragma once

#include "platform/kernel/types.h"

struct COUNTRYCODE {
    ULONG country;   ///< 0 = current
    ULONG codepage;  ///< 0 = current
};
struct COUNTRYINFO {
    ULONG country;
    ULONG codepage;
    ULONG fsDateFmt;  ///< 0 mm-dd-yy, 1 dd-mm-yy, 2 yy-mm-dd
    CHAR szCurrency[5];
    CHAR szThousandsSeparator[2];
    CHAR szDecimal[2];
    CHAR szDateSeparator[2];
    CHAR szTimeSeparator[2];
    UCHAR fsCurrencyFmt;
    UCHAR cDecimalPlace;
    UCHAR fsTimeFmt;  ///< 0 12-hour, 1 24-hour
    USHORT abReserved1[2];
    CHAR szDataSeparator[2];
    USHORT abReserved2[5];
};
constexpr APIRET ERROR_NLS_NO_CTRY_CODE = 398;  ///< country or code page not available

/// Country settings of the environment's locale. code may be null (current);
/// another country than the current one, or a code page other than 437 and
/// 850, gives ERROR_NLS_NO_CTRY_CODE. Fills at most cb bytes of *info.
APIRET DosQueryCtryInfo(ULONG cb, const COUNTRYCODE* code, COUNTRYINFO* info, PULONG length);

struct DATETIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    SHORT timezone;  ///< minutes from UTC (negative east of Greenwich), -1 unknown
    UCHAR weekday;   ///< 0 = Sunday
};
/// The local date and time now.
APIRET DosGetDateTime(DATETIME* dt);
