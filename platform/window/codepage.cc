// Code page conversion at the window boundary: programs hold single-byte text
// in code page 437 (default) or 850; Qt holds Unicode. Tables are built once
// per code page with iconv; a character without a byte becomes '?'.
#include <iconv.h>

#include <array>
#include <atomic>
#include <unordered_map>

#include "platform/window/internal.h"

namespace winimpl {
namespace {

std::atomic<ULONG> gCodePage{437};

struct Table {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> fromUnicode;
};

Table build(const char* name) {
    Table t;
    iconv_t cd = iconv_open("UTF-16LE", name);
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* pin = &in;
        char* pout = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        char16_t u = static_cast<char16_t>(b);
        if (cd != reinterpret_cast<iconv_t>(-1) &&
            iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1) && outLeft == 2)
            u = static_cast<char16_t>(out[0] | (out[1] << 8));
        t.toUnicode[b] = u;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    for (int b = 255; b >= 0; --b) t.fromUnicode[t.toUnicode[b]] = static_cast<unsigned char>(b);
    return t;
}

const Table& table() {
    static const Table cp437 = build("CP437");
    static const Table cp850 = build("CP850");
    return gCodePage.load() == 850 ? cp850 : cp437;
}

}  // namespace

QString toQt(const char* text, int length) {
    if (text == nullptr) return {};
    const Table& t = table();
    QString out;
    for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i)
        out.append(QChar(t.toUnicode[static_cast<unsigned char>(text[i])]));
    return out;
}

QString toQt(const std::string& text) {
    return toQt(text.data(), static_cast<int>(text.size()));
}

std::string fromQt(const QString& text) {
    const Table& t = table();
    std::string out;
    out.reserve(text.size());
    for (QChar c : text) {
        auto it = t.fromUnicode.find(c.unicode());
        out.push_back(it != t.fromUnicode.end() ? static_cast<char>(it->second) : '?');
    }
    return out;
}

QString mnemonicToQt(const std::string& text) {
    QString s = toQt(text);
    s.replace(QLatin1Char('&'), QLatin1String("&&"));
    s.replace(QLatin1Char('~'), QLatin1Char('&'));
    return s;
}

LONG copyOut(const std::string& text, LONG cchMax, char* buffer) {
    if (buffer == nullptr || cchMax <= 0) return 0;
    LONG n = std::min<LONG>(static_cast<LONG>(text.size()), cchMax - 1);
    std::copy(text.data(), text.data() + n, buffer);
    buffer[n] = 0;
    return n;
}

}  // namespace winimpl

BOOL WinSetCp(HMQ, ULONG codePage) {
    if (codePage != 437 && codePage != 850) return FALSE;
    winimpl::gCodePage = codePage;
    return TRUE;
}

ULONG WinQueryCp(HMQ) {
    return winimpl::gCodePage.load();
}
