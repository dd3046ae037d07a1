// The properties dialogs of the 1.1 and 1.2 bitmaps, the page segment and
// PostScript: templates (resources of the module, resources.cc), their
// procedures, and the call that runs one on a properties block.
#pragma once

#include "imaging/shared/pxl.h"
#include "platform/window/win.h"

constexpr USHORT IDD_BMP11 = 256;
constexpr USHORT IDD_BMP12 = 257;
constexpr USHORT IDD_PAGESEGMENT = 258;
constexpr USHORT IDD_POSTSCRIPT = 259;

constexpr USHORT IDC_CANCEL = 1024;  ///< "Cancel" of every dialog

// 1.1: bits per pel, grey.
constexpr USHORT IDC_BMP11_BITS = 512;
constexpr USHORT IDC_BMP11_GREY = 513;
constexpr USHORT IDC_BMP11_SET = 514;
constexpr USHORT IDC_BMP11_APPLY = 515;

// 1.2: the device forms, the selected form's grey and include flags.
constexpr USHORT IDC_BMP12_FORMS = 528;
constexpr USHORT IDC_BMP12_GREY = 529;
constexpr USHORT IDC_BMP12_INCLUDE = 530;
constexpr USHORT IDC_BMP12_SET = 531;
constexpr USHORT IDC_BMP12_APPLY = 532;

// Page segment: scale, pattern family, contrast, darkness.
constexpr USHORT IDC_PSEG_SCALE = 544;
constexpr USHORT IDC_PSEG_DIAMOND = 545;  ///< 545..548: Diamond, Diagonal, Circle, Square
constexpr USHORT IDC_PSEG_HIGH = 549;     ///< 549..551: High, Medium, Low
constexpr USHORT IDC_PSEG_DARKNESS = 552;
constexpr USHORT IDC_PSEG_SET = 553;
constexpr USHORT IDC_PSEG_APPLY = 554;

// PostScript: colour or black and white, encapsulated.
constexpr USHORT IDC_PS_COLOR = 560;
constexpr USHORT IDC_PS_BLACKWHITE = 561;
constexpr USHORT IDC_PS_ENCAPSULATED = 562;
constexpr USHORT IDC_PS_SET = 563;
constexpr USHORT IDC_PS_APPLY = 564;

extern const DLGDEF kBmp11Dialog;
extern const DLGDEF kBmp12Dialog;
extern const DLGDEF kPageSegmentDialog;
extern const DLGDEF kPostScriptDialog;

/// Runs dialog id of the module on block, centred on the desktop and owned
/// by the active window: PXLPROP_DONE after Set (which also stores the
/// block in the profile) or Apply, PXLPROP_CANCELLED after Cancel,
/// PXLPROP_FAILED when it cannot be shown.
LONG RunPropertiesDialog(USHORT id, PVOID block);
