// The format handler registry: handler libraries named in the profile list
// "Installed DLLs" (blank-separated upper-case module names), their formats
// as records of the instance, installation and removal, enumerations.
#include <cstring>
#include <string>
#include <vector>

#include "imaging/library/exports.h"
#include "imaging/library/library.h"
#include "imaging/library/profile_entries.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/pool.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kInstalled = "Installed DLLs";
// Kept apart from 0, which means only that the library gave no usable formats.
constexpr LONG kNoMemory = -1;

// Looks only at slots below before, so a caller can leave out the records it is just adding or has
// yet to visit.
bool IsRegistered(HIAB instance, HMODULE module, USHORT before) {
    for (USHORT i = 0; i < before; ++i)
        if (instance->formats[i]->entry.hmod == module) return true;
    return false;
}

// Registers the formats of one handler library after the instance's last:
// their number (0 when the library cannot be used), or kNoMemory.
LONG RegisterLibrary(HIAB instance, const char* name) {
    HMODULE module;
    char failName[CCHMAXPATHCOMP];
    // A library that does not load counts as having no formats, so a stale name in the list does
    // not stop the others.
    if (DosLoadModule(failName, sizeof failName, name, &module) != NO_ERROR) return 0;
    PFN query;
    // Ordinal 0 makes the lookup go by name.
    if (DosQueryProcAddr(module, 0, PXL_HANDLER_EXPORT, &query) != NO_ERROR) {
        DosFreeModule(module);
        return 0;
    }
    HANDLERENTRY* table = nullptr;
    USHORT entries = reinterpret_cast<PFNPXLQUERYHANDLERINFO>(query)(&table);
    if (table == nullptr) entries = 0;
    const USHORT first = instance->formatCount;
    USHORT added = 0;
    // Formats beyond PXL_MAX_FORMATS are dropped without an error; those that still fit are kept.
    for (USHORT i = 0; i < entries && first + added < PXL_MAX_FORMATS; ++i) {
        auto* format = static_cast<HFORMAT>(PoolAlloc(instance->formatPool, sizeof(PXLFORMAT)));
        if (format == nullptr) {
            // Takes back the formats this call has added. formatCount has not been raised yet, so
            // the instance is again as it was before the call.
            for (USHORT j = 0; j < added; ++j) {
                instance->formats[first + j]->type = 0;
                PoolFree(instance->formatPool, instance->formats[first + j]);
                instance->formats[first + j] = nullptr;
            }
            DosFreeModule(module);
            return kNoMemory;
        }
        std::memcpy(&format->entry, &table[i], sizeof(HANDLERENTRY));
        // A format that can load must also be able to recognize its files. Skipping it does not
        // raise added, so the array gets no gap; a format that only saves is accepted.
        if (format->entry.pfnLoad != nullptr && format->entry.pfnRecognize == nullptr) {
            PoolFree(instance->formatPool, format);
            continue;
        }
        USHORT& flags = format->entry.info.fsProperties;
        // The two bits are worked out from the functions actually present, whatever the library's
        // table claims.
        flags &= ~(PXLFMT_LOADABLE | PXLFMT_SAVEABLE);
        if (format->entry.pfnLoad != nullptr) flags |= PXLFMT_LOADABLE;
        if (format->entry.pfnSave != nullptr) flags |= PXLFMT_SAVEABLE;
        // The handler's own table gets the module handle too, besides the instance's copy.
        table[i].hmod = module;
        format->entry.hmod = module;
        format->instance = instance;
        format->userPointer = nullptr;
        format->type = PXLT_FORMAT;
        format->signature = PXL_SIGNATURE;
        instance->formats[first + added++] = format;
    }
    // One load per library and instance, however often the list names it.
    if (added == 0 || IsRegistered(instance, module, first)) DosFreeModule(module);
    // Raised only now, so the new formats become visible to the rest of the code all together.
    instance->formatCount = static_cast<USHORT>(first + added);
    return added;
}

// The profile list, NUL-terminated, in a block of the general pool with room
// for extra bytes; null when memory runs out. *size is the entry's size.
char* ReadList(HIAB instance, ULONG extra, ULONG* size) {
    *size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, kPaxelware, kInstalled, size)) *size = 0;
    // The additional byte is for the NUL set below, so even a missing entry gives a valid empty
    // string.
    auto* buffer = static_cast<char*>(PoolAlloc(instance->generalPool, *size + extra + 1));
    if (buffer == nullptr) return nullptr;
    ULONG got = *size;
    // A failed read is treated like an empty list; null is returned for lack of memory alone.
    if (*size == 0 || !PrfQueryProfileData(HINI_USERPROFILE, kPaxelware, kInstalled, buffer, &got))
        got = 0;
    buffer[got] = 0;
    return buffer;
}

bool WriteList(const char* list) {
    // Writing null data deletes the key, so an emptied list leaves no entry behind.
    if (*list == 0)
        return PrfWriteProfileData(HINI_USERPROFILE, kPaxelware, kInstalled, nullptr, 0);
    return PrfWriteProfileData(HINI_USERPROFILE, kPaxelware, kInstalled, list,
                               static_cast<ULONG>(std::strlen(list) + 1));
}

