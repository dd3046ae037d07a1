// The two sides of Xmodem as state machines over received characters, with
// a time-out context that says what silence means at each point.
#include "terminal/transfer/xmodem.h"

#include <chrono>
#include <cstring>

#include "terminal/transfer/checks.h"

namespace twy {
namespace {

constexpr int kMaxErrors = 10;
constexpr char kComplete[] = "File Transfer Complete";
constexpr char kCancelled[] = "File Transfer Cancelled by User";

// What the two sides share: the line, the file, the counters and the ending.
class Side {
  protected:
    Side(XmodemLine& line, TransferFile& file, const XmodemTimings& t)
        : line_(line), file_(file), t_(t) {}

    void sendByte(std::uint8_t c) { line_.send(&c, 1); }
    void progress() { line_.status('B', bytes_, retries_, ""); }

    // Reads until the line has been quiet for the drain time (or the drain
    // limit passed); false when a cancel request came meanwhile.
    bool drain() {
        // The limit is tested after each element that arrives, so a line that keeps sending ends
        // the drain at the first element past it. Silence ends it sooner, after drainQuiet; the
        // characters read are thrown away.
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(t_.drainLimit);
        std::uint8_t junk[8];
        for (;;) {
            std::size_t n = 0;
            const XmodemLine::Read r = line_.read(t_.drainQuiet, junk, n);
            if (r == XmodemLine::Read::Timeout) return true;
            if (r == XmodemLine::Read::Cancelled) return false;
            if (std::chrono::steady_clock::now() >= end) return true;
        }
    }

    void succeed() {
        file_.close();
        line_.status('M', bytes_, XM_CODE_COMPLETE, kComplete);
        line_.status('Z', bytes_, retries_, "");
    }

    // The drain comes before the abort sequence, so the peer has gone quiet, or the limit has
    // passed, when it goes out. The drain's result is ignored: the transfer is ending anyway, and
    // a cancel merely cuts the wait short. abort is false where the peer itself sent CAN.
    void fail(std::uint16_t code, const char* text, bool abort) {
        drain();
        if (abort)
            line_.send(reinterpret_cast<const std::uint8_t*>(kXmodemAbort),
                       sizeof kXmodemAbort - 1);
        line_.status('C', bytes_, code, text);
        file_.close();
    }

    XmodemLine& line_;
    TransferFile& file_;
    // Held by reference, so the timings must outlive the side; both entry functions construct and
    // run it within one call.
    const XmodemTimings& t_;
    std::uint32_t bytes_ = 0;
    std::uint16_t retries_ = 0;
    ULONG timeout_ = 0;
    // Eight bits wide, so 255 is followed by 0, as in the number byte on the line.
    std::uint8_t block_ = 1;  ///< the number of the block expected or sent
};

// What the rest of an element is worth after a character was handled.
enum class Next { More, SkipRest, End };

class Receiver : Side {
  public:
    Receiver(XmodemLine& line, TransferFile& file, const XmodemTimings& t) : Side(line, file, t) {}

    // Opens with "C" and then lets silence and characters drive the transfer: timedOut() goes by
    // context_, character() by state_, and both may change the time-out of the next read. End
    // means that the file is closed and the outcome reported, so the loop just returns.
    void run() {
        sendByte(XM_CRC);
        crc_ = true;
        timeout_ = t_.handshake;
        context_ = Context::InitialHandshake;
        state_ = State::Header;
        for (;;) {
            std::uint8_t chars[8];
            std::size_t n = 0;
            switch (line_.read(timeout_, chars, n)) {
                case XmodemLine::Read::Cancelled:
                    fail(XM_CODE_FAILED, kCancelled, true);
                    return;
                case XmodemLine::Read::Timeout:
                    if (timedOut() == Next::End) return;
                    break;
                case XmodemLine::Read::Data:
                    for (std::size_t i = 0; i < n && i < sizeof chars; ++i) {
                        const Next next = character(chars[i]);
                        if (next == Next::End) return;
                        // Leaves the for loop alone: the characters behind this one were received
                        // before the drain and belong to the block being dropped.
                        if (next == Next::SkipRest) break;
                    }
                    break;
            }
        }
    }

