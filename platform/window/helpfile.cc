// Reading the panels of a help file.
#include "platform/window/helpfile.h"

#include <algorithm>
#include <cctype>

namespace {

/// Position of needle in text at or after from, ignoring ASCII case; npos when absent.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    // The range check also keeps the start iterator below within the text.
    if (needle.empty() || from > text.size()) return std::string_view::npos;
    auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                          needle.begin(), needle.end(), [](char a, char b) {
                              // tolower is undefined for negative values other than EOF, and bytes
                              // of UTF-8 text can be negative as plain char.
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

// Drops everything from an opening angle bracket to the closing one, then trims both ends.
// Character entities stay as written.
std::string stripTags(std::string_view s) {
    std::string out;
    bool inTag = false;
    for (char c : s) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            out.push_back(c);
    }
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    out.erase(out.begin(), std::find_if(out.begin(), out.end(), notSpace));
    // base() of the reverse iterator points just past the last character that is not a space, so
    // only the tail is erased.
    out.erase(std::find_if(out.rbegin(), out.rend(), notSpace).base(), out.end());
    return out;
}

// Levels are tried in order over the whole body, so an h1 wins even over an h2 that stands before
// it. A heading without its closing tag runs to the end of the body.
std::string titleOf(std::string_view body) {
    for (const char* h : {"<h1", "<h2", "<h3"}) {
        std::size_t open = findNoCase(body, h, 0);
        if (open == std::string_view::npos) continue;
        std::size_t start = body.find('>', open);
        if (start == std::string_view::npos) continue;
        // h + 1 skips the angle bracket, so "<h2" gives "</h2".
        std::string close = std::string("</") + (h + 1);
        std::size_t end = findNoCase(body, close, start);
        if (end == std::string_view::npos) end = body.size();
        return stripTags(body.substr(start + 1, end - start - 1));
    }
    return {};
}

}  // namespace

std::vector<HelpPanel> HelpParsePanels(std::string_view html) {
    std::vector<HelpPanel> panels;
    std::size_t pos = 0;
    for (;;) {
        std::size_t open = findNoCase(html, "<section", pos);
        if (open == std::string_view::npos) break;
        std::size_t tagEnd = html.find('>', open);
        if (tagEnd == std::string_view::npos) break;
        std::string_view tag = html.substr(open, tagEnd - open);
        // Moving past the opening tag before any continue guarantees progress; a skipped section
        // is scanned on from here, an accepted one from its end.
        pos = tagEnd + 1;
        std::size_t id = findNoCase(tag, "panel-", 0);
        std::size_t close = findNoCase(html, "</section", pos);
        std::size_t bodyEnd = close == std::string_view::npos ? html.size() : close;
        if (id == std::string_view::npos) continue;
        ULONG number = 0;
        std::size_t digits = 0;
        // The offset 6 is the length of "panel-". Stopping after six digits keeps the number at
        // 999999 or less, so it cannot overflow before the range check: panel-12 gives 12,
        // panel-70000 is rejected.
        for (std::size_t i = id + 6;
             i < tag.size() && std::isdigit(static_cast<unsigned char>(tag[i])) && digits < 6;
             ++i, ++digits)
            number = number * 10 + static_cast<ULONG>(tag[i] - '0');
        if (digits == 0 || number > 65535) continue;
        if (std::any_of(panels.begin(), panels.end(),
                        [&](const HelpPanel& p) { return p.id == number; }))
            continue;
        std::string_view body = html.substr(pos, bodyEnd - pos);
        // Title and content are copied, so the result does not depend on the caller's buffer.
        panels.push_back(HelpPanel{number, titleOf(body), std::string(body)});
        pos = bodyEnd;
    }
    return panels;
}
