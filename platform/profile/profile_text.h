// The text form of a profile file, and the in-memory contents it parses to.
//
//   ; a comment (dropped when the file is rewritten)
//   [Application name]
//   Key = "a string value"
//   Other key = hex: 01 02 ff
//
// A value that ends with its single terminating NUL and holds no other NUL and
// no control byte except TAB, CR and LF is written as a quoted string without
// that NUL; every other value is written in hex. Names may hold any byte but
// NUL: a name that would not read back bare is written in double quotes.
// Inside quotes, \" \\ \t \n \r and \xHH escape bytes; bytes 0x80-0xFF and
// other control bytes are always written as \xHH, so the file is plain ASCII.
// A line that does not parse is skipped and the rest of the file kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile/indexed_list.h"

namespace tessaro::profile {

/// A key: its name and its value.
using Key = std::pair<std::string, std::string>;

/// One application's keys in file order, with an index by name.
class Application {
  public:
    explicit Application(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    /// The value of key, or nullptr.
    const std::string* find(std::string_view key) const;
    /// Sets key (appended when new, kept in place otherwise).
    void set(std::string_view key, std::string_view value);
    /// Removes key; false when it was not there.
    bool erase(std::string_view key) { return keys_.erase(key); }
    bool empty() const { return keys_.empty(); }
    /// Keys in file order.
    const std::vector<Key>& keys() const { return keys_.items(); }

  private:
    struct KeyName {
        const std::string& operator()(const Key& key) const { return key.first; }
    };
    std::string name_;
    IndexedList<Key, KeyName> keys_;
};

/// All applications of one profile file, in file order.
class Contents {
  public:
    const Application* find(std::string_view app) const { return apps_.find(app); }
    Application* find(std::string_view app) { return apps_.find(app); }
    /// The application, appended when new.
    Application& obtain(std::string_view app);
    bool erase(std::string_view app) { return apps_.erase(app); }
    const std::vector<Application>& applications() const { return apps_.items(); }

  private:
    struct ApplicationName {
        const std::string& operator()(const Application& app) const { return app.name(); }
    };
    IndexedList<Application, ApplicationName> apps_;
};

/// Parses the text of a profile file. Damaged lines are skipped; their count
/// goes to *skipped when given.
Contents parseProfile(std::string_view text, std::size_t* skipped = nullptr);
/// Writes contents in the text form above.
std::string formatProfile(const Contents& contents);

}  // namespace tessaro::profile