  private:
    enum class Context { InitialHandshake, ChecksumHandshake, InsideBlock };
    enum class State {
        Header,
        Number,
        Complement,
        Repeat,
        Data,
        CheckHigh,
        CheckLow,
        BadComplement
    };

    Next character(std::uint8_t c) {
        switch (state_) {
            case State::Header:
                return header(c);
            case State::Number:
                // With block 5 expected, 5 goes on, 4 is a repeat and any other number aborts. The
                // cast matters at the wrap: for block 0 the predecessor must be 255, while block_
                // - 1 as an int would be -1.
                if (c == block_) {
                    state_ = State::Complement;
                } else if (c == static_cast<std::uint8_t>(block_ - 1)) {
                    state_ = State::Repeat;
                } else {
                    fail(XM_CODE_FAILED, "File Transfer Aborted (Invalid Block Sequence)", true);
                    return Next::End;
                }
                return Next::More;
            case State::Complement:
                if (c != static_cast<std::uint8_t>(255 - block_)) {
                    // The error is not raised yet: the next character, or a time-out if none
                    // comes, leads to error() either way.
                    state_ = State::BadComplement;
                } else {
                    got_ = 0;
                    crcValue_ = 0;
                    state_ = State::Data;
                }
                return Next::More;
            case State::Repeat:
                // The block acknowledged last came again: its acknowledgement was lost.
                if (!drain()) return cancelled();
                // block_ stays as it is and nothing is written, because this data is already in
                // the file.
                sendByte(XM_ACK);
                timeout_ = t_.betweenBlocks;
                state_ = State::Header;
                return Next::SkipRest;
            case State::Data:
                data_[got_++] = c;
                if (crc_) crcValue_ = Crc16Byte(crcValue_, c);
                if (got_ == size_) state_ = State::CheckHigh;
                return Next::More;
            case State::CheckHigh:
                if (crc_) {
                    high_ = c;
                    state_ = State::CheckLow;
                    return Next::More;
                }
                // In sum mode one check byte follows the data, so CheckLow is never entered.
                return checked(c == Checksum8(data_, size_));
            case State::CheckLow:
                // High byte first: 0x12 and then 0x34 give 0x1234.
                return checked((high_ << 8 | c) == crcValue_);
            case State::BadComplement:
                return error();
        }
        return Next::More;
    }

    Next header(std::uint8_t c) {
        switch (c) {
            case XM_SOH:
            case XM_STX:
                size_ = c == XM_SOH ? 128 : 1024;
                // A 1K block turns CRC on even after a handshake for sums, and it stays on for any
                // 128-byte blocks that follow.
                if (c == XM_STX) crc_ = true;
                timeout_ = t_.insideBlock;
                // This context is kept to the end of the transfer. Between blocks just the
                // time-out is longer; silence there also counts as an error and brings a NAK.
                context_ = Context::InsideBlock;
                state_ = State::Number;
                return Next::More;
            case XM_EOT:
                succeed();
                sendByte(XM_ACK);
                return Next::End;
            case XM_CAN:
                fail(XM_CODE_FAILED, "File Transfer Aborted by Sender", false);
                return Next::End;
            default:
                return Next::More;  // noise between blocks
        }
    }

    Next checked(bool good) {
        if (!good) return error();
        ++block_;
        // Written before the ACK, since the sender moves on to the next block once this one is
        // acknowledged.
        if (!file_.write(data_, size_)) {
            fail(XM_CODE_FAILED, "Error Writing Output File!", true);
            return Next::End;
        }
        bytes_ += size_;
        progress();
        sendByte(XM_ACK);
        // errors_ counts failures since the last good block, while retries_ keeps growing for the
        // status records.
        errors_ = 0;
        timeout_ = t_.betweenBlocks;
        state_ = State::Header;
        return Next::More;
    }

    // A damaged or missing block: counted, drained and asked for again.
    Next error() {
        ++retries_;
        progress();
        // Ten errors in a row are each answered with NAK; the eleventh ends the transfer.
        if (++errors_ > kMaxErrors) {
            fail(XM_CODE_FAILED, "File Transfer Aborted due to Errors", true);
            return Next::End;
        }
        // Without the drain the rest of the damaged block would be read in state Header, where a
        // data byte equal to SOH or EOT would be taken for a real one.
        if (!drain()) return cancelled();
        sendByte(XM_NAK);
        timeout_ = t_.betweenBlocks;
        state_ = State::Header;
        return Next::SkipRest;
    }

