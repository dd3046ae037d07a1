// The handle table, the per-thread message queues, posting, sending, the
// message loop and the hand-over of widget work to the GUI thread.
//
// Posted messages wait in the target thread's queue. A thread waiting in
// WinGetMsg takes them out itself; anywhere else (a modal loop, a test driving
// events) the queue's pump dispatches them as they arrive, so they are never
// stuck behind a nested loop. A send from another thread waits in the target's
// queue and is served at the next event of that thread, also inside nested
// loops; the sender meanwhile serves the sends that reach its own queue, so
// two threads sending to each other do not deadlock. A call that another
// thread needs the GUI thread to run (its widgets live there) travels the
// same way, as a send that carries the call.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <chrono>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define TESSARO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#include <sanitizer/tsan_interface.h>
#define TESSARO_TSAN 1
#endif
#endif

#include "platform/graphics/spooler.h"
#include "platform/window/internal.h"

namespace winimpl {

namespace {

constexpr QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x51);

struct Table {
    std::mutex m;
    std::vector<std::unique_ptr<Window>> entries;
    std::vector<USHORT> generation;
    std::vector<std::unique_ptr<Window>> graveyard;
    std::map<HMQ, std::weak_ptr<ThreadQueue>> queues;
    std::shared_ptr<ThreadQueue> gui;  // the GUI thread's queue
    HMQ nextQueue = 1;
};

Table& table() {
    static Table* t = new Table;  // lives until exit: worker threads may post late
    return *t;
}

void closeQueue(ThreadQueue& q);
void destroyWindowsOf(const std::shared_ptr<ThreadQueue>& q);

/// The thread's queue. A worker's closes when the thread ends, so that sends
/// to its windows fail instead of waiting for ever, and its windows go.
struct QueueSlot {
    std::shared_ptr<ThreadQueue> q;
    ~QueueSlot() {
        if (!q || q->pump != nullptr) return;
        closeQueue(*q);
        destroyWindowsOf(q);
    }
};

thread_local QueueSlot tlsQueue;
thread_local std::shared_ptr<ThreadQueue> tlsActing;  // set while running a call for another thread
std::atomic<std::thread::id> gGuiThread{};

Window* lookupLocked(HWND hwnd) {  // table().m held
    auto& t = table();
    if ((hwnd & 0x80000000u) == 0) return nullptr;
    std::size_t index = hwnd & 0xFFFFu;
    if (index >= t.entries.size() || !t.entries[index]) return nullptr;
    if (t.entries[index]->hwnd != hwnd) return nullptr;
    return t.entries[index].get();
}

HWND makeHandle(std::size_t index, USHORT gen) {
    return 0x80000000u | (static_cast<ULONG>(gen & 0x7FFF) << 16) | static_cast<ULONG>(index);
}

const auto kStart = std::chrono::steady_clock::now();

#ifdef TESSARO_TSAN
char gPostedEvents;  // the sanitizer's token for events posted to the GUI thread
#endif

void wake(ThreadQueue& q) {  // q.m held
    q.cv.notify_all();
    if (q.pump != nullptr && !q.wakePending) {
        q.wakePending = true;
        auto* e = new QEvent(kWakeEvent);
#ifdef TESSARO_TSAN
        // Qt, not built with the sanitizer, hides the locks of its event queue from it.
        __tsan_release(&gPostedEvents);
#endif
        QCoreApplication::postEvent(q.pump, e);
    }
}

/// Records of destroyed windows are freed on the GUI thread once nothing runs there.
void buryDead() {
    std::vector<std::unique_ptr<Window>> dead;
    {
        std::lock_guard lock(table().m);
        dead.swap(table().graveyard);
    }
}

void buryWhenIdle(const ThreadQueue& q) {
    if (q.depth == 0 && q.pump != nullptr) buryDead();
}

/// Takes the first posted message (q.m held); a WM_TIMER frees its timer's mark.
QMSG popPosted(ThreadQueue& q) {
    QMSG m = q.posted.front();
    q.posted.pop_front();
    if (m.msg == WM_TIMER) q.timersPending.erase({m.hwnd, SHORT1FROMMP(m.mp1)});
    return m;
}

int gPainting = 0;  // PaintingNow on the GUI thread

/// Waits until req is answered, serving the sends that reach this thread. The
/// GUI thread runs its Qt events meanwhile (the answer wakes its pump), since
/// the other thread may need them, for a box it opens before it answers.
void waitReply(const SendRequest& req, ThreadQueue& me) {
    ++me.depth;
    for (;;) {
        std::unique_lock lock(me.m);
        if (req.done) break;
        if (!me.sends.empty()) {
            lock.unlock();
            serviceSends(me);
            continue;
        }
        if (me.pump != nullptr && gPainting == 0) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            continue;
        }
        me.cv.wait(lock);
    }
    --me.depth;
}

