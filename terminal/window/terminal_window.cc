/*
 * Runs the client window: it shows the emulated screen and turns window messages into work for the
 * emulations, the session and the dialogs. Keys go from WM_CHAR through character() to the
 * keyboard object, while received characters reach the emulation of their type through the
 * handlers that create() gives the session. Emulations answer through LineClient, which puts
 * characters on the session's line-out queue. The session's threads share the Terminal with the
 * window thread and ask for window work by posting messages with PostRetry. RegisterTerminalClass
 * must run before CreateTerminalWindow, whose WM_CREATE sets up the handles the other functions
 * use.
 */
#include "terminal/window/terminal_window.h"

#include <algorithm>
#include <cstdio>

#include "platform/kernel/devices.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/threads.h"
#include "platform/profile/profile.h"
#include "platform/video/avio_window.h"
#include "terminal/emulation/keys.h"
#include "terminal/print/screen_print.h"
#include "terminal/profile/profiles.h"
#include "terminal/session/line_out.h"
#include "terminal/window/clipboard.h"
#include "terminal/window/colour_dialog.h"
#include "terminal/window/dialogs.h"
#include "terminal/window/fonts.h"
#include "terminal/window/ids.h"
#include "terminal/window/mark.h"
#include "terminal/window/paste.h"

namespace twy {
namespace {

// Hands the Terminal to WM_CREATE, when the window has no pointer stored yet. It is set just for
// the length of WinCreateStdWindow.
Terminal* gCreating = nullptr;

// Null for messages that arrive before create() has stored the pointer; ClientProc passes those to
// the default procedure.
Terminal* terminalOf(HWND hwnd) {
    return static_cast<Terminal*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

// Gives 0 when the keyboard driver cannot be opened. id starts zeroed, so a request the driver
// refuses without filling it in gives 0 as well.
USHORT readHardwareId() {
    HFILE kbd = 0;
    ULONG action = 0;
    if (DosOpen("KBD$", &kbd, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT,
                nullptr) != NO_ERROR)
        return 0;
    KBDHWID id{};
    ULONG got = 0;
    DosDevIOCtl(kbd, IOCTL_KEYBOARD, KBD_GETHARDWAREID, nullptr, 0, nullptr, &id, sizeof id, &got);
    DosClose(kbd);
    return id.idKbd;
}

void clearScreen(Terminal& t) {
    // Character 0 with attribute 7. Cells that were never written therefore hold zeros, not
    // spaces, which is why CopyMark replaces them.
    const BYTE cell[2] = {0, 7};
    VioWrtNCell(cell, emu::kCells, 0, 0, t.hvps);
    VioSetCurPos(0, 0, t.hvps);
    // The length is in bytes, two for each cell.
    VioShowBuf(0, emu::kCells * 2, t.hvps);
}

// Visible part of the screen, origin and scroll bars after a size change.
void layout(Terminal& t, HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // Read again at each size change, since a new font may have changed the cell.
    VioGetDeviceCellSize(&t.cellHeight, &t.cellWidth, t.hvps);
    // Whole cells only: 500 pels at 8 a cell give 62 columns. The inner max keeps a cell size of 0
    // from dividing by zero, and the clamp keeps at least one column.
    const SHORT cols = static_cast<SHORT>(
        std::clamp<LONG>((r.xRight - r.xLeft) / std::max<SHORT>(1, t.cellWidth), 1, emu::kCols));
    const SHORT rows = static_cast<SHORT>(
        std::clamp<LONG>((r.yTop - r.yBottom) / std::max<SHORT>(1, t.cellHeight), 1, emu::kRows));
    t.visibleCols = cols;
    t.visibleRows = rows;
    // Made smaller than the screen by the user: the scroll bars come back.
    if (t.maximised && !t.framing && (cols < emu::kCols || rows < emu::kRows))
        WinPostMsg(hwnd, UM_UNMAXIMISE, nullptr, nullptr);
    // The first fit was made before the desktop decorated the frame, which took
    // the decoration from it: fitted again with what the frame's parts are now.
    if (t.refit.cx && !t.framing) {
        // refit holds the frame size of the first fit. If the frame still has that size but the
        // client is not exactly the full grid, the frame's parts have taken the difference.
        SWP f{};
        WinQueryWindowPos(t.frame, &f);
        if (f.cx != t.refit.cx || f.cy != t.refit.cy) {
            t.refit = SWP{};  // sized since, by the user or the program
        } else if (r.xRight - r.xLeft != emu::kCols * t.cellWidth ||
                   r.yTop - r.yBottom != emu::kRows * t.cellHeight) {
            // Cleared before the message is posted, so the second fit is asked for once and cannot
            // repeat itself through the WM_SIZE it causes.
            t.refit = SWP{};
            WinPostMsg(hwnd, UM_FITFRAME, MPFROMSHORT(2), nullptr);
        }
    }
    // When the window grows, the origin moves back so that no space opens beyond the last column.
    // With 60 of 80 columns visible it can be 20 at most.
    t.originCol = std::clamp<SHORT>(t.originCol, 0, static_cast<SHORT>(emu::kCols - cols));
    t.originRow = std::clamp<SHORT>(t.originRow, 0, static_cast<SHORT>(emu::kRows - rows));
    // The bar may be missing, as in the maximised form, so it is looked up each time. Its range
    // ends at the largest origin, which is 0 when the full width fits.
    if (HWND h = WinWindowFromID(t.frame, FID_HORZSCROLL)) {
        WinSendMsg(h, SBM_SETSCROLLBAR, MPFROMSHORT(t.originCol),
                   MPFROM2SHORT(0, emu::kCols - cols));
        WinSendMsg(h, SBM_SETTHUMBSIZE, MPFROM2SHORT(cols, emu::kCols), nullptr);
    }
    if (HWND v = WinWindowFromID(t.frame, FID_VERTSCROLL)) {
        WinSendMsg(v, SBM_SETSCROLLBAR, MPFROMSHORT(t.originRow),
                   MPFROM2SHORT(0, emu::kRows - rows));
        WinSendMsg(v, SBM_SETTHUMBSIZE, MPFROM2SHORT(rows, emu::kRows), nullptr);
    }
    // Set after the clamping above, so the Vio space and the scroll bars agree on the origin.
    VioSetOrg(t.originRow, t.originCol, t.hvps);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void scroll(Terminal& t, HWND hwnd, bool horizontal, USHORT command, SHORT position) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // Counted in whole cells as in layout(), so a page is what the window really shows.
    const int visible = horizontal ? (r.xRight - r.xLeft) / std::max<SHORT>(1, t.cellWidth)
                                   : (r.yTop - r.yBottom) / std::max<SHORT>(1, t.cellHeight);
    const int total = horizontal ? emu::kCols : emu::kRows;
    // A reference, so the one calculation below serves both directions and writes back to the
    // right field.
    SHORT& origin = horizontal ? t.originCol : t.originRow;
    int next = origin;
    // The horizontal commands for left and right have the same values as those for up and down, so
    // these cases cover both bars.
    switch (command) {
        case SB_LINEUP:
            next -= 1;
            break;
        case SB_LINEDOWN:
            next += 1;
            break;
        case SB_PAGEUP:
            next -= visible;
            break;
        case SB_PAGEDOWN:
            next += visible;
            break;
        case SB_SLIDERPOSITION:
        case SB_SLIDERTRACK:
            next = position;
            break;
        default:
            return;
    }
    // With 80 columns, 60 visible and the origin at 15, a page down asks for 75 and gets 20. The
    // inner max covers a client larger than the grid.
    next = std::clamp(next, 0, std::max(0, total - visible));
    // Nothing moved, as at either end of the range, so the repaint is spared.
    if (next == origin) return;
    origin = static_cast<SHORT>(next);
    if (HWND bar = WinWindowFromID(t.frame, horizontal ? FID_HORZSCROLL : FID_VERTSCROLL))
        WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(origin), nullptr);
    VioSetOrg(t.originRow, t.originCol, t.hvps);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Runs inside WM_CREATE, and false makes ClientProc refuse the window. The handles and emulations
// must be ready before startThreads, because the hooks and handlers given to the session use them
// from its threads.
bool create(Terminal& t, HWND hwnd) {
    WinSetWindowPtr(hwnd, QWL_USER, &t);
    t.client = hwnd;
    t.frame = WinQueryWindow(hwnd, QW_PARENT);
    t.hardwareId = readHardwareId();
    t.shared.hardwareId = t.hardwareId;
    // One attribute byte per cell, which makes a cell two bytes. clearScreen counts on that.
    if (VioCreatePS(&t.hvps, emu::kRows, emu::kCols, 0, 1, 0) != 0) return false;
    t.hdc = WinOpenWindowDC(hwnd);
    SIZEL none{0, 0};
    // PU_PELS makes the drawing units pels, the unit cellsToPels works in.
    t.hps = GpiCreatePS(t.hab, t.hdc, &none, PU_PELS | GPIA_ASSOC);
    VioSetDeviceCellSize(1, 1, t.hvps);
    VioAssociate(t.hdc, t.hvps);
    // A readable cell until the window's font settings choose one.
    VioSetDeviceCellSize(16, 8, t.hvps);
    // Read back because the device may settle on a cell other than the one asked for.
    VioGetDeviceCellSize(&t.cellHeight, &t.cellWidth, t.hvps);
    clearScreen(t);
    t.screen = std::make_unique<emu::VioScreen>(t.hvps);
    // The type numbers from TYPE_ANSI to TYPE_TTY have to be consecutive, as they index the table.
    for (USHORT type = TYPE_ANSI; type <= TYPE_TTY; ++type)
        t.emulations[type - TYPE_ANSI] =
            emu::MakeEmulation(type, *t.screen, t.lineClient, t.shared, t.colours);

    SessionSetup setup;
    for (USHORT type = TYPE_ANSI; type <= TYPE_TTY; ++type) {
        // A plain pointer to an object the Terminal owns, or to its fallback. The session's
        // threads use it until main calls stop(), so the emulations must not be replaced before
        // then.
        emu::Emulation* e = &t.emulation(type);
        setup.handlers.add(type, [e](const char* p, std::size_t n) { e->receive(p, n); });
    }
    // The hooks run on the session's threads, so they post what has to happen on the window
    // thread.
    setup.lineInHooks.alarm = [&t] { PostRetry(t.client, UM_ALARM, nullptr, nullptr); };
    setup.lineInHooks.capture = [&t](const char* chars, std::size_t n) {
        t.capture.copy(chars, n);
    };
    setup.portOpenFailed = [&t](APIRET rc) {
        PostRetry(t.client, UM_PORTERROR, MPFROMLONG(rc), nullptr);
    };
    setup.afterHostTransfer = [&t] {
        const BYTE cell[2] = {' ', 7};
        // 1920 cells are 24 rows of 80, so the 25th row keeps its contents. The message that
        // follows turns painting on again and shows the result.
        VioWrtNCell(cell, 1920, 0, 0, t.hvps);
        PostRetry(t.client, UM_SETUPDATE, MPFROMSHORT(1), nullptr);
    };
    // Adds to setup, so it must come before setup is moved into startThreads.
    InstallTransfers(t, setup);
    if (!t.session->startThreads(std::move(setup))) return false;
    // A default record that carries the requested name. main reads the name back from it to load
    // the stored profile.
    ProfileRecord current = ProfileRecord::Default();
    current.setName(t.args.profile);
    t.session->profile().set(current);
    return true;
}

void enableMenuItem(Terminal& t, USHORT id, bool enable) {
    WinEnableMenuItem(WinWindowFromID(t.frame, FID_MENU), id, enable);
}

// Ends in one of two ways: with PRO_MANUAL set, a warning and no connection; otherwise a
// connection started as if Connect had been chosen from the menu.
void applyProfile(Terminal& t) {
    t.shared.receiveFirstCall = true;
    t.shared.keyboardFirstCall = true;
    const ProfileRecord r = t.session->profile().get();
    enableMenuItem(t, IDM_COLORS, r.word(PRO_TYPE) == TYPE_KORDANC);
    if (r.word(PRO_MANUAL)) {
        WinMessageBox(HWND_DESKTOP, t.frame,
                      "Manual connection is set, so\rcommunications options may \rbe incorrect "
                      "until you Connect",
                      "Warning!", 0, MB_OK | MB_WARNING);
        return;
    }
    // Posted, so the connection starts after this message has been dealt with.
    WinPostMsg(t.client, WM_COMMAND, MPFROMSHORT(IDM_CONNECT), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

void printScreen(Terminal& t) {
    PrintScreen(ScreenText(t));
    WinAlarm(HWND_DESKTOP, WA_NOTE);
}

// Capture on, or off: what it collected goes to the clipboard as text.
void toggleCapture(Terminal& t) {
    const HWND menu = WinWindowFromID(t.frame, FID_MENU);
    if (!t.capture.on()) {
        WinCheckMenuItem(menu, IDM_CAPTURE, TRUE);
        t.capture.start();
        return;
    }
    // stop() ends the capture and hands over what it collected, so the next start begins a new
    // text.
    std::string text = t.capture.stop();
    WinCheckMenuItem(menu, IDM_CAPTURE, FALSE);
    // The clipboard's text ends at a zero; received zeros are left out, not the rest.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    SetClipboardText(t.hab, text);
}

void character(Terminal& t, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // The parameters are pointer-sized, while the key data fills 32 bits of each, so they are
    // narrowed before unpacking.
    const emu::KeyMessage k = emu::KeyMessage::FromParams(
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(mp1)),
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(mp2)));
    if (k.virtualKey() && k.vk == VK_PRINTSCRN) {
        // The press prints and the release is swallowed. Passed on, the release would reach the
        // emulation without its press.
        if (!k.has(KC_KEYUP)) printScreen(t);
        return;
    }
    if (k.has(KC_DEADKEY)) {
        // A dead key waits for the letter it accents, and the default procedure deals with that.
        WinDefAVioWindowProc(hwnd, WM_CHAR, mp1, mp2);
        return;
    }
    if (k.has(KC_INVALIDCOMP)) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    t.keyboard->key(k);
}

MRESULT command(Terminal& t, HWND hwnd, USHORT id) {
    switch (id) {
        case IDM_CONNECT:
            Connect(t);
            break;
        case IDM_ABORTCONNECT:
            // Just a request: the script thread ends itself when it next looks at the flag.
            t.scriptRunning = false;
            break;
        case IDM_HANGUP:
            WriteElement(t.session->pool(), t.session->lineOut(), ControlElement(LINE_HANG_UP), 20);
            break;
        case IDM_SELECTPROFILE:
            // Applied through a message, the same way as at the start, so both run applyProfile
            // from the message loop.
            if (RunSettingsDialog(t)) WinPostMsg(hwnd, UM_APPLYPROFILE, nullptr, nullptr);
            break;
        case IDM_DELETEPROFILE:
            RunDeleteDialog(t);
            break;
        case IDM_INITPROFILES:
            if (WinMessageBox(HWND_DESKTOP, t.frame,
                              "Reset All Terminal Profiles\r     to Initial Settings?",
                              "Initialize", 0, MB_YESNO | MB_QUERY) == MBID_YES)
                InitializeProfiles();
            break;
        case IDM_ABOUT:
            RunProductDialog(t, 0);
            break;
        case IDM_COLORS:
            RunColourDialog(t);
            break;
        case IDM_PRINTSCREEN:
            printScreen(t);
            break;
        case IDM_CAPTURE:
            toggleCapture(t);
            break;
        case IDM_CLOSEPRINT:
            t.hostPrinter.close();
            break;
        case IDM_MARK:
            Mark(t, false);
            break;
        case IDM_COPY:
            CopyMark(t);
            break;
        case IDM_PASTE:
            Paste(t);
            break;
        case IDM_HELPFORHELP:
        case IDM_EXTHELP:
        case IDM_KEYSHELP:
        case IDM_HELPINDEX:
            // Help may have failed to start, in which case the help commands do nothing.
            if (HWND help = WinQueryHelpInstance(t.frame)) {
                const ULONG msg = id == IDM_HELPFORHELP ? HM_DISPLAY_HELP
                                  : id == IDM_EXTHELP   ? HM_EXT_HELP
                                  : id == IDM_KEYSHELP  ? HM_KEYS_HELP
                                                        : HM_HELP_INDEX;
                WinSendMsg(help, msg, nullptr, nullptr);
            }
            break;
        case IDM_SEND:
        case IDM_RECEIVE:
            StartMenuTransfer(t, id == IDM_SEND ? 'S' : 'R');
            break;
        case IDM_QUIT:
            // WM_QUIT ends main's inner loop, and main then shows the exit dialog. Quit can
            // therefore still be declined.
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            break;
        default:
            // The font ids are a range and not single cases: 83 chooses font 2.
            if (id >= IDM_FONT_FIRST && id < IDM_FONT_FIRST + kMaxFonts)
                ChooseFont(t, id - IDM_FONT_FIRST);
            break;
    }
    return nullptr;
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Terminal* t = msg == WM_CREATE ? gCreating : terminalOf(hwnd);
    if (!t) return WinDefAVioWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_CREATE:
            // A nonzero answer to WM_CREATE stops the window from being created, and
            // CreateTerminalWindow then returns 0.
            return create(*t, hwnd) ? nullptr : MRFROMLONG(1);
        case WM_DESTROY:
            // The Vio space is detached from the device context before it is destroyed. main has
            // stopped the session by this time, so its threads no longer write to the screen.
            VioAssociate(NULLHANDLE, t->hvps);
            VioDestroyPS(t->hvps);
            GpiDestroyPS(t->hps);
            t->hvps = 0;
            return nullptr;
        case WM_PAINT: {
            // Begun and ended even while painting is off. Otherwise the window would stay invalid
            // and WM_PAINT would come again without end.
            HPS hps = WinBeginPaint(hwnd, t->hps, nullptr);
            if (t->painting) {
                RECTL r;
                WinQueryWindowRect(hwnd, &r);
                // Blackens the margin that the cells do not cover. The order counts: the cells go
                // over the fill, and the mark's outline over the cells.
                WinFillRect(hps, &r, CLR_BLACK);
                VioShowPS(emu::kRows, emu::kCols, 0, t->hvps);
                DrawMark(*t, hps);
            }
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_SIZE:
            layout(*t, hwnd);
            return WinDefAVioWindowProc(hwnd, msg, mp1, mp2);
        case WM_HSCROLL:
        case WM_VSCROLL:
            // The low half of mp2 is the slider's position and the high half the scroll command.
            scroll(*t, hwnd, msg == WM_HSCROLL, SHORT2FROMMP(mp2),
                   static_cast<SHORT>(SHORT1FROMMP(mp2)));
            return nullptr;
        case WM_SETFOCUS: {
            VIOCURSORINFO c{};
            VioGetCurType(&c, t->hvps);
            // The attribute 0xFFFF hides the cursor, so it shows just while the window has the
            // focus.
            c.attr = SHORT1FROMMP(mp2) ? 0 : 0xFFFF;
            VioSetCurType(&c, t->hvps);
            return nullptr;
        }
        case WM_CHAR:
            character(*t, hwnd, mp1, mp2);
            return MRFROMLONG(TRUE);
        case WM_BUTTON1DOWN:
            WinSetFocus(HWND_DESKTOP, hwnd);
            // Pointer coordinates are signed 16-bit values, and the casts keep a negative one
            // negative.
            Mark(*t, true,
                 {static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))});
            return MRFROMLONG(TRUE);
        case WM_INITMENU:
            // Checked when the Edit menu opens, because other programs can change the clipboard at
            // any time.
            if (SHORT1FROMMP(mp1) == IDM_EDIT)
                WinEnableMenuItem(WinWindowFromID(t->frame, FID_MENU), IDM_PASTE,
                                  ClipboardHasText(*t));
            return nullptr;
        case UM_PASTED:
            PasteMarkReached(*t);
            return nullptr;
        case WM_COMMAND:
            return command(*t, hwnd, SHORT1FROMMP(mp1));
        case UM_APPLYPROFILE:
            applyProfile(*t);
            return nullptr;
        case UM_PORTERROR: {
            char text[64];
            std::snprintf(text, sizeof text, "Error %lu from DosOpen for Com Port",
                          static_cast<unsigned long>(LONGFROMMP(mp1)));
            WinMessageBox(HWND_DESKTOP, t->frame, text, "", 0, MB_OK | MB_WARNING);
            return nullptr;
        }
        case UM_SETUPDATE:
            // Output that arrives while painting is off is not drawn by WM_PAINT, so turning it on
            // invalidates the whole client.
            t->painting = SHORT1FROMMP(mp1) != 0;
            if (t->painting) WinInvalidateRect(hwnd, nullptr, FALSE);
            return nullptr;
        case UM_FITFRAME:
            FitFrame(*t, SHORT1FROMMP(mp1));
            return nullptr;
        case UM_RESTOREFRAME:
            RestoreFrame(*t);
            return nullptr;
        case UM_UNMAXIMISE:
            Unmaximise(*t);
            return nullptr;
        case UM_SAVEPOS:
            RememberPosition(*t);
            return nullptr;
        case WM_SAVEAPPLICATION:
            SaveFramePosition(*t);
            SaveColours(*t);
            return nullptr;
        case UM_CLOSESTATUS:
            CloseStatusQueue(*t);
            return nullptr;
        case HM_QUERY_KEYS_HELP:
            // The number of the panel that the help manager shows for Keys help.
            return MRFROMSHORT(2002);
        case HM_EXT_HELP_UNDEFINED:
        case HM_ERROR: {
            // A field without help of its own comes as a separate message with no code. It is
            // given 0x2010 so that both cases share one text.
            const ULONG code = msg == HM_ERROR ? LONGFROMMP(mp1) : 0x2010;
            char text[64];
            if (code == 0x2007) {
                std::snprintf(text, sizeof text, "Help Terminated Due to Error");
                if (HWND help = WinQueryHelpInstance(t->frame)) WinDestroyHelpInstance(help);
            } else if (code == 0x2010) {
                std::snprintf(text, sizeof text,
                              "Field Level Help Is Not Available\r           For This Field");
            } else {
                std::snprintf(text, sizeof text, "Help Error %lX Occurred",
                              static_cast<unsigned long>(code));
            }
            WinMessageBox(HWND_DESKTOP, t->frame, text, "Help Error", 0, MB_OK | MB_ERROR);
            return nullptr;
        }
        case UM_ALARM:
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            return nullptr;
        case UM_SCRIPTSTART:
            OpenScriptDialog(*t);
            return nullptr;
        default:
            return WinDefAVioWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

// Callers get a usable object for whatever number they pass: a type outside the range, or one
// without an emulation, yields ignoring.
emu::Emulation& Terminal::emulation(USHORT type) {
    if (type >= TYPE_ANSI && type <= TYPE_TTY && emulations[type - TYPE_ANSI])
        return *emulations[type - TYPE_ANSI];
    return ignoring;
}

// Puts the characters on the line-out queue; nothing is written to the port from here.
void LineClient::send(const char* bytes, std::size_t n) {
    SendChars(t_.session->pool(), t_.session->lineOut(), bytes, n);
}

void LineClient::alarm() {
    // Posted because an emulation may be running on one of the session's threads.
    PostRetry(t_.client, UM_ALARM, nullptr, nullptr);
}

void LineClient::markProfileInUse() {
    t_.session->profile().setWord(PRO_TRANSIENT, 1);
}

void LineClient::hostPrintStart() {
    t_.hostPrinter.start();
}

void LineClient::hostPrint(const std::string& bytes, bool end) {
    t_.hostPrinter.data(bytes, end);
}

// Runs before the terminal window exists, so main ties the result to the frame later. A failure
// has already been reported to the user when this returns 0, and the terminal then works without
// help.
HWND CreateHelp(HAB hab) {
    // Pairs a menu command with its help panel; the zero pair ends the list.
    static const HELPSUBTABLE_ENTRY kSubtable[] = {{IDM_SELECTPROFILE, 2100},
                                                   {IDM_DELETEPROFILE, 2600},
                                                   {IDM_INITPROFILES, 2600},
                                                   {IDM_CONNECT, 2000},
                                                   {IDM_ABORTCONNECT, 2000},
                                                   {IDM_HANGUP, 2000},
                                                   {IDM_PRINTSCREEN, 2200},
                                                   {IDM_CAPTURE, 2200},
                                                   {IDM_CLOSEPRINT, 2200},
                                                   {IDM_MARK, 2300},
                                                   {IDM_COPY, 2300},
                                                   {IDM_PASTE, 2300},
                                                   {IDM_FONTS, 2500},
                                                   {IDM_COLORS, 2700},
                                                   {IDM_SEND, 2800},
                                                   {IDM_RECEIVE, 2800},
                                                   {0, 0}};
    static const HELPSUBTABLE_ENTRY kNone[] = {{0, 0}};
    // The dialogs' Help buttons show their dialog's panel.
    static const HELPTABLE kTable[] = {{ID_RESOURCES, kSubtable, 2000},
                                       {IDD_SETTINGS, kNone, 2100},
                                       {IDD_LOGONKEYS, kNone, 2400},
                                       {0, nullptr, 0}};
    HELPINIT init;
    init.phtHelpTable = kTable;
    init.pszHelpWindowTitle = "Help for TALKWYN";
    init.pszHelpLibraryName = "TALKWYN.HLP";
    HWND help = WinCreateHelpInstance(hab, &init);
    if (!help) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Help Not Available", "Help Creation Error", 0,
                      MB_OK | MB_ERROR);
    } else if (init.ulReturnCode) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Help Terminated Due to Error",
                      "Help Creation Error", 0, MB_OK | MB_ERROR);
        // The help instance exists but its start failed. It is destroyed and turned into 0, so the
        // caller has one kind of failure to check.
        WinDestroyHelpInstance(help);
        help = 0;
    }
    return help;
}

