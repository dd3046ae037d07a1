// Code page conversion at the window boundary: programs hold single-byte text
// in code page 437 (default) or 850; Qt holds Unicode. The graphics engine's
// code-page tables serve both directions; a character without a byte becomes '?'.
// Code page 1208 is UTF-8 as today's programs write it: valid sequences show
// as their characters, any other byte as in code page 437; back to bytes it is
// UTF-8.
#include <array>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "platform/graphics/codepage.h"
#include "platform/window/internal.h"

namespace winimpl {
namespace {

std::atomic<ULONG> gCodePage{437};

struct Table {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> fromUnicode;
};

Table build(USHORT codePage) {
    Table t;
    for (int b = 0; b < 256; ++b) t.toUnicode[b] = CpToUnicode(codePage, static_cast<BYTE>(b));
    for (int b = 255; b >= 0; --b) t.fromUnicode[t.toUnicode[b]] = static_cast<unsigned char>(b);
    return t;
}

const Table& table() {
    static const Table cp437 = build(437);
    static const Table cp850 = build(850);
    return gCodePage.load() == 850 ? cp850 : cp437;  // 1208 falls back to 437
}

}  // namespace

// Length of the valid UTF-8 sequence at p (at most n bytes), 0 when none.
int utf8Sequence(const unsigned char* p, int n, char32_t* cp) {
    unsigned char b = p[0];
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || len > n) return 0;
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *cp = c;
    return len;
}

QString toQt(const char* text, int length) {
    if (text == nullptr) return {};
    const Table& t = table();
    if (gCodePage.load() == 1208) {
        auto* p = reinterpret_cast<const unsigned char*>(text);
        int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
        QString out;
        for (int i = 0; i < n;) {
            char32_t cp = 0;
            int len = p[i] < 0x80 ? 0 : utf8Sequence(p + i, n - i, &cp);
            if (len > 0) {
                out.append(QString::fromUcs4(&cp, 1));
                i += len;
            } else {
                out.append(QChar(t.toUnicode[p[i++]]));
            }
        }
        return out;
    }
    QString out;
    for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i)
        out.append(QChar(t.toUnicode[static_cast<unsigned char>(text[i])]));
    return out;
}

QString toQt(const std::string& text) {
    return toQt(text.data(), static_cast<int>(text.size()));
}

std::string fromQt(const QString& text) {
    if (gCodePage.load() == 1208) return text.toStdString();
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
    if (codePage != 437 && codePage != 850 && codePage != 1208) return FALSE;
    winimpl::gCodePage = codePage;
    return TRUE;
}

ULONG WinQueryCp(HMQ) {
    return winimpl::gCodePage.load();
}
