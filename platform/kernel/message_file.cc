// Message source parser and binary message-file reader and writer
// (formats in message_file.h).
#include "platform/kernel/message_file.h"

#include <algorithm>

namespace tessaro::msg {

namespace {

// Turns message source text into a catalogue, lays a catalogue out as a binary file and reads such
// a file back. parseSource sorts by number and refuses duplicates, encodeCatalogue writes entries
// in the order it is given, and decodeCatalogue rejects an index that is not strictly ascending,
// so a catalogue built by hand must be sorted before it is encoded. Catalogue::find relies on the
// same order for its binary search. Failures come back as nullopt; the parser adds a line number
// and a reason, the decoder gives none.
constexpr char kMagic[4] = {'T', 'M', 'S', 'G'};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kIndexEntrySize = 12;
constexpr unsigned kMaxNumber = 9999;

bool isClass(char c) {
    return c == 'E' || c == 'W' || c == 'I' || c == 'H' || c == 'P' || c == '?';
}

bool isComponentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool validComponent(std::string_view id) {
    return id.size() == 3 && std::all_of(id.begin(), id.end(), isComponentChar);
}

void putLe16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void putLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Bounds-checked little-endian reads.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // Subtracts rather than adds, so a huge offset or length taken from a file cannot wrap round.
    // With 40 bytes, at 45 fails the first test, and at 30 with n 20 fails the second because 20 >
    // 10. The reads below do not test their range, so callers must ask here first.
    bool has(std::size_t at, std::size_t n) const {
        return at <= bytes_.size() && n <= bytes_.size() - at;
    }
    // Without the cast to unsigned, a byte of 0x80 or more could be sign-extended when le16 and
    // le32 widen and shift it.
    std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
    std::uint16_t le16(std::size_t at) const { return std::uint16_t(u8(at) | u8(at + 1) << 8); }
    std::uint32_t le32(std::size_t at) const {
        return std::uint32_t(u8(at)) | std::uint32_t(u8(at + 1)) << 8 |
               std::uint32_t(u8(at + 2)) << 16 | std::uint32_t(u8(at + 3)) << 24;
    }
    std::string_view slice(std::size_t at, std::size_t n) const { return bytes_.substr(at, n); }
    std::size_t size() const { return bytes_.size(); }

  private:
    std::string_view bytes_;
};

}  // namespace

const Message* Catalogue::find(unsigned number) const {
    // The search stops at the first entry not below number, which for a gap is the next higher
    // one, hence the equality test. The result points into messages and is invalid once that
    // vector reallocates.
    auto it = std::lower_bound(messages.begin(), messages.end(), number,
                               [](const Message& m, unsigned n) { return m.number < n; });
    return it != messages.end() && it->number == number ? &*it : nullptr;
}

std::optional<Catalogue> parseSource(std::string_view text, std::string& error) {
    Catalogue cat;
    // Points into cat.messages, which may reallocate on push_back, so it is set again after each
    // one and not used once the entries are sorted.
    Message* last = nullptr;
    std::vector<bool> defined(kMaxNumber + 1);
    std::size_t lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Skipping leaves last as it is, so a '|' line after a comment or blank line still extends
        // the entry before it.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '|') {
            if (!last) return fail("continuation without an entry");
            last->text += '\n';
            last->text += line.substr(1);
            continue;
        }
        if (line.substr(0, 10) == "component ") {
            if (!cat.component.empty()) return fail("second component line");
            std::string_view id = line.substr(10);
            if (!validComponent(id))
                return fail("component id must be three letters, digits or '_'");
            cat.component = std::string(id);
            continue;
        }
        if (cat.component.empty()) return fail("expected \"component XXX\" first");
        std::size_t digits = 0;
        unsigned number = 0;
        // Stopping at five digits keeps number from overflowing, yet lets 10000 and above be seen
        // and refused. 00012 reads as 12; in 000012 the sixth digit stands where the blank must
        // be, and the line fails.
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9' && digits < 5)
            number = number * 10 + unsigned(line[digits++] - '0');
        if (digits == 0 || number > kMaxNumber) return fail("expected a message number 0..9999");
        if (digits >= line.size() || line[digits] != ' ')
            return fail("expected a blank after the number");
        if (digits + 1 >= line.size() || !isClass(line[digits + 1]))
            return fail("expected a class letter E, W, I, H, P or ?");
        char cls = line[digits + 1];
        std::string_view rest = line.substr(digits + 2);
        if (!rest.empty() && rest.front() != ' ')
            return fail("expected a blank after the class letter");
        // One blank is the separator and any further ones belong to the text, so an entry can
        // start with blanks.
        if (!rest.empty()) rest.remove_prefix(1);
        if (defined[number]) return fail("message " + std::to_string(number) + " defined twice");
        defined[number] = true;
        cat.messages.push_back(Message{std::uint16_t(number), cls, std::string(rest)});
        last = &cat.messages.back();
    }
    ++lineNo;
    if (cat.component.empty()) return fail("no \"component XXX\" line");
    std::sort(cat.messages.begin(), cat.messages.end(),
              [](const Message& a, const Message& b) { return a.number < b.number; });
    return cat;
}

std::string encodeCatalogue(const Catalogue& cat) {
    std::string out(kMagic, sizeof kMagic);
    putLe16(out, kVersion);
    out += cat.component.substr(0, 3);
    // Pads a short id with '_' so that the fields behind it keep their fixed offsets: "QV" becomes
    // "QV_".
    out.append(3 - std::min<std::size_t>(3, cat.component.size()), '_');
    out.append(3, '\0');
    putLe32(out, std::uint32_t(cat.messages.size()));
    // Texts start right behind the index. Two entries of 5 and 3 bytes get offsets 16 + 24 = 40
    // and 45, and the file ends at 48.
    std::uint32_t offset = std::uint32_t(kHeaderSize + kIndexEntrySize * cat.messages.size());
    for (const Message& m : cat.messages) {
        putLe16(out, m.number);
        out += m.cls;
        out += '\0';
        putLe32(out, offset);
        putLe32(out, std::uint32_t(m.text.size()));
        offset += std::uint32_t(m.text.size());
    }
    for (const Message& m : cat.messages) out += m.text;
    return out;
}

std::optional<Catalogue> decodeCatalogue(std::string_view bytes) {
    Reader r(bytes);
    if (!r.has(0, kHeaderSize) || r.slice(0, 4) != std::string_view(kMagic, 4) ||
        r.le16(4) != kVersion)
        return std::nullopt;
    Catalogue cat;
    cat.component = std::string(r.slice(6, 3));
    if (!validComponent(cat.component)) return std::nullopt;
    std::uint32_t count = r.le32(12);
    // Dividing the remaining space avoids a multiplication that could overflow and bounds the
    // reserve below: a 40-byte file has room for (40 - 16) / 12 = 2 entries. The header check
    // above keeps the subtraction from wrapping.
    if (count > (r.size() - kHeaderSize) / kIndexEntrySize) return std::nullopt;
    cat.messages.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t at = kHeaderSize + kIndexEntrySize * i;
        Message m;
        m.number = r.le16(at);
        m.cls = static_cast<char>(r.u8(at + 2));
        std::uint32_t offset = r.le32(at + 4);
        std::uint32_t length = r.le32(at + 8);
        if (m.number > kMaxNumber || !isClass(m.cls) || !r.has(offset, length)) return std::nullopt;
        if (!cat.messages.empty() && cat.messages.back().number >= m.number) return std::nullopt;
        m.text = std::string(r.slice(offset, length));
        cat.messages.push_back(std::move(m));
    }
    return cat;
}

}  // namespace tessaro::msg
