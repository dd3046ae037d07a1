// Bitmap bits set and queried at 8 and 24 bits for a 4000 x 4000 bitmap, the
// 24 -> 1 bit conversion, and Qt's own image conversion as the baseline.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>

#include <memory>
#include <vector>

#include "platform/graphics/gpi.h"

namespace {

// Lines of 4,000 pels take 12,000 bytes at 24 bits, 4,000 at 8 and 500 at 1. All are multiples of
// 4, so lines aligned to 4 bytes need no padding.
constexpr ULONG kSide = 4000;

// A memory device context, a presentation space on it and a bitmap of the given depth selected
// into that space, since bits are set and queried through the space and not through the bitmap
// handle.
struct Fixture {
    HDC hdc;
    HPS hps;
    HBITMAP hbm;
    std::unique_ptr<BITMAPINFO2> info = std::make_unique<BITMAPINFO2>();
    Fixture(USHORT bits) {
        hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{LONG(kSide), LONG(kSide)};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 h{};
        // The first 16 bytes of the header hold its length, width, height, planes and bit count;
        // the fields after them are left out.
        h.cbFix = 16;
        h.cx = h.cy = kSide;
        h.cPlanes = 1;
        h.cBitCount = bits;
        hbm = GpiCreateBitmap(hps, &h, 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
        *info = BITMAPINFO2{};
        // Describes the caller's buffer, not the bitmap. Each benchmark fills in the bit count,
        // which may differ from the bitmap's own.
        info->cbFix = 16;
        info->cPlanes = 1;
    }
    ~Fixture() {
        // A bitmap cannot be deleted while it is selected, so it is taken out of the space first.
        GpiSetBitmap(hps, NULLHANDLE);
        GpiDeleteBitmap(hbm);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
};

// Repeatable, varied bytes for a whole bitmap, so the conversions do not run over one flat colour.
std::vector<BYTE> pattern(USHORT bits) {
    std::vector<BYTE> v(size_t(BitmapLineBytes(bits, kSide)) * kSide);
    for (size_t i = 0; i < v.size(); ++i) v[i] = BYTE((i * 2654435761u) >> 13);
    return v;
}

void SetBits(benchmark::State& state) {
    const USHORT bits = USHORT(state.range(0));
    Fixture f(bits);
    auto data = pattern(bits);
    f.info->cBitCount = bits;
    // Asks for no lines and passes no buffer, so only the info structure can be filled in before
    // the loop uses it.
    GpiQueryBitmapBits(f.hps, 0, 0, nullptr, f.info.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(GpiSetBitmapBits(f.hps, 0, kSide, data.data(), f.info.get()));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetLabel("pels");
}

void QueryBits(benchmark::State& state) {
    const USHORT bits = USHORT(state.range(0));
    Fixture f(bits);
    auto data = pattern(bits);
    f.info->cBitCount = bits;
    GpiQueryBitmapBits(f.hps, 0, 0, nullptr, f.info.get());
    // Gives the bitmap contents before it is read. The loop then reads back into the same buffer,
    // which fits because the depth is unchanged.
    GpiSetBitmapBits(f.hps, 0, kSide, data.data(), f.info.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(GpiQueryBitmapBits(f.hps, 0, kSide, data.data(), f.info.get()));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void Convert24To1(benchmark::State& state) {
    Fixture f(24);
    auto data = pattern(24);
    f.info->cBitCount = 24;
    GpiSetBitmapBits(f.hps, 0, kSide, data.data(), f.info.get());
    std::vector<BYTE> out(size_t(BitmapLineBytes(1, kSide)) * kSide);
    // Changed only after the 24-bit bits are set: the bitmap stays at 24 bits while the query now
    // asks for 1, so the loop times the conversion.
    f.info->cBitCount = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(GpiQueryBitmapBits(f.hps, 0, kSide, out.data(), f.info.get()));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// Baseline: Qt converting the same pels to a monochrome image.
void QtConvert24To1(benchmark::State& state) {
    auto data = pattern(24);
    // QImage uses this buffer without copying it, so data has to outlive img. BGR888 reads the
    // pels blue first.
    QImage img(data.data(), int(kSide), int(kSide), int(BitmapLineBytes(24, kSide)),
               QImage::Format_BGR888);
    for (auto _ : state)
        benchmark::DoNotOptimize(img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

}  // namespace

BENCHMARK(SetBits)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(QueryBits)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(Convert24To1)->Unit(benchmark::kMillisecond);
BENCHMARK(QtConvert24To1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Set before the application object exists, because Qt picks its platform there; the object
    // then lives until all benchmarks have run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
