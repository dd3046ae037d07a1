// DosQueryCtryInfo and DosGetDateTime from the Linux locale and clock.
//
// The locale is the one the environment names (LC_ALL, LC_TIME, LC_NUMERIC,
// LC_MONETARY, LANG), read afresh at every call. The country code is the
// locale's international dialling prefix; date order and separators come
// from its date format, the clock from its time format, separators, currency
// and decimals from its numeric and monetary parts. Texts are converted to
// the code page. What the locale leaves empty (as the C locale does) takes
// the defaults of country 1: "$", ",", ".", "/", ":".
#include "platform/kernel/country.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"

namespace {

constexpr ULONG kDefaultCountry = 1;
constexpr ULONG kDefaultCodepage = 437;

// The environment's locale, or the C locale when it names none installed.
class Locale {
  public:
    Locale() : loc_(newlocale(LC_ALL_MASK, "", nullptr)) {
        if (!loc_) loc_ = newlocale(LC_ALL_MASK, "C", nullptr);
    }
    ~Locale() {
        if (loc_) freelocale(loc_);
    }
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    std::string text(nl_item item) const { return loc_ ? nl_langinfo_l(item, loc_) : ""; }
    int number(nl_item item) const {
        // Numeric items come back as a char in the first byte.
        const char* s = loc_ ? nl_langinfo_l(item, loc_) : nullptr;
        return s ? static_cast<signed char>(s[0]) : CHAR_MAX;
    }

  private:
    locale_t loc_;
};

// text in the locale's character set to the code page; empty when it has no
// equivalent there.
std::string toCodepage(const std::string& text, const std::string& charset, ULONG codepage) {
    if (text.empty()) return text;
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return text;
    std::string target = "CP" + std::to_string(codepage) + "//TRANSLIT";
    iconv_t cd = iconv_open(target.c_str(), charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = text;
    char out[32];
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out;
    size_t outLeft = sizeof out;
    size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1) || inLeft) return {};
    std::string converted(out, std::size_t(outp - out));
    if (converted.find('?') != std::string::npos) return {};  // no equivalent
    return converted;
}

// Copies text (or fallback when empty or too long) into a NUL-terminated field.
template <std::size_t N>
void setField(CHAR (&field)[N], const std::string& text, const char* fallback) {
    const std::string& use = text.empty() || text.size() >= N ? std::string(fallback) : text;
    std::memset(field, 0, N);
    std::memcpy(field, use.data(), use.size() < N ? use.size() : N - 1);
}

// Separators are one byte; a no-break space counts as a blank.
std::string separator(const std::string& text, const std::string& charset, ULONG codepage) {
    if (text == "\xc2\xa0" || text == "\xe2\x80\xaf" || text == "\xe2\x80\x89") return " ";
    std::string s = toCodepage(text, charset, codepage);
    return s.size() == 1 ? s : std::string();
}

// The conversion character of the strftime directive whose '%' is at
// format[i], past its flags and E/O modifiers; i is left on it.
char conversionAt(const std::string& format, std::size_t& i) {
    char c = format[++i];
    while ((c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0' || c == '^') &&
           i + 1 < format.size())
        c = format[++i];
    return c;
}

// Date order from a strftime format: 0 month-day-year, 1 day-month-year,
// 2 year-month-day; also the separator after its first field.
void dateOrder(const std::string& format, ULONG& order, std::string& sep) {
    std::string fields;
    sep.clear();
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        char c = conversionAt(format, i);
        const char* expanded = c == 'D' ? "mdy" : c == 'F' ? "ymd" : nullptr;
        if (expanded) {
            if (fields.empty()) sep = c == 'D' ? "/" : "-";
            fields += expanded;
            continue;
        }
        char field = (c == 'd' || c == 'e')   ? 'd'
                     : c == 'm'               ? 'm'
                     : (c == 'y' || c == 'Y') ? 'y'
                                              : 0;
        if (!field) continue;
        fields += field;
        if (fields.size() == 1 && i + 1 < format.size() && format[i + 1] != '%')
            sep = std::string(1, format[i + 1]);
    }
    if (fields.rfind("dm", 0) == 0)
        order = 1;
    else if (fields.rfind("ym", 0) == 0)
        order = 2;
    else
        order = 0;
}

