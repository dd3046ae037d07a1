// The font dialog over QFontDialog, with the font attributes record
// converted to and from a Qt font.
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstring>

#include "platform/window/fontdlg.h"
#include "platform/window/internal.h"
#include "platform/window/testing.h"

namespace winimpl {

QFont fontFromFattrs(const FATTRS& fa, double pointSize) {
    QFont f(toQt(std::string(fa.szFacename, strnlen(fa.szFacename, sizeof fa.szFacename))));
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    else if (fa.lMaxBaselineExt > 0)
        f.setPixelSize(fa.lMaxBaselineExt);
    f.setItalic(fa.fsSelection & FATTR_SEL_ITALIC);
    f.setUnderline(fa.fsSelection & FATTR_SEL_UNDERSCORE);
    f.setStrikeOut(fa.fsSelection & FATTR_SEL_STRIKEOUT);
    f.setBold(fa.fsSelection & FATTR_SEL_BOLD);
    if (fa.fsType & FATTR_TYPE_FIXED) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    }
    return f;
}

FATTRS fattrsFromFont(const QFont& f) {
    FATTRS fa;
    copyOut(fromQt(f.family()), sizeof fa.szFacename, fa.szFacename);
    if (f.italic()) fa.fsSelection |= FATTR_SEL_ITALIC;
    if (f.underline()) fa.fsSelection |= FATTR_SEL_UNDERSCORE;
    if (f.strikeOut()) fa.fsSelection |= FATTR_SEL_STRIKEOUT;
    if (f.bold()) fa.fsSelection |= FATTR_SEL_BOLD;
    QFontMetrics m(f);
    fa.lMaxBaselineExt = m.height();
    fa.lAveCharWidth = m.averageCharWidth();
    fa.usCodePage = static_cast<USHORT>(WinQueryCp(0));
    fa.fsType = QFontInfo(f).fixedPitch() ? FATTR_TYPE_FIXED : 0;
    fa.fsFontUse = FATTR_FONTUSE_OUTLINE;
    return fa;
}

}  // namespace winimpl

using namespace winimpl;

LONG WinQueryFontResolution(BOOL fVertical) {
    QScreen* s = QGuiApplication::primaryScreen();
    if (s == nullptr) return 96;
    return static_cast<LONG>(
        std::lround(fVertical ? s->logicalDotsPerInchY() : s->logicalDotsPerInchX()));
}

HWND WinFontDlg(HWND, HWND hwndOwner, PFONTDLG pfd) {
    if (pfd == nullptr || !isGuiThread()) return 0;
    double points = pfd->fxPointSize > 0 ? pfd->fxPointSize / 65536.0 : 0;
    QFont start;
    if (pfd->fl & FNTS_INITFROMFATTRS) {
        start = fontFromFattrs(pfd->fAttrs, points);
    } else {
        if (pfd->pszFamilyname != nullptr && pfd->pszFamilyname[0] != 0)
            start.setFamily(toQt(pfd->pszFamilyname));
        if (points > 0) start.setPointSizeF(points);
    }
    Window* owner = lookup(hwndOwner);
    QFontDialog dialog(start,
                       owner != nullptr && owner->widget ? owner->widget->window() : nullptr);
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    if (pfd->pszTitle != nullptr) dialog.setWindowTitle(toQt(pfd->pszTitle));
    if (pfd->pszPreview != nullptr)
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
            if (qobject_cast<QGroupBox*>(e->parentWidget()) != nullptr)
                e->setText(toQt(pfd->pszPreview));

    void* user = nullptr;
    if (PFNFONTDLGHOOK hook = fontDialogHook(&user)) {
        char family[64] = {};
        copyOut(fromQt(start.family()), sizeof family, family);
        LONG size =
            static_cast<LONG>(std::lround(start.pointSizeF() > 0 ? start.pointSizeF() : 10));
        FATTRS sel = fattrsFromFont(start);
        USHORT fs = sel.fsSelection;
        ULONG answer = hook(family, &size, &fs, user);
        FATTRS chosen;
        copyOut(family, sizeof chosen.szFacename, chosen.szFacename);
        chosen.fsSelection = fs;
        QFont f = fontFromFattrs(chosen, size);
        QTimer::singleShot(0, &dialog, [&dialog, f, answer] {
            dialog.setCurrentFont(f);
            if (answer == DID_OK)
                dialog.accept();
            else
                dialog.reject();
        });
    }
    ++currentQueue(true)->depth;
    int rc = dialog.exec();
    --currentQueue(true)->depth;
    if (rc != QDialog::Accepted) {
        pfd->lReturn = DID_CANCEL;
        return hwndOwner != 0 ? hwndOwner : HWND_DESKTOP;
    }
    QFont f = dialog.selectedFont();
    pfd->fAttrs = fattrsFromFont(f);
    double ps =
        f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / WinQueryFontResolution(TRUE);
    pfd->fxPointSize = static_cast<FIXED>(std::lround(ps * 65536.0));
    pfd->sNominalPointSize = static_cast<SHORT>(std::lround(ps * 10));
    pfd->usWeight = static_cast<USHORT>(std::clamp(f.weight() / 100, 1, 9));
    if (pfd->pszFamilyname != nullptr && pfd->usFamilyBufLen > 0)
        copyOut(fromQt(f.family()), pfd->usFamilyBufLen, pfd->pszFamilyname);
    pfd->lReturn = DID_OK;
    return hwndOwner != 0 ? hwndOwner : HWND_DESKTOP;
}
