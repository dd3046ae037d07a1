// Resources of a module, looked up in its exported table. DosGetResource hands
// out a copy on the heap, so a caller may change it and it outlives the module.
#include "platform/kernel/resources.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/kernel/errors.h"
#include "platform/kernel/module_table.h"

namespace {

// Guards gCopies only; the table lookups and the copying of bytes run without it.
std::mutex gMutex;
std::set<void*> gCopies;  // blocks DosGetResource gave out

}  // namespace

// Scans the table in order, so the first entry wins when two share a type and id. *entry is
// written only on success.
APIRET ResFind(HMODULE hmod, ULONG type, ULONG id, const RESOURCE** entry) {
    if (entry == nullptr) return ERROR_INVALID_PARAMETER;
    const RESOURCETABLE* table = nullptr;
    if (APIRET rc = ModuleResourceTable(hmod, &table); rc != NO_ERROR) return rc;
    if (table == nullptr) return ERROR_INVALID_PARAMETER;
    for (ULONG i = 0; i < table->count; ++i) {
        const RESOURCE& r = table->entries[i];
        if (r.type == type && r.id == id) {
            *entry = &r;
            return NO_ERROR;
        }
    }
    return ERROR_INVALID_PARAMETER;
}

namespace {

// Rejects RF_RECORD and RF_XPM entries, whose data is no plain run of size bytes; an XPM entry,
// for instance, has size 0. The form is read only after ResFind succeeds, because *entry is not
// set otherwise.
APIRET findBytes(HMODULE hmod, ULONG type, ULONG id, const RESOURCE** entry) {
    APIRET rc = ResFind(hmod, type, id, entry);
    if (rc == NO_ERROR && (*entry)->form != RF_BYTES) return ERROR_INVALID_PARAMETER;
    return rc;
}

}  // namespace

APIRET DosGetResource(HMODULE hmod, ULONG type, ULONG id, PPVOID data) {
    if (data == nullptr) return ERROR_INVALID_PARAMETER;
    const RESOURCE* r = nullptr;
    if (APIRET rc = findBytes(hmod, type, id, &r); rc != NO_ERROR) return rc;
    // An empty resource still gets one byte, so its copy has a non-null address of its own to
    // free.
    void* copy = std::malloc(r->size > 0 ? r->size : 1);
    if (copy == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    if (r->size > 0) std::memcpy(copy, r->data, r->size);
    std::lock_guard lock(gMutex);
    gCopies.insert(copy);
    *data = copy;
    return NO_ERROR;
}

APIRET DosFreeResource(PVOID data) {
    {
        std::lock_guard lock(gMutex);
        // Erasing comes before freeing: once freed, the address may be handed to another thread,
        // whose insert must not meet the old entry. Null, foreign or already freed pointers stop
        // here.
        if (gCopies.erase(data) == 0) return ERROR_INVALID_PARAMETER;
    }
    std::free(data);
    return NO_ERROR;
}

APIRET DosQueryResourceSize(HMODULE hmod, ULONG type, ULONG id, PULONG size) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    const RESOURCE* r = nullptr;
    if (APIRET rc = findBytes(hmod, type, id, &r); rc != NO_ERROR) return rc;
    *size = r->size;
    return NO_ERROR;
}