/// Queues req on target and waits for its answer; false when target is closed.
bool sendTo(ThreadQueue& target, SendRequest& req) {
    {
        std::lock_guard lock(target.m);
        if (!target.open) return false;
        target.sends.push_back(&req);
        wake(target);
    }
    waitReply(req, *req.replyTo);
    return req.served;
}

/// The windows of q whose parent is not q's too.
std::vector<HWND> rootsOf(const std::shared_ptr<ThreadQueue>& q) {
    std::vector<HWND> roots;
    std::lock_guard lock(table().m);
    for (auto& e : table().entries) {
        if (!e || e->queue != q) continue;
        Window* parent = lookupLocked(e->parent);
        if (parent == nullptr || parent->queue != q) roots.push_back(e->hwnd);
    }
    return roots;
}

/// Destroys the windows of a queue that closed; the GUI thread does it when it can.
void destroyWindowsOf(const std::shared_ptr<ThreadQueue>& q) {
    postToGui([q] {
        for (HWND h : rootsOf(q)) destroyWindow(h);
    });
}

/// Runs the calls posted for the GUI thread (from its event loop).
void runPostedCalls(ThreadQueue& q) {
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(q.m);
            if (q.calls.empty()) return;
            call = std::move(q.calls.front());
            q.calls.pop_front();
        }
        call();
    }
}

void closeQueue(ThreadQueue& q) {
    std::deque<SendRequest*> pending;
    {
        std::lock_guard lock(q.m);
        if (!q.open) return;
        q.open = false;
        pending.swap(q.sends);
        q.posted.clear();
        q.timersPending.clear();
    }
    for (SendRequest* r : pending) {
        std::lock_guard lock(r->replyTo->m);
        r->done = true;
        wake(*r->replyTo);
    }
    std::lock_guard lock(table().m);
    table().queues.erase(q.hmq);
}

}  // namespace

class Pump : public QObject {
  public:
    explicit Pump(const std::shared_ptr<ThreadQueue>& q) : q_(q) {}
    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        auto q = q_.lock();
        if (!q) return true;
        {
            std::lock_guard lock(q->m);
            q->wakePending = false;
        }
        serviceSends(*q);
        runPostedCalls(*q);
        if (!(q->getMsgWaiting && q->depth == 0)) drainPosted(*q);
        buryWhenIdle(*q);
        return true;
    }

  private:
    std::weak_ptr<ThreadQueue> q_;
};

HWND allocate(std::unique_ptr<Window> w) {
    auto& t = table();
    std::lock_guard lock(t.m);
    std::size_t index = 0;
    for (index = 1; index < t.entries.size(); ++index)
        if (!t.entries[index]) break;
    if (index >= 0xFFFF) return 0;
    if (index >= t.entries.size()) {
        t.entries.resize(index + 1);
        t.generation.resize(index + 1, 0);
    }
    USHORT gen = ++t.generation[index];
    HWND h = makeHandle(index, gen);
    w->hwnd = h;
    t.entries[index] = std::move(w);
    return h;
}

Window* lookup(HWND hwnd) {
    std::lock_guard lock(table().m);
    return lookupLocked(hwnd);
}

void release(HWND hwnd) {
    auto& t = table();
    std::lock_guard lock(t.m);
    if (lookupLocked(hwnd) == nullptr) return;
    std::size_t index = hwnd & 0xFFFFu;
    t.graveyard.push_back(std::move(t.entries[index]));
}

std::shared_ptr<ThreadQueue> queueOf(HWND hwnd) {
    std::lock_guard lock(table().m);
    Window* w = lookupLocked(hwnd);
    return w != nullptr ? w->queue : nullptr;
}

