// The settings shared by the window thread (dialogs, commands) and the monitor
// thread (each record, each prolog): copied in and out under a lock.
#pragma once

#include <mutex>

#include "printmon/settings.h"

namespace quill {

class SettingsStore {
  public:
    MonitorSettings Get() const {
        std::lock_guard g(lock_);
        return settings_;
    }
    void Set(const MonitorSettings& s) {
        std::lock_guard g(lock_);
        settings_ = s;
    }

  private:
    mutable std::mutex lock_;
    MonitorSettings settings_;
};

}  // namespace quill
