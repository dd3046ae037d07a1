// Test support: how many shared-memory blocks this process maps or holds open
// (the kernel's own queue rings, "tessaro-queue", are not blocks).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

inline bool IsBlock(const char* name) {
    return std::strncmp(name, "/memfd:", 7) == 0 &&
           std::strncmp(name + 7, "tessaro-queue", 13) != 0;
}

inline int SharedObjectsHeld() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char target[256] = {};
            std::string link = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 && IsBlock(target)) ++n;
        }
        closedir(d);
    }
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char row[512];
        while (std::fgets(row, sizeof row, maps))
            if (const char* name = std::strstr(row, "/memfd:"); name && IsBlock(name)) ++n;
        std::fclose(maps);
    }
    return n;
}
