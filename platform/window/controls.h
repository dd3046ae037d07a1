// Standard control classes, their styles, messages and notifications.
#pragma once

#include "platform/window/wintypes.h"

// Class names of the standard controls (pass as WinCreateWindow's class).
#define WC_FRAME "#1"
#define WC_COMBOBOX "#2"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_SCROLLBAR "#8"
#define WC_MLE "#10"
#define WC_SPINBUTTON "#32"
#define WC_VALUESET "#39"

// Static.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
constexpr ULONG SS_ICON = 0x0003;    ///< text "#id": pointer id of the dialog's module
constexpr ULONG SS_BITMAP = 0x0004;  ///< text "#id": bitmap id of the dialog's module
constexpr ULONG SS_FGNDRECT = 0x0005;
constexpr ULONG SS_BKGNDRECT = 0x0007;
constexpr ULONG SS_AUTOSIZE = 0x0040;
// DT_* alignment flags (window.h) may be or-ed into SS_TEXT.

// Buttons.
constexpr ULONG BS_PUSHBUTTON = 0;
constexpr ULONG BS_CHECKBOX = 1;
constexpr ULONG BS_AUTOCHECKBOX = 2;
constexpr ULONG BS_RADIOBUTTON = 3;
constexpr ULONG BS_AUTORADIOBUTTON = 4;
constexpr ULONG BS_3STATE = 5;
constexpr ULONG BS_AUTO3STATE = 6;
constexpr ULONG BS_USERBUTTON = 7;  ///< owner-drawn: WM_CONTROL BN_PAINT with a USERBUTTON*
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
constexpr ULONG BS_HELP = 0x0100;
constexpr ULONG BS_DEFAULT = 0x0400;
constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
constexpr ULONG BM_CLICK = 0x0120;
constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
constexpr ULONG BM_QUERYHILITE = 0x0122;
constexpr ULONG BM_SETHILITE = 0x0123;
constexpr ULONG BM_QUERYCHECK = 0x0124;
constexpr ULONG BM_SETCHECK = 0x0125;
constexpr ULONG BM_SETDEFAULT = 0x0126;
constexpr USHORT BN_CLICKED = 1;
constexpr USHORT BN_DBLCLICKED = 2;
constexpr USHORT BN_PAINT = 3;
struct USERBUTTON {
    HWND hwnd;
    HPS hps;
    ULONG fsState;
    ULONG fsStateOld;
};
using PUSERBUTTON = USERBUTTON*;
constexpr ULONG BDS_HILITED = 0x0100;
constexpr ULONG BDS_DISABLED = 0x0200;
constexpr ULONG BDS_DEFAULT = 0x0400;

// Entry field.
constexpr ULONG ES_LEFT = 0x0000;
constexpr ULONG ES_CENTER = 0x0001;
constexpr ULONG ES_RIGHT = 0x0002;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_MARGIN = 0x0008;
constexpr ULONG ES_READONLY = 0x0020;
constexpr ULONG ES_UNREADABLE = 0x0080;
constexpr ULONG EM_QUERYCHANGED = 0x0140;
constexpr ULONG EM_QUERYSEL = 0x0141;  ///< returns MRFROM2SHORT(first, last)
constexpr ULONG EM_SETSEL = 0x0142;    ///< mp1 MPFROM2SHORT(first, last); (0, 0xFFFF) selects all
constexpr ULONG EM_SETTEXTLIMIT = 0x0143;  ///< mp1 limit
constexpr ULONG EM_CUT = 0x0144;
constexpr ULONG EM_COPY = 0x0145;
constexpr ULONG EM_CLEAR = 0x0146;
constexpr ULONG EM_PASTE = 0x0147;
constexpr ULONG EM_QUERYREADONLY = 0x014A;
constexpr ULONG EM_SETREADONLY = 0x014B;
constexpr USHORT EN_SETFOCUS = 0x0001;
constexpr USHORT EN_KILLFOCUS = 0x0002;
constexpr USHORT EN_CHANGE = 0x0004;
constexpr USHORT EN_OVERFLOW = 0x0020;