// The module name of a format's library: its file name without directory,
// cut at the first period, upper case; empty when the path has no backslash
// or the name no period.
std::string ModuleNameOf(HFORMAT format) {
    char path[CCHMAXPATH];
    // The name comes from the loaded module and not from the profile: "C:\X\foo.dll" gives "FOO",
    // the form in which the list keeps it.
    if (DosQueryModuleName(format->entry.hmod, sizeof path, path) != NO_ERROR) return {};
    std::string full = path;
    std::size_t slash = full.rfind('\\');
    if (slash == std::string::npos) return {};
    std::string file = full.substr(slash + 1);
    std::size_t dot = file.find('.');
    if (dot == std::string::npos) return {};
    return InstalledName(file.substr(0, dot));
}

ULONG Install(HIAB instance, const std::string& name) {
    ULONG size;
    char* buffer = ReadList(instance, static_cast<ULONG>(name.size()) + 1, &size);
    if (buffer == nullptr) return PxlOwnError(PXLERR_NOMEMORY);
    // Copied so that the pool block can go back before the first of the returns below.
    std::string list = buffer;
    PoolFree(instance->generalPool, buffer);
    if (list.find(name) != std::string::npos) return PxlOwnError(PXLINST_ALREADY);
    const USHORT first = instance->formatCount;
    // The library must load and offer formats before its name is written, so an unusable one never
    // enters the list.
    LONG added = RegisterLibrary(instance, name.c_str());
    if (added == kNoMemory) return PxlOwnError(PXLERR_NOMEMORY);
    if (added == 0) return PxlOwnError(PXLINST_NOFORMATS);
    // Only the formats just added are told; 1 stands for installation, and Remove passes 0.
    for (USHORT i = first; i < instance->formatCount; ++i) {
        HFORMAT format = instance->formats[i];
        if (format->entry.pfnInstallNotify != nullptr) format->entry.pfnInstallNotify(format, 1);
    }
    // The blank separates names, so the first name of an empty list gets none.
    if (!list.empty()) list += ' ';
    list += name;
    return WriteList(list.c_str()) ? PxlOwnError(PXLERR_NONE) : PxlOwnError(PXLINST_INTERNAL);
}

// Changes the profile list and notifies the handlers; the formats stay registered in this instance
// and the library stays loaded until UnregisterHandlers.
ULONG Remove(HIAB instance, const std::string& name) {
    bool found = false;
    for (USHORT i = 0; i < instance->formatCount; ++i) {
        HFORMAT format = instance->formats[i];
        std::string module = ModuleNameOf(format);
        // One module whose name cannot be found out ends the removal, even if it belongs to
        // another library.
        if (module.empty()) return PxlOwnError(PXLINST_INTERNAL);
        if (module != name) continue;
        // No break here: a library may have several formats, and each of them is notified.
        found = true;
        if (format->entry.pfnInstallNotify != nullptr) format->entry.pfnInstallNotify(format, 0);
    }
    if (!found) return PxlOwnError(PXLINST_NOTINSTALLED);
    ULONG size;
    char* buffer = ReadList(instance, 0, &size);
    if (buffer == nullptr) return PxlOwnError(PXLERR_NOMEMORY);
    std::string list = buffer;
    PoolFree(instance->generalPool, buffer);
    if (!RemoveInstalledName(list, name)) return PxlOwnError(PXLINST_INTERNAL);
    return WriteList(list.c_str()) ? PxlOwnError(PXLERR_NONE) : PxlOwnError(PXLINST_INTERNAL);
}

}  // namespace

bool RegisterInstalledHandlers(HIAB instance) {
    ULONG size;
    char* buffer = ReadList(instance, 0, &size);
    if (buffer == nullptr) return false;
    std::vector<std::string> names = InstalledNames(buffer);
    PoolFree(instance->generalPool, buffer);
    // Libraries without usable formats are passed over. Lack of memory ends the loop, and the
    // formats registered until then remain in the instance.
    for (const std::string& name : names)
        if (RegisterLibrary(instance, name.c_str()) == kNoMemory) return false;
    return true;
}

void UnregisterHandlers(HIAB instance) {
    // Three passes in a fixed order: the formats end while their code is still loaded, then the
    // libraries are freed, then the records, whose hmod the second pass still reads.
    for (USHORT i = 0; i < instance->formatCount; ++i) {
        HFORMAT format = instance->formats[i];
        if (format->entry.pfnTerminate != nullptr) format->entry.pfnTerminate(format);
    }
    // Every library once, after all its formats have ended.
    for (USHORT i = 0; i < instance->formatCount; ++i) {
        HMODULE module = instance->formats[i]->entry.hmod;
        // Frees a module at its first record only. With modules A, A, B the calls come at 0 and 2,
        // matching the one load RegisterLibrary keeps for each library.
        if (!IsRegistered(instance, module, i)) DosFreeModule(module);
    }
    for (USHORT i = 0; i < instance->formatCount; ++i) {
        // Clearing the type first means the block no longer reads as a format once it is back in
        // the pool.
        instance->formats[i]->type = 0;
        PoolFree(instance->formatPool, instance->formats[i]);
        instance->formats[i] = nullptr;
    }
    instance->formatCount = 0;
}

