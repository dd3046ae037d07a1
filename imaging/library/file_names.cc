/*
 * Splits typed names into drive, directory and pattern, and joins them with a place into full
 * names. The work is done on strings alone, so no name is checked against the disk.
 * ParsePlaceChange only describes a change, EnterDirectory carries out a directory step, and
 * FullFileName does so on a copy, leaving the caller's place as it was.
 */
#include "imaging/library/file_names.h"

#include <cctype>
#include <vector>

namespace {

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool HasDrive(const std::string& text) {
    return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

}  // namespace

PlaceChange ParsePlaceChange(const std::string& text) {
    PlaceChange change;
    std::string rest = text;
    if (HasDrive(rest)) {
        change.drive = Upper(rest[0]);
        rest = rest.substr(2);
    }
    const size_t slash = rest.rfind('\\');
    if (slash != std::string::npos) {
        change.directory = true;
        // "X:\A\*.TIF" gives drive X, path "\A" and pattern "*.TIF"; for "\*.TIF" the cut would
        // leave an empty path, so the root is written out.
        change.path = slash == 0 ? "\\" : rest.substr(0, slash);
        rest = rest.substr(slash + 1);
    }
    change.pattern = rest.empty() ? "*.*" : rest;
    return change;
}

void EnterDirectory(FilePlace& place, const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    if (!path.empty() && path[0] == '\\') {
        at = 1;
    } else if (!place.directory.empty()) {
        for (size_t start = 0;;) {
            const size_t end = place.directory.find('\\', start);
            parts.push_back(place.directory.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // A trailing backslash leads to one last empty part, which is dropped; "\A\..\B" pushes A,
    // pops it and ends as "B".
    while (at <= path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    place.directory.clear();
    for (const std::string& part : parts)
        place.directory += (place.directory.empty() ? "" : "\\") + part;
}

std::string PlacePrefix(const FilePlace& place) {
    return std::string(1, place.drive) + ":\\" + place.directory +
           (place.directory.empty() ? "" : "\\");
}

std::string FullFileName(const FilePlace& place, const std::string& name) {
    FilePlace at = place;
    std::string rest = name;
    if (HasDrive(rest)) {
        // The place's directory belongs to its own drive: at C:\IMG, "c:X.BMP" becomes
        // "C:\IMG\X.BMP", but "D:X.BMP" becomes "D:\X.BMP".
        if (Upper(rest[0]) != place.drive) at.directory.clear();
        at.drive = Upper(rest[0]);
        rest = rest.substr(2);
    }
    const size_t slash = rest.rfind('\\');
    if (slash != std::string::npos) {
        EnterDirectory(at, slash == 0 ? "\\" : rest.substr(0, slash));
        rest = rest.substr(slash + 1);
    }
    return PlacePrefix(at) + rest;
}

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}