// Multi-line entry.
constexpr ULONG MLS_WORDWRAP = 0x0001;
constexpr ULONG MLS_BORDER = 0x0002;
constexpr ULONG MLS_VSCROLL = 0x0004;
constexpr ULONG MLS_HSCROLL = 0x0008;
constexpr ULONG MLS_READONLY = 0x0010;
constexpr ULONG MLM_SETTEXTLIMIT = 0x01B0;
constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01B1;
constexpr ULONG MLM_SETREADONLY = 0x01B8;
constexpr ULONG MLM_QUERYREADONLY = 0x01B9;
constexpr ULONG MLM_INSERT = 0x01BB;  ///< mp1 text: inserted at the cursor
constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01BD;
constexpr ULONG MLM_SETSEL = 0x01C5;  ///< mp1 anchor, mp2 cursor
constexpr ULONG MLM_QUERYSEL = 0x01C6;
constexpr ULONG MLM_DELETE = 0x01C9;  ///< mp1 start, mp2 count
constexpr USHORT MLN_CHANGE = 0x0007;

// List box.
constexpr ULONG LS_MULTIPLESEL = 0x0001;
constexpr ULONG LS_OWNERDRAW = 0x0002;
constexpr ULONG LS_NOADJUSTPOS = 0x0004;
constexpr ULONG LS_HORZSCROLL = 0x0008;
constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
constexpr ULONG LM_INSERTITEM = 0x0161;  ///< mp1 index or LIT_*; mp2 text; returns the index
constexpr ULONG LM_SETTOPINDEX = 0x0162;
constexpr ULONG LM_DELETEITEM = 0x0163;      ///< returns the items left
constexpr ULONG LM_SELECTITEM = 0x0164;      ///< mp1 index (LIT_NONE deselects all), mp2 TRUE/FALSE
constexpr ULONG LM_QUERYSELECTION = 0x0165;  ///< mp1 LIT_FIRST or the index to search after
constexpr ULONG LM_SETITEMTEXT = 0x0166;
constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
constexpr ULONG LM_QUERYITEMTEXT = 0x0168;  ///< mp1 MPFROM2SHORT(index, max); mp2 buffer
constexpr ULONG LM_SETITEMHANDLE = 0x0169;
constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
constexpr ULONG LM_SEARCHSTRING = 0x016B;
constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
constexpr ULONG LM_DELETEALL = 0x016E;
constexpr ULONG LM_QUERYITEMHEIGHT = 0x016F;  ///< the height of a line in pels
constexpr SHORT LIT_END = -1;
constexpr SHORT LIT_SORTASCENDING = -2;
constexpr SHORT LIT_SORTDESCENDING = -3;
constexpr SHORT LIT_FIRST = -1;
constexpr SHORT LIT_NONE = -1;
constexpr SHORT LIT_ERROR = -3;
constexpr SHORT LIT_MEMERROR = -2;
constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_SETFOCUS = 2;
constexpr USHORT LN_KILLFOCUS = 3;
constexpr USHORT LN_SCROLL = 4;
constexpr USHORT LN_ENTER = 5;  ///< double-click or Enter on a line

// Combo box (also answers the LM_* and EM_* messages).
constexpr ULONG CBS_SIMPLE = 0x0001;
constexpr ULONG CBS_DROPDOWN = 0x0002;
constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
constexpr ULONG CBM_SHOWLIST = 0x0170;
constexpr ULONG CBM_ISLISTSHOWING = 0x0172;
constexpr USHORT CBN_EFCHANGE = 1;
constexpr USHORT CBN_LBSELECT = 4;
constexpr USHORT CBN_ENTER = 7;

