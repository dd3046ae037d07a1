// The wastebin on the target: a flat directory that receives removed entries
// and keeps them for the wastebin age. It is reached without following links:
// a wastebin that is a link (or a file) is refused, so nothing outside the
// target is ever moved into or deleted from it.
#pragma once

#include <string>
#include <unordered_map>

#include "mirror/common/options.h"
#include "mirror/qvmirror/listing.h"
#include "platform/kernel/types.h"

class QvWastebin {
  public:
    explicit QvWastebin(const QvOptions& options);

    /// Deletes the wastebin's entries older than the age (all of them for age
    /// 0), reporting each.
    void age();

    /// Creates the wastebin unless it exists (message 25 on failure).
    void create();

    /// Moves entry e of dir (reported as path) into the wastebin. Its date is
    /// set to now and its attributes cleared first, so that however the run
    /// ends its wastebin age starts from the move.
    void move(const QvDir& dir, const std::string& path, const QvEntry& e);

  private:
    APIRET open();
    APIRET moveEntry(const QvDir& dir, const QvEntry& e);
    void index();

    const QvOptions& o_;
    std::string reported_;  // "T:\WASTEBIN\"
    QvDirRef dir_;          // open when usable
    APIRET unusable_ = 0;
    bool indexed_ = false;
    struct Held {
        std::string name;
        bool directory;
    };
    std::unordered_map<std::string, Held> byFolded_;  // the wastebin's entries
};