PFNWP procOf(HWND hwnd) {
    std::lock_guard lock(table().m);
    Window* w = lookupLocked(hwnd);
    return w != nullptr ? w->proc : nullptr;
}

void setProc(HWND hwnd, PFNWP proc) {
    std::lock_guard lock(table().m);
    if (Window* w = lookupLocked(hwnd)) w->proc = proc;
}

std::vector<HWND> allWindows() {
    std::lock_guard lock(table().m);
    std::vector<HWND> out;
    for (auto& s : table().entries)
        if (s) out.push_back(s->hwnd);
    return out;
}

bool isGuiThread() {
    return gGuiThread.load() == std::this_thread::get_id();
}

bool awayFromGui() {
    return gGuiThread.load() != std::thread::id{} && !isGuiThread();
}

bool awayFromGui(HWND hwnd) {
    if (!awayFromGui()) return false;
    std::lock_guard lock(table().m);
    Window* w = lookupLocked(hwnd);
    return w != nullptr && w->kind != Kind::Object;
}

bool runOnGui(const std::function<void()>& call) {
    std::shared_ptr<ThreadQueue> gui;
    {
        std::lock_guard lock(table().m);
        gui = table().gui;
    }
    if (isGuiThread() || gGuiThread.load() == std::thread::id{}) {
        call();
        return true;
    }
    if (!gui) return false;  // the GUI thread's queue is gone: the call fails
    SendRequest req;
    req.call = &call;
    req.actingFor = currentQueue(true);
    req.replyTo = threadQueue(true);
    return sendTo(*gui, req);
}

PaintingNow::PaintingNow() {
    ++gPainting;
}

PaintingNow::~PaintingNow() {
    --gPainting;
}

void postToGui(std::function<void()> call) {
    std::shared_ptr<ThreadQueue> gui;
    {
        std::lock_guard lock(table().m);
        gui = table().gui;
    }
    if (!gui) return;
    std::lock_guard lock(gui->m);
    if (!gui->open) return;
    gui->calls.push_back(std::move(call));
    wake(*gui);
}

void nudge(ThreadQueue& q) {
    std::lock_guard lock(q.m);
    q.nudged = true;
    wake(q);
}

void runModalLoop(const std::function<bool()>& done) {
    auto q = threadQueue(true);
    ++q->depth;
    for (;;) {
        serviceSends(*q);
        if (done()) break;
        QMSG m{};
        bool have = false;
        {
            std::unique_lock lock(q->m);
            auto ready = [&] {
                return !q->sends.empty() || q->nudged ||
                       (!q->posted.empty() && q->posted.front().msg != WM_QUIT);
            };
            if (!ready()) q->cv.wait(lock, ready);
            q->nudged = false;
            if (!q->posted.empty() && q->posted.front().msg != WM_QUIT) {
                m = popPosted(*q);
                have = true;
            }
        }
        if (have && m.hwnd != 0) dispatch(m.hwnd, m.msg, m.mp1, m.mp2);
    }
    --q->depth;
}

void postTimer(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, ULONG id) {
    std::lock_guard lock(q->m);
    if (!q->open || !q->timersPending.insert({hwnd, id}).second) return;
    q->posted.push_back(QMSG{hwnd, WM_TIMER, MPFROMSHORT(id), nullptr, tickCount(), {0, 0}, 0});
    wake(*q);
}

void dropTimer(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, ULONG id) {
    std::lock_guard lock(q->m);
    if (q->timersPending.erase({hwnd, id}) == 0) return;
    std::erase_if(q->posted, [&](const QMSG& m) {
        return m.msg == WM_TIMER && m.hwnd == hwnd && SHORT1FROMMP(m.mp1) == id;
    });
}

namespace {

bool* gKeyOffered = nullptr;  // of the key press being delivered

/// Marks each key press delivery. Qt offers a key that no widget accepted to
/// the parent widgets as the same event, and the application's event filters
/// see every step: the mark tells them it is one key.
class Application : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override {
#ifdef TESSARO_TSAN
        __tsan_acquire(&gPostedEvents);
#endif
        if (e->type() != QEvent::KeyPress) return QApplication::notify(receiver, e);
        bool offered = false;
        bool* outer = std::exchange(gKeyOffered, &offered);
        bool result = QApplication::notify(receiver, e);
        gKeyOffered = outer;
        return result;
    }
};

}  // namespace

