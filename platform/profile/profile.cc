// The Prf* calls over the profile files (profile_store.h, profile_text.h).
#include "platform/profile/profile.h"

#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile/profile_store.h"

using tessaro::profile::Application;
using tessaro::profile::Contents;

namespace {

// Serves the Prf* calls by turning a handle into file paths and reading or updating those files
// through the profile store. Queries search one or two files in order through queryPaths and
// lookup, while a write changes the single file that writePath names. Opened handles live in a map
// under one mutex, which is held for the map access only and not during file work. The string
// calls store a closing NUL with the text; the data calls store the bytes as given.
std::mutex gHandlesMutex;
std::map<HINI, std::string> gOpened;  // profiles opened by PrfOpenProfile
// Handle 0 is never given out, because PrfOpenProfile returns it for failure.
HINI gNextHandle = 1;

// Returns a copy of the path, since another thread may close the handle as soon as the lock is
// released.
std::optional<std::string> openedPath(HINI ini) {
    std::lock_guard guard(gHandlesMutex);
    auto it = gOpened.find(ini);
    if (it == gOpened.end()) return std::nullopt;
    return it->second;
}

// Files a query looks in, in order; empty for an unknown handle.
std::vector<std::string> queryPaths(HINI ini) {
    using namespace tessaro::profile;
    switch (ini) {
        case HINI_PROFILE:
            // The user profile comes first, so its value wins when both files have the key.
            return {userProfilePath(), systemProfilePath()};
        case HINI_USERPROFILE:
            return {userProfilePath()};
        case HINI_SYSTEMPROFILE:
            return {systemProfilePath()};
        default:
            if (auto path = openedPath(ini)) return {*path};
            return {};
    }
}

// The file a write goes to: HINI_PROFILE writes to the user profile.
std::optional<std::string> writePath(HINI ini) {
    using namespace tessaro::profile;
    switch (ini) {
        case HINI_PROFILE:
        case HINI_USERPROFILE:
            return userProfilePath();
        case HINI_SYSTEMPROFILE:
            return systemProfilePath();
        default:
            return openedPath(ini);
    }
}

// Keeps names in order of first appearance: A, B, A gives "A", NUL, "B", NUL. The comparison is
// exact, so names that differ only in case are both listed.
void appendName(std::string& list, std::vector<std::string>& seen, const std::string& name) {
    for (const std::string& s : seen)
        if (s == name) return;
    seen.push_back(name);
    list += name;
    list += '\0';
}

// The value of app/key, or the NUL-separated list of application names (app
// null) or key names (key null), ending with a second NUL.
std::optional<std::string> lookup(HINI ini, PCSZ app, PCSZ key) {
    std::vector<std::string> paths = queryPaths(ini);
    if (paths.empty()) return std::nullopt;
    // The shared pointers keep the contents alive while names and values are read from them. A
    // file that yields no contents is left out, and the others still answer.
    std::vector<std::shared_ptr<const Contents>> files;
    for (const std::string& path : paths)
        if (auto contents = tessaro::profile::readProfile(path)) files.push_back(contents);

    // For a known handle this list always exists; without any application it is a single NUL.
    if (app == nullptr) {
        std::string list;
        std::vector<std::string> seen;
        for (const auto& file : files)
            for (const Application& a : file->applications()) appendName(list, seen, a.name());
        list += '\0';
        return list;
    }
    if (key == nullptr) {
        std::string list;
        std::vector<std::string> seen;
        // Tells an application without keys, which gives an empty list, from one that is in none
        // of the files, which gives no value.
        bool found = false;
        for (const auto& file : files) {
            if (const Application* a = file->find(app)) {
                found = true;
                for (const auto& entry : a->keys()) appendName(list, seen, entry.first);
            }
        }
        if (!found) return std::nullopt;
        list += '\0';
        return list;
    }
    for (const auto& file : files) {
        // An application that lacks the key does not end the search; the next file is still tried.
        if (const Application* a = file->find(app))
            if (const std::string* value = a->find(key)) return *value;
    }
    return std::nullopt;
}

// Sets (value given) or deletes (value null) app/key, or deletes app (key null).
BOOL write(HINI ini, PCSZ app, PCSZ key, const std::string* value) {
    // An empty name is refused, but a null key is allowed because it asks to delete the whole
    // application.
    if (app == nullptr || *app == '\0' || (key != nullptr && *key == '\0')) return FALSE;
    auto path = writePath(ini);
    if (!path) return FALSE;
    // Set inside the callback and read after it: deleting something that is not there returns
    // FALSE, just as a failed write does.
    bool done = false;
    bool written = tessaro::profile::updateProfile(*path, [&](Contents& contents) {
        if (key == nullptr) {
            done = contents.erase(app);
        } else if (value == nullptr) {
            Application* a = contents.find(app);
            done = a && a->erase(key);
            // Removing the last key removes the application too, so it no longer shows in the list
            // of names.
            if (done && a->empty()) contents.erase(app);
        } else {
            contents.obtain(app).set(key, *value);
            done = true;
        }
        return done;
    });
    return written && done ? TRUE : FALSE;
}

}  // namespace

