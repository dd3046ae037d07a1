/*
 * Groups a flat list of variables into a top level and one level for each stem that has tails.
 * Entries point to their level by a reference number, which children turns back into a list; 0
 * means there is nothing below.
 */
#include "debugger/dap/variable_tree.h"

#include <algorithm>
#include <map>

namespace {

// At most 18 digits, which fit in a long long, so std::stoll in tailBefore cannot overflow.
bool isWholeNumber(const std::string& s) {
    return !s.empty() && s.size() < 19 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Tails that are whole numbers in their order, then the others by name.
bool tailBefore(const std::string& a, const std::string& b) {
    bool na = isWholeNumber(a), nb = isWholeNumber(b);
    if (na != nb) return na;
    if (na) return std::stoll(a) < std::stoll(b);
    return a < b;
}

std::string shown(const PoolVariable& v) {
    return v.cut ? v.value + "..." : v.value;
}

}  // namespace

VariableTree::VariableTree(std::vector<PoolVariable> variables) {
    struct Stem {
        const PoolVariable* own = nullptr;  // "A." itself (the default value)
        std::vector<const PoolVariable*> tails;
    };
    // The stems hold pointers into variables, which must not change until the entries are built.
    std::map<std::string, Stem> stems;
    std::vector<Entry> top;
    for (const PoolVariable& v : variables) {
        size_t dot = v.name.find('.');
        if (dot == std::string::npos) {
            top.push_back({v.name, shown(v), v.name, 0, 0});
            continue;
        }
        // The name is split at its first dot: "A.B.1" is tail "B.1" of stem "A.".
        Stem& stem = stems[v.name.substr(0, dot + 1)];
        if (dot + 1 == v.name.size())
            stem.own = &v;
        else
            stem.tails.push_back(&v);
    }
    // Keeps index 0 for the top level, which is filled in last, when the references of its stems
    // are known.
    levels_.emplace_back();
    for (auto& entry : stems) {
        const std::string& name = entry.first;
        Stem& stem = entry.second;
        std::sort(stem.tails.begin(), stem.tails.end(), [&](auto* a, auto* b) {
            return tailBefore(a->name.substr(name.size()), b->name.substr(name.size()));
        });
        std::vector<Entry> children;
        for (const PoolVariable* t : stem.tails)
            children.push_back({t->name.substr(name.size()), shown(*t), t->name, 0, 0});
        std::string value =
            std::to_string(children.size()) + (children.size() == 1 ? " tail" : " tails");
        if (stem.own) value += ", default " + shown(*stem.own);
        // A reference is the level's index plus 1. With only the top level present, the first stem
        // with tails gets 2 and its children go to index 1, so the push_back below must come
        // before the next stem.
        long long reference = children.empty() ? 0 : static_cast<long long>(levels_.size() + 1);
        top.push_back({name, value, name, reference, children.size()});
        if (!children.empty()) levels_.push_back(std::move(children));
    }
    std::sort(top.begin(), top.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    levels_[0] = std::move(top);
}

const std::vector<VariableTree::Entry>* VariableTree::children(long long reference) const {
    if (reference < 1 || reference > static_cast<long long>(levels_.size())) return nullptr;
    return &levels_[size_t(reference - 1)];
}
