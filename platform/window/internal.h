// Private state of the window manager: the handle table, the per-thread
// queues and the helpers every part of the layer shares. Not for programs.
#pragma once

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/testing.h"
#include "platform/window/win.h"

class QAction;
class QMenu;
class QMenuBar;
class QEventLoop;
class QKeyEvent;
class QTimer;

namespace winimpl {

enum class Kind { Client, Frame, Control, Dialog, Menu, Object, Help };

struct ThreadQueue;

struct MenuItem {
    USHORT id = 0;
    USHORT style = MIS_TEXT;
    USHORT attr = 0;
    std::string text;  // code page, with '~' and "\t"
    QAction* action = nullptr;
    HWND submenu = 0;  // menu window of a MIS_SUBMENU
};

struct MenuData {
    std::vector<MenuItem> items;
    QMenuBar* bar = nullptr;  // a menu bar, or
    QMenu* menu = nullptr;    // a drop-down, or neither (system menu)
};

/// Per-window paint state of windows with a backing image.
struct PaintState {
    std::unique_ptr<QImage> backing;
    std::unique_ptr<QPainter> painter;
    HPS hps = 0;
    bool inPaintEvent = false;
    bool invalid = true;  // needs WM_PAINT at the next paint event
    bool blitPending = false;
    bool foreign = false;  // the painter draws for another thread than the GUI thread
    QRect updateRect;      // Qt rectangle of the current paint event
};

struct Window {
    HWND hwnd = 0;
    Kind kind = Kind::Object;
    std::string cls;
    PFNWP proc = nullptr;
    ULONG classStyle = 0;
    QPointer<QWidget> widget;
    QPointer<QWidget> hosted;  // a widget of another library filling a client (qt_host.h)
    std::shared_ptr<ThreadQueue> queue;
    HWND parent = 0;
    HWND owner = 0;
    USHORT id = 0;
    ULONG style = 0;
    std::vector<std::uintptr_t> words;
    std::string text;            // text of windows without a text widget
    std::vector<HWND> children;  // z-order, topmost first
    std::map<ULONG, std::vector<BYTE>> presParams;
    std::unique_ptr<MenuData> menu;
    std::unique_ptr<PaintState> paint;
    std::map<ULONG, QTimer*> timers;
    HDC hdc = 0;  // window device context, once opened
    // Frame parts.
    ULONG frameFlags = 0;
    HWND client = 0;
    HWND menuBar = 0;
    HWND sysMenu = 0;
    HWND vscroll = 0;
    HWND hscroll = 0;
    std::atomic<HACCEL> accel{0};  // set from any thread, read by the key filter and the frame
    HWND helpInstance = 0;
    int programSizing = 0;  // the layer or the program changes the frame's size or state now
    // A top-level's outer rect as the program last set it (Qt coordinates)
    // and the decoration it was reckoned with; set again once when the window
    // manager's decoration turns out otherwise (settlePlacement).
    QRect placedRect;
    QSize placedDeco;
    bool placed = false;
    // Dialog state.
    ULONG dlgId = 0;
    HMODULE_W dlgModule = 0;  // the module the template came from (its SS_BITMAP, SS_ICON)
    ULONG dlgResult = 0;
    std::atomic<bool> dismissed{false};  // read by the owner's modal loop on its own thread
    QEventLoop* dlgLoop = nullptr;
    // Control data (owned by the control's own code).
    std::shared_ptr<void> ext;
    bool destroying = false;
};

/// A message sent from another thread, or a layer call (call) that another
/// thread has the GUI thread run for it, acting for that thread's queue.
struct SendRequest {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    const std::function<void()>* call = nullptr;
    std::shared_ptr<ThreadQueue> actingFor;
    MRESULT result = nullptr;
    bool done = false;
    bool served = false;  // false when the queue closed before it was served
    std::shared_ptr<ThreadQueue> replyTo;
};

/// The message queue of one thread.
struct ThreadQueue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<QMSG> posted;
    std::deque<SendRequest*> sends;
    std::thread::id thread;
    HMQ hmq = 0;
    HAB hab = 0;
    bool cancelShutdown = false;
    bool open = true;
    QObject* pump = nullptr;  // on the application's thread only
    bool wakePending = false;
    bool nudged = false;                             // a modal loop's end may have come
    std::set<std::pair<HWND, ULONG>> timersPending;  // WM_TIMERs queued and not yet taken
    std::deque<std::function<void()>> calls;         // postToGui's, for the GUI thread
    // Owner thread only:
    bool implicit = false;       // made by the layer; WinCreateMsgQueue adopts it
    bool getMsgWaiting = false;  // WinGetMsg is waiting at dispatch depth 0
    int depth = 0;  // procedures, waits for other threads and calls run for them, on this thread
};

