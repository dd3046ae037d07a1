// Code page conversion at the window boundary: programs hold single-byte text
// in code page 437 (default) or 850; Qt holds Unicode. The kernel's code-page
// converter serves both directions; a character without a byte becomes '?'.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/kernel/codepage.h"
#include "platform/window/internal.h"

namespace winimpl {
namespace {

std::atomic<ULONG> gCodePage{CP_437};

}  // namespace

QString toQt(const char* text, int length) {
    if (text == nullptr) return {};
    ULONG cp = gCodePage.load();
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
    if (codePage != 437 && codePage != 850) return FALSE;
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