HINI PrfOpenProfile(HAB, PCSZ fileName) {
    // Only the name is recorded here; the file is neither opened nor checked, so a handle does not
    // prove that it exists.
    if (fileName == nullptr || *fileName == '\0') return 0;
    std::lock_guard guard(gHandlesMutex);
    // The search steps over 0 and handles still in use, and goes back to 1 on reaching
    // HINI_SYSTEMPROFILE, so an opened handle stays below that value.
    while (gNextHandle == 0 || gNextHandle >= HINI_SYSTEMPROFILE || gOpened.count(gNextHandle))
        gNextHandle = gNextHandle >= HINI_SYSTEMPROFILE ? 1 : gNextHandle + 1;
    HINI handle = gNextHandle++;
    gOpened.emplace(handle, fileName);
    return handle;
}

// Names the file that writes go to, so HINI_PROFILE gives the user profile; an unknown handle
// gives an empty string.
std::string PrfProfileFile(HINI ini) {
    return writePath(ini).value_or(std::string());
}

BOOL PrfCloseProfile(HINI ini) {
    std::lock_guard guard(gHandlesMutex);
    // Closing the same handle twice returns FALSE the second time.
    return gOpened.erase(ini) ? TRUE : FALSE;
}

BOOL PrfQueryProfileData(HINI ini, PCSZ app, PCSZ key, PVOID buffer, PULONG cb) {
    if (cb == nullptr) return FALSE;
    auto value = lookup(ini, app, key);
    if (!value) {
        *cb = 0;
        return FALSE;
    }
    // Without a buffer there is no room, whatever count the caller passed.
    ULONG room = buffer ? *cb : 0;
    ULONG n = value->size() < room ? ULONG(value->size()) : room;
    if (n) std::memcpy(buffer, value->data(), n);
    *cb = n;
    // A cut value counts as failure although its first bytes were copied: 10 stored bytes with
    // room for 4 give a count of 4 and FALSE.
    return n == value->size() ? TRUE : FALSE;
}

BOOL PrfWriteProfileData(HINI ini, PCSZ app, PCSZ key, const void* data, ULONG cb) {
    // Null data deletes the key, and a null key deletes the application even when data is given.
    // Data with a count of 0 is no deletion but stores an empty value.
    if (key == nullptr || data == nullptr) return write(ini, app, key, nullptr);
    std::string value(static_cast<const char*>(data), cb);
    return write(ini, app, key, &value);
}

ULONG PrfQueryProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ defaultText, PVOID buffer,
                            ULONG cb) {
    auto value = lookup(ini, app, key);
    if (!value) {
        if (defaultText == nullptr) {
            if (buffer && cb) static_cast<char*>(buffer)[0] = '\0';
            return 0;
        }
        // The NUL is added so that the default is counted and cut like a stored string.
        value = std::string(defaultText) + '\0';
    } else if (value->empty() || value->back() != '\0') {
        *value += '\0';
    }
    if (buffer == nullptr || cb == 0) return 0;
    ULONG n = value->size() < cb ? ULONG(value->size()) : cb;
    std::memcpy(buffer, value->data(), n);
    // By now both the value and the room are at least one byte, so n - 1 is a valid index. "hello"
    // with room for 4 becomes "hel" and a NUL, and 4 is returned.
    static_cast<char*>(buffer)[n - 1] = '\0';
    return n;
}

BOOL PrfWriteProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ text) {
    if (key == nullptr || text == nullptr) return write(ini, app, key, nullptr);
    // The extra byte takes the NUL into the stored value.
    std::string value(text, std::strlen(text) + 1);
    return write(ini, app, key, &value);
}

LONG PrfQueryProfileInt(HINI ini, PCSZ app, PCSZ key, LONG defaultValue) {
    if (app == nullptr || key == nullptr) return defaultValue;
    auto value = lookup(ini, app, key);
    if (!value) return defaultValue;
    const char* p = value->c_str();
    // The value may be raw data, so the scan is bounded by its size.
    const char* end = p + value->size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    long long n = 0;
    // Stops at the first character that is no digit: "12ab" gives 12, and text without digits
    // gives 0, not the default.
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Checking after each digit keeps n far from overflowing. Too large a number is held at
        // the end of LONG's range, which reaches one further on the negative side.
        if (n > std::numeric_limits<LONG>::max()) {
            n = std::numeric_limits<LONG>::max() + (negative ? 1LL : 0LL);
            break;
        }
    }
    return LONG(negative ? -n : n);
}

BOOL PrfQueryProfileSize(HINI ini, PCSZ app, PCSZ key, PULONG size) {
    if (size == nullptr) return FALSE;
    auto value = lookup(ini, app, key);
    *size = value ? ULONG(value->size()) : 0;
    // A stored empty value and a missing one both give size 0; only the result tells them apart.
    return value ? TRUE : FALSE;
}
