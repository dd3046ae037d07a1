// Everything a window program uses: include this one header.
#pragma once

#include "platform/window/clipboard.h"
#include "platform/window/constants.h"
#include "platform/window/controls.h"
#include "platform/window/dialogs.h"
#include "platform/window/fontdlg.h"
#include "platform/window/help.h"
#include "platform/window/menus.h"
#include "platform/window/msgbox.h"
#include "platform/window/scancodes.h"
#include "platform/window/window.h"
#include "platform/window/winres.h"
#include "platform/window/wintypes.h"
