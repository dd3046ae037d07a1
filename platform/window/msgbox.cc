// Message boxes over QMessageBox, and alarms through the kernel's tones.
// TESSARO_MSGBOX_ANSWER=default presses each box's default button at once
// (for unattended runs); the test hook can choose any button.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#include "platform/kernel/tones.h"
#include "platform/window/internal.h"

using namespace winimpl;

namespace {

struct ButtonDef {
    ULONG id;
    QMessageBox::StandardButton standard;
};

std::vector<ButtonDef> buttonsFor(ULONG style) {
    switch (style & 0x000F) {
        case MB_OKCANCEL:
            return {{MBID_OK, QMessageBox::Ok}, {MBID_CANCEL, QMessageBox::Cancel}};
        case MB_RETRYCANCEL:
            return {{MBID_RETRY, QMessageBox::Retry}, {MBID_CANCEL, QMessageBox::Cancel}};
        case MB_ABORTRETRYIGNORE:
            return {{MBID_ABORT, QMessageBox::Abort},
                    {MBID_RETRY, QMessageBox::Retry},
                    {MBID_IGNORE, QMessageBox::Ignore}};
        case MB_YESNO:
            return {{MBID_YES, QMessageBox::Yes}, {MBID_NO, QMessageBox::No}};
        case MB_YESNOCANCEL:
            return {{MBID_YES, QMessageBox::Yes},
                    {MBID_NO, QMessageBox::No},
                    {MBID_CANCEL, QMessageBox::Cancel}};
        case MB_CANCEL:
            return {{MBID_CANCEL, QMessageBox::Cancel}};
        case MB_ENTER:
            return {{MBID_ENTER, QMessageBox::NoButton}};
        case MB_ENTERCANCEL:
            return {{MBID_ENTER, QMessageBox::NoButton}, {MBID_CANCEL, QMessageBox::Cancel}};
        default:
            return {{MBID_OK, QMessageBox::Ok}};
    }
}

}  // namespace

ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ text, PCSZ title, USHORT, ULONG flStyle) {
    if (!isGuiThread()) return MBID_ERROR;
    Window* owner = lookup(hwndOwner);
    QWidget* parent = owner != nullptr && owner->widget ? owner->widget->window() : nullptr;
    QMessageBox box(parent);
    box.setWindowTitle(toQt(title != nullptr ? title : "Error"));
    box.setText(toQt(text != nullptr ? text : ""));
    switch (flStyle & 0x00F0) {
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    std::vector<ButtonDef> defs = buttonsFor(flStyle);
    std::vector<std::pair<QAbstractButton*, ULONG>> buttons;
    for (const ButtonDef& d : defs) {
        QAbstractButton* b = d.standard != QMessageBox::NoButton
                                 ? static_cast<QAbstractButton*>(box.addButton(d.standard))
                                 : static_cast<QAbstractButton*>(box.addButton(
                                       QStringLiteral("Enter"), QMessageBox::AcceptRole));
        buttons.emplace_back(b, d.id);
        if (d.id == MBID_CANCEL) box.setEscapeButton(b);
    }
    if (flStyle & MB_HELP) buttons.emplace_back(box.addButton(QMessageBox::Help), MBID_HELP);
    std::size_t def = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
    if (def >= buttons.size()) def = 0;
    box.setDefaultButton(static_cast<QPushButton*>(buttons[def].first));
    box.setWindowModality(Qt::ApplicationModal);
    if (flStyle & MB_SYSTEMMODAL) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    ULONG answer = 0;
    void* user = nullptr;
    if (PFNMSGBOXHOOK hook = messageBoxHook(&user)) answer = hook(text, title, flStyle, user);
    if (answer == 0) {
        const char* env = std::getenv("TESSARO_MSGBOX_ANSWER");
        if (env != nullptr && std::strcmp(env, "default") == 0) answer = buttons[def].second;
    }
    if (answer != 0) {
        QAbstractButton* press = nullptr;
        for (auto& [b, id] : buttons)
            if (id == answer) press = b;
        if (press == nullptr) return MBID_ERROR;
        QTimer::singleShot(0, press, [press] { press->click(); });
    }
    ++currentQueue(true)->depth;  // posted messages keep flowing inside the box
    box.exec();
    --currentQueue(true)->depth;
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [b, id] : buttons)
        if (b == clicked) return id;
    return MBID_CANCEL;
}

BOOL WinAlarm(HWND, ULONG rgfType) {
    switch (rgfType) {
        case WA_WARNING:
            return DosBeep(880, 100) == 0 ? TRUE : FALSE;
        case WA_NOTE:
            return DosBeep(440, 100) == 0 ? TRUE : FALSE;
        case WA_ERROR:
            return DosBeep(220, 250) == 0 ? TRUE : FALSE;
        default:
            return FALSE;
    }
}
