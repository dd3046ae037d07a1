// Ids of the colour selector's resources and commands.
#pragma once

namespace chromax {

constexpr unsigned short ID_FRAME = 1;    ///< menu, accelerator table and icon of the frame
constexpr unsigned short ID_POINTER = 2;  ///< the client's pointer
constexpr unsigned short ID_HELPTABLE = 3;
constexpr unsigned short ID_LOGO = 3000;  ///< the logo dialog

// Menu commands.
constexpr unsigned short IDM_DISPLAY = 400;
constexpr unsigned short IDM_EXIT = 410;
constexpr unsigned short IDM_OPTIONS = 500;
constexpr unsigned short IDM_COLOR_MODEL = 505;  ///< the submenu; its models are 510-545
constexpr unsigned short IDM_SAVE_POSITION = 550;
constexpr unsigned short IDM_SAVE_OPTIONS = 555;
constexpr unsigned short IDM_HELP = 600;
constexpr unsigned short IDM_HELP_FOR_HELP = 610;
constexpr unsigned short IDM_HELP_EXTENDED = 620;
constexpr unsigned short IDM_HELP_KEYS = 630;
constexpr unsigned short IDM_HELP_INDEX = 640;
constexpr unsigned short IDM_ABOUT = 650;

// Logo dialog items.
constexpr unsigned short ID_LOGO_ICON = 3001;
constexpr unsigned short ID_LOGO_NAME = 3002;
constexpr unsigned short ID_LOGO_VERSION = 3003;

}  // namespace chromax
