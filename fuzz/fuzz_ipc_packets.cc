// Packets that cross processes (queue elements, ring records, shared-object
// descriptions) and object names, as another process or a command line may
// send them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/queue_packet.h"
#include "platform/kernel/shared_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessaro::kernel;
    ParseElementPacket(data, size);
    ParseRingRecords(data, size);
    SharedDesc desc;
    SharedObject::ParseDesc(data, size, &desc);
    std::string name(reinterpret_cast<const char*>(data), size);
    std::string out;
    NormaliseName(name.c_str(), "\\QUEUES\\", &out, ERROR_QUE_INVALID_NAME, ERROR_QUE_INVALID_NAME);
    return 0;
}
