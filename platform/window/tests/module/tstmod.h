// The test module "TSTMOD": objects it makes for the program that loaded it,
// and the ids of the resources it carries.
#pragma once

#include "platform/window/win.h"

constexpr USHORT TSTMOD_STRING = 1;  ///< also a string of the test program, with another text
constexpr USHORT TSTMOD_MESSAGE = 2;
constexpr USHORT TSTMOD_DIALOG = 100;  ///< entry field 101, static bitmap 102
constexpr USHORT TSTMOD_ENTRY = 101;
constexpr USHORT TSTMOD_PICTURE = 102;
constexpr USHORT TSTMOD_FRAME = 1;    ///< menu, accelerator table and icon
constexpr USHORT TSTMOD_BITMAP = 5;   ///< 4 x 2 pels, all red
constexpr USHORT TSTMOD_POINTER = 6;  ///< 8 x 8, hot spot (2, 5) from the top left
constexpr USHORT TSTMOD_DATA_TYPE = 300;
constexpr USHORT TSTMOD_DATA = 1;  ///< the bytes "%!PS\x1A" (5 bytes)
constexpr USHORT TSTMOD_MENU_ITEM = 11;

/// What TSTMOD_MAKE made and saw.
struct TSTMODOBJECTS {
    HMODULE self;           ///< DosQueryModuleHandle("TSTMOD") inside the module
    APIRET procRc;          ///< DosQueryProcAddr(self, "TSTMOD_MAKE") inside the module
    ULONG programBitmapCx;  ///< width of the program's bitmap as the module sees it
    HBITMAP bitmap;         ///< 5 x 3 pels at 24 bits
    HWND window;            ///< object window "module window"; WM_USER answers 4242
    HQUEUE queue;           ///< a queue the module created and wrote one element to
};

/// Makes the objects; programBitmap is a bitmap the program made.
using PFNTSTMODMAKE = APIRET (*)(HBITMAP programBitmap, PCSZ queueName, TSTMODOBJECTS* out);
