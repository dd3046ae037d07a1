/*
 * Stores and looks up the list values that steer a run. Values are brought to one form on the way
 * in, so the lookups can compare them directly. QvApplyDefaults belongs after the profile is read:
 * run earlier, its "\" would stay in RESTRICTDIR beside the profile's own entries.
 */
#include "mirror/common/options.h"

#include "mirror/common/wildcard.h"

namespace {

// Folds ASCII letters only; other bytes must match exactly.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace

bool QvSameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

void QvAddListValue(QvOptions& options, int list, std::string_view value) {
    std::string stored;
    if (QvIsDirList(list)) {
        stored = value;
        // "data\" is stored as "\data". An empty value becomes "\", which the loop below keeps
        // because it stops at one character.
        if (stored.empty() || stored[0] != '\\') stored.insert(stored.begin(), '\\');
        // "\DIR\" names the same directory as "\DIR"; paths compare without it.
        while (stored.size() > 1 && stored.back() == '\\') stored.pop_back();
    } else {
        stored = QvNormalisePattern(value);
    }
    auto& chain = options.lists[list];
    chain.insert(chain.begin(), std::move(stored));
}

bool QvDirListHas(const QvOptions& options, int list, std::string_view path) {
    for (const auto& entry : options.lists[list]) {
        if (QvSameName(entry, path)) return true;
    }
    return false;
}

bool QvFileListMatches(const QvOptions& options, int list, std::string_view name) {
    for (const auto& pattern : options.lists[list]) {
        if (QvWildcardMatch(pattern, name)) return true;
    }
    return false;
}

void QvApplyDefaults(QvOptions& options) {
    if (options.wastebinName.empty()) options.wastebinName = "WASTEBIN";
    std::string bin = options.wastebinName;
    if (bin[0] != '\\') bin.insert(bin.begin(), '\\');
    // The lookup ignores case, so an entry "\wastebin" already covers "\WASTEBIN" and no second
    // one is added.
    if (!QvDirListHas(options, PROTECTDIR, bin)) QvAddListValue(options, PROTECTDIR, bin);
    if (!QvDirListHas(options, SKIPDIR, bin)) QvAddListValue(options, SKIPDIR, bin);
    if (options.lists[RESTRICTDIR].empty()) QvAddListValue(options, RESTRICTDIR, "\\");
}
