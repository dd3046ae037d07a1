// DosDevIOCtl: each category to its device.
#include "platform/kernel/devices.h"
#include "platform/kernel/devices_internal.h"
#include "platform/kernel/errors.h"

// Routes a control call by category alone, leaving the handle, function code and block sizes to
// the chosen handler. The keyboard handler gets only the data block, so *cbParams stays untouched
// for that category.
APIRET DosDevIOCtl(HFILE device, ULONG category, ULONG function, PVOID params, ULONG cbParamsMax,
                   PULONG cbParams, PVOID data, ULONG cbDataMax, PULONG cbData) {
    switch (category) {
        case IOCTL_ASYNC:
            return SerialIoctl(device, function, params, cbParamsMax, cbParams, data, cbDataMax,
                               cbData);
        case IOCTL_KEYBOARD:
            return KeyboardIoctl(device, function, data, cbDataMax, cbData);
        default:
            return ERROR_INVALID_FUNCTION;
    }
}
