/*
 * Takes apart and edits text and binary data already read from the profile; it does no profile
 * access of its own. The list functions work on names between blanks and compare them exactly, so
 * names have to pass through InstalledName first. The pattern reader checks each length against
 * the data before copying.
 */
#include "imaging/library/profile_entries.h"

std::vector<std::string> InstalledNames(std::string_view list) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(' ', at);
        if (end == std::string_view::npos) end = list.size();
        if (end > at) names.emplace_back(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

std::string InstalledName(std::string_view library) {
    std::string name(library);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::size_t dll = name.find(".DLL");
    if (dll != std::string::npos) name.resize(dll);
    return name;
}

bool RemoveInstalledName(std::string& list, const std::string& name) {
    if (name.empty()) return false;
    // A hit inside a longer name is passed over: for "ABC" in "XABC ABC" the hit at 1 has an X
    // before it, and the search goes on to 5.
    for (std::size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const bool ends = at + name.size() == list.size() || list[at + name.size()] == ' ';
        if (!starts || !ends) continue;
        if (at + name.size() < list.size()) {
            list.erase(at, name.size() + 1);
        } else {
            list.erase(at > 0 ? at - 1 : at);
        }
        return true;
    }
    return false;
}

std::vector<std::vector<USHORT>> ParseDitherPatterns(const BYTE* data, ULONG size,
                                                     std::size_t maxPatterns) {
    std::vector<std::vector<USHORT>> patterns;
    const ULONG words = size / 2;
    auto word = [data](ULONG i) { return static_cast<USHORT>(data[2 * i] | data[2 * i + 1] << 8); };
    for (ULONG at = 0; at < words && patterns.size() < maxPatterns;) {
        // An order of 4 takes 1 + 16 = 17 words. The 64-bit type keeps the product and the sum
        // with at from wrapping for orders up to 65535, so the length test below holds.
        const unsigned long long count = static_cast<unsigned long long>(word(at)) * word(at) + 1;
        if (at + count > words) break;
        std::vector<USHORT> pattern(static_cast<std::size_t>(count));
        for (ULONG i = 0; i < count; ++i) pattern[i] = word(at + i);
        patterns.push_back(std::move(pattern));
        at += static_cast<ULONG>(count);
    }
    return patterns;
}
