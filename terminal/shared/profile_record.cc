/*
 * Keeps a terminal profile as one flat byte array, so it can be stored or copied without
 * conversion. Names, words and logon strings are read from it and packed into it at fixed offsets.
 * Nothing is cached: script() parses the area anew and storedLength() builds on it, so bytes
 * brought in by overlay() or through the writable data() count at once.
 */
#include "terminal/shared/profile_record.h"

#include <algorithm>
#include <cstring>

#include "terminal/shared/bytes.h"

namespace twy {

ProfileRecord ProfileRecord::Default() {
    // The array starts zeroed, so words not set here, such as manual connect, are 0 and the script
    // is empty.
    ProfileRecord r;
    r.setName("DEFAULT");
    r.setWord(PRO_TYPE, TYPE_KORDANC);
    r.setWord(PRO_CONVERTER, CONVERTER_A);
    r.setWord(PRO_TRANSFER, TRANSFER_HOST);
    r.setWord(PRO_HOST, HOST_KESH);
    r.setWord(PRO_RESERVED26, 217);
    r.setWord(PRO_PORT, PORT_COM1);
    r.setWord(PRO_SPEED, 132);
    r.setWord(PRO_DATABITS, DATA_7);
    r.setWord(PRO_STOPBITS, STOP_1);
    r.setWord(PRO_PARITY, PARITY_EVEN);
    return r;
}

std::string ProfileRecord::name() const {
    // An overlaid record may fill all 10 bytes without a zero; the search stops at the field's
    // edge and the name is then 10 characters long.
    const void* end = std::memchr(bytes_.data(), 0, kProfileNameSize);
    const std::size_t n =
        end ? static_cast<const std::uint8_t*>(end) - bytes_.data() : kProfileNameSize;
    return std::string(reinterpret_cast<const char*>(bytes_.data()), n);
}

void ProfileRecord::setName(const std::string& name) {
    // Clearing first removes the tail of a longer earlier name, which would otherwise stay in the
    // stored bytes.
    std::memset(bytes_.data(), 0, kProfileNameSize);
    for (std::size_t i = 0; i < name.size() && i < kProfileNameSize - 1; ++i) {
        const char c = name[i];
        bytes_[i] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
}

std::uint16_t ProfileRecord::word(std::size_t offset) const {
    return GetLe16(bytes_.data(), offset);
}

void ProfileRecord::setWord(std::size_t offset, std::uint16_t value) {
    PutLe16(bytes_.data(), offset, value);
}

std::vector<std::string> ProfileRecord::script() const {
    std::vector<std::string> out;
    const std::uint8_t* p = bytes_.data() + kProfileHeadSize;
    const std::uint8_t* end = bytes_.data() + kProfileRecordSize;
    while (p < end && *p) {
        const void* z = std::memchr(p, 0, end - p);
        if (!z) break;  // an unterminated string ends the script
        const std::uint8_t* stop = static_cast<const std::uint8_t*>(z);
        out.emplace_back(reinterpret_cast<const char*>(p), stop - p);
        p = stop + 1;
    }
    return out;
}

bool ProfileRecord::setScript(const std::vector<std::string>& strings) {
    // Strings with their terminators may use 642 bytes: an empty string and a
    // spare zero complete the area. The script ends at the first empty string,
    // so what follows one is not stored.
    constexpr std::size_t room = kScriptAreaSize - 2;
    std::uint8_t* area = bytes_.data() + kProfileHeadSize;
    std::memset(area, 0, kScriptAreaSize);
    std::size_t used = 0, i = 0;
    bool whole = true;
    for (; i < strings.size() && i < kMaxScriptStrings; ++i) {
        std::string s = strings[i].substr(0, std::min(kMaxScriptString, strings[i].find('\0')));
        if (s.size() != strings[i].size()) whole = false;
        if (s.empty()) break;
        if (used + s.size() + 1 > room) {
            whole = false;
            break;
        }
        std::memcpy(area + used, s.data(), s.size());
        used += s.size() + 1;
    }
    // After 12 stored strings a further non-empty one was dropped; an empty one only marks the end
    // and loses nothing.
    if (i == kMaxScriptStrings && i < strings.size() && !strings[i].empty()) whole = false;
    return whole;
}

std::size_t ProfileRecord::storedLength() const {
    // The 46-byte head plus two closing zeros: "logon" alone gives 48 + 6 = 54. Strings from an
    // overlay can use all 644 bytes, which would make 692, hence the cap at 690.
    std::size_t n = 48;
    for (const std::string& s : script()) n += s.size() + 1;
    return n < kProfileRecordSize ? n : kProfileRecordSize;
}

void ProfileRecord::overlay(const std::uint8_t* bytes, std::size_t n) {
    // Fewer than 690 bytes leave the rest of the record as it was.
    std::memcpy(bytes_.data(), bytes, n < kProfileRecordSize ? n : kProfileRecordSize);
}

std::uint16_t SpeedOfId(std::uint16_t id) {
    switch (id) {
        case 130:
            return 300;
        case 131:
            return 1200;
        case 132:
            return 2400;
        case 133:
            return 4800;
        case 134:
            return 9600;
        case 135:
            return 19200;
        default:
            return 2400;
    }
}

}  // namespace twy
