// Private to platform/kernel: the packets between printer-port clients and
// the port service (SOCK_SEQPACKET, one message per packet, little-endian).
//
//   client -> service  'H' role(1) version(1)       hello, answered by 'A'
//   monitor -> service 'G' position(2) index(2)     register, answered by 'A'
//   monitor -> service 'N'                          ready for the next record
//   both directions    'R' record                   one monitor record
//   service -> client  'A' status(4)                answer to 'H' or 'G'
//   service -> writer  'E' status(4)                the device failed in this job
//   service -> writer  'D' status(4)                the job has reached the device
//
// A writer sends records of its job; a monitor asks for each record that
// reaches its place in the chain ('N', so that records it has not asked for
// stay with the service and go on without it if it ends) and sends what it
// passes on.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace tessaro::kernel::port {

constexpr char kHello = 'H';
constexpr char kRegister = 'G';
constexpr char kRecord = 'R';
constexpr char kNext = 'N';
constexpr char kAnswer = 'A';
constexpr char kDeviceError = 'E';
constexpr char kDone = 'D';

constexpr BYTE kRoleWriter = 1;
constexpr BYTE kRoleMonitor = 2;
constexpr BYTE kVersion = 1;

/// A record is at most this long (its length travels as 16 bits on the platform).
constexpr size_t kRecordLimit = 0xFFFF;
constexpr size_t kPacketLimit = 1 + kRecordLimit;

/// 1..3 for "LPT1".."LPT3" (any case, one ending colon allowed), else 0.
int PrinterPortNumber(const std::string& name);
/// "LPT1".."LPT3".
std::string PrinterPortName(int port);

}  // namespace tessaro::kernel::port
