// Dynamic modules over dlopen. A handle is a small number of our own, one per
// loaded object, counting its loads; DosFreeModule balances each load. A
// module's resource table is its exported symbol TessaroResources, taken only
// from the module's own object (not from a library it depends on).
#include "platform/kernel/modules.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/module_table.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/resolve.h"

namespace {

constexpr const char* kResourceTable = "TessaroResources";

// One entry per loaded object: the dlopen handle, the number of DosLoadModule calls that
// DosFreeModule has not yet balanced, and the file path recorded at the first load. The entry goes
// when loads reaches zero.
struct Module {
    void* handle = nullptr;
    unsigned loads = 0;
    std::string path;
};

// Guards gModules and gNextHandle. It is not recursive, so code that could run a module's own
// functions must not hold it.
std::mutex gMutex;
std::map<HMODULE, Module> gModules;
// Starts at 1 because handle 0 stands for the running program. It only counts up, so freeing a
// module does not hand its number to the next one.
HMODULE gNextHandle = 1;

std::string programPath() {
    // readlink adds no terminating NUL, so the string is built from the returned length. A failed
    // call gives an empty string.
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string programDir() {
    std::string p = programPath();
    std::size_t slash = p.rfind('/');
    // A file directly under the root keeps "/" as its directory; otherwise the slash is dropped,
    // so "/opt/app/run" gives "/opt/app".
    return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

// "PAXEL16.DLL" -> "PAXEL16"
std::string baseName(std::string name) {
    if (name.size() > 4 && NamesEqual(std::string_view(name).substr(name.size() - 4), ".DLL"))
        name.resize(name.size() - 4);
    return name;
}

// Module name of a file name, or empty: "libpaxel16.so" and "paxel16.so" -> "paxel16".
std::string moduleOfFile(std::string_view file) {
    // Only names that end in ".so" count: "libx.so.1" gives nothing, and neither does a bare
    // ".so".
    if (file.size() <= 3 || file.substr(file.size() - 3) != ".so") return {};
    file.remove_suffix(3);
    if (file.starts_with("lib")) file.remove_prefix(3);
    return std::string(file);
}

std::vector<std::string> searchDirs() {
    std::vector<std::string> dirs;
    if (const char* lp = std::getenv("TESSARO_LIBPATH")) {
        std::string s = lp;
        std::size_t i = 0;
        // The loop runs to i == size so that the last entry needs no colon after it. Empty entries
        // are skipped: "a::b" gives "a" and "b", not the current directory.
        while (i <= s.size()) {
            std::size_t j = s.find(':', i);
            if (j == std::string::npos) j = s.size();
            if (j > i) dirs.push_back(s.substr(i, j - i));
            i = j + 1;
        }
    }
    std::string own = programDir();
    if (!own.empty()) {
        dirs.push_back(own);
        dirs.push_back(JoinHost(own, "../lib/tessaro"));
    }
    return dirs;
}

// The file of module name in dir, or empty.
std::string findIn(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return {};
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        std::string_view file = e->d_name;
        std::string mod = moduleOfFile(file);
        if (mod.empty() || !NamesEqual(mod, name)) continue;
        // Prefer the exact spelling, then byte order, so the choice is stable.
        bool exact = mod == name;
        // Example for PAXEL16: "libpaxel16.so" is replaced by "PAXEL16.so", whose spelling is
        // exact. Against "libPAXEL16.so", also exact, "PAXEL16.so" wins because 'P' sorts before
        // 'l'. The result therefore does not depend on the order in which readdir returns entries.
        if (best.empty() || (exact && moduleOfFile(best) != name) ||
            (exact == (moduleOfFile(best) == name) && file < best))
            best = std::string(file);
    }
    ::closedir(d);
    return best.empty() ? std::string() : JoinHost(dir, best);
}

// The first directory with any match wins, even if a later one holds the exact spelling.
std::string findModule(const std::string& name) {
    for (const std::string& dir : searchDirs()) {
        std::string path = findIn(dir, name);
        if (!path.empty()) return path;
    }
    return {};
}

// "C:\APPS\PAXEL16.DLL": that file if it exists, else the module PAXEL16 in C:\APPS.
std::string findByPath(const std::string& name) {
    ResolvedPath r;
    if (ResolvePath(name, r) != NO_ERROR) return {};
    if (r.exists) return r.host;
    // The file itself does not exist, so its last component is split off and matched as a module
    // name in the same directory. Without a ".DLL" ending there is no second try.
    std::size_t slash = r.host.rfind('/');
    if (slash == std::string::npos) return {};
    std::string file = r.host.substr(slash + 1);
    if (file.size() <= 4 || !NamesEqual(std::string_view(file).substr(file.size() - 4), ".DLL"))
        return {};
    return findIn(r.host.substr(0, slash == 0 ? 1 : slash), baseName(file));
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The object whose resource table may be taken: the module's own, not a
// library's it depends on (dlsym searches those too).
const RESOURCETABLE* ownTable(void* handle) {
    void* sym = ::dlsym(handle, kResourceTable);
    if (sym == nullptr) return nullptr;
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info;
    // dlinfo gives the link map of the handle's object, dladdr1 that of the object containing the
    // symbol. If they differ, the symbol came from a dependency and the module counts as having no
    // table.
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 ||
        ::dladdr1(sym, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 ||
        own != holder)
        return nullptr;
    return static_cast<const RESOURCETABLE*>(sym);
}

// Copies as much of the name as fits and always ends it with NUL: with cb 5, "PAXEL16" becomes
// "PAXE". The zero check comes first because cb - 1 would wrap around.
void setFail(PSZ failName, ULONG cb, const std::string& name) {
    if (failName == nullptr || cb == 0) return;
    std::size_t n = name.size() < cb - 1 ? name.size() : cb - 1;
    std::memcpy(failName, name.data(), n);
    failName[n] = 0;
}

}  // namespace

APIRET DosLoadModule(PSZ failName, ULONG cbFail, PCSZ moduleName, PHMODULE module) {
    if (moduleName == nullptr || module == nullptr || *moduleName == 0)
        return ERROR_INVALID_PARAMETER;
    std::string name = moduleName;
    std::string path;
    // Any separator or colon makes the name a path, and the library directories are then not
    // searched.
    if (name.find_first_of("\\/:") != std::string::npos) {
        path = findByPath(name);
    } else {
        path = findModule(baseName(name));
    }
    if (path.empty()) {
        setFail(failName, cbFail, name);
        return ERROR_MOD_NOT_FOUND;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the module's symbols from resolving those of objects loaded later.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        setFail(failName, cbFail, name);
        return ERROR_BAD_EXE_FORMAT;
    }
    std::lock_guard lock(gMutex);
    // dlopen returns the same handle for an object already loaded and raises its own count.
    // Counting up here keeps loads in step with it, so each DosFreeModule can make exactly one
    // dlclose.
    for (auto& [id, m] : gModules) {
        if (m.handle == h) {
            ++m.loads;
            *module = id;
            return NO_ERROR;
        }
    }
    HMODULE id = gNextHandle++;
    char real[4096];
    gModules[id] =
        Module{h, 1, ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path};
    *module = id;
    return NO_ERROR;
}

APIRET DosFreeModule(HMODULE module) {
    void* h;
    {
        std::lock_guard lock(gMutex);
        auto it = gModules.find(module);
        if (it == gModules.end()) return ERROR_INVALID_HANDLE;
        // The handle is copied out because the entry may be erased next. dlclose runs after the
        // lock is released, since it can run the module's destructors, and these may call back
        // into these functions.
        h = it->second.handle;
        if (--it->second.loads == 0) gModules.erase(it);
    }
    ::dlclose(h);
    return NO_ERROR;
}

APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, PCSZ name, PFN* address) {
    (void)ordinal;
    if (address == nullptr) return ERROR_INVALID_PARAMETER;
    void* h;
    {
        std::lock_guard lock(gMutex);
        auto it = gModules.find(module);
        if (it == gModules.end()) return ERROR_INVALID_HANDLE;
        h = it->second.handle;
    }
    // Checked after the handle, so a bad handle is reported even when no name is given. The
    // ordinal is not used for the lookup.
    if (name == nullptr || *name == 0) return ERROR_PROC_NOT_FOUND;
    void* sym = ::dlsym(h, name);
    if (sym == nullptr) return ERROR_PROC_NOT_FOUND;
    *address = reinterpret_cast<PFN>(sym);
    return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE module, ULONG cb, PCHAR buffer) {
    if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (module == 0) {
        path = programPath();
    } else {
        std::lock_guard lock(gMutex);
        auto it = gModules.find(module);
        if (it == gModules.end()) return ERROR_INVALID_HANDLE;
        path = it->second.path;
    }
    // With no slash, rfind gives npos and slash + 1 wraps to 0, so file becomes the whole path.
    // For a file directly under the root, dir is empty and is turned into "/" below.
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string file = path.substr(slash + 1);
    // "libpaxel16.so" is reported as "PAXEL16.DLL"; the program keeps its file name unchanged.
    if (module != 0) {
        std::string mod = moduleOfFile(file);
        if (!mod.empty()) file = upper(mod) + ".DLL";
    }
    std::string name = DrvNameOf(dir.empty() ? std::string("/") : dir);
    if (name.empty() || name.back() != '\\') name += '\\';
    name += file;
    // The extra byte is the NUL. When it does not fit, the buffer is left untouched.
    if (name.size() + 1 > cb) return ERROR_BAD_LENGTH;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return NO_ERROR;
}

APIRET ModuleResourceTable(HMODULE hmod, const RESOURCETABLE** table) {
    if (table == nullptr) return ERROR_INVALID_PARAMETER;
    if (hmod == 0) {
        // The program's table; it is resolved once, the program stays.
        static const RESOURCETABLE* program = [] {
            // A null name opens the main program itself. Closing that handle does not unload it,
            // so the table pointer stays valid.
            void* self = ::dlopen(nullptr, RTLD_NOW);
            const RESOURCETABLE* t = self != nullptr ? ownTable(self) : nullptr;
            if (self != nullptr) ::dlclose(self);
            return t;
        }();
        *table = program;
        return NO_ERROR;
    }
    // Held across the symbol lookup so that a concurrent DosFreeModule cannot drop the last load
    // meanwhile. The returned table lies inside the module, so it may be used only while the
    // module stays loaded.
    std::lock_guard lock(gMutex);
    auto it = gModules.find(hmod);
    if (it == gModules.end()) return ERROR_INVALID_HANDLE;
    *table = ownTable(it->second.handle);
    return NO_ERROR;
}

APIRET DosQueryModuleHandle(PCSZ moduleName, PHMODULE module) {
    if (moduleName == nullptr || module == nullptr) return ERROR_INVALID_PARAMETER;
    // Only the last component without ".DLL" is compared, so a directory in the name has no
    // effect. With several matches the lowest handle is returned, and the load count is not
    // changed.
    std::string want = baseName(moduleName);
    std::size_t slash = want.find_last_of("\\/");
    if (slash != std::string::npos) want = want.substr(slash + 1);
    std::lock_guard lock(gMutex);
    for (const auto& [id, m] : gModules) {
        std::string file = m.path.substr(m.path.rfind('/') + 1);
        std::string mod = moduleOfFile(file);
        if (NamesEqual(mod.empty() ? file : mod, want)) {
            *module = id;
            return NO_ERROR;
        }
    }
    return ERROR_MOD_NOT_FOUND;
}
