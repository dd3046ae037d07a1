/*
 * Builds a terminal over a real video space, feeds it bytes and turns its state into text that
 * tests can compare. Outcome joins the rendered screen with attributes, replies, alarms and
 * printed parts, and SplitDifference compares that text between a whole feed and cut ones. Each
 * run there gets a new Terminal, because an emulation keeps state between calls.
 */
#include "terminal/emulation/tests/emulation_fixture.h"

#include <QApplication>

namespace emutest {
namespace {

void ensureApp() {
    // QApplication keeps references to argc and argv, so both are static and stay valid as long as
    // it does.
    static int argc = 1;
    static char name[] = "twy_emulation_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

}  // namespace

std::string Esc(const std::string& rest) {
    return "\x1b" + rest;
}

Terminal::Terminal(std::uint16_t type) {
    ensureApp();
    VioCreatePS(&hvps, emu::kRows, emu::kCols, 0, 1, 0);
    screen = std::make_unique<emu::VioScreen>(hvps);
    emulation = emu::MakeEmulation(type, *screen, client, shared, colours);
}

Terminal::~Terminal() {
    // The emulation uses the screen, which draws on the space, so it goes before the space is
    // destroyed.
    emulation.reset();
    VioDestroyPS(hvps);
}

void Terminal::feed(const std::string& bytes) {
    // An input of 20 bytes arrives as 8, 8 and 4.
    for (std::size_t i = 0; i < bytes.size(); i += 8)
        emulation->receive(bytes.data() + i, std::min<std::size_t>(8, bytes.size() - i));
}

std::string Terminal::row(int r) {
    char buf[emu::kCols];
    USHORT n = emu::kCols;
    VioReadCharStr(buf, &n, static_cast<USHORT>(r), 0, hvps);
    std::string s(buf, n);
    // Erased cells can hold character 0; a visible mark keeps those inside a row apart from
    // spaces.
    for (char& c : s)
        if (c == 0) c = '`';
    while (!s.empty() && (s.back() == ' ' || s.back() == '`')) s.pop_back();
    return s;
}

emu::BYTE Terminal::attr(int row, int col) {
    return screen->cellAt(row * emu::kCols + col).attr;
}

emu::CursorPos Terminal::cursor() {
    return screen->cursor();
}

std::string Terminal::render() {
    std::string out;
    for (int r = 0; r < emu::kRows; ++r) {
        const std::string s = row(r);
        if (s.empty()) continue;
        out += (r < 10 ? "0" : "") + std::to_string(r) + "|" + s + "\n";
    }
    const emu::CursorPos c = cursor();
    out += "cursor " + std::to_string(c.row) + "," + std::to_string(c.col);
    return out;
}

std::string Outcome(Terminal& t) {
    std::string out = t.render() + "\nattrs ";
    for (int i = 0; i < emu::kCells; ++i)
        out.push_back(static_cast<char>(t.screen->cellAt(i).attr));
    out += "\nsent " + t.client.sent + "\nalarms " + std::to_string(t.client.alarms);
    for (const auto& p : t.client.printed) out += "\nprint " + p;
    return out;
}

std::string SplitDifference(std::uint16_t type, const std::string& input) {
    Terminal whole(type);
    whole.feed(input);
    const std::string expected = Outcome(whole);
    // A split needs a byte on each side, so inputs of 0 or 1 byte skip this loop.
    for (std::size_t k = 1; k < input.size(); ++k) {
        Terminal t(type);
        t.feed(input.substr(0, k));
        t.feed(input.substr(k));
        if (Outcome(t) != expected) return "split at " + std::to_string(k);
    }
    Terminal bytes(type);
    for (char c : input) bytes.feed(std::string(1, c));
    if (Outcome(bytes) != expected) return "byte at a time";
    return "";
}

}  // namespace emutest