    Next timedOut() {
        switch (context_) {
            case Context::InitialHandshake:
                // run() sent the first "C", so nine more make ten; the tenth silence switches to
                // sums.
                if (++retries_ <= 9) {
                    sendByte(XM_CRC);
                } else {
                    // The sender does not answer "C": ask for sums from now on.
                    retries_ = 0;
                    context_ = Context::ChecksumHandshake;
                    timeout_ = t_.betweenBlocks;
                    crc_ = false;
                    sendByte(XM_NAK);
                }
                return Next::More;
            case Context::ChecksumHandshake:
                crc_ = false;
                // The switch to sums already sent one NAK; ten more follow here, and the eleventh
                // silence fails.
                if (++retries_ > kMaxErrors) {
                    fail(XM_CODE_FAILED, "Handshake failed.  Restart file transfer", true);
                    return Next::End;
                }
                sendByte(XM_NAK);
                return Next::More;
            case Context::InsideBlock:
                return error();
        }
        return Next::More;
    }

    Next cancelled() {
        fail(XM_CODE_FAILED, kCancelled, true);
        return Next::End;
    }

    Context context_ = Context::InitialHandshake;
    State state_ = State::Header;
    bool crc_ = true;
    int errors_ = 0;
    std::size_t size_ = 128, got_ = 0;
    std::uint16_t crcValue_ = 0;
    std::uint8_t high_ = 0;
    std::uint8_t data_[1024] = {};
};

class Sender : Side {
  public:
    Sender(XmodemLine& line, TransferFile& file, bool oneK, const XmodemTimings& t)
        : Side(line, file, t), size_(oneK ? 1024 : 128) {}

    // Sends nothing until the receiver has spoken. The normal path is a handshake character, a
    // quiet spell that confirms it, then sendNext() for each ACK until the file is used up and the
    // EOT is acknowledged.
    void run() {
        timeout_ = t_.betweenBlocks;
        context_ = Context::WaitingForReceiver;
        state_ = State::Handshake;
        for (;;) {
            std::uint8_t chars[8];
            std::size_t n = 0;
            Next next = Next::More;
            switch (line_.read(timeout_, chars, n)) {
                case XmodemLine::Read::Cancelled:
                    fail(XM_CODE_FAILED, kCancelled, true);
                    return;
                case XmodemLine::Read::Timeout:
                    next = timedOut();
                    break;
                case XmodemLine::Read::Data:
                    next = element(chars, n < sizeof chars ? n : sizeof chars);
                    break;
            }
            if (next == Next::End) return;
        }
    }

  private:
    enum class Context { WaitingForReceiver, HandshakeReceived, BlockUnanswered, EotUnanswered };
    enum class State { Handshake, AfterHandshake, BlockSent, EotSent };

