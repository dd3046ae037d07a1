// Base types of the platform's interfaces. Handles and pointers are native;
// records that cross a process, a file or a wire are serialised byte by byte.
#pragma once

#include <cstdint>

using APIRET = std::uint32_t;  ///< status of a platform call, 0 = success
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using UCHAR = std::uint8_t;
using BYTE = std::uint8_t;
using CHAR = char;
using BOOL = std::int32_t;
using BOOL32 = std::int32_t;
using PVOID = void*;
using PSZ = char*;
using PCHAR = char*;
using PCSZ = const char*;
using PBYTE = BYTE*;
using PULONG = ULONG*;
using PUSHORT = USHORT*;
using PPVOID = void**;
using ULONG_PTR = std::uintptr_t;  ///< an integer that holds an address (thread arguments)

using PID = ULONG;      ///< process id (the Linux pid)
using TID = ULONG;      ///< thread id within the process
using SEL = USHORT;     ///< selector of a memory segment
using HFILE = ULONG;    ///< file handle (the Linux file descriptor)
using HEV = ULONG;      ///< event semaphore
using HMTX = ULONG;     ///< mutex semaphore
using HMUX = ULONG;     ///< wait-for-any semaphore
using HSEM = ULONG;     ///< system semaphore (16-bit family)
using HQUEUE = ULONG;   ///< named queue
using HTIMER = ULONG;   ///< asynchronous timer
using HMODULE = ULONG;  ///< loaded dynamic module
using HDIR = ULONG;     ///< find-first/next handle
using HPIPE = ULONG;
using HAB = ULONG;   ///< anchor block of a thread that uses the window system
using HINI = ULONG;  ///< profile handle

using PHFILE = HFILE*;
using PPID = PID*;
using PTID = TID*;
using PHEV = HEV*;
using PHMTX = HMTX*;
using PHMUX = HMUX*;
using PHSEM = HSEM*;
using PHQUEUE = HQUEUE*;
using PHTIMER = HTIMER*;
using PHMODULE = HMODULE*;
using PHDIR = HDIR*;
using PSEL = SEL*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFFu;
constexpr ULONG SEM_IMMEDIATE_RETURN = 0;
/// Wait options of DosWaitThread, DosWaitChild, DosReadQueue and DosMonRead.
constexpr ULONG DCWW_WAIT = 0;
constexpr ULONG DCWW_NOWAIT = 1;
