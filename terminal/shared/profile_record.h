// The terminal profile record: 690 bytes, stored as is in the user profile
// (application "TALKWYN", one key per profile name) and held by the running
// terminal in its shared pool. Words are little-endian; values are the
// settings dialog's control ids.
//
//   0 name (10, zero-terminated, upper case)   10 transient word (0 when stored)
//   16 manual connect   18 terminal type   20 protocol converter   22 transfer protocol
//   24 default host   26 reserved (217)   34 port   36 line speed   38 data bits
//   40 stop bits   42 parity   46 logon script (up to 644): Send 1, Response 1, ...,
//   each zero-terminated, ended by an empty string
//
// Stored length = 48 + the sum of (length + 1) over the strings before the
// first empty one: a record without logon strings is 48 bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twy {

constexpr std::size_t kProfileRecordSize = 690;
constexpr std::size_t kProfileHeadSize = 46;
constexpr std::size_t kScriptAreaSize = 644;
constexpr std::size_t kProfileNameSize = 10;
constexpr std::size_t kMaxScriptStrings = 12;
constexpr std::size_t kMaxScriptString = 63;

// Field offsets.
constexpr std::size_t PRO_TRANSIENT = 10;
constexpr std::size_t PRO_MANUAL = 16;
constexpr std::size_t PRO_TYPE = 18;
constexpr std::size_t PRO_CONVERTER = 20;
constexpr std::size_t PRO_TRANSFER = 22;
constexpr std::size_t PRO_HOST = 24;
constexpr std::size_t PRO_RESERVED26 = 26;
constexpr std::size_t PRO_PORT = 34;
constexpr std::size_t PRO_SPEED = 36;
constexpr std::size_t PRO_DATABITS = 38;
constexpr std::size_t PRO_STOPBITS = 40;
constexpr std::size_t PRO_PARITY = 42;

// Values (the settings dialog's ids).
constexpr std::uint16_t TYPE_ANSI = 110;
constexpr std::uint16_t TYPE_KORDANC = 111;
constexpr std::uint16_t TYPE_VT100 = 112;
constexpr std::uint16_t TYPE_VT220 = 113;
constexpr std::uint16_t TYPE_TTY = 114;
constexpr std::uint16_t CONVERTER_A = 301;
constexpr std::uint16_t CONVERTER_B = 302;
constexpr std::uint16_t TRANSFER_XMODEM = 210;
constexpr std::uint16_t TRANSFER_HOST = 211;
constexpr std::uint16_t HOST_KESH = 212;
constexpr std::uint16_t HOST_LUDO = 213;
constexpr std::uint16_t PORT_COM1 = 191;  ///< .. 194 COM4
constexpr std::uint16_t SPEED_300 = 130;  ///< .. 135 = 19200
constexpr std::uint16_t DATA_7 = 170;
constexpr std::uint16_t DATA_8 = 171;
constexpr std::uint16_t STOP_1 = 180;
constexpr std::uint16_t STOP_2 = 181;
constexpr std::uint16_t PARITY_EVEN = 140;
constexpr std::uint16_t PARITY_ODD = 141;
constexpr std::uint16_t PARITY_NONE = 142;

class ProfileRecord {
  public:
    /// The built-in record "DEFAULT" (48 bytes stored).
    static ProfileRecord Default();

    std::string name() const;
    /// Upper-cased and cut to 9 characters, so the field stays terminated.
    void setName(const std::string& name);

    std::uint16_t word(std::size_t offset) const;
    void setWord(std::size_t offset, std::uint16_t value);

    /// The logon strings before the first empty one.
    std::vector<std::string> script() const;
    /// Packs the strings up to the first empty one (at most 12, each cut to 63
    /// characters), then an empty string and a spare zero, into the area. A
    /// string that would not fit is dropped with those after it. Returns false
    /// when a string before the first empty one was cut or dropped.
    bool setScript(const std::vector<std::string>& strings);

    std::size_t storedLength() const;

    /// Copies up to 690 bytes over the start of the record (a load).
    void overlay(const std::uint8_t* bytes, std::size_t n);

    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint8_t* data() { return bytes_.data(); }

    bool operator==(const ProfileRecord&) const = default;

  private:
    std::array<std::uint8_t, kProfileRecordSize> bytes_{};
};

/// Line speed in bit/s of a speed id (130..135); 2400 for others.
std::uint16_t SpeedOfId(std::uint16_t id);

}  // namespace twy
