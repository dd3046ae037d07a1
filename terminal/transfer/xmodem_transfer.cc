#include "terminal/transfer/xmodem_transfer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/kernel/errors.h"
#include "platform/kernel/semaphores.h"
#include "terminal/session/line_out.h"

namespace twy {
namespace {

constexpr ULONG kSendRetryMs = 10;  // the frame senders' pool retry
constexpr ULONG kCancelSliceMs = 250;

// The line of one transfer: the mailbox for reads, the line-out queue for
// writes, the status queue for progress.
class SessionLine : public XmodemLine {
  public:
    SessionLine(TransferContext& c, Session& s, Mailbox& box) : c_(c), s_(s), box_(box) {}

    // Requests are looked at before every wait and at least every 100 ms
    // while elements flow; a long wait is cut into slices, so that a cancel
    // request ends it within a quarter of a second.
    Read read(ULONG timeoutMs, std::uint8_t* chars, std::size_t& n) override {
        const auto now = std::chrono::steady_clock::now();
        if (now - polled_ >= kPollEvery) {
            polled_ = now;
            if (c_.pollCancel()) return Read::Cancelled;
        }
        if (box_.take(0, chars, n)) return Read::Data;
        for (ULONG waited = 0;;) {
            polled_ = std::chrono::steady_clock::now();
            if (c_.pollCancel()) return Read::Cancelled;
            if (waited >= timeoutMs) return Read::Timeout;
            const ULONG slice = std::min(timeoutMs - waited, kCancelSliceMs);
            if (box_.take(slice, chars, n)) return Read::Data;
            waited += slice;
        }
    }
    void send(const std::uint8_t* chars, std::size_t n) override {
        SendChars(s_.pool(), s_.lineOut(), reinterpret_cast<const char*>(chars), n, kSendRetryMs);
    }
    void status(char kind, std::uint32_t bytes, std::uint16_t code,
                const std::string& text) override {
        c_.writeStatus({kind, c_.request().command, 'X', bytes, code, text});
    }

  private:
    static constexpr auto kPollEvery = std::chrono::milliseconds(100);
    TransferContext& c_;
    Session& s_;
    Mailbox& box_;
    std::chrono::steady_clock::time_point polled_{};
};

}  // namespace

void XmodemService::install(SessionSetup& setup, Session& session) {
    setup.handlers.add(kXmodemHandler,
                       [this](const char* chars, std::size_t n) { mailbox_.deliver(chars, n); });
    setup.protocols['X'] = [this, &session](TransferContext& c) { run(c, session); };
}

void XmodemService::run(TransferContext& c, Session& s) {
    const TransferRequest& req = c.request();
    WriteElement(s.pool(), s.lineOut(), ControlElement(LINE_BINARY_MODE), kSendRetryMs);
    mailbox_.open();
    WriteElement(s.pool(), s.lineIn(), PushHandlerElement(kXmodemHandler), kSendRetryMs);
    HSEM timer = 0;
    const bool haveTimer =
        DosCreateSem(CSEM_PUBLIC, &timer, s.names().timerSem.c_str()) == NO_ERROR;

    PcFile file;
    SessionLine line(c, s, mailbox_);
    if (req.command == 'R') {
        if (const APIRET rc = file.create(req.pcPath); rc != NO_ERROR) {
            char text[64];
            std::snprintf(text, sizeof text, "Error %lu on DosOpen for Output File!",
                          static_cast<unsigned long>(rc));
            c.writeStatus({'C', ' ', ' ', 0, XM_CODE_FAILED, text});
        } else {
            XmodemReceive(line, file, timings_);
        }
    } else if (file.openForReading(req.pcPath) != NO_ERROR) {
        c.writeStatus({'C', ' ', ' ', 0, XM_CODE_FAILED, "PC file does not exist"});
    } else {
        XmodemSend(line, file, req.options == "1K", timings_);
    }

    // Clean-up: what is still on its way to the transfer is dropped, the
    // emulation's handler and the text mode come back.
    file.close();
    mailbox_.close();
    WriteElement(s.pool(), s.lineIn(), PopHandlerElement(), kSendRetryMs);
    WriteElement(s.pool(), s.lineOut(), ControlElement(LINE_TEXT_MODE), kSendRetryMs);
    if (haveTimer) DosCloseSem(timer);
}

}  // namespace twy
