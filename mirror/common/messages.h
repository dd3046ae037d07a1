// The numbered messages of qvmirror and qvstat. They are read from the message
// file "QVMSG.MSG" (built from qvmsg.txt beside this file); the same texts are
// bound in here so the programs work without the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/types.h"

constexpr int QV_MSG_FIRST = 1;
constexpr int QV_MSG_LAST = 29;

/// A message to print: its number and its inserts (%1, %2, ...).
struct QvNote {
    int message = 0;
    std::vector<std::string> inserts;
    bool operator==(const QvNote&) const = default;
};

/// The bound-in text of a message (empty for unused numbers).
std::string_view QvMessageText(int number);

/// The message with its inserts filled in, from the message file when it can
/// be read, else from the bound-in texts; ends with a newline.
std::string QvFormatMessage(int number, const std::vector<std::string>& inserts);

/// Writes the message to handle (2 = standard error, 1 = standard output).
/// Failures are skipped silently.
void QvPutMessage(HFILE handle, int number, const std::vector<std::string>& inserts = {});
void QvPutMessage(HFILE handle, const QvNote& note);

/// Prints the message on standard error and ends the process with code.
[[noreturn]] void QvAbort(int code, int number, const std::vector<std::string>& inserts = {});
