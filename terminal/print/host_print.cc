/*
 * Feeds host data into one raw document on the default printer. A non-null hdc_ means that the
 * document is open, and start(), data(), close() and open() each take the lock before they look at
 * it.
 */
#include "terminal/print/host_print.h"

#include "terminal/print/printer.h"

namespace twy {

void HostPrinter::start() {
    std::lock_guard g(lock_);
    if (hdc_) return;  // the new request continues the document
    hdc_ = OpenDefaultPrinter(0);
    static constexpr char kName[] = "TALKWYN Host Print";
    if (hdc_ && DevEscape(hdc_, DEVESC_STARTDOC, sizeof kName - 1,
                          reinterpret_cast<const BYTE*>(kName), nullptr, nullptr) != DEV_OK) {
        // With the handle back at null, data() drops what follows and the next start() tries to
        // open again.
        DevCloseDC(hdc_);
        hdc_ = NULLHANDLE;
    }
}

void HostPrinter::data(const std::string& bytes, bool) {
    std::lock_guard g(lock_);
    if (hdc_ && !bytes.empty())
        DevEscape(hdc_, DEVESC_RAWDATA, static_cast<LONG>(bytes.size()),
                  reinterpret_cast<const BYTE*>(bytes.data()), nullptr, nullptr);
}

void HostPrinter::close() {
    std::lock_guard g(lock_);
    if (!hdc_) return;
    DevEscape(hdc_, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr);
    DevCloseDC(hdc_);
    hdc_ = NULLHANDLE;
}

bool HostPrinter::open() const {
    std::lock_guard g(lock_);
    return hdc_ != NULLHANDLE;
}

}  // namespace twy
