// Ids of the clock's resources, messages and setup dialog items.
#pragma once

#include "platform/window/constants.h"

namespace horaview {

constexpr unsigned short ID_FRAME = 1;
constexpr unsigned short ID_SETUP = 256;  ///< the setup dialog

// Setup dialog items; the display-form buttons carry the form's value.
constexpr unsigned short IDD_ABOUT = 259;
constexpr unsigned short IDD_SHOW_GROUP = 261;
constexpr unsigned short IDD_TIME = 262;
constexpr unsigned short IDD_TIME_DATE = 263;
constexpr unsigned short IDD_CDATE = 264;
constexpr unsigned short IDD_SECONDS = 265;
constexpr unsigned short IDD_TOP = 266;
constexpr unsigned short IDD_UPDATE_LABEL = 267;
constexpr unsigned short IDD_UPDATE = 268;
constexpr unsigned short IDD_UPDATE_UNIT = 269;

// Requests the client posts to itself.
constexpr ULONG UM_SIZE = WM_USER + 1;   ///< size and place the frame for the text
constexpr ULONG UM_SETUP = WM_USER + 2;  ///< open the setup dialog

constexpr ULONG TID_REFRESH = 1;

}  // namespace horaview
