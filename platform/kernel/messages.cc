// DosGetMessage, DosInsMessage and DosPutMessage over binary message files
// (format in message_file.h).
//
// A fetched message is the entry's text with %1..%9 replaced by the inserts.
// Error and warning entries get the prefix "CCCnnnnX: " (component, number
// in four digits, class letter); every class except prompts ends with a line
// end. The file is looked up by name in the current directory, then in each
// directory of DPATH, then in the running program's directory.
#include "platform/kernel/messages.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/message_file.h"
#include "platform/kernel/message_search.h"

namespace {

constexpr std::size_t kLineWidth = 79;

// Replaces %1..%9 by the inserts; other '%' characters stay as they are.
std::string insert(PCHAR* table, ULONG count, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            ULONG n = ULONG(text[i + 1] - '0');
            if (n <= count) {
                if (table && table[n - 1]) out += table[n - 1];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Copies text to buffer, cut to cb; ERROR_MR_MSG_TOO_LONG when cut.
APIRET deliver(const std::string& text, PCHAR buffer, ULONG cb, PULONG length, APIRET rc) {
    ULONG n = text.size() < cb ? ULONG(text.size()) : cb;
    if (n) std::memcpy(buffer, text.data(), n);
    *length = n;
    if (n < text.size() && rc == NO_ERROR) return ERROR_MR_MSG_TOO_LONG;
    return rc;
}

std::string fourDigits(unsigned n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04u", n % 10000);
    return buf;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

// The system's own texts for a message that cannot be delivered.
std::string systemText(APIRET rc, unsigned number, PCSZ file) {
    std::string name = file ? file : "";
    switch (rc) {
        case ERROR_MR_MID_NOT_FOUND:
            return "SYS0317: The system cannot find message " + fourDigits(number) +
                   " in message file " + name + ".\n";
        case ERROR_MR_INV_MSGF_FORMAT:
            return "SYS0319: The system cannot read message file " + name + ".\n";
        default:
            return "SYS0318: Message file " + name + " cannot be found.\n";
    }
}

}  // namespace

APIRET DosInsMessage(PCHAR* table, ULONG count, PCSZ message, ULONG cbMessage, PCHAR buffer,
                     ULONG cb, PULONG length) {
    if (length == nullptr || (message == nullptr && cbMessage) || (buffer == nullptr && cb))
        return ERROR_INVALID_PARAMETER;
    *length = 0;
    if (count > 9) return ERROR_MR_INV_IVCOUNT;
    std::string text = insert(table, count, std::string_view(message ? message : "", cbMessage));
    return deliver(text, buffer, cb, length, NO_ERROR);
}

APIRET DosGetMessage(PCHAR* table, ULONG count, PCHAR buffer, ULONG cb, ULONG msgNumber, PCSZ file,
                     PULONG length) {
    if (length == nullptr || (buffer == nullptr && cb)) return ERROR_INVALID_PARAMETER;
    *length = 0;
    if (count > 9) return ERROR_MR_INV_IVCOUNT;
    if (file == nullptr || *file == '\0') return ERROR_INVALID_PARAMETER;

    APIRET rc = ERROR_MR_UN_ACC_MSGF;
    std::string bytes;
    if (auto path = tessaro::msg::findMessageFile(file)) {
        rc = readFile(*path, bytes) ? NO_ERROR : ERROR_MR_UN_ACC_MSGF;
    }
    std::optional<tessaro::msg::Catalogue> cat;
    if (rc == NO_ERROR) {
        cat = tessaro::msg::decodeCatalogue(bytes);
        if (!cat) rc = ERROR_MR_INV_MSGF_FORMAT;
    }
    const tessaro::msg::Message* m = nullptr;
    if (rc == NO_ERROR) {
        m = msgNumber <= 0xFFFF ? cat->find(msgNumber) : nullptr;
        if (!m) rc = ERROR_MR_MID_NOT_FOUND;
    }
    if (rc != NO_ERROR) return deliver(systemText(rc, msgNumber, file), buffer, cb, length, rc);

    std::string text;
    if (m->cls == 'E' || m->cls == 'W')
        text = cat->component + fourDigits(m->number) + m->cls + ": ";
    text += insert(table, count, m->text);
    if (m->cls != 'P') text += '\n';
    return deliver(text, buffer, cb, length, NO_ERROR);
}

APIRET DosPutMessage(HFILE file, ULONG cb, PCSZ message) {
    if (message == nullptr && cb) return ERROR_INVALID_PARAMETER;
    // Lines longer than the screen break at their last blank within it.
    std::string out;
    std::string_view text(message ? message : "", cb);
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        while (line.size() > kLineWidth) {
            std::size_t cut = line.rfind(' ', kLineWidth);
            if (cut == std::string_view::npos || cut == 0) cut = kLineWidth;
            out += line.substr(0, cut);
            out += '\n';
            line.remove_prefix(cut);
            if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        }
        out += line;
        if (eol == std::string_view::npos) break;
        out += '\n';
        text.remove_prefix(eol + 1);
    }
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        ssize_t n = ::write(int(file), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EBADF ? ERROR_INVALID_HANDLE : ERROR_WRITE_FAULT;
        }
        p += n;
        left -= std::size_t(n);
    }
    return NO_ERROR;
}
