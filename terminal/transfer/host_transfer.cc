// The host transfer's start, its receive and send loops and their ending.
#include "terminal/transfer/host_transfer.h"

#include <cstdio>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "terminal/transfer/host_codec.h"
#include "terminal/transfer/host_command.h"
#include "terminal/transfer/transfer_file.h"

namespace twy {
namespace {

// Cell 1915: row 23, column 75, both counted from 0.
constexpr int kFramePosition = 23 * 80 + 75;  // the host's frames are ready
constexpr int kPollsPerMessage = 50;
// The last byte can add two characters, so a full block has 1905 or 1906; with its 8 field
// characters a frame has at most 1914.
constexpr std::size_t kBlockChars = 1905;  // a block is filled while it has fewer characters
constexpr std::uint16_t kFailed = 99;
// As the last acknowledged sequence it matches no written cell, so the next frame is accepted
// whatever its sequence character.
constexpr char kNoSequence = 0;
constexpr char kCancelled[] = "File Transfer Cancelled by User";
constexpr char kHostAborted[] = "File Transfer Aborted by Host System";
constexpr char kNotResponded[] = "Host has not responded in timeout period";

// The receive loop acts on "A" (data) and "C" (control), the send loop on "B" (next block), "<"
// (send again) and "C".
bool isFrameKind(char c) {
    return c == 'A' || c == 'B' || c == 'C' || c == '<';
}

// The text of a control frame: from cell 4 up to "$", within 128 cells.
std::string controlText(const std::string& screen) {
    const std::string cells = screen.substr(4, 128);
    // Without a "$", find gives npos and all 128 cells are kept.
    return cells.substr(0, cells.find('$'));
}

// One transfer from opening the file to the final status record. run() is called once; each step
// that fails has already reported and cleaned up, so its caller only returns. The session, request
// and timings are held by reference and must outlive the object.
class Transfer {
  public:
    // A pacing of 0 in the timings means that the pause follows from the profile's line speed.
    Transfer(HostSession& s, const TransferRequest& r, const ProfileRecord& p, const HostTimings& t)
        : s_(s),
          r_(r),
          t_(t),
          converterA_(p.word(PRO_CONVERTER) == CONVERTER_A),
          ludo_(p.word(PRO_HOST) == HOST_LUDO),
          defaultHost_(p.word(PRO_HOST)),
          pacing_(t.pacing ? t.pacing : PacingOfSpeed(SpeedOfId(p.word(PRO_SPEED)))) {}

    void run() {
        // The file is opened before anything is typed, so a local error never involves the host.
        if (!openFile()) return;
        std::string first;
        if (!start(first)) return;
        if (r_.command == 'R')
            receive(first);
        else
            send();
    }

  private:
    enum class Wait { Ready, Cancelled };

    bool openFile() {
        if (r_.command == 'R') {
            const bool append = r_.append == 'A';
            const APIRET rc = append ? file_.openForAppend(r_.pcPath) : file_.create(r_.pcPath);
            if (rc != NO_ERROR) {
                char text[64];
                std::snprintf(text, sizeof text, "Error %lu on DosOpen for Output File!",
                              static_cast<unsigned long>(rc));
                // report() and not fail(): the host has not been started, so there is no key to
                // type and no converter to reset.
                report('C', kFailed, text, true);
                return false;
            }
        } else if (file_.openForReading(r_.pcPath) != NO_ERROR) {
            report('C', kFailed, "PC file does not exist", true);
            return false;
        }
        return true;
    }

    // Types the command and waits for the host's ready screen.
    bool start(std::string& screen) {
        // Converter A gets one sequence here and another in fail() or at the normal end; every way
        // out after this point passes through one of those two.
        if (converterA_) type("\x1bo\x1b>");
        s_.typeKey(ludo_ ? HostKey::End : HostKey::Home);
        s_.sleep(t_.startWait);
        type(HostCommand(r_, defaultHost_));
        s_.typeKey(HostKey::Enter);
        // With the cursor moved away, its arrival at kFramePosition shows that the host has
        // written a new screen.
        s_.setCursor(0, 0);
        message("Waiting for Response to Host Transfer Request");
        // There is no limit on the wait: a reminder comes at polls 51, 102 and so on, and only a
        // control frame or a cancel request ends it.
        for (int polls = 1;; ++polls) {
            if (s_.cancelled()) return fail(kCancelled, false);
            if (ready(screen) && screen[0] == 'C') break;
            if (polls % (kPollsPerMessage + 1) == 0) message(kNotResponded);
            s_.sleep(t_.poll);
        }
        s_.setCursor(0, 0);
        message("Processing File Transfer Request");
        return true;
    }

