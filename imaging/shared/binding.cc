// The binding procedures: check, resolve by name, call.
#include "imaging/shared/binding.h"

#include "imaging/shared/handle_check.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"

namespace {

// Used where the result is an unsigned status or error code, for which 0 could not stand out as a
// failure.
constexpr ULONG kFailed = 0xFFFFFFFFu;  // the -1 of the 32-bit results

// Resolves name through the instance's module and calls it; failure when the
// export cannot be resolved (the instance then holds 0xFF00F00F).
template <typename R, typename... A>
R Call(HIAB instance, const char* name, R failure, A... args) {
    PFN fn;
    // The export is looked up by name on each call, in the module the instance was created from,
    // so nothing is cached here that could outlive that module.
    if (DosQueryProcAddr(instance->module, 0, name, &fn) != NO_ERROR) {
        instance->error = PxlOwnError(PXLERR_RESOLVE);
        return failure;
    }
    // A bound call can come in while another one on the same instance is running. Only the
    // outermost call sets and clears the flag; if an inner one cleared it, the rest of the outer
    // call would run without it.
    bool outermost = (instance->flags & PXLF_BINDING) == 0;
    if (outermost) instance->flags |= PXLF_BINDING;
    // The function type is built from R and the argument types as passed, so these must match the
    // export exactly. A wrapper that passed an int for a USHORT would call through the wrong
    // signature.
    R result = reinterpret_cast<R (*)(A...)>(fn)(args...);
    if (outermost) instance->flags &= ~PXLF_BINDING;
    return result;
}

// Calls through the handle's instance when handle is a live record of type.
template <typename R, typename H, typename... A>
R Bound(USHORT type, const char* name, R failure, H handle, A... args) {
    // The instance is found from the handle itself, which is why calls on a format, an enumeration
    // or a log need no instance parameter. A handle that fails the check gives the failure value,
    // and no error is stored since there is no instance to hold it.
    HIAB instance = PxlCheckHandle(handle, type);
    if (instance == nullptr) return failure;
    return Call<R, H, A...>(instance, name, failure, handle, args...);
}

}  // namespace

// Cannot go through Bound, as there is no instance yet: it loads the library, finds the start
// procedure and hands it the module. A successful start keeps the module loaded until
// PxlTerminate.
ULONG PxlInitialize(HAB hab, PHIAB out) {
    HMODULE module;
    char failName[16];
    if (DosLoadModule(failName, sizeof failName, "PAXEL16", &module) != NO_ERROR) {
        if (out != nullptr) *out = nullptr;
        return PxlOwnError(PXLERR_RESOLVE);
    }
    PFN fn;
    if (DosQueryProcAddr(module, 0, "_PXLINITIALIZE", &fn) != NO_ERROR) {
        // Each failure after the load gives the module back, so a failed start leaves no extra
        // reference to it.
        DosFreeModule(module);
        if (out != nullptr) *out = nullptr;
        return PxlOwnError(PXLERR_RESOLVE);
    }
    // The module is passed along so that the new instance can carry it; Call and PxlTerminate read
    // it from instance->module.
    ULONG rc = reinterpret_cast<ULONG (*)(HAB, PHIAB, HMODULE)>(fn)(hab, out, module);
    if (rc != PxlOwnError(PXLERR_NONE)) DosFreeModule(module);
    return rc;
}

// Counterpart of PxlInitialize. It does not use Call, which would touch the instance's flags after
// the procedure has released the record.
BOOL PxlTerminate(HIAB instance) {
    if (PxlCheckHandle(instance, PXLT_INSTANCE) == nullptr) return 0;
    PFN fn;
    // Copied first, because the module must still be freed once the instance is gone.
    HMODULE module = instance->module;
    if (DosQueryProcAddr(module, 0, "_PXLTERMINATE", &fn) != NO_ERROR) {
        instance->error = PxlOwnError(PXLERR_RESOLVE);
        return 0;
    }
    instance->flags |= PXLF_BINDING;  // the record is gone when the call returns
    BOOL result = reinterpret_cast<BOOL (*)(HIAB)>(fn)(instance);
    // Comes after the call, since freeing the module earlier could unload the code about to run.
    DosFreeModule(module);
    return result;
}

HAB PxlQueryHab(HIAB instance) {
    return Bound<HAB>(PXLT_INSTANCE, "_PXLQUERYHAB", 0, instance);
}

ULONG PxlQueryStatus(HIAB instance) {
    return Bound<ULONG>(PXLT_INSTANCE, "_PXLQUERYSTATUS", kFailed, instance);
}

// Returns 0xFFFFFFFF for an invalid handle or an export that cannot be resolved.
ULONG PxlQueryErrorCode(HIAB instance) {
    return Bound<ULONG>(PXLT_INSTANCE, "_PXLQUERYERRORCODE", kFailed, instance);
}

