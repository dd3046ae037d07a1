// A window program for the start-up benchmark: a frame with a menu and a
// list box of 300 lines; it ends at its client's first paint. With "--qt" the
// same window is built with Qt directly, as the baseline.
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QTimer>

#include <cstring>
#include <string>

#include "platform/window/win.h"

namespace {

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            HWND list = WinCreateWindow(hwnd, WC_LISTBOX, "", WS_VISIBLE | LS_HORZSCROLL, 0, 0, 400,
                                        300, hwnd, HWND_TOP, 13, nullptr, nullptr);
            for (int i = 0; i < 300; ++i) {
                std::string t = "line " + std::to_string(i);
                // t ends with this pass, so the item is sent, not posted: the call returns only
                // after the list box has handled it.
                WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t.c_str()));
            }
            return nullptr;
        }
        case WM_PAINT: {
            // Nothing is drawn; the pair only marks the client as painted. The posted WM_QUIT then
            // makes WinGetMsg return false, which ends the loop in runFacade.
            HPS hps = WinBeginPaint(hwnd, 0, nullptr);
            WinEndPaint(hps);
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

int runFacade() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "BenchClient", ClientProc, CS_SIZEREDRAW, 4);
    // The menu is defined under the number 1, which WinCreateStdWindow is given below together
    // with FCF_MENU, so it has to exist before the frame is made.
    WinDefineMenu(
        0, 1,
        {{10, "~File", MIS_SUBMENU, 0, {{2, "~Close\tF3"}, {11, "~Log new lines\tAlt+L"}}},
         {15, "~Pause"},
         {16, "~Help", MIS_HELP}});
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX |
                FCF_SHELLPOSITION | FCF_TASKLIST;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "BenchClient", "Murmur - 2.50",
                                    0, 0, 1, &client);
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}

class Client : public QWidget {
  protected:
    // The zero timer fires from the event loop, so quit comes only after this paint event has
    // returned, much as the posted WM_QUIT does in the other variant.
    void paintEvent(QPaintEvent*) override { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }
};

// Repeats the facade's menu texts, the 400 by 300 list and its 300 lines, so that both variants do
// comparable work; a change to one belongs in the other too.
int runQt(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    QMenu* file = w.menuBar()->addMenu("&File");
    file->addAction("&Close\tF3");
    file->addAction("&Log new lines\tAlt+L");
    w.menuBar()->addAction("&Pause");
    w.menuBar()->addAction("&Help");
    auto* c = new Client;
    // The list belongs to c, and setCentralWidget hands c to w, so nothing is deleted by hand.
    auto* list = new QListWidget(c);
    list->setGeometry(0, 0, 400, 300);
    for (int i = 0; i < 300; ++i) list->addItem(QString("line %1").arg(i));
    w.setCentralWidget(c);
    w.resize(480, 360);
    w.show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--qt") == 0) return runQt(argc, argv);
    return runFacade();
}
