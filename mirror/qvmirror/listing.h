// Directory listings through find first/next, read into plain entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

struct QvEntry {
    std::string name;
    ULONG attributes = 0;
    USHORT date = 0;  ///< packed last-write date
    USHORT time = 0;  ///< packed last-write time
    ULONG size = 0;
    bool isDirectory() const;
};

/// Lists every entry of the directory dirPath ("S:\DIR\") with all attributes.
/// Blocks start at firstBlock entries and double when grow is set. Fills entries
/// (without "." and ".."); ERROR_NO_MORE_FILES from the first call is success
/// with no entries. firstCount receives how many entries the first call gave.
APIRET QvListDirectory(const std::string& dirPath, ULONG firstBlock, bool grow,
                       std::vector<QvEntry>& entries, ULONG* firstCount = nullptr);
