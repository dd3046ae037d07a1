// Host bytes into one emulation over a real video space, through a screen
// that stops the run when the emulation passes a position off the screen.
// The first input byte chooses the element sizes (1 to 8, as the line-in
// thread hands them over) and whether the first call happens again midway.
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/font_leaks.h"
#include "terminal/emulation/colour_map.h"
#include "terminal/emulation/emulation.h"
#include "terminal/emulation/vio_screen.h"

namespace {

[[noreturn]] void offScreen(const char* what, int a, int b) {
    std::fprintf(stderr, "emulation passed %s %d %d off the screen\n", what, a, b);
    std::abort();
}

class CheckedScreen : public emu::VioScreen {
  public:
    using VioScreen::VioScreen;
    void setCursor(int row, int col) override {
        if (row < 0 || row >= emu::kRows || col < 0 || col >= emu::kCols)
            offScreen("cursor", row, col);
        VioScreen::setCursor(row, col);
    }
    void write(int pos, const char* text, std::size_t n, emu::BYTE attr) override {
        if (pos < 0 || pos + static_cast<long>(n) > emu::kCells) offScreen("write", pos, int(n));
        VioScreen::write(pos, text, n, attr);
    }
    void fill(int pos, int count, emu::Cell c) override {
        if (pos < 0 || count < 0 || pos + count > emu::kCells) offScreen("fill", pos, count);
        VioScreen::fill(pos, count, c);
    }
    emu::Cell cellAt(int pos) override {
        if (pos < 0 || pos >= emu::kCells) offScreen("cell", pos, 0);
        return VioScreen::cellAt(pos);
    }
    void scrollUp(int top, int bottom, emu::Cell c) override {
        if (top < 0 || bottom >= emu::kRows || top > bottom) offScreen("scroll", top, bottom);
        VioScreen::scrollUp(top, bottom, c);
    }
};

struct NullClient : emu::Client {
    void send(const char*, std::size_t) override {}
    void alarm() override {}
};

int FuzzEmulation(std::uint16_t type, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = (data[0] & 7) + 1;
    const bool again = data[0] & 8;
    ++data;
    --size;
    HVPS hvps = 0;
    VioCreatePS(&hvps, emu::kRows, emu::kCols, 0, 1, 0);
    CheckedScreen screen(hvps);
    NullClient client;
    emu::Shared shared;
    emu::ColourMap colours;
    auto emulation = emu::MakeEmulation(type, screen, client, shared, colours);
    for (std::size_t i = 0; i < size; i += chunk) {
        if (again && i == size / 2 / chunk * chunk) shared.receiveFirstCall = true;
        emulation->receive(reinterpret_cast<const char*>(data) + i,
                           i + chunk < size ? chunk : size - i);
        const emu::CursorPos at = screen.cursor();
        if (at.row >= emu::kRows || at.col >= emu::kCols) offScreen("final cursor", at.row, at.col);
    }
    VioDestroyPS(hvps);
    return 0;
}

}  // namespace

// The application and the font tables (whose caches the font library never
// frees) are set up once, before the runs whose leaks count.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static int argc = 1;
    static char name[] = "fuzz_emulation";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QGuiApplication(argc, argv);
    HVPS hvps = 0;
    VioCreatePS(&hvps, emu::kRows, emu::kCols, 0, 1, 0);
    VioDestroyPS(hvps);
    return 0;
}