// --- Handle table ---------------------------------------------------------------------
/// Adds a window; returns its new handle.
HWND allocate(std::unique_ptr<Window> w);
/// The window of a handle on the caller's thread, or nullptr.
Window* lookup(HWND hwnd);
/// Removes a handle; the record lives on until no procedure runs.
void release(HWND hwnd);
/// The queue a window's messages go to (any thread).
std::shared_ptr<ThreadQueue> queueOf(HWND hwnd);
/// Every live handle (application thread).
std::vector<HWND> allWindows();

// --- Queues and dispatch -----------------------------------------------------------------
/// The queue the caller acts for: its thread's own, or, inside a call the GUI
/// thread runs for another thread (runOnGui), that thread's.
std::shared_ptr<ThreadQueue> currentQueue(bool create);
/// The calling thread's own queue, where it waits and is woken.
std::shared_ptr<ThreadQueue> threadQueue(bool create);
std::shared_ptr<ThreadQueue> queueFromHandle(HMQ hmq);
/// Calls the window's procedure on its owner thread: directly there, else as
/// a send that waits for the answer.
MRESULT dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/// Serves the sends waiting in q (its owner thread).
void serviceSends(ThreadQueue& q);
/// Dispatches the posted messages waiting in q (its owner thread).
void drainPosted(ThreadQueue& q);
bool isGuiThread();
void ensureApplication();

// --- Windows of other threads ----------------------------------------------------------------
// Widgets live on the GUI thread. A call that touches them from another thread
// runs there through runOnGui, acting for the caller's queue, while the caller
// waits and serves the sends that reach it (so sends in both directions never
// deadlock); window procedures always run on their owner thread.
/// True on a thread other than the GUI thread of a widget application. Its calls
/// then fail (their error result) once the GUI thread has destroyed its queue.
bool awayFromGui();
/// awayFromGui() for a call on hwnd: false for object windows, which have no widget.
bool awayFromGui(HWND hwnd);
/// Runs call on the GUI thread for the caller; false when the GUI thread's queue is gone.
bool runOnGui(const std::function<void()>& call);
template <class R, class F>
R onGui(R fail, F&& f) {
    R r = fail;
    if (!runOnGui([&] { r = f(); })) return fail;
    return r;
}
/// A built-in window procedure that touches widgets: it runs on the GUI thread.
template <PFNWP Proc>
MRESULT guiProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (awayFromGui()) return onGui<MRESULT>(nullptr, [&] { return Proc(hwnd, msg, mp1, mp2); });
    return Proc(hwnd, msg, mp1, mp2);
}
/// While one lives, the GUI thread waiting for another thread's answer runs no
/// Qt events (it paints: Qt's painting is not re-entrant). Otherwise it does,
/// so that a dialog or box the other thread opens meanwhile works.
class PaintingNow {
  public:
    PaintingNow();
    ~PaintingNow();
    PaintingNow(const PaintingNow&) = delete;
    PaintingNow& operator=(const PaintingNow&) = delete;
};
/// Wakes q's thread so that its modal loop looks at its end condition again.
void nudge(ThreadQueue& q);
/// Runs the calling thread's messages (not the GUI thread) until done() holds.
void runModalLoop(const std::function<bool()>& done);
/// Posts WM_TIMER unless one for the same window and timer still waits.
void postTimer(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, ULONG id);
/// Takes a stopped timer's waiting WM_TIMER out of the queue.
void dropTimer(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, ULONG id);
/// Runs call on the GUI thread from its event loop, without waiting (from any
/// thread; nothing happens once the GUI thread's queue is gone).
void postToGui(std::function<void()> call);
/// The window's procedure, read under the table's lock (0 for no window).
PFNWP procOf(HWND hwnd);
void setProc(HWND hwnd, PFNWP proc);
/// True at the first offer of the key press being delivered, false when Qt
/// offers the same press again to a parent widget.
bool firstKeyOffer();
/// Milliseconds since the window system started.
ULONG tickCount();

