// Text of presentation spaces: bytes of the code page to Unicode.
#include "platform/graphics/engine.h"
#include "platform/kernel/codepage.h"

namespace gfx {

QString decodeText(PCSZ text, LONG count) {
    QString s;
    s.reserve(count);
    for (LONG i = 0; i < count; ++i) s.append(QChar(CpToUnicode(437, static_cast<BYTE>(text[i]))));
    return s;
}

}  // namespace gfx
