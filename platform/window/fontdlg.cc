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

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/window/fontdlg.h"
#include "platform/window/internal.h"
#include "platform/window/testing.h"

namespace winimpl {

// A positive pointSize wins over the record's pixel height. With neither, the font keeps Qt's
// default size.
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
        // The hint steers Qt's choice of a substitute when the named face is not installed.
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
    // QFontInfo describes the font Qt really matched, which may differ from the one f asks for.
    fa.fsType = QFontInfo(f).fixedPitch() ? FATTR_TYPE_FIXED : 0;
    fa.fsFontUse = FATTR_FONTUSE_OUTLINE;
    return fa;
}

}  // namespace winimpl

using namespace winimpl;

LONG WinQueryFontResolution(BOOL fVertical) {
    if (awayFromGui()) return onGui<LONG>(96, [&] { return WinQueryFontResolution(fVertical); });
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen 96 dpi is assumed, which also keeps the division in finish away from zero.
    if (s == nullptr) return 96;
    return static_cast<LONG>(
        std::lround(fVertical ? s->logicalDotsPerInchY() : s->logicalDotsPerInchX()));
}

namespace {

/// The dialog and what the test hook is told and answers.
struct FontRun {
    std::unique_ptr<QFontDialog> dialog;
    // The next three fields carry the start font to the hook and bring its choice back, in the
    // same storage.
    char family[64] = {};
    LONG size = 0;
    USHORT fs = 0;
    ULONG answer = 0;  // the hook's DID_OK or DID_CANCEL; 0: the user's choice
};

void build(FontRun& r, HWND hwndOwner, const FONTDLG& fd) {
    // 16.16 fixed point: 786432 / 65536 = 12 points. Zero or less becomes 0, which below means
    // that no point size was given.
    double points = fd.fxPointSize > 0 ? fd.fxPointSize / 65536.0 : 0;
    QFont start;
    if (fd.fl & FNTS_INITFROMFATTRS) {
        start = fontFromFattrs(fd.fAttrs, points);
    } else {
        if (fd.pszFamilyname != nullptr && fd.pszFamilyname[0] != 0)
            start.setFamily(toQt(fd.pszFamilyname));
        if (points > 0) start.setPointSizeF(points);
    }
    Window* owner = lookup(hwndOwner);
    r.dialog = std::make_unique<QFontDialog>(
        start, owner != nullptr && owner->widget ? owner->widget->window() : nullptr);
    QFontDialog& dialog = *r.dialog;
    // The preview text is set through the dialog's child widgets, which a native dialog would not
    // offer.
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    if (fd.pszTitle != nullptr) dialog.setWindowTitle(toQt(fd.pszTitle));
    // QFontDialog has no call for its sample text, so the sample field is found as the line edit
    // whose parent is a group box; other line edits are left alone.
    if (fd.pszPreview != nullptr)
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
            if (qobject_cast<QGroupBox*>(e->parentWidget()) != nullptr)
                e->setText(toQt(fd.pszPreview));
    copyOut(fromQt(start.family()), sizeof r.family, r.family);
    // pointSizeF() is -1 for a font sized in pixels, so a start font built from lMaxBaselineExt is
    // told to the hook as 10 points.
    r.size = static_cast<LONG>(std::lround(start.pointSizeF() > 0 ? start.pointSizeF() : 10));
    r.fs = fattrsFromFont(start).fsSelection;
}

/// Asks the test hook (on the caller's thread) what the user would choose.
void askHook(FontRun& r) {
    void* user = nullptr;
    if (PFNFONTDLGHOOK hook = fontDialogHook(&user))
        r.answer = hook(r.family, &r.size, &r.fs, user);
}

/// Makes the dialog give the hook's answer once it shows.
void answerFromHook(FontRun& r) {
    if (r.answer == 0) return;
    FATTRS chosen;
    copyOut(r.family, sizeof chosen.szFacename, chosen.szFacename);
    chosen.fsSelection = r.fs;
    QFont f = fontFromFattrs(chosen, r.size);
    QFontDialog* dialog = r.dialog.get();
    bool ok = r.answer == DID_OK;
    // The zero timer fires once an event loop runs, that is after exec() or open() has begun, so
    // accept() or reject() ends a dialog that is already up. The font and the flag are captured by
    // value because this function has returned by then; with the dialog as context, the timer
    // lapses if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, f, ok] {
        dialog->setCurrentFont(f);
        if (ok)
            dialog->accept();
        else
            dialog->reject();
    });
}