    // Cell 3 of the first screen decides: "q", "i" and "m" end the transfer, "a" prepares the
    // file, and other letters go straight on. The file is emptied or positioned only now, after
    // the host has answered, and cell 4 rather than the request says whether to append.
    void receive(const std::string& first) {
        switch (first[3]) {
            case 'q':
                fail(kHostAborted, false);
                return;
            case 'i':
                fail("Previous File Transfer Aborted", false);
                return;
            case 'm':
                fail(controlText(first), false);
                return;
            case 'a':
                if (!positionFile(first[4] == 'A')) {
                    fail("Error Writing Output File!", true);
                    return;
                }
                break;
            default:
                break;
        }
        if (s_.cancelled()) {
            fail(kCancelled, false);
            return;
        }
        PlaneDecoder decoder;
        s_.blank();
        s_.freezePainting();
        s_.setCursor(0, 0);
        s_.typeKey(HostKey::Enter);
        // lastAck keeps a frame still on the screen from being taken twice; lastGood is what a
        // rejection names. After good frame "b" both are "b"; a damaged frame then sets lastAck to
        // kNoSequence and sends "<b", so the repeated frame is accepted.
        char lastAck = kNoSequence, lastGood = 'a';
        for (;;) {
            std::string screen;
            if (!pollFrame(screen, [&](const std::string& sc) {
                    return s_.cursor() == kFramePosition && isFrameKind(sc[0]) && sc[1] != lastAck;
                }))
                return;
            if (screen[0] == 'A') {
                // pollFrame() reads the cells before the cursor is tested, so they may be half
                // written. The screen is read again once the cursor is in place.
                if (waitForCursor(kFramePosition) == Wait::Cancelled) {
                    fail(kCancelled, true);
                    return;
                }
                screen = copy();
                std::string bytes;
                if (DecodeHostFrame(screen, decoder, bytes)) {
                    lastGood = screen[1];
                    // The end-of-file frame has no bytes; it skips the write but is acknowledged
                    // like the others.
                    if (!bytes.empty() &&
                        !file_.write(bytes.data(), static_cast<ULONG>(bytes.size()))) {
                        fail("Error Writing Output File!", true);
                        return;
                    }
                    bytes_ += static_cast<std::uint32_t>(bytes.size());
                    progress();
                    // The cursor must leave kFramePosition before Enter, or the next poll could
                    // take the old position for a new frame.
                    s_.setCursor(0, 0);
                    lastAck = screen[1];
                    s_.typeKey(HostKey::Enter);
                } else {
                    s_.setCursor(0, 0);
                    // Forgets the acknowledged sequence so that the repeat cannot be mistaken for
                    // an old frame.
                    lastAck = kNoSequence;
                    s_.typeChar('<');
                    s_.typeChar(lastGood);
                    s_.typeKey(HostKey::F1);
                    ++retries_;
                    progress();
                }
            } else if (screen[0] == 'C') {
                if (control() != Control::More) return;
            } else {
                // pollFrame() returns at once on an accepted screen, so without this pause the
                // loop would spin.
                s_.sleep(t_.poll);  // "B" and "<" are not the receiver's
            }
        }
    }

    // Answers the host's requests one at a time. kept holds the last frame for a repeat, and
    // previous its count of file bytes, which is added to the total only when the next "B" shows
    // that the host took it. For a 3-byte file the first "B" adds 0 and sends the data; the second
    // adds 3 and sends the end-of-file frame.
    void send() {
        PlaneEncoder encoder;
        std::string kept;
        std::uint32_t previous = 0;
        s_.blank();
        s_.freezePainting();
        s_.typeKey(HostKey::Enter);
        for (;;) {
            std::string screen;
            // sendFrame() clears cell 3 of the frame it answers, so a 0 there means that the host
            // has written nothing new.
            if (!pollFrame(screen,
                           [](const std::string& sc) { return isFrameKind(sc[0]) && sc[3] != 0; }))
                return;
            if (screen[0] == 'B' || screen[0] == '<') {
                // Block requests are answered with the cursor at cell 4, unlike control frames,
                // which wait for kFramePosition.
                if (waitForCursor(4) == Wait::Cancelled) {
                    fail(kCancelled, true);
                    return;
                }
                if (screen[0] == 'B') {
                    bytes_ += previous;
                    progress();
                    std::string data;
                    if (!nextBlock(encoder, data, previous)) {
                        fail("I/O Error on Input File", true);
                        return;
                    }
                    kept = PcFrame(data);
                } else {
                    // A repeat reads nothing from the file and leaves the byte count alone.
                    ++retries_;
                }
                sendFrame(kept);
                if (screen[0] == '<') progress();
            } else if (screen[0] == 'C') {
                if (control() != Control::More) return;
            } else {
                s_.sleep(t_.poll);  // "A" is not the sender's
            }
        }
    }

