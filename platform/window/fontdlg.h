// The font dialog and the font attributes record. FATTRS crosses profiles as
// a 56-byte little-endian record: FattrsWrite / FattrsRead.
#pragma once

#include <cstddef>

#include "platform/window/wintypes.h"

constexpr USHORT FATTR_SEL_ITALIC = 0x0001;
constexpr USHORT FATTR_SEL_UNDERSCORE = 0x0002;
constexpr USHORT FATTR_SEL_OUTLINE = 0x0008;
constexpr USHORT FATTR_SEL_STRIKEOUT = 0x0010;
constexpr USHORT FATTR_SEL_BOLD = 0x0020;
constexpr USHORT FATTR_TYPE_FIXED = 0x0001;  ///< our marker of a fixed-pitch face in fsType
constexpr USHORT FATTR_FONTUSE_OUTLINE = 0x0002;

/// Font attributes. Bytes: usRecordLength 0, fsSelection 2, lMatch 4,
/// szFacename 8 (32), idRegistry 40, usCodePage 42, lMaxBaselineExt 44,
/// lAveCharWidth 48, fsType 52, fsFontUse 54.
struct FATTRS {
    USHORT usRecordLength = 56;
    USHORT fsSelection = 0;
    LONG lMatch = 0;
    CHAR szFacename[32] = {};
    USHORT idRegistry = 0;
    USHORT usCodePage = 0;
    LONG lMaxBaselineExt =
        0;  ///< pixel height of the font (0 for an outline font sized by its box)
    LONG lAveCharWidth = 0;
    USHORT fsType = 0;
    USHORT fsFontUse = 0;
};
using PFATTRS = FATTRS*;
constexpr std::size_t FATTRS_SIZE = 56;

/// Writes the 56-byte record.
void FattrsWrite(const FATTRS& fattrs, BYTE out[FATTRS_SIZE]);
/// Reads the record; FALSE when size is not 56 or the length field is wrong.
/// The face name is always NUL-terminated afterwards.
BOOL FattrsRead(const BYTE* data, std::size_t size, FATTRS* fattrs);

constexpr ULONG FNTS_CENTER = 0x0001;
constexpr ULONG FNTS_HELPBUTTON = 0x0002;
constexpr ULONG FNTS_INITFROMFATTRS = 0x0008;

struct FONTDLG {
    ULONG cbSize = sizeof(FONTDLG);
    HPS hpsScreen = 0;
    PCSZ pszTitle = nullptr;
    PCSZ pszPreview = nullptr;
    PCSZ pszPtSizeList = nullptr;  ///< blank-separated point sizes offered
    PSZ pszFamilyname = nullptr;   ///< in: start family; out: the chosen one
    FIXED fxPointSize = 0;         ///< in/out: 16.16 point size
    ULONG fl = 0;                  ///< FNTS_*
    LONG clrFore = 0;
    LONG clrBack = 0;
    ULONG lReturn = 0;            ///< DID_OK or DID_CANCEL
    FATTRS fAttrs;                ///< in (FNTS_INITFROMFATTRS) / out
    SHORT sNominalPointSize = 0;  ///< out: point size x 10
    USHORT usWeight = 0;
    USHORT usFamilyBufLen = 0;  ///< size of pszFamilyname's buffer
};
using PFONTDLG = FONTDLG*;

/// Shows the font dialog modally; returns a non-null handle with lReturn set,
/// NULLHANDLE when it could not be shown.
HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfd);

/// Horizontal and vertical font resolution of the display in dots per inch.
LONG WinQueryFontResolution(BOOL fVertical);
