// Host print: the print data the host frames (DLE DC2 ... DLE DC4) collect
// in one raw document "TALKWYN Host Print" on the default printer, which
// stays open across the host's print requests until it is closed (Close Host
// Print, exit). The data arrive on the line-in thread, the close comes from
// the window thread.
#pragma once
#include <mutex>
#include <string>

#include "platform/graphics/dev.h"

namespace twy {

class HostPrinter {
  public:
    /// The host starts a print request: opens the printer and the document
    /// unless one is open. Without a printer the request's data are dropped.
    void start();
    /// Print data of the request (end: the request is complete).
    void data(const std::string& bytes, bool end);
    /// Ends the document and closes the printer.
    void close();
    bool open() const;
    ~HostPrinter() { close(); }

  private:
    mutable std::mutex lock_;
    HDC hdc_ = NULLHANDLE;
};

}  // namespace twy
