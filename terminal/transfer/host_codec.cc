/*
 * Turns file bytes into printable characters and back, and handles the length and check fields
 * around them. Tables built on first use give each byte a plane and a character; the encoder
 * writes the plane only when it changes, and the decoder looks the pair up in reverse. Going out,
 * PlaneEncoder fills a block and PcFrame puts the fields before it. Coming in, DecodeHostFrame
 * tests length and check before the decoder sees the data, so a damaged frame leaves the decoder's
 * plane alone.
 */
#include "terminal/transfer/host_codec.h"

#include <array>
#include <cstring>

#include "platform/kernel/codepage.h"
#include "terminal/transfer/checks.h"

namespace twy {
namespace {

constexpr int kNone = -1;

// The plane (0 to 3) and data character of every byte, and back.
struct Tables {
    std::array<std::uint8_t, 256> plane{};
    std::array<char, 256> data{};
    std::array<std::array<int, 128>, 4> byte{};

    // Fills both directions together, so that decoding is the exact reverse of encoding.
    void set(int p, int b, char c) {
        plane[b] = static_cast<std::uint8_t>(p);
        data[b] = c;
        byte[p][static_cast<unsigned char>(c)] = b;
    }
    // Bytes first..last as the characters of chars in order.
    void run(int p, int first, const char* chars) {
        for (int i = 0; chars[i]; ++i) set(p, first + i, chars[i]);
    }

    // The planes share out all 256 bytes without overlap: plane 1 leaves out 64, 93, 96 and 97,
    // the EBCDIC codes that plane 0 takes for its first four characters. No data character is a
    // plane character, so decode() can tell the two apart without context.
    Tables() {
        for (auto& row : byte) row.fill(kNone);
        // Plane 0: the EBCDIC codes of space, ")", "-", "/", letters and digits.
        for (const char* c = " )-/abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
             *c; ++c)
            set(0, CpTranslateChar(CP_437, CP_037, static_cast<BYTE>(*c)), *c);
        // Plane 1: ASCII codes as themselves, three as other characters.
        for (const char* c =
                 " %&()+,-./0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZbcdefghijklmnopqrstuvwxyz";
             *c; ++c)
            set(1, static_cast<unsigned char>(*c), *c);
        set(1, 39, '_');
        set(1, 42, '<');
        set(1, 59, '>');
        // Plane 2: controls and the rest of 7-bit ASCII, 250..255.
        run(2, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ<+,-./");
        run(2, 60, "012");
        run(2, 123, "%&_()");
        run(2, 250, "456789");
        // Plane 3: what is left.
        run(3, 33, "1234");
        run(3, 91, "56");
        run(3, 94, "89");
        run(3, 128, "a");
        run(3, 138, "klmnopq");
        run(3, 154, ":>&_()AB");
        run(3, 170, "KLMNOPQRSTUVWXYZ<+,-./i");
        run(3, 202, "cdefghy");
        run(3, 218, "stuvwxIJ");
        run(3, 234, "CDEFGH");
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

int valueOf(char c) {
    // Only the first 64 characters are searched, so a plane character gives kNone.
    const void* at = c ? std::memchr(kFrameAlphabet, c, 64) : nullptr;
    return at ? static_cast<int>(static_cast<const char*>(at) - kFrameAlphabet) : kNone;
}

int planeOf(char c) {
    const void* at = c ? std::memchr(kPlaneChars, c, 4) : nullptr;
    return at ? static_cast<int>(static_cast<const char*>(at) - kPlaneChars) : kNone;
}

}  // namespace

std::string LengthField(unsigned count) {
    // 1905 is 29 * 64 + 49 and becomes ",R"; a count above 4095 would lose its high bits.
    return {kFrameAlphabet[count >> 6 & 63], kFrameAlphabet[count & 63]};
}

int ReadLengthField(char high, char low) {
    const int h = valueOf(high), l = valueOf(low);
    return h < 0 || l < 0 ? kNone : h << 6 | l;
}

std::string CheckField(std::string_view data) {
    std::string ebcdic(data);
    auto* bytes = reinterpret_cast<BYTE*>(ebcdic.data());
    CpTranslate(CP_437, CP_037, bytes, static_cast<ULONG>(ebcdic.size()), bytes);
    const std::uint32_t v = Crc32Msb(bytes, ebcdic.size());
    // Five characters take 30 bits from the top; the sixth holds the last 2 bits as value 15, 31,
    // 47 or 63. Empty data has CRC 0 and gives "aaaaap".
    return {kFrameAlphabet[v >> 26 & 63], kFrameAlphabet[v >> 20 & 63],
            kFrameAlphabet[v >> 14 & 63], kFrameAlphabet[v >> 8 & 63],
            kFrameAlphabet[v >> 2 & 63],  kFrameAlphabet[(v & 3) * 16 + 15]};
}

std::size_t PlaneEncoder::encode(std::uint8_t byte, std::string& out) {
    const Tables& t = tables();
    std::size_t n = 1;
    // At the start of a frame, bytes 13 and 10 come out as "*N" and then "K", both being in plane
    // 2.
    if (t.plane[byte] != plane_) {
        plane_ = t.plane[byte];
        out += kPlaneChars[plane_];
        n = 2;
    }
    out += t.data[byte];
    return n;
}

bool PlaneDecoder::decode(std::string_view data, std::string& out) {
    const Tables& t = tables();
    const std::size_t start = out.size();
    // The plane is tracked in a local and stored only on success, so a frame sent again is decoded
    // from the same starting plane.
    int plane = plane_;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (const int p = planeOf(c); p != kNone) {
            plane = p;
            continue;
        }
        if (plane == 2 && c == 'z') continue;  // the end-of-file mark has no byte
        const auto u = static_cast<unsigned char>(c);
        // Each row has 128 entries; a character above that range must not index it.
        const int b = u < 128 ? t.byte[plane][u] : kNone;
        if (b == kNone) {
            out.resize(start);
            return false;
        }
        out += static_cast<char>(b);
    }
    plane_ = plane;
    return true;
}

bool DecodeHostFrame(std::string_view screen, PlaneDecoder& decoder, std::string& bytes) {
    constexpr std::size_t kDataStart = 10;
    if (screen.size() < kDataStart) return false;
    const int n = ReadLengthField(screen[8], screen[9]);
    // A length can read as up to 4095, more than the screen holds, so it is checked before the
    // data is cut out.
    if (n < 0 || static_cast<std::size_t>(n) > screen.size() - kDataStart) return false;
    const std::string_view data = screen.substr(kDataStart, static_cast<std::size_t>(n));
    if (CheckField(data) != screen.substr(2, 6)) return false;
    // The end-of-file frame succeeds with bytes left as they were.
    return data == kEndOfFile || decoder.decode(data, bytes);
}

std::string PcFrame(std::string_view data) {
    return CheckField(data) + LengthField(static_cast<unsigned>(data.size())) + std::string(data);
}

}  // namespace twy
