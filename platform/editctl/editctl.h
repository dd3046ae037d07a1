// The enhanced edit control, window class "MRQ_MLEC": a multi-line text view
// with reusable attributes (colour and visibility classes), marks that keep
// their range while text moves, a current-line range in its own colours, a
// word-break function for double-clicks, and a breakpoint notification.
//
// Positions count characters; a line end is one character (CR before LF is
// dropped on insert). Lines count from 1. Colours are the platform's colour
// indexes (0 background, 7 neutral, -1 black, -2 white, 1..15 the others).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/kernel/types.h"
#include "platform/window/constants.h"

class QWidget;

// Messages of the control.
constexpr ULONG MRQM_SETWORDBREAK = 0x13F2;
constexpr ULONG MRQM_SCROLL = 0x13F4;
constexpr ULONG MRQM_SHOWPOS = 0x13F5;
constexpr ULONG MRQM_POINTOFPOS = 0x13F7;
constexpr ULONG MRQM_SETCURRENT = 0x13F9;
constexpr ULONG MRQM_SETSEL = 0x13FB;
constexpr ULONG MRQM_QUERYSEL = 0x13FC;
constexpr ULONG MRQM_DELETE = 0x1418;
constexpr ULONG MRQM_INSERT = 0x141E;
constexpr ULONG MRQM_EXPORT = 0x141F;
constexpr ULONG MRQM_TEXTLENGTH = 0x1422;
constexpr ULONG MRQM_CREATEATTR = 0x142B;
constexpr ULONG MRQM_SETATTR = 0x142C;
constexpr ULONG MRQM_QUERYATTR = 0x142D;
constexpr ULONG MRQM_MARK = 0x1431;
constexpr ULONG MRQM_UNMARK = 0x1434;
constexpr ULONG MRQM_POSOFLINE = 0x1441;
constexpr ULONG MRQM_LINEOFPOS = 0x1442;
constexpr ULONG MRQM_LINERANGE = 0x1443;
constexpr ULONG MRQM_SETFORMAT = 0x1445;
constexpr ULONG MRQM_QUERYFORMAT = 0x1446;
constexpr ULONG MRQM_QUERYLINE = 0x1447;
constexpr ULONG MRQM_REFRESH = 0x1449;
/// Control notification code of the breakpoint gesture (Ctrl+click); kind 1.
constexpr USHORT MLN_BREAKPOINT = 115;

/// Format of unmarked text or of an attribute.
struct MleFormat {
    static constexpr ULONG FONT = 0x01;
    static constexpr ULONG FOREGROUND = 0x02;
    static constexpr ULONG VISIBILITY = 0x20;
    ULONG valid = 0;
    LONG foreground = 7;
    ULONG visibility = 0;               ///< 0 shown, 2 hidden
    ULONG boxWidth = 0, boxHeight = 0;  ///< 16.16 fixed, pixels
    std::string faceName;
};

struct MleRange {
    LONG begin, end;
};

/// Finds the word around position p of text: start and one past its end.
using MleWordBreak = void (*)(const char* text, size_t length, size_t p, size_t* start,
                              size_t* end);

// Presentation parameters the control takes: PP_FOREGROUNDCOLORINDEX (2),
// PP_BACKGROUNDCOLORINDEX (4) and the highlight pair (6, 8) for the current line.

class MleView {
  public:
    /// notify(code, kind, position) goes to the owner.
    MleView(QWidget* parent, USHORT id, std::function<void(USHORT, ULONG, LONG)> notify = {});
    ~MleView();
    MleView(const MleView&) = delete;
    MleView& operator=(const MleView&) = delete;

    QWidget* widget() const;
    USHORT id() const;

    void setWordBreak(MleWordBreak fn);
    void scrollStep();
    void showPosition(LONG pos);
    /// View coordinates of a character, origin lower left.
    void pointOfPosition(LONG pos, LONG* x, LONG* y) const;
    void setCurrentRange(LONG begin, LONG end);
    void setSelection(LONG anchor, LONG cursor);
    MleRange querySelection() const;
    void remove(LONG start, LONG length);
    void insert(LONG pos, const char* text, size_t length);
    std::string exportRange(LONG start, LONG end) const;
    LONG textLength() const;
    ULONG createAttribute(const MleFormat& f);
    bool setAttribute(ULONG attribute, const MleFormat& f);
    bool queryAttribute(ULONG attribute, MleFormat* f) const;
    /// 0 when the attribute is unknown.
    ULONG mark(LONG begin, LONG end, ULONG attribute);
    void unmark(ULONG mark);
    /// -1 for a line that does not exist.
    LONG positionOfLine(LONG line) const;
    /// pos -1 = the caret.
    LONG lineOfPosition(LONG pos) const;
    MleRange lineRange(LONG pos) const;
    void setFormat(const MleFormat& f);
    MleFormat queryFormat() const;
    std::string lineText(LONG pos) const;
    void setRefresh(bool on);
    void setPresParam(ULONG id, LONG colour);
    /// The colour index of a presentation parameter (its default when never set).
    LONG presParam(ULONG id) const;

    /// The control's messages by number (the window layer forwards to this).
    std::uintptr_t message(ULONG msg, std::uintptr_t mp1, std::uintptr_t mp2);

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// The module's class-registration entry: registers "MRQ_MLEC" with the window
/// layer for the anchor block. TRUE on success.
BOOL MrqRegisterClass(HAB hab);
/// The class name.
constexpr const char* WC_MRQ_MLEC = "MRQ_MLEC";
