/*
 * Shows the colour under the pointer in a small window and lets the user choose the colour model.
 * ChromaxStart fills the one App behind gApp, creates the windows and starts the sampling timer;
 * from then on ClientProc passes timer ticks to Sample and menu commands to Command. gApp must be
 * set before the class is used, because the window procedures read it from the first message on.
 * The frame stays hidden until PlaceFrame runs, which depends on how the logo is shown. ChromaxEnd
 * takes everything down after the message loop.
 */
#include "colour/chromax/chromax_window.h"

#include <optional>

#include "colour/chromax/resources.h"
#include "colour/chromax/sample_lines.h"
#include "colour/chromax/sampler.h"
#include "colour/chromax/settings.h"
#include "colour/chromax/texts.h"
#include "platform/window/winres.h"

namespace chromax {

namespace {

struct App {
    HAB hab = 0;
    ChromaxView view;
    long storedX = 0, storedY = 0;
    LONG charWidth = 0;
    // The spot drawn last; empty makes the next tick draw even when the pointer has not moved.
    std::optional<PointerSpot> last;
    HPOINTER pointer = 0;
    Texts texts;
    std::string helpTitle;
    // The frame's procedure from before subclassing, which FrameProc calls for each message.
    PFNWP frameProc = nullptr;
};
App* gApp = nullptr;

// Pairs a menu command with the number of its help panel; the {0, 0} entry ends the list.
const HELPSUBTABLE_ENTRY kHelpItems[] = {{IDM_EXIT, 11},          {IDM_COLOR_MODEL, 21},
                                         {colour::CM_RGB, 22},    {colour::CM_CMY, 23},
                                         {colour::CM_CMYK, 24},   {colour::CM_YIQ, 25},
                                         {colour::CM_HSV, 26},    {colour::CM_HSV_DEGREES, 27},
                                         {colour::CM_HLS, 28},    {colour::CM_HLS_DEGREES, 29},
                                         {IDM_SAVE_POSITION, 30}, {IDM_SAVE_OPTIONS, 31},
                                         {IDM_ABOUT, 41},         {0, 0}};
const HELPTABLE kHelpTable[] = {{ID_FRAME, kHelpItems, 10}, {0, nullptr, 0}};

std::string Text(unsigned short id) {
    // The buffer starts zeroed, so a string that does not load comes back empty.
    char text[256] = {};
    WinLoadString(gApp->hab, 0, id, sizeof text, text);
    return text;
}

void HelpBox(unsigned short textId) {
    WinMessageBox(HWND_DESKTOP, gApp->view.frame, Text(textId).c_str(), gApp->helpTitle.c_str(), 0,
                  MB_OK | MB_ERROR | MB_MOVEABLE);
}

void DestroyHelp() {
    if (gApp->view.help == 0) return;
    WinDestroyHelpInstance(gApp->view.help);
    // Clearing the handle lets both HM_ERROR and ChromaxEnd call this without destroying the
    // instance twice, and turns HelpCommand into a no-op.
    gApp->view.help = 0;
}

HWND Menu() {
    return WinWindowFromID(gApp->view.frame, FID_MENU);
}

// The first showing enables the menu and checks the stored model.
void EnableMenus() {
    if (gApp->view.menusEnabled) return;
    gApp->view.menusEnabled = true;
    HWND menu = Menu();
    // These are the items the menu resource creates disabled, apart from the models below. About
    // is missing because it starts enabled.
    for (USHORT id : {IDM_EXIT, IDM_COLOR_MODEL, IDM_SAVE_POSITION, IDM_SAVE_OPTIONS,
                      IDM_HELP_FOR_HELP, IDM_HELP_EXTENDED, IDM_HELP_KEYS, IDM_HELP_INDEX}) {
        WinEnableMenuItem(menu, id, TRUE);
    }
    for (colour::ColourModel m : colour::kColourModels) WinEnableMenuItem(menu, USHORT(m), TRUE);
    WinCheckMenuItem(menu, USHORT(gApp->view.model), TRUE);
}

// Sizes the frame around a client of the measured size, moves it to the
// stored position, puts it on top, shows and activates it. The frame's parts
// (menu bar, decoration) have their sizes once it shows: then the frame is
// sized again until the client has its size.
void PlaceFrame() {
    ChromaxView& v = gApp->view;
    LONG x = gApp->storedX, y = gApp->storedY;
    LONG cx = v.clientWidth, cy = v.clientHeight;
    WinSetWindowPos(v.frame, HWND_TOP, x, y, cx, cy,
                    SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
    // Each pass adds what the client lacks to the frame. If a client of 60 is wanted and a frame
    // of 60 leaves it 20, dy is 40 and the frame becomes 100; the next pass finds no difference
    // and stops. The limit of three ends the loop even if the sizes never settle.
    for (int pass = 0; pass < 3; ++pass) {
        RECTL r;
        WinQueryWindowRect(v.client, &r);
        LONG dx = v.clientWidth - (r.xRight - r.xLeft), dy = v.clientHeight - (r.yTop - r.yBottom);
        if (dx == 0 && dy == 0) break;
        cx += dx;
        cy += dy;
        WinSetWindowPos(v.frame, HWND_TOP, x, y, cx, cy, SWP_SIZE | SWP_MOVE);
    }
    EnableMenus();
}

MRESULT EXPENTRY LogoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // view.logo is set only for the timed logo, so the modal one from ShowLogoModal still closes
    // through the default procedure.
    if (msg == WM_COMMAND && hwnd == gApp->view.logo) return nullptr;  // timed: no OK
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void ShowLogoModal() {
    WinDlgBox(HWND_DESKTOP, gApp->view.frame, LogoProc, 0, ID_LOGO, nullptr);
}

void ShowLogo(long displayTime) {
    // Negative waits for OK before the frame appears, zero skips the logo, and a positive value
    // shows it for that many milliseconds while the message loop runs.
    if (displayTime < 0) {
        ShowLogoModal();
        PlaceFrame();
    } else if (displayTime == 0) {
        PlaceFrame();
    } else {
        ChromaxView& v = gApp->view;
        v.logo = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, LogoProc, 0, ID_LOGO, nullptr);
        if (v.logo == 0) {
            // No logo means no logo timer, and that timer is what would otherwise place the frame.
            PlaceFrame();
            return;
        }
        WinEnableControl(v.logo, DID_OK, FALSE);
        WinShowWindow(WinWindowFromID(v.logo, DID_OK), FALSE);
        WinShowWindow(v.logo, TRUE);
        WinStartTimer(gApp->hab, v.client, TID_LOGO, ULONG(displayTime));
    }
}

void DrawLine(HPS hps, LONG y, const std::string& text) {
    const ChromaxView& v = gApp->view;
    // Create makes the client 75 * charWidth + 23 wide, so after 2 on the left and 21 on the right
    // exactly 75 average characters remain. With a width of 8 the client is 623 and the text runs
    // from 2 to 602. The strip on the right belongs to the swatch.
    RECTL r{2, y, v.clientWidth - 21, y + v.charHeight};
    WinFillRect(hps, &r, CLR_BACKGROUND);
    WinDrawText(hps, -1, text.c_str(), &r, CLR_NEUTRAL, CLR_BACKGROUND, DT_LEFT | DT_VCENTER);
}

// The swatch takes the pel's index in its window's colour table; a colour
// without an index is drawn by its RGB value (today's displays give indexes
// only to the 16 standard colours), and index 0 stands in only when there is
// neither.
void DrawSwatch(HPS hps, const Pel& pel) {
    LONG cx = gApp->view.clientWidth;
    if (pel.index >= 0) {
        GpiSetColor(hps, pel.index);
    } else {
        // This switches the presentation space to RGB values. Sample therefore draws the swatch
        // after the text lines, whose CLR_ colours are indexes.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetColor(hps, LONG(pel.rgb));
    }
    POINTL a{cx - 19, 2}, b{cx - 4, 17};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINEFILL, &b, 0, 0);
}

void Sample() {
    ChromaxView& v = gApp->view;
    if (v.minimised) return;
    PointerSpot spot = QueryPointerSpot();
    // An unchanged spot ends the tick before the pel is read, so only a new spot or a cleared last
    // leads to drawing.
    if (gApp->last && *gApp->last == spot) return;
    std::optional<Pel> pel = ReadPel(spot);
    if (!pel) return;  // not readable (yet): the next tick tries again
    gApp->last = spot;
    SampleLines lines = ComposeLines(gApp->texts, v.model, colour::RgbFromValue(pel->rgb),
                                     spot.desktop.x, spot.desktop.y);
    HPS hps = WinGetPS(v.client);
    LONG h = v.charHeight;
    // The origin is at the bottom left, so the name is the lowest line and the position the
    // highest. With a charHeight of 16 the lines start at 2, 20 and 38, and the client is 60 high.
    DrawLine(hps, 2, lines.name);
    DrawLine(hps, 2 + h + 2, lines.value);
    DrawLine(hps, 2 + 2 * (h + 2), lines.position);
    DrawSwatch(hps, *pel);
    WinReleasePS(hps);
    v.nameLine = lines.name;
    v.valueLine = lines.value;
    v.positionLine = lines.position;
    ++v.samples;
}

void ChooseModel(colour::ColourModel model) {
    HWND menu = Menu();
    // Unchecking comes first, so choosing the current model again leaves it checked.
    WinCheckMenuItem(menu, USHORT(gApp->view.model), FALSE);
    WinCheckMenuItem(menu, USHORT(model), TRUE);
    gApp->view.model = model;
    gApp->last.reset();  // the next tick shows the value in the new model
}

bool Ask(unsigned short textId, unsigned short titleId) {
    return WinMessageBox(HWND_DESKTOP, gApp->view.frame, Text(textId).c_str(),
                         Text(titleId).c_str(), 0, MB_YESNO | MB_QUERY | MB_MOVEABLE) == MBID_YES;
}

// The standard help commands go to the help instance, when there is one.
void HelpCommand(ULONG message) {
    if (gApp->view.help) WinSendMsg(gApp->view.help, message, nullptr, nullptr);
}

void Command(USHORT id) {
    ChromaxView& v = gApp->view;
    // The model items use the model's own value as their command, so they are sorted out before
    // the IDM_ commands.
    if (colour::IsColourModel(id)) {
        ChooseModel(colour::ColourModel(id));
        return;
    }
    switch (id) {
        case IDM_EXIT:
            // Posting WM_CLOSE sends Exit through the same shutdown as closing the window.
            WinPostMsg(v.client, WM_CLOSE, nullptr, nullptr);
            break;
        case IDM_SAVE_POSITION:
            if (Ask(IDS_SAVE_POSITION_TEXT, IDS_SAVE_POSITION_TITLE)) {
                SWP swp;
                WinQueryWindowPos(v.frame, &swp);
                SavePosition(swp.x, swp.y);
            }
            break;
        case IDM_SAVE_OPTIONS:
            if (Ask(IDS_SAVE_OPTIONS_TEXT, IDS_SAVE_OPTIONS_TITLE)) SaveModel(v.model);
            break;
        case IDM_HELP_FOR_HELP:
            HelpCommand(HM_DISPLAY_HELP);
            break;
        case IDM_HELP_EXTENDED:
            HelpCommand(HM_EXT_HELP);
            break;
        case IDM_HELP_KEYS:
            HelpCommand(HM_KEYS_HELP);
            break;
        case IDM_HELP_INDEX:
            HelpCommand(HM_HELP_INDEX);
            break;
        case IDM_ABOUT:
            ShowLogoModal();
            break;
        default:
            break;
    }
}

// Measures the screen font and loads the client's pointer.
void Create(HWND client) {
    ChromaxView& v = gApp->view;
    // WM_CREATE arrives while WinCreateStdWindow is still running, so the client handle and sizes
    // are ready before ShowLogo needs them.
    v.client = client;
    HPS hps = WinGetPS(client);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    gApp->charWidth = fm.lAveCharWidth;
    v.charHeight = fm.lMaxAscender + fm.lMaxDescender;
    v.clientWidth = 75 * gApp->charWidth + 23;
    v.clientHeight = 3 * v.charHeight + 12;
    gApp->pointer = WinLoadPointer(HWND_DESKTOP, 0, ID_POINTER);
}

// While the pointer moves over the client the client holds it, so that it
// sees the move that leaves.
void MouseMove(HWND client, MPARAM mp1) {
    // The coordinates are signed 16-bit values: with the capture held, a pointer one pel left of
    // the client arrives as 65535 and must become -1.
    POINTL p{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    RECTL r;
    WinQueryWindowRect(client, &r);
    bool inside = p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
    if (WinQueryCapture(HWND_DESKTOP) != client) {
        WinSetCapture(HWND_DESKTOP, client);
    } else if (!inside) {
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    }
    if (gApp->pointer) WinSetPointer(HWND_DESKTOP, gApp->pointer);
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            Create(hwnd);
            return nullptr;
        case WM_PAINT: {
            RECTL r;
            HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
            WinFillRect(hps, &r, CLR_BACKGROUND);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_TIMER:
            if (LONGFROMMP(mp1) == TID_SAMPLE) {
                Sample();
            } else if (LONGFROMMP(mp1) == TID_LOGO) {
                // PM timers repeat, so it is stopped at its first tick; otherwise the next one
                // would destroy the logo and place the frame again.
                WinStopTimer(gApp->hab, hwnd, TID_LOGO);
                WinDestroyWindow(gApp->view.logo);
                gApp->view.logo = 0;
                PlaceFrame();
            }
            return nullptr;
        case WM_MOUSEMOVE:
            MouseMove(hwnd, mp1);
            return MRFROMLONG(TRUE);
        case WM_COMMAND:
            Command(SHORT1FROMMP(mp1));
            return nullptr;
        case WM_CLOSE:
            WinStopTimer(gApp->hab, hwnd, TID_SAMPLE);
            // WM_QUIT only ends the message loop; the windows live on until ChromaxEnd destroys
            // them.
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        case HM_ERROR:
            HelpBox(IDS_HELP_ERROR);
            DestroyHelp();
            return nullptr;
        case HM_HELPSUBITEM_NOT_FOUND:
            HelpBox(IDS_HELP_NOT_AVAILABLE);
            return MRFROMLONG(TRUE);
        case HM_QUERY_KEYS_HELP:
            return MRFROMSHORT(1);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Minimising and restoring set the minimised flag.
MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The original procedure runs first, so the query below, used when no SWP is passed, sees the
    // state after its handling.
    MRESULT result = gApp->frameProc(hwnd, msg, mp1, mp2);
    if (msg == WM_MINMAXFRAME) {
        // The state the frame goes to, or, without one, the state it has.
        SWP swp{};
        if (mp1 != nullptr) {
            swp = *static_cast<const SWP*>(PVOIDFROMMP(mp1));
        } else {
            WinQueryWindowPos(hwnd, &swp);
        }
        gApp->view.minimised = (swp.fl & SWP_MINIMIZE) != 0;
    }
    return result;
}

void CreateHelp() {
    HELPINIT init;
    init.phtHelpTable = kHelpTable;
    init.pszHelpWindowTitle = gApp->helpTitle.c_str();
    init.pszHelpLibraryName = "CHROMAX.HLP";
    // Runs before the frame exists, hence the desktop as owner of the messages. On either failure
    // view.help stays 0 and the program goes on without help.
    HWND help = WinCreateHelpInstance(gApp->hab, &init);
    if (help == 0) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, Text(IDS_HELP_CANNOT_START).c_str(),
                      gApp->helpTitle.c_str(), 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    } else if (init.ulReturnCode != 0) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, Text(IDS_HELP_ERROR).c_str(),
                      gApp->helpTitle.c_str(), 0, MB_OK | MB_ERROR | MB_MOVEABLE);
        // An instance can be returned along with an error code, and then it still has to be
        // destroyed.
        WinDestroyHelpInstance(help);
    } else {
        gApp->view.help = help;
    }
}

}  // namespace

