// The test module "TSTMOD": makes a bitmap, a window and a queue for the
// program that loaded it, and carries resources of every kind.
#include "platform/window/tests/module/tstmod.h"

#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/queues.h"

namespace {

// An XPM picture: 4 wide, 2 high, 1 colour, 1 character per pel. The header promises one colour
// line and two rows, so size and strings must change together.
const char* const kRed[] = {"4 2 1 1", "r c #FF0000", "rrrr", "rrrr"};
// The last two header numbers, 2 and 5, are the hot spot's x and y. The colour None makes the dots
// transparent.
const char* const kArrow[] = {"8 8 2 1 2 5", "x c #000000", ". c None", "x.......",
                              "xx......",    "xxx.....",    "xxxx....", "xxxxx...",
                              "xxxxxx..",    "xxxxxxx.",    "xxxxxxxx"};

// The picture's text "#5" names its bitmap by resource id, so it must follow TSTMOD_BITMAP if that
// changes.
const DLGDEF kDialog = {"Module Dialog",
                        {{WC_ENTRYFIELD, TSTMOD_ENTRY, "from the module"},
                         {WC_STATIC, TSTMOD_PICTURE, "#5", WS_VISIBLE | SS_BITMAP},
                         {WC_BUTTON, DID_OK, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT}}};
const std::vector<MENUITEMDEF> kMenu = {
    {10, "~Module", MIS_SUBMENU, 0, {{TSTMOD_MENU_ITEM, "~Item"}}}};
// F5 gives the same command id as the menu's item.
const std::vector<ACCEL> kAccel = {{AF_VIRTUALKEY, VK_F5, TSTMOD_MENU_ITEM}};

// The answer 4242 lets the program see that its message reached this procedure inside the module.
MRESULT EXPENTRY ModuleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) return MRFROMLONG(4242);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Ids need to be unique only within a type: the string, menu, accelerator table and icon all use
// 1. The data's length is given explicitly, so its 5 bytes do not depend on a terminator.
TESSARO_RESOURCES(StringResource(TSTMOD_STRING, "string of the module"),
                  MessageResource(TSTMOD_MESSAGE, "message of the module"),
                  DialogResource(TSTMOD_DIALOG, kDialog), MenuResource(TSTMOD_FRAME, kMenu),
                  AccelResource(TSTMOD_FRAME, kAccel), PointerResource(TSTMOD_FRAME, kArrow),
                  BitmapResource(TSTMOD_BITMAP, kRed), PointerResource(TSTMOD_POINTER, kArrow),
                  DataResource(TSTMOD_DATA_TYPE, TSTMOD_DATA, std::string_view("%!PS\x1A", 5)));

// C linkage keeps the name unmangled, and default visibility exports it, so DosQueryProcAddr can
// find it as "TSTMOD_MAKE". On an early error return, out keeps whatever was made up to then.
extern "C" __attribute__((visibility("default"))) APIRET TSTMOD_MAKE(HBITMAP programBitmap,
                                                                     PCSZ queueName,
                                                                     TSTMODOBJECTS* out) {
    // Cleared first so that a step that fails or is not reached leaves a zero, such as
    // programBitmapCx when the bitmap query fails.
    std::memset(out, 0, sizeof *out);
    if (APIRET rc = DosQueryModuleHandle("TSTMOD", &out->self); rc != NO_ERROR) return rc;
    PFN self = nullptr;
    // Stored rather than returned, so a failed lookup does not stop the rest and the program can
    // check it by itself.
    out->procRc = DosQueryProcAddr(out->self, 0, "TSTMOD_MAKE", &self);

    BITMAPINFOHEADER seen{};
    seen.cbFix = sizeof seen;
    if (GpiQueryBitmapParameters(programBitmap, &seen)) out->programBitmapCx = seen.cx;

    BITMAPINFOHEADER2 header{};
    header.cbFix = 16;
    header.cx = 5;
    header.cy = 3;
    header.cPlanes = 1;
    header.cBitCount = 24;
    out->bitmap = GpiCreateBitmap(0, &header, 0, nullptr, nullptr);

    WinRegisterClass(0, "TstModWindow", ModuleWindowProc, 0, 0);
    out->window = WinCreateWindow(HWND_OBJECT, "TstModWindow", "module window", 0, 0, 0, 0, 0, 0,
                                  HWND_BOTTOM, 1, nullptr, nullptr);

    if (APIRET rc = DosCreateQueue(&out->queue, QUE_FIFO, queueName); rc != NO_ERROR) return rc;
    // Static, so the bytes still exist when the program reads the queue after this function has
    // returned. sizeof counts the terminator, which lets the reader treat the element as a string.
    static char element[] = "from the module";
    return DosWriteQueue(out->queue, 7, sizeof element, element, 0);
}
