// Printing tests: printer records and definitions, and what Ghostscript
// makes of a printed file.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/library/tests/library_env.h"

namespace imaging_test {

/// A record that prints to file with the given job properties ("name=value\n"...).
inline PXLPRINTER FilePrinter(const std::string& file, const std::string& options,
                              DRIVDATA* properties) {
    *properties = DRIVDATA{};
    properties->cb = sizeof(DRIVDATA);
    std::snprintf(properties->abGeneralData, sizeof properties->abGeneralData, "%s",
                  options.c_str());
    PXLPRINTER p{};
    std::snprintf(p.szPrinterName, sizeof p.szPrinterName, "Test");
    std::snprintf(p.szQueueName, sizeof p.szQueueName, "no-such-queue");
    std::snprintf(p.szDriverName, sizeof p.szDriverName, "CUPS");
    std::snprintf(p.szDocumentName, sizeof p.szDocumentName, "Test image");
    std::snprintf(p.szFileName, sizeof p.szFileName, "%s", file.c_str());
    p.pJobProperties = properties;
    return p;
}

/// A page rendered by Ghostscript: width, height and RGB bytes from the top row.
struct Raster {
    int width = 0, height = 0;
    std::string rgb;
    bool ok = false;
    /// 0xRRGGBB, y from the top; channels within 8 of 0 or 255 read as
    /// those (the renderer's colour conversion moves them by a step or two).
    unsigned Pel(int x, int y) const {
        const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * width + x);
        unsigned pel = 0;
        for (int i = 0; i < 3; ++i) {
            const unsigned c = p[i] < 8 ? 0 : p[i] > 247 ? 255 : p[i];
            pel = pel << 8 | c;
        }
        return pel;
    }
};

/// Renders the first page of a PDF at dpi; ok false when Ghostscript fails.
inline Raster RenderPdf(const std::string& pdf, int dpi) {
    Raster r;
    const std::string ppm = pdf + ".ppm";
    const std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -dFirstPage=1 -dLastPage=1 -r" +
                            std::to_string(dpi) + " -sDEVICE=ppmraw -sOutputFile='" + ppm + "' '" +
                            pdf + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    if (rc != 0) return r;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic;
    auto number = [&in] {  // skipping comment lines
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        int n = 0;
        in >> n;
        return n;
    };
    r.width = number();
    r.height = number();
    max = number();
    in.get();
    std::stringstream s;
    s << in.rdbuf();
    r.rgb = s.str();
    std::remove(ppm.c_str());
    r.ok =
        magic == "P6" && max == 255 && r.rgb.size() == static_cast<size_t>(3 * r.width * r.height);
    return r;
}

}  // namespace imaging_test
