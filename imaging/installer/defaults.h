// The imaging library's defaults in the user profile ("Paxelware"): the log
// file beside the user profile and the twelve standard dither patterns, and
// the application's removal when no handler library remains installed.
#pragma once

#include <string>

#include "platform/kernel/types.h"

/// The default log file for a user profile name: its directory and
/// "PAXEL.LOG" ("C:\CONFIG\PAXEL.LOG" for "C:\CONFIG\USER.INI", a host path
/// for a host name); empty when the name has no directory.
std::string DefaultLogFile(const std::string& profileName);

/// Writes "Log file" and "Dither patterns" where they are missing or empty;
/// false (after the alarm) when the profile's name has no directory, in
/// which case neither is written.
bool WriteDefaults();

/// Deletes the application "Paxelware" when "Installed DLLs" is missing or empty.
void ForgetWhenNothingInstalled();
