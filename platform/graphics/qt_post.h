// Work handed to the GUI thread through Qt's event queue. Qt orders each post
// before its delivery, but inside its own libraries, which the thread
// sanitizer cannot see into. So a post goes through postQtEvent or postQtCall,
// which mark it after everything the receiver will read has been made, and
// the receiving side calls markQtDelivery() before it looks at an event; the
// marks tell the sanitizer what Qt's queue guarantees and are empty in every
// other build.
#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <functional>

#if defined(__SANITIZE_THREAD__)
#define TESSARO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSARO_THREAD_SANITIZER 1
#endif
#endif

#ifdef TESSARO_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace gfx {

#ifdef TESSARO_THREAD_SANITIZER
inline char qtEventOrder;
inline void markQtPost() {
    __tsan_release(&qtEventOrder);
}
inline void markQtDelivery() {
    __tsan_acquire(&qtEventOrder);
}
#else
inline void markQtPost() {}
inline void markQtDelivery() {}
#endif

/// Posts event (already made) to receiver's thread.
inline void postQtEvent(QObject* receiver, QEvent* event) {
    markQtPost();
    QCoreApplication::postEvent(receiver, event);
}

/// Runs call on the GUI thread, from any thread, in the order of the posts.
void postQtCall(std::function<void()> call);

}  // namespace gfx
