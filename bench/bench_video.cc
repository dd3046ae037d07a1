// Characters per second through the teletype write with ANSI processing, and
// the paint time of a full 80 x 25 video window.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <string>

#include "platform/video/vio_qt.h"

namespace {

// Builds 200 rows that each set bold and a foreground colour from 30 to 37 by i % 8, so row 9
// begins with colour 31. Being far more than the 25 rows of the screen, the text also makes the
// write scroll.
std::string terminalText() {
    std::string s;
    for (int i = 0; i < 200; ++i) {
        s += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) +
             "\x1b[0m plain text ";
        s += "with some more words to fill the row\r\n";
    }
    return s;
}

void TeletypeAnsi(benchmark::State& state) {
    HVPS hvps = 0;
    VioCreatePS(&hvps, 25, 80, 0, 1, 0);
    const std::string text = terminalText();
    // The second row starts at byte 67, so the chunk at 64 stops inside its colour sequence; the
    // write has to carry a half-read sequence over to the next call.
    for (auto _ : state)
        for (size_t off = 0; off < text.size(); off += 8)  // receive elements of 8 characters
            VioWrtTTY(text.data() + off, USHORT(std::min<size_t>(8, text.size() - off)), hvps);
    // Escape bytes count as items too.
    state.SetItemsProcessed(state.iterations() * text.size());
    VioDestroyPS(hvps);
}

void PaintFullWindow(benchmark::State& state) {
    HVPS hvps = 0;
    VioCreatePS(&hvps, 25, 80, 0, 1, 0);
    VioSetDeviceCellSize(16, 8, hvps);
    const std::string text = terminalText();
    // The length is a USHORT, hence the cap below 65536.
    VioWrtTTY(text.data(), USHORT(std::min<size_t>(text.size(), 60000)), hvps);
    QImage img(VioPixelSize(hvps), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        VioPaint(hvps, &p, img.rect());
    }
    VioDestroyPS(hvps);
}

}  // namespace

BENCHMARK(TeletypeAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintFullWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must precede QGuiApplication, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