bool firstKeyOffer() {
    if (gKeyOffered == nullptr) return true;
    return !std::exchange(*gKeyOffered, true);
}

void ensureApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A process may have made its Qt application before: the layer's
        // set-up still happens (only the key press marks need ours).
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "tessaro";
            static char* argv[] = {name, nullptr};
            new Application(argc, argv);
        }
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (app == nullptr) return;  // no widgets without a widget application
        if (app->thread() != QThread::currentThread()) return;
        gGuiThread = std::this_thread::get_id();
        threadQueue(true);  // other threads' calls reach the GUI thread through it
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(app, &QGuiApplication::commitDataRequest,
                         [](QSessionManager&) { WinShutdownSession(); });
        installKeyFilter();
        registerControlClasses();
    });
}

ULONG tickCount() {
    return static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - kStart)
                                  .count());
}

std::shared_ptr<ThreadQueue> threadQueue(bool create) {
    if (!tlsQueue.q && create) {
        auto q = std::make_shared<ThreadQueue>();
        q->thread = std::this_thread::get_id();
        q->implicit = true;
        bool gui = isGuiThread();
        if (gui) q->pump = new Pump(q);
        std::lock_guard lock(table().m);
        q->hmq = table().nextQueue++;
        table().queues[q->hmq] = q;
        if (gui) table().gui = q;
        tlsQueue.q = q;
    }
    return tlsQueue.q;
}

std::shared_ptr<ThreadQueue> currentQueue(bool create) {
    if (tlsActing) return tlsActing;
    return threadQueue(create);
}

std::shared_ptr<ThreadQueue> queueFromHandle(HMQ hmq) {
    std::lock_guard lock(table().m);
    auto it = table().queues.find(hmq);
    return it == table().queues.end() ? nullptr : it->second.lock();
}

MRESULT dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::shared_ptr<ThreadQueue> q;
    PFNWP proc = nullptr;
    {
        std::lock_guard lock(table().m);
        Window* w = lookupLocked(hwnd);
        if (w == nullptr || w->proc == nullptr) return nullptr;
        q = w->queue;
        proc = w->proc;
    }
    if (q->thread != std::this_thread::get_id()) {
        SendRequest req;
        req.hwnd = hwnd;
        req.msg = msg;
        req.mp1 = mp1;
        req.mp2 = mp2;
        req.replyTo = threadQueue(true);
        sendTo(*q, req);
        return req.result;
    }
    // A procedure acts for its own thread, also inside a call run for another.
    std::shared_ptr<ThreadQueue> acting = std::exchange(tlsActing, nullptr);
    ++q->depth;
    MRESULT r = proc(hwnd, msg, mp1, mp2);
    --q->depth;
    tlsActing = std::move(acting);
    buryWhenIdle(*q);
    return r;
}

void serviceSends(ThreadQueue& q) {
    for (;;) {
        SendRequest* r = nullptr;
        {
            std::lock_guard lock(q.m);
            if (q.sends.empty()) return;
            r = q.sends.front();
            q.sends.pop_front();
        }
        MRESULT result = nullptr;
        if (r->call != nullptr) {
            std::shared_ptr<ThreadQueue> outer = std::exchange(tlsActing, r->actingFor);
            ++q.depth;
            (*r->call)();
            --q.depth;
            tlsActing = std::move(outer);
        } else if (lookup(r->hwnd) != nullptr) {
            result = dispatch(r->hwnd, r->msg, r->mp1, r->mp2);
        }
        auto reply = r->replyTo;
        std::lock_guard lock(reply->m);
        r->result = result;
        r->served = true;
        r->done = true;
        wake(*reply);
    }
}

void drainPosted(ThreadQueue& q) {
    for (;;) {
        QMSG m;
        {
            std::lock_guard lock(q.m);
            if (q.posted.empty() || q.posted.front().msg == WM_QUIT) return;
            m = popPosted(q);
        }
        dispatch(m.hwnd, m.msg, m.mp1, m.mp2);
    }
}

}  // namespace winimpl

using namespace winimpl;

HAB WinInitialize(ULONG) {
    static std::atomic<HAB> next{1};
    ensureApplication();
    // The printer definitions are in place before a program's first print query.
    static std::once_flag printers;
    std::call_once(printers, [] { SplInitPrinterDefinitions(); });
    return next++;
}

