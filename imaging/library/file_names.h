// The file dialog's names: where it stands (a drive and a directory of its
// own, so the caller's current directories stay as they are), how a typed
// name changes that, and the full name of a file.
#pragma once

#include <string>

/// A drive letter (upper case) and a directory below its root, components
/// separated by backslashes, no backslash at either end ("" is the root).
struct FilePlace {
    char drive = 'C';
    std::string directory;
};

/// What a typed name asks for: "X:" selects a drive, the part before the
/// last backslash a directory, the rest is the pattern.
struct PlaceChange {
    char drive = 0;          ///< 0: the drive stays
    bool directory = false;  ///< a directory was named
    std::string path;        ///< that directory ("\" alone: the root)
    std::string pattern;
};

/// An empty text is "*.*"; so is an empty pattern after a backslash.
PlaceChange ParsePlaceChange(const std::string& text);

/// Applies a directory path to the place: "\..." from the root, anything
/// else from the place's directory; "." stays, ".." goes up (not past the root).
void EnterDirectory(FilePlace& place, const std::string& path);

/// "X:\DIR\" (the root: "X:\").
std::string PlacePrefix(const FilePlace& place);

/// The full name of name typed at place: "X:..." and "\..." as written,
/// anything else relative to the place; "." and ".." resolved.
std::string FullFileName(const FilePlace& place, const std::string& name);

/// Whether a name holds a wildcard ("*" or "?").
bool HasWildcard(const std::string& name);