// Spin button over an array of strings or a numeric range.
constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
constexpr ULONG SPBS_NUMERICONLY = 0x0001;
constexpr ULONG SPBS_READONLY = 0x0002;
constexpr ULONG SPBS_MASTER = 0x0010;
constexpr ULONG SPBM_OVERRIDESETLIMITS = 0x0200;
constexpr ULONG SPBM_QUERYLIMITS = 0x0201;
constexpr ULONG SPBM_SETTEXTLIMIT = 0x0202;
constexpr ULONG SPBM_SPINUP = 0x0203;
constexpr ULONG SPBM_SPINDOWN = 0x0204;
constexpr ULONG SPBM_QUERYVALUE = 0x0205;  ///< mp1 buffer or LONG*; mp2 MPFROM2SHORT(size, SPBQ_*)
constexpr ULONG SPBM_SETARRAY = 0x0206;    ///< mp1 const char* const*; mp2 count
constexpr ULONG SPBM_SETLIMITS = 0x0207;   ///< mp1 upper, mp2 lower
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;  ///< mp1 index into the array, or the value
constexpr USHORT SPBQ_UPDATEIFVALID = 0;
constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
constexpr USHORT SPBQ_DONOTUPDATE = 3;
constexpr USHORT SPBN_UPARROW = 0x020A;
constexpr USHORT SPBN_DOWNARROW = 0x020B;
constexpr USHORT SPBN_ENDSPIN = 0x020C;
constexpr USHORT SPBN_CHANGE = 0x020D;
constexpr USHORT SPBN_SETFOCUS = 0x020E;
constexpr USHORT SPBN_KILLFOCUS = 0x020F;

// Value set: a grid of cells (rows and columns count from 1, row 1 at the top).
constexpr ULONG VS_TEXT = 0x0004;
constexpr ULONG VS_RGB = 0x0008;
constexpr ULONG VS_COLORINDEX = 0x0010;
constexpr ULONG VS_BORDER = 0x0020;
constexpr ULONG VS_ITEMBORDER = 0x0040;
constexpr ULONG VIA_TEXT = 0x0004;
constexpr ULONG VIA_RGB = 0x0008;
constexpr ULONG VIA_COLORINDEX = 0x0010;
constexpr ULONG VIA_DISABLED = 0x0040;
constexpr ULONG VM_QUERYITEM = 0x0375;  ///< mp1 row, col; returns the value
constexpr ULONG VM_QUERYITEMATTR = 0x0376;
constexpr ULONG VM_QUERYMETRICS = 0x0377;
constexpr ULONG VM_QUERYSELECTEDITEM = 0x0378;  ///< returns MRFROM2SHORT(row, col), 0 for none
constexpr ULONG VM_SELECTITEM = 0x0379;         ///< mp1 row, col (0, 0 selects none)
constexpr ULONG VM_SETITEM = 0x037A;            ///< mp1 row, col; mp2 value
constexpr ULONG VM_SETITEMATTR = 0x037B;  ///< mp1 row, col; mp2 MPFROM2SHORT(attr, TRUE/FALSE)
constexpr USHORT VN_SELECT = 120;         ///< mp2 of WM_CONTROL: MPFROM2SHORT(row, col)
constexpr USHORT VN_ENTER = 121;
/// Control data of a value set.
struct VSCDATA {
    ULONG cbSize;
    USHORT usRowCount;
    USHORT usColumnCount;
};

// Scroll bar.
constexpr ULONG SBS_HORZ = 0x0000;
constexpr ULONG SBS_VERT = 0x0001;
constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;  ///< mp1 position; mp2 MPFROM2SHORT(first, last)
constexpr ULONG SBM_SETPOS = 0x01A1;
constexpr ULONG SBM_QUERYPOS = 0x01A2;
constexpr ULONG SBM_QUERYRANGE = 0x01A3;    ///< returns MRFROM2SHORT(first, last)
constexpr ULONG SBM_SETTHUMBSIZE = 0x01A6;  ///< mp1 MPFROM2SHORT(visible, total)
constexpr USHORT SB_LINEUP = 1;
constexpr USHORT SB_LINEDOWN = 2;
constexpr USHORT SB_LINELEFT = 1;
constexpr USHORT SB_LINERIGHT = 2;
constexpr USHORT SB_PAGEUP = 3;
constexpr USHORT SB_PAGEDOWN = 4;
constexpr USHORT SB_PAGELEFT = 3;
constexpr USHORT SB_PAGERIGHT = 4;
constexpr USHORT SB_SLIDERTRACK = 5;
constexpr USHORT SB_SLIDERPOSITION = 6;
constexpr USHORT SB_ENDSCROLL = 7;