BOOL WinTerminate(HAB) {
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    auto q = threadQueue(false);
    if (q && !q->implicit) return 0;  // one queue per thread
    q = threadQueue(true);
    q->implicit = false;
    q->hab = hab;
    return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    auto q = tlsQueue.q;
    if (!q || q->hmq != hmq) return FALSE;
    closeQueue(*q);
    if (q->pump != nullptr) {
        // Events still posted to the pump must find it: delete it from the loop.
        q->pump->deleteLater();
        q->pump = nullptr;
        std::lock_guard lock(table().m);
        if (table().gui == q) table().gui.reset();
    } else {
        destroyWindowsOf(q);  // their procedures can no longer run
    }
    tlsQueue.q.reset();
    return TRUE;
}

static bool takePosted(ThreadQueue& q, PQMSG pqmsg, bool remove) {
    for (;;) {
        QMSG m;
        {
            std::lock_guard lock(q.m);
            if (q.posted.empty()) return false;
            m = q.posted.front();
            if (remove || (m.hwnd != 0 && lookup(m.hwnd) == nullptr)) popPosted(q);
        }
        if (m.hwnd != 0 && lookup(m.hwnd) == nullptr) continue;  // its window went away
        *pqmsg = m;
        return true;
    }
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG) {
    auto q = threadQueue(false);
    if (!q || pqmsg == nullptr) return FALSE;
    for (;;) {
        serviceSends(*q);
        if (takePosted(*q, pqmsg, true)) return pqmsg->msg != WM_QUIT;
        if (q->pump != nullptr) {
            q->getMsgWaiting = (q->depth == 0);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            q->getMsgWaiting = false;
            buryWhenIdle(*q);
        } else {
            std::unique_lock lock(q->m);
            q->cv.wait(lock, [&] { return !q->posted.empty() || !q->sends.empty(); });
        }
    }
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG, ULONG fl) {
    auto q = threadQueue(false);
    if (!q || pqmsg == nullptr) return FALSE;
    if (q->pump != nullptr) {
        q->getMsgWaiting = (q->depth == 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        q->getMsgWaiting = false;
    }
    serviceSends(*q);
    return takePosted(*q, pqmsg, (fl & PM_REMOVE) != 0) ? TRUE : FALSE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* pqmsg) {
    if (pqmsg == nullptr || pqmsg->hwnd == 0) return nullptr;
    return dispatch(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

static BOOL postTo(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, ULONG msg, MPARAM mp1,
                   MPARAM mp2) {
    if (!q) return FALSE;
    std::lock_guard lock(q->m);
    if (!q->open) return FALSE;
    q->posted.push_back(QMSG{hwnd, msg, mp1, mp2, tickCount(), {0, 0}, 0});
    wake(*q);
    return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return postTo(queueOf(hwnd), hwnd, msg, mp1, mp2);
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return postTo(queueFromHandle(hmq), 0, msg, mp1, mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return dispatch(hwnd, msg, mp1, mp2);
}

BOOL WinCancelShutdown(HMQ hmq, BOOL fCancelAlways) {
    auto q = queueFromHandle(hmq);
    if (!q) return FALSE;
    std::lock_guard lock(q->m);
    q->cancelShutdown = fCancelAlways != FALSE;
    return TRUE;
}

HMQ WinQueryQueue(HAB) {
    auto q = currentQueue(false);
    return q ? q->hmq : 0;
}

void WinShutdownSession() {
    for (HWND h : allWindows()) {
        Window* w = lookup(h);
        if (w != nullptr && w->kind == Kind::Frame && w->client != 0)
            WinSendMsg(w->client, WM_SAVEAPPLICATION, nullptr, nullptr);
    }
    std::vector<std::shared_ptr<ThreadQueue>> queues;
    {
        std::lock_guard lock(table().m);
        for (auto& [h, weak] : table().queues)
            if (auto q = weak.lock()) queues.push_back(q);
    }
    for (auto& q : queues) {
        bool cancel;
        {
            std::lock_guard lock(q->m);
            cancel = q->cancelShutdown;
        }
        if (!cancel) postTo(q, 0, WM_QUIT, nullptr, nullptr);
    }
}
