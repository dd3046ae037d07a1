// The asynchronous exports: a worker thread with an instance of its own runs
// the synchronous export while the caller's thread keeps dispatching its
// messages. The worker leaves its result and error code in the parameter
// block, which lives in the caller's frame; the caller copies the error into
// its own instance after the worker has finished, so the caller's instance
// is never touched from another thread. The caller sleeps in WinGetMsg
// between messages (the worker wakes it with WM_NULL). Before returning it
// waits for the worker thread to end (at once when its thread has no message
// queue): the worker runs this module's code to its last instruction, and
// the caller may release the module right after.
#include <atomic>

#include "imaging/library/exports.h"
#include "imaging/library/library.h"
#include "imaging/shared/binding.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/threads.h"
#include "platform/window/window.h"

namespace {

constexpr ULONG kWorkerStack = 32 * 1024;

enum class Operation { Load, Save, Print, Dither };

struct AsyncCall {
    Operation operation;
    LONG formatIndex = -1;  // load and save: the format as an index, -1 for none
    PCSZ fileName = nullptr;
    PVOID parameter = nullptr;  // load parameter or save properties
    HBITMAP bitmap = 0;
    PRECTL placement = nullptr;
    PPXLPRINTER printer = nullptr;
    PPXLDITHER settings = nullptr;
    PXLPATTERN pattern = 0;

    ULONG_PTR result = 0;
    ULONG error = 0;  // the worker instance's code when the result is 0
    HMQ callerQueue = 0;
    std::atomic<bool> done{false};
};

ULONG_PTR RunOn(HIAB own, AsyncCall& call) {
    HFORMAT format = call.formatIndex >= 0 && call.formatIndex < own->formatCount
                         ? own->formats[call.formatIndex]
                         : nullptr;
    switch (call.operation) {
        case Operation::Load:
            return PxlLoadImage(own, format, call.fileName, call.parameter);
        case Operation::Save:
            return format == nullptr
                       ? FALSE
                       : PxlSaveImage(own, format, call.fileName, call.parameter, call.bitmap);
        case Operation::Print:
            return PxlPrintImage(own, call.bitmap, call.placement, call.printer);
        case Operation::Dither:
            return PxlDitherImage(own, call.bitmap, call.settings, call.pattern);
    }
    return 0;
}

void Worker(ULONG_PTR arg) {
    auto& call = *reinterpret_cast<AsyncCall*>(arg);
    if (call.operation == Operation::Save && call.formatIndex < 0) {
        call.result = FALSE;
    } else {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        HIAB own = nullptr;
        ULONG rc = PxlInitialize(hab, &own);
        if (rc == PxlOwnError(PXLERR_NONE)) {
            call.result = RunOn(own, call);
            if (call.result == 0) call.error = PxlQueryErrorCode(own);
            PxlTerminate(own);
        } else {
            call.error = rc;
        }
        if (hmq != 0) WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    HMQ wake = call.callerQueue;
    call.done.store(true);
    if (wake != 0) WinPostQueueMsg(wake, WM_NULL, nullptr, nullptr);
}

// Starts the worker and serves the caller's messages until it is done.
ULONG_PTR RunAsync(HIAB instance, AsyncCall& call) {
    call.callerQueue = WinQueryQueue(instance->hab);
    TID tid;
    if (DosCreateThread(&tid, Worker, reinterpret_cast<ULONG_PTR>(&call), CREATE_READY,
                        kWorkerStack) != NO_ERROR) {
        SetOwnError(instance, PXLERR_NOMEMORY);
        return 0;
    }
    bool quit = false;
    while (call.callerQueue != 0 && !call.done.load()) {
        QMSG qmsg;
        if (!WinGetMsg(instance->hab, &qmsg, 0, 0, 0)) {
            quit = true;  // handed back to the caller's loop below
            continue;
        }
        if (qmsg.msg != WM_NULL || qmsg.hwnd != 0) WinDispatchMsg(instance->hab, &qmsg);
    }
    DosWaitThread(&tid, DCWW_WAIT);
    if (quit) WinPostQueueMsg(call.callerQueue, WM_QUIT, nullptr, nullptr);
    if (call.result == 0 && call.error != 0) {
        instance->error = call.error;
        if ((call.error >> 16) != 0xFF00) instance->flags |= PXLF_HANDLERERROR;
    }
    return call.result;
}

}  // namespace

HBITMAP ExpLoadImageAsync(HIAB instance, HFORMAT format, PCSZ fileName, PVOID loadParameter) {
    AsyncCall call{Operation::Load};
    call.formatIndex = format != nullptr ? PxlQueryFormatIndex(format) : -1;
    call.fileName = fileName;
    call.parameter = loadParameter;
    return static_cast<HBITMAP>(RunAsync(instance, call));
}

BOOL ExpSaveImageAsync(HIAB instance, HFORMAT format, PCSZ fileName, PVOID properties,
                       HBITMAP bitmap) {
    AsyncCall call{Operation::Save};
    call.formatIndex = format != nullptr ? PxlQueryFormatIndex(format) : -1;
    call.fileName = fileName;
    call.parameter = properties;
    call.bitmap = bitmap;
    return static_cast<BOOL>(RunAsync(instance, call));
}

BOOL ExpPrintImageAsync(HIAB instance, HBITMAP bitmap, PRECTL placement, PPXLPRINTER printer) {
    AsyncCall call{Operation::Print};
    call.bitmap = bitmap;
    call.placement = placement;
    call.printer = printer;
    return static_cast<BOOL>(RunAsync(instance, call));
}

HBITMAP ExpDitherImageAsync(HIAB instance, HBITMAP bitmap, PPXLDITHER settings,
                            PXLPATTERN pattern) {
    AsyncCall call{Operation::Dither};
    call.bitmap = bitmap;
    call.settings = settings;
    call.pattern = pattern;
    return static_cast<HBITMAP>(RunAsync(instance, call));
}
