// The host transfer program's frame fields. Every character is one of the
// 68 of the frame alphabet: the first 64 carry 6-bit values (lengths and
// check fields), the last four (";", "=", "*", "'") are plane characters.
// A byte is a plane character and a data character; the plane character is
// written only when the plane changes (a frame of the PC always starts with
// one), and the decoder keeps its plane from frame to frame. The pair "*z"
// marks the end of the file and has no byte. Check fields are a CRC-32 over
// the EBCDIC (code page 037) codes of the data characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace twy {

constexpr char kFrameAlphabet[] =
    "abcdefghijklmnopqrstuvwxyz&-.,:+ABCDEFGHIJKLMNOPQRSTUVWXYZ012345;=*'";
constexpr char kPlaneChars[] = ";=*'";
constexpr char kEndOfFile[] = "*z";

/// The 2-character length field of a count (0 to 4095).
std::string LengthField(unsigned count);
/// The count of a length field; -1 when a character is not one of the 64.
int ReadLengthField(char high, char low);
/// The 6-character check field of data characters.
std::string CheckField(std::string_view data);

/// The bytes of one data frame after another, in data characters.
class PlaneEncoder {
  public:
    /// plane: the plane the reader is in (-1: none, so the first byte has its plane character).
    explicit PlaneEncoder(int plane = -1) : plane_(plane) {}
    /// A new frame: its first byte is written with its plane character.
    void startFrame() { plane_ = -1; }
    /// Appends the byte's characters (one or two); their count.
    std::size_t encode(std::uint8_t byte, std::string& out);

  private:
    int plane_ = -1;
};

/// Data characters back to bytes; the plane carries over from frame to frame.
class PlaneDecoder {
  public:
    /// Appends the bytes of data to out; false when a character has no byte in
    /// its plane (nothing is appended then and the plane stays).
    bool decode(std::string_view data, std::string& out);
    int plane() const { return plane_; }

  private:
    int plane_ = 0;
};

/// The characters of a frame of the PC: check field, length field and data.
std::string PcFrame(std::string_view data);

/// A data frame of the host on the 1920 cells of the screen (cells 2-7 the
/// check field, 8-9 the length, data from cell 10): false when the length
/// or the check field is wrong or a character has no byte (the frame must
/// come again). The end-of-file frame decodes to nothing.
bool DecodeHostFrame(std::string_view screen, PlaneDecoder& decoder, std::string& bytes);

}  // namespace twy
