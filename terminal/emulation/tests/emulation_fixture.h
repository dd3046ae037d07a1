// A real video space behind each emulation under test, a client that records
// what is sent, and a rendering of the screen as text for whole comparisons.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "terminal/emulation/colour_map.h"
#include "terminal/emulation/emulation.h"
#include "terminal/emulation/vio_screen.h"

namespace emutest {

struct RecordingClient : emu::Client {
    std::string sent;
    int alarms = 0;
    int profileMarks = 0;
    std::vector<std::string> printed;  ///< one entry per part; "|" marks a document end
    int printStarts = 0;
    void send(const char* b, std::size_t n) override { sent.append(b, n); }
    void alarm() override { ++alarms; }
    void markProfileInUse() override { ++profileMarks; }
    void hostPrintStart() override { ++printStarts; }
    void hostPrint(const std::string& bytes, bool end) override {
        printed.push_back(bytes + (end ? "|" : ""));
    }
};

/// One emulation of the given type over a fresh 25 x 80 space.
class Terminal {
  public:
    explicit Terminal(std::uint16_t type);
    ~Terminal();
    /// Feeds bytes as the line-in thread does: elements of at most 8 characters.
    void feed(const std::string& bytes);
    /// Rows that hold anything but blanks, as "NN|text" lines (trailing blanks
    /// cut, character 0 shown as "`"), then "cursor R,C".
    std::string render();
    std::string row(int r);
    emu::BYTE attr(int row, int col);
    emu::CursorPos cursor();
    void key(const emu::KeyMessage& k) { emulation->key(k); }

    HVPS hvps = 0;
    std::unique_ptr<emu::VioScreen> screen;
    RecordingClient client;
    emu::Shared shared;
    emu::ColourMap colours;
    std::unique_ptr<emu::Emulation> emulation;
};

/// Everything a case's outcome is judged by: screen, cursor, attributes of
/// every cell, bytes sent, alarms and printed parts.
std::string Outcome(Terminal& t);

/// Feeds input whole, then split in two at every position, then a byte at a
/// time, each into a fresh terminal; every outcome must equal the whole one.
/// Returns the first split that differs ("" when all agree).
std::string SplitDifference(std::uint16_t type, const std::string& input);

std::string Esc(const std::string& rest);

}  // namespace emutest