HWND ChromaxStart(HAB hab) {
    delete gApp;
    gApp = new App;
    gApp->hab = hab;
    Settings settings = LoadSettings();
    gApp->view.model = settings.model;
    gApp->storedX = settings.x;
    gApp->storedY = settings.y;
    gApp->helpTitle = Text(IDS_HELP_TITLE);

    std::string className = Text(IDS_CLASS), title = Text(IDS_TITLE);
    if (!WinRegisterClass(hab, className.c_str(), ClientProc, CS_SIZEREDRAW, 4)) return 0;
    CreateHelp();

    // The menu, accelerators and icon are all loaded under ID_FRAME, so the resource table must
    // hold each of them under that id.
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_MINBUTTON | FCF_DLGBORDER | FCF_ICON |
                FCF_ACCELTABLE | FCF_TASKLIST;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, className.c_str(), title.c_str(), 0, 0,
                                    ID_FRAME, &client);
    if (frame == 0) {
        DestroyHelp();
        return 0;
    }
    gApp->view.frame = frame;
    gApp->frameProc = WinSubclassWindow(frame, FrameProc);
    if (HSWITCH sw = WinQuerySwitchHandle(frame, 0)) {
        SWCNTRL entry{};
        WinQuerySwitchEntry(sw, &entry);
        // std::string::copy adds no terminator, so the next line sets it, at MAXNAMEL at the
        // latest.
        title.copy(entry.szSwtitle, MAXNAMEL);
        entry.szSwtitle[std::min<std::size_t>(title.size(), MAXNAMEL)] = '\0';
        WinChangeSwitchEntry(sw, &entry);
    }
    if (gApp->view.help) WinAssociateHelpInstance(gApp->view.help, frame);

    ShowLogo(LogoDisplayTime());
    // Sample composes its lines from these texts, so they are loaded before its timer starts.
    gApp->texts = LoadTexts();
    WinStartTimer(hab, client, TID_SAMPLE, kSampleInterval);
    return frame;
}

void ChromaxEnd() {
    if (gApp == nullptr) return;
    // gApp is deleted last because destroying the windows still sends messages to procedures that
    // read it.
    DestroyHelp();
    if (gApp->view.logo) WinDestroyWindow(gApp->view.logo);
    if (gApp->view.frame) WinDestroyWindow(gApp->view.frame);
    if (gApp->pointer) WinDestroyPointer(gApp->pointer);
    delete gApp;
    gApp = nullptr;
}

const ChromaxView& ChromaxQueryView() {
    static const ChromaxView none;
    return gApp ? gApp->view : none;
}

}  // namespace chromax
