// The viewer's status command: DIR.STATUS through ACSLAN, and the adapter
// status it returns, field by field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/lan/acslan.h"

namespace lanpeek {

using ParameterTable = std::array<std::uint8_t, DIR_STATUS_SIZE>;

/// Issues DIR.STATUS for an adapter and waits (at most a few seconds) for its
/// return code; *table receives the parameter table as the interface left it
/// (prefilled with FF hex and "ZebV16"). A command that never completes
/// gives CCB_RC_PENDING.
BYTE IssueDirStatus(int adapter, ParameterTable* table);

/// The fields the viewer shows.
struct AdapterStatus {
    std::array<std::uint8_t, 6> universal, node;
    std::uint32_t functional;  ///< first byte most significant
    std::uint8_t maxSaps, openSaps, maxStations, openStations;
    std::uint8_t configuration;
    std::array<std::uint8_t, 10> microcode;
    std::uint32_t adapterParms;  ///< far address of the adapter parameter area
    std::uint16_t adapterType;
    std::uint16_t utilisation;  ///< tenths of a percent; 0xFFFF not available
    std::uint32_t linkSpeed;    ///< Mbit/s; 0xFFFFFFFF unknown
};
AdapterStatus DecodeStatus(const ParameterTable& table);

/// The ring number from the adapter parameter area (its bytes 44 and 45), or
/// nothing when the area cannot be reached. Follow it only after a
/// successful command.
std::optional<std::array<std::uint8_t, 2>> RingNumber(std::uint32_t adapterParms);
/// The host interface's name in the adapter parameter area ("" when none).
std::string InterfaceName(std::uint32_t adapterParms);

/// The start-up probe: each adapter's return code (0C hex counted as 0) and
/// the first adapter with 0 (4 when none).
struct Probe {
    std::array<BYTE, 4> codes{};
    int selected = 4;
};
Probe ProbeAdapters();

}  // namespace lanpeek