// Fails with -1, so a caller that tests for a result above 0, as paxelconv does, falls back to its
// own text.
LONG PxlQueryErrorString(HIAB instance, PSZ buffer, USHORT size) {
    return Bound<LONG>(PXLT_INSTANCE, "_PXLQUERYERRORSTRING", -1, instance, buffer, size);
}

BOOL PxlSetErrorCode(HFORMAT format, USHORT code) {
    return Bound<BOOL>(PXLT_FORMAT, "_PXLSETERRORCODE", 0, format, code);
}

HIAB PxlQueryHiab(HFORMAT format) {
    return Bound<HIAB>(PXLT_FORMAT, "_PXLQUERYHIAB", nullptr, format);
}

BOOL PxlQueryUserPointer(HFORMAT format, PVOID* value) {
    return Bound<BOOL>(PXLT_FORMAT, "_PXLQUERYUSERPOINTER", 0, format, value);
}

BOOL PxlSetUserPointer(HFORMAT format, PVOID value) {
    return Bound<BOOL>(PXLT_FORMAT, "_PXLSETUSERPOINTER", 0, format, value);
}

ULONG PxlInstallHandler(HIAB instance, PCSZ library, USHORT install) {
    return Bound<ULONG>(PXLT_INSTANCE, "_PXLINSTALLHANDLER", 0, instance, library, install);
}

// The failure is -1 because 0 is a proper count.
LONG PxlQueryNumFormats(HIAB instance, USHORT mask) {
    return Bound<LONG>(PXLT_INSTANCE, "_PXLQUERYNUMFORMATS", -1, instance, mask);
}

HENUMFORMAT PxlCreateEnumFormat(HIAB instance, USHORT mask) {
    return Bound<HENUMFORMAT>(PXLT_INSTANCE, "_PXLCREATEENUMFORMAT", nullptr, instance, mask);
}

// Null stands for a failure as well as for the end, so a loop that runs until null stops in both
// cases.
HFORMAT PxlQueryEnumFormat(HENUMFORMAT enumeration, SHORT position) {
    return Bound<HFORMAT>(PXLT_ENUMFORMAT, "_PXLQUERYENUMFORMAT", nullptr, enumeration, position);
}

BOOL PxlDestroyEnumFormat(HENUMFORMAT enumeration) {
    return Bound<BOOL>(PXLT_ENUMFORMAT, "_PXLDESTROYENUMFORMAT", 0, enumeration);
}

LONG PxlQueryFormatIndex(HFORMAT format) {
    return Bound<LONG>(PXLT_FORMAT, "_PXLQUERYFORMATINDEX", -1, format);
}

BOOL PxlQueryFormatInfo(HFORMAT format, PFORMATINFO info) {
    return Bound<BOOL>(PXLT_FORMAT, "_PXLQUERYFORMATINFO", 0, format, info);
}

// Fails with -1, which a caller asking for the size has to tell from a real size; paxelconv treats
// anything up to 0 as no properties.
LONG PxlQueryFormatProperties(HFORMAT format, PVOID buffer, USHORT action) {
    return Bound<LONG>(PXLT_FORMAT, "_PXLQUERYFORMATPROPERTIES", -1, format, buffer, action);
}

HFORMAT PxlQueryFileFormat(HIAB instance, PCSZ fileName) {
    return Bound<HFORMAT>(PXLT_INSTANCE, "_PXLQUERYFILEFORMAT", nullptr, instance, fileName);
}

HBITMAP PxlLoadImage(HIAB instance, HFORMAT format, PCSZ fileName, PVOID loadParameter) {
    // A null format is allowed and leaves the choice to the library; any other value must be a
    // live format. Bound checks only its first handle, the instance, so this second one is checked
    // here.
    if (format != nullptr && PxlCheckHandle(format, PXLT_FORMAT) == nullptr) return 0;
    return Bound<HBITMAP>(PXLT_INSTANCE, "_PXLLOADIMAGE", 0, instance, format, fileName,
                          loadParameter);
}

HBITMAP PxlLoadImageAsync(HIAB instance, HFORMAT format, PCSZ fileName, PVOID loadParameter) {
    return Bound<HBITMAP>(PXLT_INSTANCE, "_PXLLOADIMAGEASYNC", 0, instance, format, fileName,
                          loadParameter);
}

BOOL PxlSaveImage(HIAB instance, HFORMAT format, PCSZ fileName, PVOID properties, HBITMAP bitmap) {
    // Saving needs a definite format, so unlike in PxlLoadImage the handle is checked without an
    // exception for null.
    if (PxlCheckHandle(format, PXLT_FORMAT) == nullptr) return 0;
    return Bound<BOOL>(PXLT_INSTANCE, "_PXLSAVEIMAGE", 0, instance, format, fileName, properties,
                       bitmap);
}

