// The option record of one qvmirror or qvstat run: drives, profile, wastebin
// and the seven lists the profile fills.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

/// List numbers, in the order the profile keywords name them.
enum QvList : int {
    INCLUDEDIR = 0,
    INCLUDEFILE = 1,
    PROTECTDIR = 2,
    PROTECTFILE = 3,
    SKIPDIR = 4,
    SKIPFILE = 5,
    RESTRICTDIR = 6,
    QV_LIST_COUNT = 7,
};

/// Directory lists hold paths from the drive root ("\DIR\SUB"); file lists hold
/// normalised wildcard patterns.
inline bool QvIsDirList(int list) {
    return list % 2 == 0;
}

struct QvOptions {
    std::string sourceDrive;   ///< "S:", upper case
    std::string targetDrive;   ///< "T:", upper case
    std::string profileName;   ///< the profile used, as found
    std::string wastebinName;  ///< directory on the target root; default "WASTEBIN"
    std::string messageFile;   ///< MESSAGEFILE value, stored only
    /// Each list in list order: the value added last comes first.
    std::array<std::vector<std::string>, QV_LIST_COUNT> lists;
    unsigned wastebinAge = 7;  ///< days; 0 empties the wastebin at every run
    bool verbose = false;
    bool quiet = false;
    // Drives named in the profile; the command line always wins.
    std::string profileSourceDrive;
    std::string profileTargetDrive;
};

/// Stores a list value the way the profile does: directory values get a leading
/// backslash, file patterns are normalised. New values go to the head.
void QvAddListValue(QvOptions& options, int list, std::string_view value);

/// True when a directory list holds path exactly (case-insensitively).
bool QvDirListHas(const QvOptions& options, int list, std::string_view path);

/// True when one pattern of a file list matches name.
bool QvFileListMatches(const QvOptions& options, int list, std::string_view name);

/// Defaults applied after the profile: the wastebin name, the wastebin in
/// PROTECTDIR and SKIPDIR, and "\" as RESTRICTDIR when it is empty.
void QvApplyDefaults(QvOptions& options);

/// Case-insensitive equality of two names or paths.
bool QvSameName(std::string_view a, std::string_view b);