// The character comes back through WM_CHAR and character() like a pressed key. The cast to UCHAR
// matters above 127: 0xE4 as a signed char would be widened to 0xFFE4.
void TypeChar(Terminal& t, char c) {
    PostRetry(t.client, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0),
              MPFROM2SHORT(static_cast<UCHAR>(c), 0));
}

// The counterpart for keys without a character: the character half is 0 and the key's code goes in
// the upper half.
void TypeVirtualKey(Terminal& t, USHORT vk) {
    PostRetry(t.client, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, vk));
}

// The caller sleeps 100 ms between tries, so a message may be late but is given up just when the
// window is gone.
void PostRetry(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Retried while the window lives: a full queue empties, a destroyed window does not.
    while (!WinPostMsg(hwnd, msg, mp1, mp2) && WinIsWindow(0, hwnd)) DosSleep(100);
}

void RegisterTerminalClass(HAB hab) {
    // The extra bytes hold the Terminal pointer kept at QWL_USER. CS_SIZEREDRAW has the whole
    // client redrawn when its size changes.
    WinRegisterClass(hab, kClientClass, ClientProc, CS_SIZEREDRAW, sizeof(void*));
}

HWND CreateTerminalWindow(Terminal& t) {
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX |
                FCF_VERTSCROLL | FCF_HORZSCROLL | FCF_ICON | FCF_ACCELTABLE | FCF_SHELLPOSITION |
                FCF_TASKLIST;
    DefineTransferDialogs();
    gCreating = &t;
    HWND client = 0;
    // WM_CREATE, and with it create(), runs inside this call. The frame is made without
    // WS_VISIBLE, so SubclassFrame can take hold before it is first shown.
    t.frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kClientClass, "TALKWYN", 0, 0, ID_RESOURCES,
                                 &client);
    gCreating = nullptr;
    if (t.frame) SubclassFrame(t);
    return t.frame;
}

void LoadWindowSettings(Terminal& t) {
    emu::ColourBytes map{};
    // On input the room in map, on return the bytes stored. Colours of another length are ignored,
    // and the defaults stay.
    ULONG cb = map.size();
    if (PrfQueryProfileData(HINI_USERPROFILE, kProfileApp, "_TWYColors", map.data(), &cb) &&
        cb == map.size())
        t.colours.load(map);
    t.saved = LoadFramePosition();
    StartFonts(t);
}

// The rows follow one another without line ends, so row r begins at r * kCols. Cells holding 0
// stay 0 here, unlike in CopyMark.
std::string ScreenText(Terminal& t) {
    std::string text(emu::kCells, ' ');
    USHORT n = emu::kCells;
    VioReadCharStr(text.data(), &n, 0, 0, t.hvps);
    text.resize(n);
    return text;
}

}  // namespace twy