void finish(const QFontDialog& dialog, bool accepted, PFONTDLG pfd) {
    // On cancel lReturn is the one field written; the caller's font, size and family stay as they
    // were.
    if (!accepted) {
        pfd->lReturn = DID_CANCEL;
        return;
    }
    QFont f = dialog.selectedFont();
    pfd->fAttrs = fattrsFromFont(f);
    // A font sized in pixels is converted through the vertical resolution: 16 pixels at 96 dpi
    // give 16 * 72 / 96 = 12 points.
    double ps =
        f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / WinQueryFontResolution(TRUE);
    // For 12 points this stores 786432, and the nominal size below becomes 120.
    pfd->fxPointSize = static_cast<FIXED>(std::lround(ps * 65536.0));
    pfd->sNominalPointSize = static_cast<SHORT>(std::lround(ps * 10));
    // Qt's weight of 400 becomes 4 and 700 becomes 7; the clamp holds odd weights within 1 to 9.
    pfd->usWeight = static_cast<USHORT>(std::clamp(f.weight() / 100, 1, 9));
    if (pfd->pszFamilyname != nullptr && pfd->usFamilyBufLen > 0)
        copyOut(fromQt(f.family()), pfd->usFamilyBufLen, pfd->pszFamilyname);
    pfd->lReturn = DID_OK;
}

/// The font dialog of a thread other than the GUI thread: that thread's
/// messages run until it closes; modal to its owner only.
void fontDialogOnWorker(HWND hwndOwner, PFONTDLG pfd) {
    FontRun r;
    // -1 means still open. QDialog's own codes are 0 for rejected and 1 for accepted, so the modal
    // loop below waits for a value of 0 or more.
    std::atomic<int> result{-1};
    // Taken here, on the calling thread; inside the lambdas, which run for the GUI thread, the
    // same call would not name this thread's queue.
    auto me = threadQueue(true);
    if (!onGui(false, [&] {
            build(r, hwndOwner, *pfd);
            return true;
        })) {
        pfd->lReturn = DID_CANCEL;
        return;
    }
    // Called between the two trips to the GUI thread, so the hook runs on the caller's thread.
    askHook(r);
    onGui(false, [&] {
        QFontDialog* dialog = r.dialog.get();
        QObject::connect(dialog, &QDialog::finished, dialog, [&result, me](int rc) {
            // Stored before the nudge, so that the woken loop finds the result when it tests its
            // condition.
            result = rc;
            nudge(*me);
        });
        dialog->setWindowModality(dialog->parentWidget() != nullptr ? Qt::WindowModal
                                                                    : Qt::NonModal);
        answerFromHook(r);
        // open() returns at once, unlike exec(), so the GUI thread is free while this thread waits
        // in its own loop.
        dialog->open();
        return true;
    });
    runModalLoop([&] { return result.load() >= 0; });
    onGui(false, [&] {
        finish(*r.dialog, result.load() == QDialog::Accepted, pfd);
        // Destroyed here because a widget must be deleted on the GUI thread; left to r's
        // destructor it would go on the worker.
        r.dialog.reset();
        return true;
    });
}

}  // namespace

HWND WinFontDlg(HWND, HWND hwndOwner, PFONTDLG pfd) {
    if (pfd == nullptr) return 0;
    if (awayFromGui()) {
        fontDialogOnWorker(hwndOwner, pfd);
        return hwndOwner != 0 ? hwndOwner : HWND_DESKTOP;
    }
    if (!isGuiThread()) return 0;
    FontRun r;
    build(r, hwndOwner, *pfd);
    askHook(r);
    answerFromHook(r);
    // exec() runs a nested event loop; the queue's depth is one higher for just that time, so the
    // two changes must stay paired.
    ++threadQueue(true)->depth;
    int rc = r.dialog->exec();
    --threadQueue(true)->depth;
    finish(*r.dialog, rc == QDialog::Accepted, pfd);
    return hwndOwner != 0 ? hwndOwner : HWND_DESKTOP;
}
