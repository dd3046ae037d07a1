// Metafiles: drawing recorded by a metafile device context, kept by handle,
// queried and set as bytes, and played back into any presentation space.
//
// The byte form is a sequence of structured fields (see metafile_format.h):
// the first field begins the document with type D3 A8 A8, flag 00 and sequence
// 00 00 at file offset 2; the last ends it. Only metafiles the engine recorded
// itself are played; other data are refused.
#pragma once

#include "platform/graphics/gpi.h"

/// Bytes of the metafile's data; GPI_ALTERROR for a bad handle.
LONG GpiQueryMetaFileLength(HMF hmf);
/// Copies count bytes from offset into data; returns the bytes copied, GPI_ALTERROR on failure.
LONG GpiQueryMetaFileBits(HMF hmf, LONG offset, LONG count, PBYTE data);
/// Replaces the bytes from offset on (offset = current length appends). The
/// data are checked when played.
BOOL GpiSetMetaFileBits(HMF hmf, LONG offset, LONG count, const BYTE* data);
BOOL GpiDeleteMetaFile(HMF hmf);
/// A copy of the metafile.
HMF GpiCopyMetaFile(HMF hmf);

// Play options (indexes into the options array).
constexpr LONG PMF_SEGBASE = 0;
constexpr LONG PMF_LOADTYPE = 1;
constexpr LONG PMF_RESOLVE = 2;
constexpr LONG PMF_LCIDS = 3;
constexpr LONG PMF_RESET = 4;
constexpr LONG PMF_SUPPRESS = 5;
constexpr LONG PMF_COLORTABLES = 6;
constexpr LONG PMF_COLORREALIZABLE = 7;
constexpr LONG PMF_DEFAULTS = 8;
constexpr LONG PMF_DELETEOBJECTS = 9;

constexpr LONG RS_DEFAULT = 0;
constexpr LONG RS_NODISCARD = 1;
constexpr LONG LC_DEFAULT = 0;
constexpr LONG LC_NOLOAD = 1;
constexpr LONG LC_LOADDISC = 3;
constexpr LONG LT_DEFAULT = 0;
constexpr LONG LT_NOMODIFY = 1;
constexpr LONG LT_ORIGINALVIEW = 4;
constexpr LONG RES_DEFAULT = 0;
constexpr LONG RES_NORESET = 1;
constexpr LONG RES_RESET = 2;
constexpr LONG SUP_DEFAULT = 0;
constexpr LONG SUP_NOSUPPRESS = 1;
constexpr LONG SUP_SUPPRESS = 2;
constexpr LONG CTAB_DEFAULT = 0;
constexpr LONG CTAB_NOMODIFY = 1;
constexpr LONG CTAB_REPLACE = 3;
constexpr LONG CTAB_REPLACEPALETTE = 4;
constexpr LONG CREA_DEFAULT = 0;
constexpr LONG CREA_REALIZE = 1;
constexpr LONG CREA_NOREALIZE = 2;
constexpr LONG DDEF_DEFAULT = 0;
constexpr LONG DDEF_IGNORE = 1;
constexpr LONG DDEF_LOADDISC = 3;

/// Plays the metafile into hps: every recorded call is made again on hps, so
/// draw control and boundary accumulation of hps apply. options: count entries
/// indexed by PMF_* (SUP_SUPPRESS draws nothing; RES_RESET resets the space
/// first; the others are accepted). segCount receives the number of segments
/// (1) and description up to descLength bytes of the document name. Returns
/// GPI_OK, or GPI_ERROR for data that are not a metafile of this engine.
LONG GpiPlayMetaFile(HPS hps, HMF hmf, LONG count, const LONG* options, PLONG segCount,
                     LONG descLength, PSZ description);
