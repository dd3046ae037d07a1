// The PostScript writer's parts below the save procedure (postscript.cc),
// open to tests.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

// Resources of type 256 of the module, each ending in 0x1A (not written).
constexpr USHORT kPostScriptResourceType = 256;
constexpr USHORT kPostScriptHeader = 1;
constexpr USHORT kEncapsulatedHeader = 2;
constexpr USHORT kPostScriptProlog = 3;

/// Grey level of a colour: 10R/40 + 10G/20 + 10B/40 (integer divisions), 0..253.
BYTE GreyLevel(BYTE red, BYTE green, BYTE blue);

/// Run-length records of a row: 1..127 and that many bytes as they are, or
/// 0x80 + n (n 1..127) and one byte repeated n times; runs are 3 bytes or more.
std::vector<BYTE> EncodeRow(const BYTE* row, std::size_t n);

/// The bytes as upper-case hexadecimal digits in lines of at most 78, each
/// ended by CR LF.
std::string HexLines(const std::vector<BYTE>& bytes);
