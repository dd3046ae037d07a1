// A modal dialog blocks its owner's frame only: input through the window
// system's own path still reaches the program's other frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "platform/window/tests/harness.h"

namespace {

constexpr ULONG ID_OWNER = 4200, ID_OTHER = 4201, ID_DIALOG = 4202;
constexpr USHORT CMD_F9 = 5121;
std::vector<HWND> gCommands;  // the clients that got CMD_F9

MRESULT EXPENTRY RecordingClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == CMD_F9) {
        gCommands.push_back(hwnd);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND makeFrame(ULONG id, const char* title, HWND* client) {
    WinDefineAccelTable(0, id, {{AF_VIRTUALKEY, VK_F9, CMD_F9}});
    ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_ACCELTABLE;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "ModalityClient", title, 0, 0, id, client);
    WinSetWindowPos(frame, 0, 40, 60, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    return frame;
}

// F9 as the keyboard gives it to the top-level window titled title.
void pressF9In(const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title && w->windowHandle())
            QTest::keyClick(w->windowHandle(), Qt::Key_F9);
}

TEST(Dialog, AModalDialogBlocksItsOwnersFrameOnly) {
    TestAnchor();
    WinRegisterClass(TestAnchor(), "ModalityClient", RecordingClient, CS_SIZEREDRAW, 4);
    HWND ownerClient = 0, otherClient = 0;
    HWND owner = makeFrame(ID_OWNER, "Owner frame", &ownerClient);
    HWND other = makeFrame(ID_OTHER, "Other frame", &otherClient);
    WinDefineDialog(
        0, ID_DIALOG,
        {"Console Input", {{WC_BUTTON, USHORT(DID_OK), "OK", WS_VISIBLE | BS_DEFAULT}}});
    gCommands.clear();
    WinSetDialogHook(
        [](HWND dlg, ULONG, void*) {
            pressF9In("Owner frame");
            pressF9In("Other frame");
            WinDismissDlg(dlg, DID_OK);
        },
        nullptr);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, ownerClient, nullptr, 0, ID_DIALOG, nullptr), DID_OK);
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_EQ(gCommands, std::vector<HWND>{otherClient});
    pressF9In("Owner frame");  // no dialog: the owner takes keys again
    EXPECT_EQ(gCommands, (std::vector<HWND>{otherClient, ownerClient}));
    WinDestroyWindow(other);
    WinDestroyWindow(owner);
}

}  // namespace