    // Waits for a screen that done() accepts; false after a failure (a
    // cancel request, or the host's screen never came and the user gave up).
    template <typename Done>
    bool pollFrame(std::string& screen, Done done) {
        // Runs until done() accepts or the user cancels; after every 50 polls it only shows a
        // reminder. The screen is handed over with its 0 cells intact, which the test in send()
        // relies on.
        for (;;) {
            for (int polls = 0; polls < kPollsPerMessage; ++polls) {
                if (s_.cancelled()) return fail(kCancelled, true);
                screen = s_.screen();
                if (done(screen)) return true;
                s_.sleep(t_.poll);
            }
            message(kNotResponded);
        }
    }

    // More keeps the caller's loop going; Ended means that the file is closed and the final status
    // sent.
    enum class Control { More, Ended };

    // A control frame: finished, a message, or the host's quit.
    Control control() {
        // The caller saw only the kind in cell 0; the code and text are read after the cursor has
        // arrived, when they are complete.
        if (waitForCursor(kFramePosition) == Wait::Cancelled) {
            fail(kCancelled, true);
            return Control::Ended;
        }
        const std::string screen = copy();
        s_.setCursor(0, 0);
        switch (screen[3]) {
            case 'q':
                fail(kHostAborted, false);
                return Control::Ended;
            case 'i':
                // The file is closed before the "Z" record, so whoever receives that record finds
                // it finished. On the first screen of a receive the same letter is a failure
                // instead.
                file_.close();
                message(controlText(screen));
                report('Z', retries_, "");
                s_.typeKey(HostKey::Enter);
                if (converterA_) type("\x1b<\x1bp");
                return Control::Ended;
            // Unlike on the first screen of a receive, a message here is shown and answered with
            // Enter, and the transfer goes on.
            case 'm':
                message(controlText(screen));
                s_.typeKey(HostKey::Enter);
                return Control::More;
            default:
                return Control::More;
        }
    }

    // The next block of the file in data characters (the empty block at its end).
    bool nextBlock(PlaneEncoder& encoder, std::string& data, std::uint32_t& bytes) {
        // Each block begins with a plane character, so it can be read whatever plane the last one
        // ended in.
        encoder.startFrame();
        bytes = 0;
        while (data.size() < kBlockChars) {
            // Unread bytes stay in buffer_ between blocks; equal positions, as at the start, mean
            // that it is used up.
            if (pos_ == got_) {
                ULONG n = 0;
                if (!file_.read(buffer_, sizeof buffer_, n)) return false;
                pos_ = 0;
                got_ = n;
                // A part-filled block goes out first. The next call reads 0 bytes again with data
                // still empty and gives the end-of-file mark, as an empty file does at once.
                if (n == 0) break;
            }
            encoder.encode(static_cast<std::uint8_t>(buffer_[pos_++]), data);
            ++bytes;
        }
        if (data.empty()) data = kEndOfFile;
        return true;
    }

    // The check field as one element, the length and data in elements of 8,
    // each followed by the pause; then Enter. The screen's frame is marked
    // as taken first, so that the host's next one cannot be mistaken for it.
    void sendFrame(const std::string& frame) {
        s_.clearCell(3);
        s_.setCursor(0, 0);
        s_.send(frame.data(), 6);
        // A frame of 20 characters goes out as 6, 8 and 6, with a pause after the second and
        // third.
        for (std::size_t i = 6; i < frame.size(); i += 8) {
            s_.send(frame.data() + i, frame.size() - i < 8 ? frame.size() - i : 8);
            s_.sleep(pacing_);
        }
        s_.typeKey(HostKey::Enter);
    }