// --- Code page -----------------------------------------------------------------------------
QString toQt(const char* text, int length = -1);
QString toQt(const std::string& text);
std::string fromQt(const QString& text);
/// Platform text with '~' mnemonics as Qt text with '&'.
QString mnemonicToQt(const std::string& text);
/// Copies text into buffer of cchMax bytes (NUL-terminated); returns the characters copied.
LONG copyOut(const std::string& text, LONG cchMax, char* buffer);

// --- Geometry -------------------------------------------------------------------------------
int screenWidth();
int screenHeight();
/// Height of the area a window's coordinates are relative to.
int parentHeight(const Window& w);
/// Qt rectangle (in the parent widget, or the screen) of platform x, y, cx, cy.
QRect toQtRect(const Window& w, LONG x, LONG y, LONG cx, LONG cy);
/// Platform rectangle of the window in its parent: x, y, cx, cy.
void platformRect(const Window& w, LONG* x, LONG* y, LONG* cx, LONG* cy);
/// Keeps children placed by coordinates at their distance from the bottom when h changes.
void keepChildrenAtBottom(QWidget* parent, int oldHeight, int newHeight);
/// Screen position (platform) of a point in a window.
POINTL toScreen(HWND hwnd, POINTL p);
POINTL fromScreen(HWND hwnd, POINTL p);
/// The pel row of an area `rows` high counted from the other edge: platform
/// rows count from the bottom, Qt's from the top (its own inverse).
int flipRow(int rows, int row);
/// A pel of a widget (or of the screen) in Qt coordinates from platform ones, and back.
QPoint toQtPel(const QWidget* widget, LONG x, LONG y);
POINTL toPlatformPel(const QWidget* widget, QPoint p);
QPoint toQtScreen(POINTL p);
POINTL toPlatformScreen(QPoint p);

// --- Windows ---------------------------------------------------------------------------------
struct ClassInfo {
    PFNWP proc;
    ULONG style;
    ULONG cbWindowData;
};
bool findClass(const std::string& name, ClassInfo* info);
/// Registers the built-in control procedures (once).
void registerControlClasses();
/// Creates the Qt widget of a standard control; nullptr when cls is no control class.
QWidget* createControlWidget(Window& w, QWidget* parentWidget, PVOID ctlData);
/// Control text access: true when handled.
bool controlSetText(Window& w, const std::string& text);
bool controlQueryText(Window& w, std::string* text);
/// A list box keeps whole lines: adjusts a new height (and y, so the top edge stays).
void adjustControlSize(Window& w, LONG* y, LONG* cy);
/// Applies the colour presentation parameters to a control's palette.
void applyPresParams(Window& w);
/// Creates a window as WinCreateWindow does, with the widget placed into parentWidget.
HWND createWindow(HWND hwndParent, const char* cls, const char* text, ULONG style, LONG x, LONG y,
                  LONG cx, LONG cy, HWND owner, ULONG id, PVOID ctlData, QWidget* parentWidget,
                  bool placeByCoords);
/// WinDestroyWindow without the owner check: the window and its children.
void destroyWindow(HWND hwnd);
/// Sends WM_CONTROL (id, code) with mp2 to the window's owner.
void notifyOwner(HWND hwnd, USHORT code, MPARAM mp2);
/// The frame or dialog a window belongs to (itself when it is one).
HWND topLevelOf(HWND hwnd);
/// The handle of the window a widget belongs to (searching up), 0 when none.
HWND handleOfWidget(const QObject* widget);
void setHandleOfWidget(QObject* widget, HWND hwnd);

// --- Frames, menus, accelerators ---------------------------------------------------------------
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/// Marks the frame's size and state changes of its lifetime as the program's
/// own: they are not snapped to the frame's track grid nor offered for veto.
class FrameSizing {
  public:
    explicit FrameSizing(HWND frame);
    ~FrameSizing();
    FrameSizing(const FrameSizing&) = delete;
    FrameSizing& operator=(const FrameSizing&) = delete;

