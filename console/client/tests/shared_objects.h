// Test support: how many shared-memory objects this process maps or holds open.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

inline int SharedObjectsHeld() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char target[256] = {};
            std::string link = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
                std::string(target).rfind("/memfd:", 0) == 0)
                ++n;
        }
        closedir(d);
    }
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char row[512];
        while (std::fgets(row, sizeof row, maps))
            if (std::strstr(row, "/memfd:")) ++n;
        std::fclose(maps);
    }
    return n;
}
