// The handler installer's message texts (message n, caption n + 0x8000).
#pragma once

#include "platform/kernel/types.h"

constexpr USHORT MSG_NO_INSTALL_NAME = 3840;
constexpr USHORT MSG_NO_UNINSTALL_NAME = 3841;
constexpr USHORT MSG_ALREADY_INSTALLED = 3842;
constexpr USHORT MSG_NOT_INSTALLED = 3843;
constexpr USHORT MSG_INSTALLED = 3844;
constexpr USHORT MSG_INSTALL_FAILED = 3845;
constexpr USHORT MSG_UNINSTALLED = 3846;
constexpr USHORT MSG_UNINSTALL_FAILED = 3847;
constexpr USHORT MSG_NOT_A_DLL = 3848;
constexpr USHORT MSG_NOT_A_LIBRARY = 3849;
constexpr USHORT MSG_NO_FORMATS = 3850;
constexpr USHORT MSG_INIT_FAILED = 3851;
constexpr USHORT MSG_HELP_INIT_FAILED = 3852;
constexpr USHORT MSG_HELP_ERROR = 3853;
constexpr USHORT MSG_NO_MEMORY = 3854;
constexpr USHORT MSG_CAPTION = 0x8000;
constexpr USHORT STR_TITLE = 2048;

/// The text of message or string id (the program's string resources), empty
/// when there is none; valid until the thread's next call.
const char* InstallerText(USHORT id);
