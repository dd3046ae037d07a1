// Message boxes over QMessageBox, and alarms through the kernel's tones.
// TESSARO_MSGBOX_ANSWER=default presses each box's default button at once
// (for unattended runs); the test hook can choose any button.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/kernel/tones.h"
#include "platform/window/internal.h"

using namespace winimpl;

namespace {

constexpr ULONG kDefaultButton = 0xFFFE;  // presetAnswer: the box's default button

// One button of a style: the MBID_* the caller gets back and the Qt button that shows it. NoButton
// in standard marks a button that Qt has no standard form for; build() then adds one with its own
// text.
struct ButtonDef {
    ULONG id;
    QMessageBox::StandardButton standard;
};

// Only the low four bits choose the set, so 0x2104 (MB_HELP, MB_DEFBUTTON2, MB_YESNO) gives Yes
// and No. The order matters: the MB_DEFBUTTON* flags count positions in this list. MB_OK and the
// unused values 9 to 15 fall to the default, a single OK button.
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

/// A box with its buttons, built on the GUI thread.
struct Box {
    std::unique_ptr<QMessageBox> box;
    // Pairs in the order the buttons were added, with Help last. The pointers belong to the box
    // and die with it.
    std::vector<std::pair<QAbstractButton*, ULONG>> buttons;
    std::size_t def = 0;

    // Turns the button Qt reports as clicked into its MBID_*. A pointer that is not in the list,
    // null included, counts as Cancel.
    ULONG idOf(QAbstractButton* clicked) const {
        for (auto& [b, id] : buttons)
            if (b == clicked) return id;
        return MBID_CANCEL;
    }
    QAbstractButton* button(ULONG id) const {
        for (auto& [b, bid] : buttons)
            if (bid == id) return b;
        return nullptr;
    }
};

// Fills b for both the GUI thread and the worker path without showing it; the callers set the
// modality and start it. An owner that lookup() does not find, or that has no widget, leaves the
// box without a parent.
void build(Box& b, HWND hwndOwner, PCSZ text, PCSZ title, ULONG flStyle) {
    Window* owner = lookup(hwndOwner);
    // The parent is the top-level window around the owner, so a child control as owner still ties
    // the box to its whole window.
    QWidget* parent = owner != nullptr && owner->widget ? owner->widget->window() : nullptr;
    b.box = std::make_unique<QMessageBox>(parent);
    QMessageBox& box = *b.box;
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
    for (const ButtonDef& d : buttonsFor(flStyle)) {
        QAbstractButton* button = d.standard != QMessageBox::NoButton
                                      ? static_cast<QAbstractButton*>(box.addButton(d.standard))
                                      : static_cast<QAbstractButton*>(box.addButton(
                                            QStringLiteral("Enter"), QMessageBox::AcceptRole));
        b.buttons.emplace_back(button, d.id);
        // Esc and the close button then report Cancel's button, which idOf() maps to MBID_CANCEL.
        if (d.id == MBID_CANCEL) box.setEscapeButton(button);
    }
    // Added after the style's own buttons so that it does not shift their positions for the
    // MB_DEFBUTTON* flags.
    if (flStyle & MB_HELP) b.buttons.emplace_back(box.addButton(QMessageBox::Help), MBID_HELP);
    b.def = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
    // A position beyond the last button falls back to the first: MB_OK with MB_DEFBUTTON2 asks for
    // index 1 of a list of one and gets 0. This keeps the index valid here and in press().
    if (b.def >= b.buttons.size()) b.def = 0;
    box.setDefaultButton(static_cast<QPushButton*>(b.buttons[b.def].first));
    if (flStyle & MB_SYSTEMMODAL) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

/// The button the test hook or TESSARO_MSGBOX_ANSWER presses (0: the user's choice).
ULONG presetAnswer(PCSZ text, PCSZ title, ULONG flStyle) {
    void* user = nullptr;
    if (PFNMSGBOXHOOK hook = messageBoxHook(&user)) {
        if (ULONG answer = hook(text, title, flStyle, user)) return answer;
    }
    const char* env = std::getenv("TESSARO_MSGBOX_ANSWER");
    if (env != nullptr && std::strcmp(env, "default") == 0) return kDefaultButton;
    return 0;
}

/// Presses the preset button once the box shows; false when the box has no such button.
bool press(Box& b, ULONG answer) {
    if (answer == 0) return true;
    QAbstractButton* button = answer == kDefaultButton ? b.buttons[b.def].first : b.button(answer);
    if (button == nullptr) return false;
    // The zero timer fires only when an event loop runs, so the click lands after the caller has
    // opened the box. With the button as context, the timer is dropped if the button is destroyed
    // first.
    QTimer::singleShot(0, button, [button] { button->click(); });
    return true;
}

/// A box of a thread other than the GUI thread: that thread's messages run
/// until it is answered; modal to its owner only.
ULONG boxOnWorker(HWND hwndOwner, PCSZ text, PCSZ title, ULONG flStyle) {
    ULONG answer = presetAnswer(text, title, flStyle);
    struct State {
        std::atomic<bool> done{false};
        std::atomic<ULONG> id{MBID_ERROR};
    };
    // Shared between the waiting thread and the slot on the GUI thread; the slot holds its own
    // reference, so the state outlives whichever side finishes first.
    auto state = std::make_shared<State>();
    // Must be fetched here: inside the onGui() lambda the running thread would be the GUI thread,
    // not the one to wake.
    auto me = threadQueue(true);
    Box b;
    bool shown = onGui(false, [&] {
        build(b, hwndOwner, text, title, flStyle);
        if (!press(b, answer)) return false;
        QMessageBox* box = b.box.get();
        // The id is stored before done, so the waiting loop never sees done with an old id. The
        // nudge then wakes that loop to test it. Capturing b by reference holds because this
        // function does not return before the box is destroyed below.
        QObject::connect(box, &QDialog::finished, box, [box, state, me, &b] {
            state->id = b.idOf(box->clickedButton());
            state->done = true;
            nudge(*me);
        });
        box->setWindowModality(box->parentWidget() != nullptr ? Qt::WindowModal : Qt::NonModal);
        // Unlike exec(), open() returns at once, so the GUI thread goes on serving other windows
        // while the worker waits.
        box->open();
        return true;
    });
    if (shown) runModalLoop([&] { return state->done.load(); });
    // Widgets must be destroyed on the GUI thread; without this step the destructor of b would
    // delete the box on the worker.
    onGui(false, [&] {
        b.box.reset();
        return true;
    });
    return shown ? state->id.load() : MBID_ERROR;
}

}  // namespace

ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ text, PCSZ title, USHORT, ULONG flStyle) {
    if (awayFromGui()) return boxOnWorker(hwndOwner, text, title, flStyle);
    if (!isGuiThread()) return MBID_ERROR;
    Box b;
    build(b, hwndOwner, text, title, flStyle);
    b.box->setWindowModality(Qt::ApplicationModal);
    // An answer the box has no button for ends the call before anything is shown. Otherwise the
    // click is already queued when exec() starts its loop.
    if (!press(b, presetAnswer(text, title, flStyle))) return MBID_ERROR;
    ++threadQueue(true)->depth;  // posted messages keep flowing inside the box
    b.box->exec();
    --threadQueue(true)->depth;
    return b.idOf(b.box->clickedButton());
}

// DosBeep's result 0 becomes TRUE and any other FALSE. An unknown alarm value sounds nothing and
// gives FALSE.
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
