// Private state of the window manager: the handle table, the per-thread
// queues and the helpers every part of the layer shares. Not for programs.
#pragma once

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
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
    QRect updateRect;  // Qt rectangle of the current paint event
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
    HACCEL accel = 0;
    HWND helpInstance = 0;
    // Dialog state.
    ULONG dlgId = 0;
    HMODULE_W dlgModule = 0;  // the module the template came from (its SS_BITMAP, SS_ICON)
    ULONG dlgResult = 0;
    bool dismissed = false;
    QEventLoop* dlgLoop = nullptr;
    // Control data (owned by the control's own code).
    std::shared_ptr<void> ext;
    bool destroying = false;
};

struct SendRequest {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    MRESULT result = nullptr;
    bool done = false;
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
    // Owner thread only:
    bool getMsgWaiting = false;  // WinGetMsg is waiting at dispatch depth 0
    int depth = 0;               // window procedures running on this thread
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
std::shared_ptr<ThreadQueue> currentQueue(bool create);
std::shared_ptr<ThreadQueue> queueFromHandle(HMQ hmq);
/// Calls the window's procedure on the caller's thread.
MRESULT dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/// Serves the sends waiting in q (its owner thread).
void serviceSends(ThreadQueue& q);
/// Dispatches the posted messages waiting in q (its owner thread).
void drainPosted(ThreadQueue& q);
bool isGuiThread();
void ensureApplication();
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
/// Sends WM_CONTROL (id, code) with mp2 to the window's owner.
void notifyOwner(HWND hwnd, USHORT code, MPARAM mp2);
/// The frame or dialog a window belongs to (itself when it is one).
HWND topLevelOf(HWND hwnd);
/// The handle of the window a widget belongs to (searching up), 0 when none.
HWND handleOfWidget(const QObject* widget);
void setHandleOfWidget(QObject* widget, HWND hwnd);

// --- Frames, menus, accelerators ---------------------------------------------------------------
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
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
/// Accelerator translation for a key going to a widget of frame hwndFrame: true when taken.
bool translateAccel(HWND hwndFrame, USHORT fs, UCHAR ch, USHORT vk);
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