  private:
    HWND frame_;
};
/// Minimises, maximises or restores a frame (SWP_MINIMIZE, SWP_MAXIMIZE,
/// SWP_RESTORE) unless its WM_MINMAXFRAME vetoes it; false when vetoed.
bool changeFrameState(HWND hwndFrame, ULONG state);
/// Creates the frame controls of fcf that the frame lacks (scroll bars, menu, system menu).
void addFrameControls(HWND hwndFrame, ULONG fcf, HMODULE_W hmod, ULONG idResources);
/// The GUI thread's parent of timers of windows without a widget.
QObject* timerHost();
MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/// Builds a menu window from a template under parent (a frame); bar: a menu bar.
HWND buildMenu(HWND hwndFrame, const std::vector<MENUITEMDEF>& items, bool bar, USHORT id);
HWND buildSystemMenu(HWND hwndFrame);
bool findMenuTemplate(HMODULE_W hmod, ULONG id, std::vector<MENUITEMDEF>* items);
bool findDialogTemplate(HMODULE_W hmod, ULONG id, DLGDEF* def);
bool accelTable(HACCEL haccel, std::vector<ACCEL>* table);
/// Image resource (RT_BITMAP or RT_POINTER) id of a module and its hot spot
/// (Qt coordinates); false, with PMERR_RESOURCE_NOT_FOUND, when missing.
bool resourceImage(HMODULE_W hmod, USHORT type, ULONG id, QImage* image, QPoint* hotSpot);
/// The picture a static control styled SS_BITMAP or SS_ICON shows for its text "#id".
bool staticControlImage(const Window& w, QImage* image);
/// FCF_ICON: the frame's icon from pointer id of the module (kept as it is when missing).
void setFrameIcon(HWND hwndFrame, HMODULE_W hmod, ULONG id);
/// A pointer made from an image (WinLoadPointer, WinCreatePointerFromText).
HPOINTER addPointer(const QImage& image, QPoint hotSpot);
/// Sets the calling thread's last error (WinGetLastError).
void setLastError(ULONG code);
/// The attribute of item id in a menu (and its submenus); -1 when there is none.
int menuItemAttr(HWND hwndMenu, USHORT id);
/// Translates a WM_CHAR by an accelerator table into the command it gives
/// (pqmsg rewritten: WM_COMMAND, WM_SYSCOMMAND or WM_HELP to hwndFrame, or
/// WM_NULL for a command whose menu item is disabled); false when no entry matches.
bool translateAccel(HWND hwndFrame, HACCEL haccel, QMSG* pqmsg);
/// A top-level frame moved or sized: when its decoration differs from the
/// one its placement was reckoned with, its outer rect is set again (once).
void settlePlacement(HWND hwnd);
/// Installs the event filter that translates accelerators and F1.
void installKeyFilter();

// --- Keys and mouse ---------------------------------------------------------------------------
struct KeyInfo {
    USHORT fs = 0;
    UCHAR ch = 0;
    USHORT vk = 0;
    UCHAR scan = 0;
    UCHAR repeat = 1;
};
/// Translates a Qt key event to WM_CHAR's fields.
KeyInfo translateKey(const QKeyEvent& e, bool up);
/// The key table: the platform's scan code (0: none) and the Qt key of a host
/// key code, and the host key code of a Qt key (its main key, not the keypad's).
UCHAR scanOfHostKey(quint32 keycode);
int qtKeyOfHostKey(quint32 keycode);
quint32 hostKeyOfQtKey(int qtKey);
USHORT keyboardFlags();
/// The window that last lost the focus (for WM_SETFOCUS of the one gaining it).
HWND lastFocusLost();

// --- Help
// -----------------------------------------------------------------------------------------
/// F1 or WM_HELP in a frame or dialog: contextual help; true when a help instance took it.
bool helpRequest(HWND hwndTop, USHORT idItem);

// --- Test hooks
// ---------------------------------------------------------------------------------------
void runDialogHook(HWND hwndDlg, ULONG idDlg);
PFNMSGBOXHOOK messageBoxHook(void** user);
PFNFONTDLGHOOK fontDialogHook(void** user);

}  // namespace winimpl
