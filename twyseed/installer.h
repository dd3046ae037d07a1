// The installer's dialog (250): asks, then stores the samples in the user
// profile's application "TALKWYN", showing each as it goes.
#pragma once
#include "platform/window/win.h"

namespace seed {

constexpr ULONG IDD_SEED = 250;
constexpr USHORT IDC_SEEDLINE1 = 256, IDC_SEEDLINE2 = 257, IDC_SEEDLINE3 = 258, IDC_SEEDOK = 259,
                 IDC_SEEDCANCEL = 260;

/// Writes each sample under its name with its stored length.
void StoreSamples(HWND dialog = 0);
/// Loads dialog 250 modeless and runs it until it is dismissed; true when the
/// samples were stored.
bool RunInstaller();

}  // namespace seed
