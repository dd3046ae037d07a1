// profile: lists, reads, writes and deletes keys of the user or system profile.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/standard_options.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kUsage =
    "usage: profile [--system] COMMAND\n"
    "  list [APP]            list the applications, or the keys of APP\n"
    "  get APP KEY           print a value (strings as text, other values in hex)\n"
    "  set APP KEY TEXT      store TEXT as a string with its terminating NUL\n"
    "  set-hex APP KEY HEX   store bytes given in hex (\"01 02 ff\" or \"0102ff\")\n"
    "  delete APP [KEY]      delete a key, or the whole application\n"
    "  --system              work on the system profile instead of the user profile\n"
    "  --                    ends the options (for names or values starting with -)\n"
    "  --help                show this text and exit\n"
    "  --version             show the version and exit\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "profile: %s\n", message.c_str());
    return 1;
}

// Returns the exit code, so a command can end with "return usage()".
int usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Fetches a value or a name list; false when missing.
bool query(HINI ini, PCSZ app, PCSZ key, std::string& out) {
    // Asks for the size first and then reads into a buffer of that size. A null key asks for the
    // key names of the application, and a null application for the names of the applications. A
    // value of size 0 counts as found and needs no second call.
    ULONG size = 0;
    if (!PrfQueryProfileSize(ini, app, key, &size)) return false;
    out.assign(size, '\0');
    ULONG got = size;
    if (size && !PrfQueryProfileData(ini, app, key, out.data(), &got)) return false;
    // The read sets got to the bytes it delivered, so the result is cut to those.
    out.resize(got);
    return true;
}

// Each name ends in a NUL and one more NUL ends the list. For "A\0BC\0\0" the position goes 0, 2,
// 5; at 5 the next NUL is at the position itself, an empty name, and the loop stops. A tail
// without a NUL is not printed.
void printNames(const std::string& list) {
    for (std::size_t pos = 0; pos < list.size();) {
        std::size_t end = list.find('\0', pos);
        if (end == std::string::npos || end == pos) break;
        std::printf("%s\n", list.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
}

// A string has exactly one NUL, at its end: "ab\0" passes, "a\0b\0" and "ab" do not. A lone NUL is
// an empty string, and a value without bytes is none.
bool isString(const std::string& v) {
    return !v.empty() && v.back() == '\0' && v.find('\0') == v.size() - 1;
}

// Separators are dropped before the digits are paired, so "1 2" and "12" both give the one byte
// 0x12. An odd number of digits or a foreign character returns false before out is changed.
bool parseHex(const std::string& text, std::string& out) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',' || c == ':') continue;
        if (digit(c) < 0) return false;
        digits += c;
    }
    if (digits.size() % 2) return false;
    // The first digit of a pair is the high half: "2f" gives 2 << 4 | 15 = 47.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out += static_cast<char>(digit(digits[i]) << 4 | digit(digits[i + 1]));
    return true;
}

int list(HINI ini, const std::vector<std::string>& args) {
    if (args.size() > 1) return usage();
    std::string names;
    if (args.empty()) {
        if (!query(ini, nullptr, nullptr, names)) return fail("cannot read the profile");
    } else if (!query(ini, args[0].c_str(), nullptr, names)) {
        return fail("no application " + quoted(args[0]));
    }
    printNames(names);
    return 0;
}

int get(HINI ini, const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string value;
    if (!query(ini, args[0].c_str(), args[1].c_str(), value))
        return fail("no key " + quoted(args[1]) + " in application " + quoted(args[0]));
    if (isString(value)) {
        // Leaves out the terminating NUL; the line end is added for display and is not part of the
        // value.
        std::fwrite(value.data(), 1, value.size() - 1, stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    // The blank goes before each byte but the first. The cast to unsigned char keeps bytes from
    // 0x80 up at two digits, where a negative char would print as ffffff80.
    for (std::size_t i = 0; i < value.size(); ++i)
        std::printf(i ? " %02x" : "%02x", static_cast<unsigned char>(value[i]));
    std::fputc('\n', stdout);
    return 0;
}

int set(HINI ini, const std::vector<std::string>& args) {
    if (args.size() != 3) return usage();
    // Stores the terminating NUL too, by which get() later knows the value as a string.
    if (!PrfWriteProfileString(ini, args[0].c_str(), args[1].c_str(), args[2].c_str()))
        return fail("cannot write the profile");
    return 0;
}

int setHex(HINI ini, const std::vector<std::string>& args) {
    if (args.size() < 3) return usage();
    std::string text;
    // Joins the arguments from the third on, so the bytes may come as one quoted word or as
    // several.
    for (std::size_t i = 2; i < args.size(); ++i) text += args[i] + " ";
    std::string bytes;
    if (!parseHex(text, bytes))
        return fail("bad hex value " + quoted(text.substr(0, text.size() - 1)));
    if (!PrfWriteProfileData(ini, args[0].c_str(), args[1].c_str(), bytes.data(),
                             ULONG(bytes.size())))
        return fail("cannot write the profile");
    return 0;
}

int remove(HINI ini, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usage();
    std::string names;
    // Only asks whether the application exists, so a missing one gets its own message; the names
    // are not used.
    if (!query(ini, args[0].c_str(), nullptr, names))
        return fail("no application " + quoted(args[0]));
    // A null key makes the write below delete the whole application instead of one key.
    PCSZ key = args.size() == 2 ? args[1].c_str() : nullptr;
    if (!PrfWriteProfileData(ini, args[0].c_str(), key, nullptr, 0)) {
        if (key) return fail("no key " + quoted(args[1]) + " in application " + quoted(args[0]));
        return fail("cannot write the profile");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "profile", kUsage); rc >= 0)
        return rc;
    HINI ini = HINI_USERPROFILE;
    std::vector<std::string> words;
    bool options = true;
    // Options may stand anywhere before "--", even after the command. In "set APP KEY -- --system"
    // the last word becomes the value, and the user profile stays selected. Other words that start
    // with a dash are kept as plain words.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (!options) {
            words.emplace_back(a);
        } else if (a == "--") {
            options = false;  // what follows are names and values, even "--system"
        } else if (a == "--system") {
            ini = HINI_SYSTEMPROFILE;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            words.emplace_back(a);
        }
    }
    // Must come before front(), which needs at least one word.
    if (words.empty()) return usage();
    std::string command = words.front();
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (command == "list") return list(ini, args);
    if (command == "get") return get(ini, args);
    if (command == "set") return set(ini, args);
    if (command == "set-hex") return setHex(ini, args);
    if (command == "delete") return remove(ini, args);
    std::fprintf(stderr, "profile: unknown command %s\n", quoted(command).c_str());
    return usage();
}