    // The handshake character must come alone. It is stored and not acted on here: timedOut()
    // evaluates it once the line has been quiet for afterHandshake, and anything received before
    // that lands in the failure below.
    Next element(const std::uint8_t* chars, std::size_t n) {
        if (state_ == State::Handshake && n == 1) {
            handshake_ = chars[0];
            timeout_ = t_.afterHandshake;
            context_ = Context::HandshakeReceived;
            state_ = State::AfterHandshake;
            return Next::More;
        }
        if (state_ == State::Handshake || state_ == State::AfterHandshake) {
            fail(XM_CODE_SEND_FAILED, "Error during Handshake!", true);
            return Next::End;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (character(chars[i]) == Next::End) return Next::End;
        return Next::More;
    }

    Next character(std::uint8_t c) {
        if (state_ == State::EotSent) {
            if (c != XM_ACK) {
                sendByte(XM_EOT);
                return Next::More;
            }
            succeed();
            return Next::End;
        }
        switch (c) {
            case XM_ACK:
                ++block_;
                // The padding is counted as well: a 1500-byte file sent in 1024-byte blocks
                // reports 2048.
                bytes_ += static_cast<std::uint32_t>(size_);
                progress();
                return sendNext();
            case XM_NAK:
                ++retries_;
                // frame_ still holds the last block built, so it goes out again unchanged, with
                // the same number.
                sendBlock();
                progress();
                return Next::More;
            case XM_CAN:
                fail(XM_CODE_RECEIVER_ABORT, "Transfer Aborted by Receiver", false);
                return Next::End;
            default:
                return Next::More;
        }
    }

    Next timedOut() {
        switch (context_) {
            case Context::WaitingForReceiver:
                return Next::More;
            // Silence is the wanted outcome here. The stored character now decides between sum and
            // CRC, before the first block is built.
            case Context::HandshakeReceived:
                timeout_ = t_.betweenBlocks;
                if (handshake_ == XM_NAK) {
                    crc_ = false;
                } else if (handshake_ == XM_CRC) {
                    crc_ = true;
                } else if (handshake_ == XM_CAN) {
                    fail(XM_CODE_RECEIVER_ABORT, "Transfer Aborted by Receiver", false);
                    return Next::End;
                } else {
                    fail(XM_CODE_SEND_FAILED, "Error during Handshake!", true);
                    return Next::End;
                }
                return sendNext();
            case Context::BlockUnanswered:
                sendBlock();
                ++retries_;
                progress();
                return Next::More;
            case Context::EotUnanswered:
                sendByte(XM_EOT);
                ++retries_;
                progress();
                return Next::More;
        }
        return Next::More;
    }

    // Reads the next block and sends it, or EOT at the end of the file.
    Next sendNext() {
        std::uint8_t* data = frame_ + 3;
        // Zeros go in first, so a short last block is already padded: 300 bytes in 128-byte blocks
        // leave 44 for the third, followed by 84 zeros.
        std::memset(data, 0, size_);
        std::size_t got = 0;
        // A read may return fewer bytes than asked, so it is repeated until the block is full or a
        // read gives 0.
        while (got < size_) {
            ULONG n = 0;
            if (!file_.read(data + got, static_cast<ULONG>(size_ - got), n)) {
                fail(XM_CODE_SEND_FAILED, "I/O Error on Input File", true);
                return Next::End;
            }
            if (n == 0) break;
            got += n;
        }
        // A file whose length is a multiple of the block size gets no extra block, and an empty
        // one gets EOT straight after the handshake.
        if (got == 0) {
            sendByte(XM_EOT);
            state_ = State::EotSent;
            context_ = Context::EotUnanswered;
            return Next::More;
        }
        frame_[0] = size_ == 1024 ? XM_STX : XM_SOH;
        frame_[1] = block_;
        frame_[2] = static_cast<std::uint8_t>(255 - block_);
        // With CRC a 128-byte block makes 133 characters and a 1024-byte one 1029, which is
        // exactly the room in frame_.
        frameSize_ = 3 + size_;
        if (crc_) {
            const std::uint16_t crc = Crc16(0, data, size_);
            frame_[frameSize_++] = static_cast<std::uint8_t>(crc >> 8);
            frame_[frameSize_++] = static_cast<std::uint8_t>(crc);
        } else {
            frame_[frameSize_++] = Checksum8(data, size_);
        }
        sendBlock();
        state_ = State::BlockSent;
        context_ = Context::BlockUnanswered;
        return Next::More;
    }

    void sendBlock() { line_.send(frame_, frameSize_); }

    const std::size_t size_;
    Context context_ = Context::WaitingForReceiver;
    State state_ = State::Handshake;
    bool crc_ = false;
    std::uint8_t handshake_ = 0;
    std::uint8_t frame_[3 + 1024 + 2] = {};
    std::size_t frameSize_ = 0;
};

}  // namespace

XmodemTimings XmodemTimings::scaled(ULONG n) const {
    XmodemTimings s = *this;
    // Changes the copy through pointers to its fields. The division rounds down but never to 0:
    // 500 / 1000 becomes 1 ms. n must not be 0.
    for (ULONG* v : {&s.handshake, &s.insideBlock, &s.betweenBlocks, &s.afterHandshake,
                     &s.drainQuiet, &s.drainLimit})
        *v = *v / n ? *v / n : 1;
    return s;
}

void XmodemReceive(XmodemLine& line, TransferFile& file, const XmodemTimings& t) {
    Receiver(line, file, t).run();
}

void XmodemSend(XmodemLine& line, TransferFile& file, bool oneK, const XmodemTimings& t) {
    Sender(line, file, oneK, t).run();
}

}  // namespace twy
