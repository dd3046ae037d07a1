// Code page conversion at the window boundary: programs hold single-byte text
// in code page 437 (default) or 850; Qt holds Unicode. The graphics engine's
// code-page tables serve both directions; a character without a byte becomes '?'.
#include <array>
#include <atomic>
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
