// The IEEE 802.2 adapter interface: ACSLAN and its command control block,
// answering the status command (DIR.STATUS) from the host's network
// interfaces.
//
// Adapters 0-3 are the first four interfaces with a 6-byte link address other
// than loopback, in interface-index order. TESSARO_LAN_FIXTURE names a
// directory that replaces the host's interfaces (lan_links.h).
#pragma once

#include <cstddef>

#include "platform/kernel/types.h"

// Command control block, 26 bytes.
constexpr std::size_t CCB_SIZE = 26;
constexpr std::size_t CCB_ADAPTER = 0;    ///< 1 byte: adapter 0-3
constexpr std::size_t CCB_COMMAND = 1;    ///< 1 byte
constexpr std::size_t CCB_RETCODE = 2;    ///< 1 byte: CCB_RC_PENDING until complete
constexpr std::size_t CCB_PARM_TAB = 12;  ///< 4 bytes: far address of the parameter table
constexpr BYTE LLC_DIR_STATUS = 0x21;

// Return codes.
constexpr BYTE CCB_RC_OK = 0x00;
constexpr BYTE CCB_RC_INVALID_COMMAND = 0x01;
constexpr BYTE CCB_RC_INVALID_ADDRESS = 0x06;  ///< the parameter table cannot be reached
constexpr BYTE CCB_RC_NO_ADAPTER = 0x1D;       ///< no interface for this adapter number
constexpr BYTE CCB_RC_HOST_ERROR = 0x3C;       ///< the host's interfaces could not be read
constexpr BYTE CCB_RC_PENDING = 0xFF;

// DIR.STATUS parameter table, 58 bytes. Words are little-endian.
constexpr std::size_t DIR_STATUS_SIZE = 58;
constexpr std::size_t DS_UNIVERSAL_ADDRESS = 0;    ///< 6: the permanent address
constexpr std::size_t DS_NODE_ADDRESS = 6;         ///< 6: the address in use
constexpr std::size_t DS_GROUP_ADDRESS = 12;       ///< 4
constexpr std::size_t DS_FUNCTIONAL_ADDRESS = 16;  ///< 4, first byte most significant
constexpr std::size_t DS_MAX_SAPS = 20;
constexpr std::size_t DS_OPEN_SAPS = 21;
constexpr std::size_t DS_MAX_STATIONS = 22;
constexpr std::size_t DS_OPEN_STATIONS = 23;
constexpr std::size_t DS_CONFIGURATION =
    25;  ///< bit 0 16 Mbit/s, bit 4 early token release off, bits 2-3 RAM
constexpr std::size_t DS_MICROCODE = 26;      ///< 10: 3 bytes, then 7 EBCDIC characters
constexpr std::size_t DS_ADAPTER_PARMS = 36;  ///< 4: far address of the adapter parameter area
constexpr std::size_t DS_ADAPTER_TYPE = 50;   ///< 2
constexpr std::size_t DS_UTILISATION = 52;    ///< 2: tenths of a percent, 0xFFFF not available
constexpr std::size_t DS_LINK_SPEED = 54;  ///< 4: link speed in Mbit/s, 0xFFFFFFFF unknown (ours)

constexpr USHORT ADAPTER_TYPE_ETHERNET = 256;
constexpr USHORT ADAPTER_TYPE_WIRELESS = 1280;

// Adapter parameter area (64 bytes, lives as long as the process).
constexpr std::size_t ADAPTER_PARMS_SIZE = 64;
constexpr std::size_t AP_INTERFACE_NAME = 0;  ///< 16: the host interface's name, NUL-padded (ours)
constexpr std::size_t AP_RING_NUMBER = 44;    ///< 2

/// Runs the command in the control block at ccb (26 bytes) and stores its
/// return code there before returning; scratch (32 bytes) is not used. The
/// parameter table's far address is a token (DosTokenToPtr). Returns 0, or
/// ERROR_INVALID_PARAMETER for a null block. Safe to call from any thread.
APIRET ACSLAN(PVOID ccb, PVOID scratch);
