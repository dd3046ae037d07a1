/*
 * Turns a message number and its inserts into text and writes it to a handle. QvFormatMessage asks
 * the system's message service first and, when that fails, fills in the entry of kTexts through
 * insert. Both QvPutMessage overloads and QvAbort go through it, so the wording is decided in one
 * place. The number is the key in the message file and also the index into kTexts, so the two must
 * be renumbered together.
 */
#include "mirror/common/messages.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/errors.h"
#include "platform/kernel/messages.h"

namespace {

// Kept equal to qvmsg.txt, entry for entry.
constexpr std::string_view kTexts[QV_MSG_LAST + 1] = {
    "",
    "Abort:  Syntax error . Expecting %1 in profile on line %2.",
    "Abort:  Invalid drive name %1",
    "Abort:  Invalid WASTEBINAGE: %1.",
    "Abort:  Invalid profile name: %1  Expecting @qv.pro.",
    "Usage:  qv sourcedrive: targetdrive: [@filename.pro]",
    "Ignored:Syntax Error on line %1 in the profile.",
    "Abort:  Drive %1 not attached.  RC=%2",
    "Ignored: Invalid option %1 specified on command line",
    "Ignored: Invalid drive name %1 on line %2",
    "Ignored: Directory %1 does not exist.",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Abort: Memory Allocation error.",
    "Abort: Cannot find DPATH environment variable. RC=%1",
    "Abort: Cannot open profile: %1",
    "       RC=%1 , api call error",
    "Target Disk Full.",
    "Directory Creation failed. %1  , RC=%2",
    "Directory Removal  failed. %1  , RC=%2",
    "",
    "",
    "",
};

// Fills %1..%9 from inserts; a "%" not followed by a usable digit stays as is.
std::string insert(std::string_view text, const std::vector<std::string>& inserts) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t k = size_t(text[i + 1] - '1');
            // "%1" gives k = 0. With one insert, "RC=%2" gives k = 1, fails this test and is
            // copied unchanged. Inserted text goes straight to out, so a "%1" inside an insert is
            // not expanded again.
            if (k < inserts.size()) {
                out += inserts[k];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::string_view QvMessageText(int number) {
    if (number < QV_MSG_FIRST || number > QV_MSG_LAST) return {};
    return kTexts[number];
}

std::string QvFormatMessage(int number, const std::vector<std::string>& inserts) {
    std::vector<PCHAR> table;
    // The table borrows pointers into inserts, which must stay unchanged until the call below
    // returns.
    for (const auto& s : inserts) table.push_back(const_cast<PCHAR>(s.c_str()));
    char buffer[1024];
    ULONG length = 0;
    const APIRET rc = DosGetMessage(table.empty() ? nullptr : table.data(), ULONG(table.size()),
                                    buffer, sizeof buffer, ULONG(number), "QVMSG.MSG", &length);
    std::string text;
    // The text is taken by length, so it needs no terminator; the size check keeps the read inside
    // buffer.
    if (rc == NO_ERROR && length <= sizeof buffer) {
        text.assign(buffer, length);
    } else {
        // As the message service gives it: component, number and class first.
        char prefix[16];
        // Number 6 becomes "QV_0006E: ". An unused number has an empty text, leaving just this
        // prefix.
        std::snprintf(prefix, sizeof prefix, "QV_%04dE: ", number);
        text = prefix + insert(QvMessageText(number), inserts);
    }
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

void QvPutMessage(HFILE handle, int number, const std::vector<std::string>& inserts) {
    const std::string text = QvFormatMessage(number, inserts);
    // Report lines go through stdio; keep them in order with the message.
    std::fflush(stdout);
    DosPutMessage(handle, ULONG(text.size()), text.c_str());
}

void QvPutMessage(HFILE handle, const QvNote& note) {
    QvPutMessage(handle, note.message, note.inserts);
}

void QvAbort(int code, int number, const std::vector<std::string>& inserts) {
    QvPutMessage(2, number, inserts);
    // std::exit does not run destructors of the callers' local objects, so nothing may depend on
    // them for cleanup.
    std::fflush(stdout);
    std::exit(code);
}
