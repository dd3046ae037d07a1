// Posts to another thread through Qt's event queue (postEvent, queued
// invokeMethod). Qt orders each post before its delivery, but inside its own
// libraries, which the thread sanitizer cannot see into. In that build the
// poster calls markQtPost() just before posting and the receiving thread calls
// markQtDelivery() before it looks at an event, which tells the sanitizer what
// Qt's queue guarantees; in every other build both are empty.
#pragma once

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

}  // namespace gfx