// 1 for a 24-hour clock, 0 for 12 hours; also the separator after the hour.
void clockStyle(const std::string& format, UCHAR& style, std::string& sep) {
    style = 1;
    sep.clear();
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        char c = conversionAt(format, i);
        if (c == 'I' || c == 'l' || c == 'r') style = 0;
        if ((c == 'H' || c == 'k' || c == 'I' || c == 'l') && sep.empty() &&
            i + 1 < format.size() && format[i + 1] != '%')
            sep = std::string(1, format[i + 1]);
        if ((c == 'T' || c == 'R' || c == 'r') && sep.empty()) sep = ":";
    }
}

ULONG countryCode(const Locale& loc) {
    std::string prefix = loc.text(_NL_TELEPHONE_INT_PREFIX);
    char* end = nullptr;
    unsigned long n = std::strtoul(prefix.c_str(), &end, 10);
    return n > 0 && n < 1000 && end && *end == '\0' ? ULONG(n) : kDefaultCountry;
}

}  // namespace

APIRET DosQueryCtryInfo(ULONG cb, const COUNTRYCODE* code, COUNTRYINFO* info, PULONG length) {
    if (info == nullptr || length == nullptr) return ERROR_INVALID_PARAMETER;
    *length = 0;
    Locale loc;
    ULONG country = countryCode(loc);
    ULONG codepage = kDefaultCodepage;
    if (code) {
        if (code->country != 0 && code->country != country) return ERROR_NLS_NO_CTRY_CODE;
        if (code->codepage != 0 && code->codepage != 437 && code->codepage != 850)
            return ERROR_NLS_NO_CTRY_CODE;
        if (code->codepage) codepage = code->codepage;
    }
    std::string charset = loc.text(CODESET);

    COUNTRYINFO ci{};
    ci.country = country;
    ci.codepage = codepage;
    std::string dateSep, timeSep;
    dateOrder(loc.text(D_FMT), ci.fsDateFmt, dateSep);
    clockStyle(loc.text(T_FMT), ci.fsTimeFmt, timeSep);
    setField(ci.szDateSeparator, dateSep, "/");
    setField(ci.szTimeSeparator, timeSep, ":");

    std::string decimal = separator(loc.text(RADIXCHAR), charset, codepage);
    setField(ci.szDecimal, decimal, ".");
    setField(ci.szThousandsSeparator, separator(loc.text(THOUSEP), charset, codepage), ",");
    setField(ci.szDataSeparator, std::string(ci.szDecimal[0] == ',' ? ";" : ","), ",");

    setField(ci.szCurrency, toCodepage(loc.text(__CURRENCY_SYMBOL), charset, codepage), "$");
    int precedes = loc.number(__P_CS_PRECEDES);
    int spaced = loc.number(__P_SEP_BY_SPACE);
    int digits = loc.number(__FRAC_DIGITS);
    ci.fsCurrencyFmt = UCHAR((precedes == 0 ? 1 : 0) | (spaced == 1 ? 2 : 0));
    ci.cDecimalPlace = UCHAR(digits >= 0 && digits < CHAR_MAX ? digits : 2);

    ULONG n = cb < sizeof ci ? cb : ULONG(sizeof ci);
    std::memcpy(info, &ci, n);
    *length = n;
    return NO_ERROR;
}

APIRET DosGetDateTime(DATETIME* dt) {
    if (dt == nullptr) return ERROR_INVALID_PARAMETER;
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return ERROR_GEN_FAILURE;
    struct tm local {};
    if (localtime_r(&now.tv_sec, &local) == nullptr) return ERROR_GEN_FAILURE;
    dt->hours = UCHAR(local.tm_hour);
    dt->minutes = UCHAR(local.tm_min);
    dt->seconds = UCHAR(local.tm_sec > 59 ? 59 : local.tm_sec);
    dt->hundredths = UCHAR(now.tv_nsec / 10000000);
    dt->day = UCHAR(local.tm_mday);
    dt->month = UCHAR(local.tm_mon + 1);
    dt->year = USHORT(local.tm_year + 1900);
    dt->timezone = SHORT(-local.tm_gmtoff / 60);
    dt->weekday = UCHAR(local.tm_wday);
    return NO_ERROR;
}
