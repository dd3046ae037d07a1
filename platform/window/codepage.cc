// Code page conversion at the window boundary: programs hold single-byte text
// in code page 437 (default) or 850; Qt holds Unicode. The kernel's code-page
// converter serves both directions; a character without a byte becomes '?'.
// Code page 1208 is UTF-8 as today's programs write it: valid sequences show
// as their characters, any other byte as in code page 437; back to bytes it is
// UTF-8.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/kernel/codepage.h"
#include "platform/window/internal.h"

namespace winimpl {
namespace {

std::atomic<ULONG> gCodePage{CP_437};

constexpr ULONG kUtf8 = 1208;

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

QString utf8ToQt(const char* text, int length) {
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
            out.append(QChar(CpToUnicode(CP_437, p[i++])));
        }
    }
    return out;
}

}  // namespace

QString toQt(const char* text, int length) {
    if (text == nullptr) return {};
    ULONG cp = gCodePage.load();
    if (cp == kUtf8) return utf8ToQt(text, length);
    QString out;
    for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i)
        out.append(QChar(CpToUnicode(cp, static_cast<BYTE>(text[i]))));
    return out;
}

QString toQt(const std::string& text) {
    return toQt(text.data(), static_cast<int>(text.size()));
}

std::string fromQt(const QString& text) {
    ULONG cp = gCodePage.load();
    if (cp == kUtf8) return text.toStdString();
    std::string out;
    out.reserve(text.size());
    for (QChar c : text) out.push_back(static_cast<char>(CpFromUnicode(cp, c.unicode())));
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
    if (codePage != 437 && codePage != 850 && codePage != winimpl::kUtf8) return FALSE;
    winimpl::gCodePage = codePage;
    return TRUE;
}

ULONG WinQueryCp(HMQ) {
    return winimpl::gCodePage.load();
}

BOOL WinCpTranslateString(HAB, ULONG cpSrc, PCSZ pszSrc, ULONG cpDst, ULONG cchDestMax,
                          PSZ pchDest) {
    if (pszSrc == nullptr || pchDest == nullptr || cchDestMax == 0 || !CpIsKnown(cpSrc) ||
        !CpIsKnown(cpDst))
        return FALSE;
    ULONG n = static_cast<ULONG>(std::min<std::size_t>(std::strlen(pszSrc), cchDestMax - 1));
    CpTranslate(cpSrc, cpDst, reinterpret_cast<const BYTE*>(pszSrc), n,
                reinterpret_cast<BYTE*>(pchDest));
    pchDest[n] = 0;
    return TRUE;
}

UCHAR WinCpTranslateChar(HAB, ULONG cpSrc, UCHAR chSrc, ULONG cpDst) {
    return CpTranslateChar(cpSrc, cpDst, chSrc);
}
