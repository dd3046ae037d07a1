// Types of the window manager's interface: handles, message parameters and
// the records that calls exchange.
#pragma once

#include <cstdint>

#include "platform/graphics/gpi.h"
#include "platform/kernel/types.h"

using HWND = ULONG;       ///< window handle; 0 is no window
using HMQ = ULONG;        ///< message queue of a thread
using HPOINTER = ULONG;   ///< mouse pointer shape
using HACCEL = ULONG;     ///< accelerator table
using HSWITCH = ULONG;    ///< task-list entry
using HMODULE_W = ULONG;  ///< resource module (0: the program itself)
using PHWND = HWND*;

using MPARAM = void*;   ///< message parameter: wide enough for a pointer
using MRESULT = void*;  ///< message result
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);  ///< window procedure
#define EXPENTRY

constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// --- Building and taking apart message parameters ---------------------------------
#define MPVOID (static_cast<MPARAM>(nullptr))
#define MPFROMP(p) (reinterpret_cast<MPARAM>(const_cast<void*>(static_cast<const void*>(p))))
#define MPFROMHWND(h) (reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(static_cast<ULONG>(h))))
#define MPFROMCHAR(c) (reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(static_cast<UCHAR>(c))))
#define MPFROMSHORT(s) \
    (reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(static_cast<USHORT>(s))))
#define MPFROM2SHORT(s1, s2)                                                      \
    (reinterpret_cast<MPARAM>(                                                    \
        static_cast<std::uintptr_t>(static_cast<ULONG>(static_cast<USHORT>(s1)) | \
                                    (static_cast<ULONG>(static_cast<USHORT>(s2)) << 16))))
#define MPFROMSH2CH(s, uch1, uch2)                                                         \
    (reinterpret_cast<MPARAM>(                                                             \
        static_cast<std::uintptr_t>(static_cast<ULONG>(static_cast<USHORT>(s)) |           \
                                    (static_cast<ULONG>(static_cast<UCHAR>(uch1)) << 16) | \
                                    (static_cast<ULONG>(static_cast<UCHAR>(uch2)) << 24))))
#define MPFROMLONG(l) (reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(static_cast<ULONG>(l))))

#define PVOIDFROMMP(mp) (static_cast<void*>(mp))
#define HWNDFROMMP(mp) (static_cast<HWND>(reinterpret_cast<std::uintptr_t>(mp)))
#define CHAR1FROMMP(mp) (static_cast<UCHAR>(reinterpret_cast<std::uintptr_t>(mp)))
#define CHAR2FROMMP(mp) (static_cast<UCHAR>(reinterpret_cast<std::uintptr_t>(mp) >> 8))
#define CHAR3FROMMP(mp) (static_cast<UCHAR>(reinterpret_cast<std::uintptr_t>(mp) >> 16))
#define CHAR4FROMMP(mp) (static_cast<UCHAR>(reinterpret_cast<std::uintptr_t>(mp) >> 24))
#define SHORT1FROMMP(mp) (static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mp)))
#define SHORT2FROMMP(mp) (static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mp) >> 16))
#define LONGFROMMP(mp) (static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp)))

#define MRFROMP(p) (reinterpret_cast<MRESULT>(const_cast<void*>(static_cast<const void*>(p))))
#define MRFROMSHORT(s) \
    (reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(static_cast<USHORT>(s))))
#define MRFROM2SHORT(s1, s2) (static_cast<MRESULT>(MPFROM2SHORT(s1, s2)))
#define MRFROMLONG(l) \
    (reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(static_cast<ULONG>(l))))
#define PVOIDFROMMR(mr) (static_cast<void*>(mr))
#define SHORT1FROMMR(mr) (static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mr)))
#define SHORT2FROMMR(mr) (static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mr) >> 16))
#define LONGFROMMR(mr) (static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mr)))

#ifndef MAKEULONG
#define MAKEULONG(l, h)                           \
    (static_cast<ULONG>(static_cast<USHORT>(l)) | \
     (static_cast<ULONG>(static_cast<USHORT>(h)) << 16))
#endif
#ifndef LOUSHORT
#define LOUSHORT(l) (static_cast<USHORT>(static_cast<ULONG>(l)))
#define HIUSHORT(l) (static_cast<USHORT>(static_cast<ULONG>(l) >> 16))
#endif

/// One message as the queue hands it out.
struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;  ///< milliseconds since the queue's thread started the window system
    POINTL ptl;  ///< pointer position on the desktop when the message was queued
    ULONG reserved;
};
using PQMSG = QMSG*;

/// A window's position, size and state (platform coordinates).
struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
using PSWP = SWP*;

/// What WM_CREATE carries in mp2.
struct CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};
using PCREATESTRUCT = CREATESTRUCT*;
