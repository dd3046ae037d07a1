// The handle table, the per-thread message queues, posting, sending and the
// message loop.
//
// Posted messages wait in the target thread's queue. A thread waiting in
// WinGetMsg takes them out itself; anywhere else (a modal loop, a test driving
// events) the queue's pump dispatches them as they arrive, so they are never
// stuck behind a nested loop. A send from another thread waits in the target's
// queue and is served at the next event of that thread, also inside nested
// loops; the sender meanwhile serves the sends that reach its own queue, so
// two threads sending to each other do not deadlock.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <chrono>
#include <utility>

#include "platform/graphics/qt_post.h"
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
    HMQ nextQueue = 1;
};

Table& table() {
    static Table* t = new Table;  // lives until exit: worker threads may post late
    return *t;
}

thread_local std::shared_ptr<ThreadQueue> tlsQueue;

HWND makeHandle(std::size_t index, USHORT gen) {
    return 0x80000000u | (static_cast<ULONG>(gen & 0x7FFF) << 16) | static_cast<ULONG>(index);
}

const auto kStart = std::chrono::steady_clock::now();

void wake(ThreadQueue& q) {  // q.m held
    q.cv.notify_all();
    if (q.pump != nullptr && !q.wakePending) {
        q.wakePending = true;
        gfx::postQtEvent(q.pump, new QEvent(kWakeEvent));
    }
}

void buryDead() {
    std::vector<std::unique_ptr<Window>> dead;
    {
        std::lock_guard lock(table().m);
        dead.swap(table().graveyard);
    }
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
        if (!(q->getMsgWaiting && q->depth == 0)) drainPosted(*q);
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

static Window* lookupLocked(HWND hwnd) {
    auto& t = table();
    if ((hwnd & 0x80000000u) == 0) return nullptr;
    std::size_t index = hwnd & 0xFFFFu;
    if (index >= t.entries.size() || !t.entries[index]) return nullptr;
    if (t.entries[index]->hwnd != hwnd) return nullptr;
    return t.entries[index].get();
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

std::vector<HWND> allWindows() {
    std::lock_guard lock(table().m);
    std::vector<HWND> out;
    for (auto& s : table().entries)
        if (s) out.push_back(s->hwnd);
    return out;
}

bool isGuiThread() {
    auto* app = QCoreApplication::instance();
    return app != nullptr && app->thread() == QThread::currentThread();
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
        gfx::markQtDelivery();  // e may come from another thread's post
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

std::shared_ptr<ThreadQueue> currentQueue(bool create) {
    if (!tlsQueue && create) {
        auto q = std::make_shared<ThreadQueue>();
        q->thread = std::this_thread::get_id();
        if (isGuiThread()) q->pump = new Pump(q);
        std::lock_guard lock(table().m);
        q->hmq = table().nextQueue++;
        table().queues[q->hmq] = q;
        tlsQueue = q;
    }
    return tlsQueue;
}

std::shared_ptr<ThreadQueue> queueFromHandle(HMQ hmq) {
    std::lock_guard lock(table().m);
    auto it = table().queues.find(hmq);
    return it == table().queues.end() ? nullptr : it->second.lock();
}

MRESULT dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = lookup(hwnd);
    if (w == nullptr || w->proc == nullptr) return nullptr;
    auto q = w->queue;
    ++q->depth;
    MRESULT r = w->proc(hwnd, msg, mp1, mp2);
    --q->depth;
    if (q->depth == 0 && q->pump != nullptr) buryDead();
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
        MRESULT result =
            lookup(r->hwnd) != nullptr ? dispatch(r->hwnd, r->msg, r->mp1, r->mp2) : nullptr;
        auto reply = r->replyTo;
        std::lock_guard lock(reply->m);
        r->result = result;
        r->done = true;
        reply->cv.notify_all();
    }
}

void drainPosted(ThreadQueue& q) {
    for (;;) {
        QMSG m;
        {
            std::lock_guard lock(q.m);
            if (q.posted.empty() || q.posted.front().msg == WM_QUIT) return;
            m = q.posted.front();
            q.posted.pop_front();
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
    if (tlsQueue) return 0;  // one queue per thread
    auto q = currentQueue(true);
    q->hab = hab;
    return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    auto q = tlsQueue;
    if (!q || q->hmq != hmq) return FALSE;
    std::deque<SendRequest*> pending;
    {
        std::lock_guard lock(q->m);
        q->open = false;
        pending.swap(q->sends);
        q->posted.clear();
    }
    for (SendRequest* r : pending) {
        std::lock_guard lock(r->replyTo->m);
        r->done = true;
        r->replyTo->cv.notify_all();
    }
    {
        std::lock_guard lock(table().m);
        table().queues.erase(hmq);
    }
    if (q->pump != nullptr) {
        // Events still posted to the pump must find it: delete it from the loop.
        q->pump->deleteLater();
        q->pump = nullptr;
    }
    tlsQueue.reset();
    return TRUE;
}

static bool takePosted(ThreadQueue& q, PQMSG pqmsg, bool remove) {
    for (;;) {
        QMSG m;
        {
            std::lock_guard lock(q.m);
            if (q.posted.empty()) return false;
            m = q.posted.front();
            if (remove || (m.hwnd != 0 && lookup(m.hwnd) == nullptr)) q.posted.pop_front();
        }
        if (m.hwnd != 0 && lookup(m.hwnd) == nullptr) continue;  // its window went away
        *pqmsg = m;
        return true;
    }
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG) {
    auto q = currentQueue(false);
    if (!q || pqmsg == nullptr) return FALSE;
    for (;;) {
        serviceSends(*q);
        if (takePosted(*q, pqmsg, true)) return pqmsg->msg != WM_QUIT;
        if (q->pump != nullptr) {
            q->getMsgWaiting = (q->depth == 0);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            q->getMsgWaiting = false;
        } else {
            std::unique_lock lock(q->m);
            q->cv.wait(lock, [&] { return !q->posted.empty() || !q->sends.empty(); });
        }
    }
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG, ULONG fl) {
    auto q = currentQueue(false);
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
    auto target = queueOf(hwnd);
    if (!target) return nullptr;
    if (target->thread == std::this_thread::get_id()) return dispatch(hwnd, msg, mp1, mp2);
    auto me = currentQueue(true);
    SendRequest req{hwnd, msg, mp1, mp2, nullptr, false, me};
    {
        std::lock_guard lock(target->m);
        if (!target->open) return nullptr;
        target->sends.push_back(&req);
        wake(*target);
    }
    for (;;) {
        std::unique_lock lock(me->m);
        if (req.done) break;
        if (!me->sends.empty()) {
            lock.unlock();
            serviceSends(*me);
            continue;
        }
        me->cv.wait(lock);
    }
    return req.result;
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
