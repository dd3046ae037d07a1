/* giflib's decoder on a file, for bench_pxl_formats: the first image's
 * indices (DGifSlurp), and optionally their colours as 24-bit rows from the
 * bottom up (blue, green, red, rows padded to 4 bytes), the form our reader
 * delivers. Returns the seconds taken, or -1. */
#include <gif_lib.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

double giflib_decode_seconds(const char* path, int toRgb) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path, &error);
    if (gif == NULL) return -1;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        return -1;
    }
    if (toRgb) {
        const SavedImage* image = &gif->SavedImages[0];
        const ColorMapObject* map =
            image->ImageDesc.ColorMap ? image->ImageDesc.ColorMap : gif->SColorMap;
        const int w = image->ImageDesc.Width, h = image->ImageDesc.Height;
        const size_t line = ((size_t)w * 3 + 3) / 4 * 4;
        unsigned char* rgb = malloc(line * h);
        for (int y = 0; y < h && map != NULL; ++y) {
            const unsigned char* from = image->RasterBits + (size_t)y * w;
            unsigned char* to = rgb + (size_t)(h - 1 - y) * line;
            for (int x = 0; x < w; ++x) {
                const GifColorType c = map->Colors[from[x] < map->ColorCount ? from[x] : 0];
                to[3 * x] = c.Blue;
                to[3 * x + 1] = c.Green;
                to[3 * x + 2] = c.Red;
            }
        }
        free(rgb);
    }
    DGifCloseFile(gif, &error);
    clock_gettime(CLOCK_MONOTONIC, &end);
    return (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
}
