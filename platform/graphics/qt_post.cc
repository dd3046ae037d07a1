#include "platform/graphics/qt_post.h"

#include <QThread>

namespace gfx {
namespace {

constexpr QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::User + 0x52);

struct CallEvent : QEvent {
    explicit CallEvent(std::function<void()> c) : QEvent(kCallEvent), call(std::move(c)) {}
    std::function<void()> call;
};

// Lives on the GUI thread and runs the calls posted to it.
class CallTarget : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() != kCallEvent) return QObject::event(e);
        markQtDelivery();
        static_cast<CallEvent*>(e)->call();
        return true;
    }
};

CallTarget* callTarget() {
    static CallTarget* target = [] {
        auto* t = new CallTarget;  // lives as long as the process
        t->moveToThread(QCoreApplication::instance()->thread());
        return t;
    }();
    return target;
}

}  // namespace

void postQtCall(std::function<void()> call) {
    if (QCoreApplication::instance() == nullptr) return;
    postQtEvent(callTarget(), new CallEvent(std::move(call)));
}

}  // namespace gfx