    // Appending: after the file's last byte, or on it when it is the end-of-
    // file mark of an ASCII file. Otherwise the file starts empty.
    bool positionFile(bool appending) {
        ULONG at = 0;
        if (!appending) return DosSetFileSize(file_.handle(), 0) == NO_ERROR;
        if (!file_.seekFromEnd(0, at)) return false;
        // An empty file has no last byte to look at, and seeking to -1 would fall before its
        // start.
        if (r_.ascii != 'A' || at == 0) return true;
        char last = 0;
        ULONG n = 0;
        if (!file_.seekFromEnd(-1, at) || !file_.read(&last, 1, n)) return false;
        // Reading the byte moved past it. In a 100-byte file ending in 26 this goes back to offset
        // 99, so the first write replaces the mark.
        return last != 26 || file_.seekFromEnd(-1, at);
    }

    // Polls for the cursor at pos; a reminder every 40 s.
    Wait waitForCursor(int pos) {
        // Cancelling is tested first and wins over a cursor already in place. The caller must call
        // fail() itself, as nothing is reported here. waited adds up the pauses and restarts after
        // each reminder.
        for (ULONG waited = 0;; waited += t_.cursorPoll) {
            if (s_.cancelled()) return Wait::Cancelled;
            if (s_.cursor() == pos) return Wait::Ready;
            if (waited >= t_.cursorReminder) {
                waited = 0;
                message(
                    "Host has not responded within 40 seconds.  Please check the host session.");
                s_.alarm();
            }
            s_.sleep(t_.cursorPoll);
        }
    }

    // The host's screen is ready: the cursor first, so that the cells read
    // after it are whole.
    bool ready(std::string& screen) {
        if (s_.cursor() != kFramePosition) return false;
        screen = s_.screen();
        return true;
    }

    // The screen as the transfer works on it: character 0 is a blank.
    std::string copy() {
        // Used for frames about to be decoded or shown; polling keeps the raw screen, where 0 has
        // a meaning of its own.
        std::string screen = s_.screen();
        for (char& c : screen)
            if (c == 0) c = ' ';
        return screen;
    }

    // The common ending of a started transfer that failed. abortKey types F2 to stop a host that
    // is still transferring; after the host's own "q" it is not needed. The file is closed but not
    // deleted. The result is false so that callers can return it directly.
    bool fail(const std::string& text, bool abortKey) {
        if (converterA_) type("\x1b<\x1bp");
        if (abortKey) s_.typeKey(HostKey::F2);
        file_.close();
        report('C', kFailed, text);
        s_.typeKey(HostKey::Enter);
        return false;
    }

    void type(const std::string& text) {
        for (char c : text) s_.typeChar(c);
    }
    // A status record; before the transfer started its direction and protocol are blank.
    void report(char kind, std::uint16_t code, const std::string& text, bool beforeStart = false) {
        // The code is kFailed in "C" records and the number of repeats so far in "M", "B" and "Z".
        s_.status(
            {kind, beforeStart ? ' ' : r_.command, beforeStart ? ' ' : 'I', bytes_, code, text});
    }
    void message(const std::string& text) { report('M', retries_, text); }
    void progress() { report('B', retries_, ""); }

    HostSession& s_;
    const TransferRequest& r_;
    const HostTimings& t_;
    const bool converterA_, ludo_;
    const std::uint16_t defaultHost_;
    const ULONG pacing_;
    PcFile file_;
    // Bytes written when receiving, or taken by the host when sending.
    std::uint32_t bytes_ = 0;
    std::uint16_t retries_ = 0;
    char buffer_[4096] = {};
    // The bytes of buffer_ from pos_ up to got_ are still to be sent.
    ULONG pos_ = 0, got_ = 0;
};

}  // namespace

// n must not be 0. Times are kept at 1 or more, because a cursor poll of 0 would never add up to
// the reminder: 250 with n = 10 gives 25, but 5 gives 1. Pacing is not divided; a 0 becomes 1,
// since 0 would bring back the pause of the line speed.
HostTimings HostTimings::scaled(ULONG n) const {
    HostTimings s = *this;
    for (ULONG* v : {&s.poll, &s.cursorPoll, &s.startWait, &s.cursorReminder})
        *v = *v / n ? *v / n : 1;
    if (!s.pacing) s.pacing = 1;
    return s;
}

ULONG PacingOfSpeed(std::uint16_t bps) {
    // The limits are inclusive: 300 gives 360 and 301 gives 100. A speed of 0 gets the longest
    // pause.
    if (bps <= 300) return 360;
    if (bps <= 1200) return 100;
    if (bps <= 2400) return 33;
    return 25;
}

void RunHostTransfer(HostSession& session, const TransferRequest& request,
                     const ProfileRecord& profile, const HostTimings& timings) {
    // Returns when the transfer has ended; the outcome is told only through the session's status
    // records.
    Transfer(session, request, profile, timings).run();
}

}  // namespace twy
