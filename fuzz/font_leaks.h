// Fuzz targets that draw text: the font library keeps caches it never frees,
// which the leak check would otherwise report for the run that filled them.
// Included by exactly one file of each target.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so";
}
