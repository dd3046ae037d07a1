// The main window: its client of class "TALKWYN" shows the 25 x 80 video
// space, routes keys to the keyboard-handler slot, connects the line and
// answers the private messages; it owns the session's threads from its
// creation on.
#pragma once
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/dev.h"
#include "platform/video/vio.h"
#include "platform/window/win.h"
#include "terminal/emulation/colour_map.h"
#include "terminal/emulation/emulation.h"
#include "terminal/emulation/vio_screen.h"
#include "terminal/print/capture.h"
#include "terminal/print/host_print.h"
#include "terminal/session/command_line.h"
#include "terminal/session/session.h"
#include "terminal/window/frame.h"
#include "terminal/window/transfers.h"

namespace twy {

constexpr char kClientClass[] = "TALKWYN";

/// The emulations' client: bytes to the line-out queue, alarms to the window.
class LineClient : public emu::Client {
  public:
    explicit LineClient(struct Terminal& t) : t_(t) {}
    void send(const char* bytes, std::size_t n) override;
    void alarm() override;
    void markProfileInUse() override;
    void hostPrintStart() override;
    void hostPrint(const std::string& bytes, bool end) override;

  private:
    struct Terminal& t_;
};

struct Terminal {
    StartArguments args;
    TransferState transfers;  ///< before the session: its threads use it to their end
    std::unique_ptr<Session> session;
    HAB hab = 0;
    HWND frame = 0, client = 0;
    HVPS hvps = 0;
    HDC hdc = 0;
    HPS hps = 0;
    std::unique_ptr<emu::VioScreen> screen;
    LineClient lineClient{*this};
    emu::Shared shared;
    emu::ColourMap colours;
    std::array<std::unique_ptr<emu::Emulation>, 5> emulations;  ///< types 110..114
    emu::IgnoringEmulation ignoring;
    emu::Emulation* keyboard = &ignoring;  ///< the keyboard-handler slot
    USHORT hardwareId = 0;
    bool painting = true;
    SHORT originRow = 0, originCol = 0;
    SHORT cellWidth = 8, cellHeight = 16;
    SHORT visibleRows = emu::kRows, visibleCols = emu::kCols;
    // Frame and fonts.
    bool maximised = false;  ///< 80 x 25 cells without scroll bars, in place of maximised
    bool framing = false;    ///< the window itself is sizing the frame
    bool fitted = false;     ///< the frame was fitted and shown once
    SWP refit{};  ///< the first fit of 80 x 25 cells, made before the desktop decorated the frame
    SWP restoreTo{};  ///< where leaving the maximised form goes
    FramePosition saved;
    std::vector<VIOFONTCELLSIZE> cellSizes;  ///< the Fonts submenu's items
    int fontIndex = -1;
    // Mark (cells of the screen, inclusive) and paste.
    bool markActive = false;
    int markTop = 0, markLeft = 0, markBottom = 0, markRight = 0;
    std::mutex pasteLock;
    std::string pasteText;  ///< under pasteLock: what the paste thread is still to type
    bool pasting = false;   ///< under pasteLock: the paste thread runs
    std::atomic<bool> pasteStop{false};
    std::atomic<int> pasteMarks{0};
    // Logon script.
    std::atomic<bool> scriptRunning{false};
    std::atomic<bool> scriptCancelled{false};
    std::atomic<bool> scriptThread{false};  ///< the script's thread has not ended yet
    std::atomic<HWND> scriptDialog{0};
    int scriptSeconds = 0;
    // Printing and capture.
    HostPrinter hostPrinter;
    Capture capture;

    emu::Emulation& emulation(USHORT type);
};

/// Registers the client class and defines the resources (once per process).
void RegisterTerminalClass(HAB hab);
/// Creates the standard frame, invisible; the client's creation starts the
/// session's threads. The terminal outlives the window.
HWND CreateTerminalWindow(Terminal& t);
/// Start-up step 8: colours, window position and font; the frame fits and
/// shows itself.
void LoadWindowSettings(Terminal& t);
/// Posts a message, retrying every 100 ms until the queue takes it (or the
/// window is gone).
void PostRetry(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/// The help instance of help table 1999 and "TALKWYN.HLP"; reports a failure
/// in a message box and gives 0 (the program goes on without help).
HWND CreateHelp(HAB hab);
/// Types a character or a virtual key into the session: a character message
/// to the client, so the active emulation maps it (any thread).
void TypeChar(Terminal& t, char c);
void TypeVirtualKey(Terminal& t, USHORT vk);
/// The connect sequence of the Connect command (window thread).
void Connect(Terminal& t);
/// The 2000 screen characters, rows joined.
std::string ScreenText(Terminal& t);

}  // namespace twy