BOOL PxlSaveImageAsync(HIAB instance, HFORMAT format, PCSZ fileName, PVOID properties,
                       HBITMAP bitmap) {
    return Bound<BOOL>(PXLT_INSTANCE, "_PXLSAVEIMAGEASYNC", 0, instance, format, fileName,
                       properties, bitmap);
}

BOOL PxlPrintImage(HIAB instance, HBITMAP bitmap, PRECTL placement, PPXLPRINTER printer) {
    return Bound<BOOL>(PXLT_INSTANCE, "_PXLPRINTIMAGE", 0, instance, bitmap, placement, printer);
}

BOOL PxlPrintImageAsync(HIAB instance, HBITMAP bitmap, PRECTL placement, PPXLPRINTER printer) {
    return Bound<BOOL>(PXLT_INSTANCE, "_PXLPRINTIMAGEASYNC", 0, instance, bitmap, placement,
                       printer);
}

HBITMAP PxlDitherImage(HIAB instance, HBITMAP bitmap, PPXLDITHER settings, PXLPATTERN pattern) {
    return Bound<HBITMAP>(PXLT_INSTANCE, "_PXLDITHERIMAGE", 0, instance, bitmap, settings, pattern);
}

HBITMAP PxlDitherImageAsync(HIAB instance, HBITMAP bitmap, PPXLDITHER settings,
                            PXLPATTERN pattern) {
    return Bound<HBITMAP>(PXLT_INSTANCE, "_PXLDITHERIMAGEASYNC", 0, instance, bitmap, settings,
                          pattern);
}

ULONG PxlPrintDialog(HIAB instance, HWND parent, HWND owner, PPXLPRINTSETTINGS settings) {
    return Bound<ULONG>(PXLT_INSTANCE, "_PXLPRINTDIALOG", 0, instance, parent, owner, settings);
}

ULONG PxlFileDialog(HIAB instance, HWND parent, HWND owner, PPXLFILEDLG settings) {
    return Bound<ULONG>(PXLT_INSTANCE, "_PXLFILEDIALOG", 0, instance, parent, owner, settings);
}

HBITMAP PxlHalftoneImage(HIAB instance, HBITMAP bitmap) {
    return Bound<HBITMAP>(PXLT_INSTANCE, "_PXLHALFTONEIMAGE", 0, instance, bitmap);
}

HBITMAP PxlSmoothImage(HIAB instance, HBITMAP bitmap) {
    return Bound<HBITMAP>(PXLT_INSTANCE, "_PXLSMOOTHIMAGE", 0, instance, bitmap);
}

// The five numbers go through as USHORT in the order given; their types are part of the signature
// that Call builds.
HCOLORMAP PxlCreateColorMap(HIAB instance, USHORT a, USHORT b, USHORT c, USHORT d, USHORT e) {
    return Bound<HCOLORMAP>(PXLT_INSTANCE, "_PXLCREATECOLORMAP", nullptr, instance, a, b, c, d, e);
}

// The export takes the color map as its second argument, while Bound puts the checked handle
// first. The check and the call are therefore written out here.
ULONG PxlMapImageColors(ULONG value, HCOLORMAP colorMap) {
    HIAB instance = PxlCheckHandle(colorMap, PXLT_COLORMAP);
    // An invalid color map gives 0, which is also what a missing export gives; in the second case
    // the instance holds the resolve error.
    if (instance == nullptr) return 0;
    return Call<ULONG>(instance, "_PXLMAPIMAGECOLORS", 0, value, colorMap);
}

BOOL PxlDestroyColorMap(HCOLORMAP colorMap) {
    return Bound<BOOL>(PXLT_COLORMAP, "_PXLDESTROYCOLORMAP", 0, colorMap);
}

HLOG PxlOpenLog(HIAB instance, PCSZ streamName) {
    return Bound<HLOG>(PXLT_INSTANCE, "_PXLOPENLOG", nullptr, instance, streamName);
}

// The log handle leads to its instance, so a writer needs to keep only the handle from PxlOpenLog.
BOOL PxlWriteLog(HLOG log, const void* data, USHORT length, USHORT reserved, USHORT flags) {
    return Bound<BOOL>(PXLT_LOG, "_PXLWRITELOG", 0, log, data, length, reserved, flags);
}

BOOL PxlCloseLog(HLOG log) {
    return Bound<BOOL>(PXLT_LOG, "_PXLCLOSELOG", 0, log);
}

BOOL PxlQueryLogFile(HIAB instance, PSZ buffer, USHORT size) {
    return Bound<BOOL>(PXLT_INSTANCE, "_PXLQUERYLOGFILE", 0, instance, buffer, size);
}
