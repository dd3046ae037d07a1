// The module's one entry point: the address of the format table and its
// number of entries.
#include "imaging/handlers/formats.h"

extern "C" __attribute__((visibility("default"))) USHORT PXLQUERYHANDLERINFO(HANDLERENTRY** table) {
    if (table == nullptr) return 0;
    *table = HandlerTable();
    return kFormatCount;
}