ULONG ExpInstallHandler(HIAB instance, PCSZ library, USHORT install) {
    if (library == nullptr) return PxlOwnError(PXLERR_PARAMETER);
    // "foo.dll" becomes "FOO", so a library may be given with or without its extension.
    std::string name = InstalledName(library);
    // The list holds bare module names between blanks.
    bool bare = !name.empty() && name.find_first_of(" \\/:") == std::string::npos;
    for (char c : name) bare = bare && static_cast<unsigned char>(c) >= 0x20;
    if (!bare) return PxlOwnError(PXLERR_PARAMETER);
    // ".DLL" has been cut off by now, so a period still left belongs to another extension, as in
    // "FOO.BIN".
    if (name.find('.') != std::string::npos) return PxlOwnError(PXLINST_PERIOD);
    return install != 0 ? Install(instance, name) : Remove(instance, name);
}

// A format counts when it has every bit of the mask, not just one of them; a mask of 0 counts them
// all.
LONG ExpQueryNumFormats(HIAB instance, USHORT mask) {
    LONG count = 0;
    for (USHORT i = 0; i < instance->formatCount; ++i)
        count += (instance->formats[i]->entry.info.fsProperties & mask) == mask;
    return count;
}

HENUMFORMAT ExpCreateEnumFormat(HIAB instance, USHORT mask) {
    auto* e = static_cast<HENUMFORMAT>(PoolAlloc(instance->generalPool, sizeof(PXLENUMFORMAT)));
    if (e == nullptr) return nullptr;
    e->instance = instance;
    e->count = 0;
    e->position = 0;
    // A snapshot of the matching formats: libraries installed later do not appear in it, and its
    // handles are valid only as long as the instance keeps its records.
    for (USHORT i = 0; i < instance->formatCount; ++i)
        if ((instance->formats[i]->entry.info.fsProperties & mask) == mask)
            e->formats[e->count++] = instance->formats[i];
    e->type = PXLT_ENUMFORMAT;
    e->signature = PXL_SIGNATURE;
    return e;
}

HFORMAT ExpQueryEnumFormat(HENUMFORMAT e, SHORT position) {
    // The position starts at 0, so the first format is fetched with PXLENUM_CURRENT or 0. With
    // three formats, PXLENUM_NEXT then gives 1 and 2 and fails at 3.
    LONG target = position == PXLENUM_NEXT       ? e->position + 1
                  : position == PXLENUM_CURRENT  ? e->position
                  : position == PXLENUM_PREVIOUS ? e->position - 1
                                                 : position;
    if (target < 0 || target >= e->count) {
        SetOwnError(e->instance, PXLERR_NOFORMATS);
        return nullptr;
    }
    // Moved only on success: after a failed step PXLENUM_CURRENT still gives the last valid
    // format.
    e->position = static_cast<USHORT>(target);
    return e->formats[target];
}

BOOL ExpDestroyEnumFormat(HENUMFORMAT e) {
    // The marks are cleared before the block goes back to the pool, so an old handle no longer
    // looks like an enumeration.
    e->type = 0;
    e->signature = 0;
    PoolFree(e->instance->generalPool, e);
    return TRUE;
}

// The index is the place in the instance's array, in order of registration; -1 means the format is
// no longer there.
LONG ExpQueryFormatIndex(HFORMAT format) {
    HIAB instance = format->instance;
    for (USHORT i = 0; i < instance->formatCount; ++i)
        if (instance->formats[i] == format) return i;
    return -1;
}

BOOL ExpQueryFormatInfo(HFORMAT format, PFORMATINFO info) {
    if (info == nullptr) {
        SetOwnError(format->instance, PXLERR_PARAMETER);
        return FALSE;
    }
    std::memcpy(info, &format->entry.info, sizeof *info);
    return TRUE;
}

LONG ExpQueryFormatProperties(HFORMAT format, PVOID buffer, USHORT action) {
    // A handler with a property function decides for itself. Without one, a null buffer gets 0 and
    // any other PXLPROP_FAILED.
    if (format->entry.pfnProperties != nullptr)
        return format->entry.pfnProperties(format, buffer, action);
    return buffer == nullptr ? 0 : PXLPROP_FAILED;
}

BOOL ExpSetUserPointer(HFORMAT format, PVOID value) {
    // Only the pointer is kept: UnregisterHandlers frees the record but not what this points to,
    // so that stays with whoever set it.
    format->userPointer = value;
    return TRUE;
}

BOOL ExpQueryUserPointer(HFORMAT format, PVOID* value) {
    if (value == nullptr) return FALSE;
    *value = format->userPointer;
    return TRUE;
}
