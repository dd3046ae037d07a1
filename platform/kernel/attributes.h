// File attributes and packed dates, derived from and applied to host files.
//
// Read-only is the owner's write permission. Hidden, system and archive live
// in the extended attribute "user.tessaro.attrib", one byte holding those
// bits as the platform numbers them (absent: none set). On a file system
// without user extended attributes the byte reads as 0; setting hidden or
// system there fails with ERROR_NOT_SUPPORTED, archive alone is dropped.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/hostfile.h"

/// Attributes of a host file whose stat is st.
ULONG AttributesOf(const std::string& host, const struct stat& st);
ULONG AttributesOfFd(int fd, const struct stat& st);
/// Sets read-only, hidden, system and archive (other bits ignored).
APIRET SetAttributes(const std::string& host, ULONG attributes);
/// Adds the archive bit (on writing), if the file system keeps it.
void MarkArchived(int fd);

/// Packs a host time into the platform's date and time (local time, 2-second
/// steps, clamped to 1980..2107).
void PackTime(std::time_t t, FDATE& date, FTIME& time);
/// Unpacks; false for an impossible date or time.
bool UnpackTime(FDATE date, FTIME time, std::time_t& t);

/// Sets the last-write and last-access times whose date is not zero.
APIRET ApplyDates(int dirFd, const std::string& host, int fd, const FILESTATUS3& status);
