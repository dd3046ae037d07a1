// The texts the viewer shows for an adapter's status fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lanstatus/dir_status.h"

namespace lanpeek {

/// "x0123456789AB".
std::string AddressText(const std::array<std::uint8_t, 6>& address);
/// The same in canonical bit order (each byte's bits reversed), in brackets:
/// "(x80C4A2E691D5)".
std::string CanonicalAddressText(const std::array<std::uint8_t, 6>& address);
std::uint8_t ReverseBits(std::uint8_t byte);
/// "xC0000080".
std::string FunctionalAddressText(std::uint32_t functional);
/// One 32-character name per set bit, from bit 0 up.
std::vector<std::string> FunctionalNames(std::uint32_t functional);
/// "%04d".
std::string CountText(unsigned count);
std::string AdapterTypeName(std::uint16_t type);
/// The data rate by type and configuration; an Ethernet or wireless adapter
/// whose link speed is known shows that speed ("1000Mb").
std::string DataRateText(std::uint16_t type, std::uint8_t configuration,
                         std::uint32_t linkSpeed = 0xFFFFFFFFu);
std::string EarlyTokenReleaseText(std::uint16_t type, std::uint8_t configuration);
std::string SharedRamText(std::uint8_t configuration);
/// " 12%" for 123 tenths; "Not Available" for FFFF hex.
std::string UtilisationText(std::uint16_t tenths);
/// Three bytes in hexadecimal, then seven EBCDIC characters as ASCII.
std::string MicrocodeText(const std::array<std::uint8_t, 10>& microcode);
/// "x%02X%02X".
std::string RingNumberText(const std::array<std::uint8_t, 2>& ring);

/// The viewer's own line: the host interface behind the adapter, or the
/// return code of a failed command.
std::string NoteText(BYTE returnCode, const std::string& interfaceName);

/// The start-up error box's text: "No LAN Adapters Present" when all four
/// codes are 1D hex, else the four codes.
std::string ProbeFailureText(const std::array<BYTE, 4>& codes);

}  // namespace lanpeek
