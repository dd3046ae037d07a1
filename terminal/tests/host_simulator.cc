// A protocol converter with the host transfer program behind it, on standard
// input and output: the other end of an exec: line in tests. It draws its
// screens with the KORDANC sequences and reads what the terminal types
// (KORDANC type A keys: Enter CR, F1 ESC 1, F2 ESC 2, Home ETX, End ESC I).
//
//   host_simulator LOG DIR [--bad-check N] [--abort-after N] [--note N]
//                  [--previous-aborted] [--message TEXT] [--frame-chars N] [--silent]
//
// Host files live in DIR, named by the host file name's words joined by "_".
// --bad-check N sends the N-th data frame (or takes the N-th frame of the
// PC) once with a wrong check field; --abort-after N quits after N frames;
// --note N sends a message frame after the N-th; --silent never answers a
// command. LOG gets a line per event.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/transfer/host_codec.h"

using namespace twy;

namespace {

// The three int counts number frames from 1, and 0 switches them off; they are matched against a
// counter that restarts with each accepted command.
struct Options {
    std::string log, dir, message;
    int badCheck = 0, abortAfter = 0, note = 0;
    bool previousAborted = false, silent = false;
    std::size_t frameChars = 1900;
};

Options gOpt;
FILE* gLog = nullptr;

void log(const std::string& line) {
    std::fprintf(gLog, "%s\n", line.c_str());
    // Flushed per line, so a test can read the log while the simulator is still running.
    std::fflush(gLog);
}

void out(const std::string& s) {
    std::size_t done = 0;
    // write() may take only part of a screen, so the rest is sent from where it stopped. A failed
    // write ends the simulator with status 0.
    while (done < s.size()) {
        const ssize_t n = ::write(1, s.data() + done, s.size() - done);
        if (n <= 0) std::exit(0);
        done += static_cast<std::size_t>(n);
    }
}

// Row and column are sent as characters from 32 up: row 23, column 75 become '7' and 'k'. The
// callers use 'X' before text to be drawn and 'Y' for the final cursor position.
std::string pos(char kind, int row, int col) {
    return {'\x1b', kind, static_cast<char>(row + 32), static_cast<char>(col + 32)};
}

// The screens: rows cleared, cells written, the cursor where the terminal looks.
std::string screenStart() {
    return "\x1bK";
}
void dataFrame(char seq, const std::string& data, bool badCheck) {
    std::string check = CheckField(data);
    // Picks a letter that differs from the right one in either case, so the field is sure to be
    // wrong.
    if (badCheck) check[0] = check[0] == 'a' ? 'b' : 'a';
    // The data goes to column 10 first, then the header to columns 0 to 9: 'A', the sequence
    // character, 6 check and 2 length characters.
    out(screenStart() + pos('X', 0, 10) + data + pos('X', 0, 0) + "A" + seq + check +
        LengthField(static_cast<unsigned>(data.size())) + pos('Y', 23, 75));
}
void controlFrame(char seq, char sub, const std::string& text) {
    out(screenStart() + "C" + seq + " " + sub + text + "$" + pos('Y', 23, 75));
}
void waitFrame(char kind, char seq) {
    out(screenStart() + kind + seq + "  " + pos('Y', 0, 4));
}

std::string readFile(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    // Set from the open, so an empty file counts as found.
    found = static_cast<bool>(in);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string hostPath(const std::string& words) {
    std::istringstream in(words);
    // Surplus blanks vanish: "PROFILE EXEC A " becomes PROFILE_EXEC_A.
    std::string w, name;
    while (in >> w) name += (name.empty() ? "" : "_") + w;
    return gOpt.dir + "/" + name;
}

// Follows one transfer at a time. main() feeds it characters, which gather in line_ until Enter or
// a key: enter() answers the line according to the state, while key() reacts to the key and drops
// the line.
class Host {
  public:
    void key(const std::string& k) {
        log("key " + k);
        if (k == "F2") {
            log("aborted by the terminal");
            // No screen is sent back; the next line is looked at as a command again.
            state_ = State::Idle;
        } else if (k == "F1" && state_ == State::SendingData) {
            log("repeat after " + line_.substr(1));
            // frame_ and the sequence number are unchanged since the first sending, so the data is
            // repeated as it was, with a correct check field and without moving the encoder.
            dataFrame(seq(), frame_, false);
        }
        line_.clear();
    }
    void enter() {
        const std::string line = line_;
        line_.clear();
        switch (state_) {
            case State::Idle:
                if (line.rfind("XFER$PGM ", 0) == 0 && !gOpt.silent)
                    command(line);
                else
                    log("line " + line);
                break;
            case State::SendingStart:
                nextDataFrame();
                break;
            case State::SendingData:
                log("ack");
                // Counts acknowledged frames; the Enter that answers the start frame is not among
                // them. With --abort-after 2 the second acknowledgement quits.
                ++frames_;
                if (gOpt.abortAfter && frames_ == gOpt.abortAfter) return quit();
                // The Enter that answers the note arrives in SendingNote and leaves the count
                // alone, so the note goes out once in a transfer.
                if (gOpt.note && frames_ == gOpt.note) {
                    state_ = State::SendingNote;
                    next();
                    controlFrame(seq(), 'm', "Note from the host");
                    return;
                }
                nextDataFrame();
                break;
            case State::SendingNote:
                state_ = State::SendingData;
                nextDataFrame();
                break;
            case State::ReceivingStart:
                state_ = State::ReceivingData;
                next();
                waitFrame('B', seq());
                break;
            case State::ReceivingData:
                pcFrame(line);
                break;
            case State::Final:
                log("done");
                state_ = State::Idle;
                break;
        }
    }
    void text(char c) { line_ += c; }

  private:
    // Enter moves a transfer on. To the PC: Idle, SendingStart, SendingData, with SendingNote in
    // between if asked for, then Final. To the host: Idle, ReceivingStart, ReceivingData, Final.
    // Enter in Final, F2 or quit() leads back to Idle.
    enum class State {
        Idle,
        SendingStart,
        SendingData,
        SendingNote,
        ReceivingStart,
        ReceivingData,
        Final
    };

    // The counter runs on through all transfers and only the index wraps: 64 gives the first
    // character again.
    char seq() const { return kFrameAlphabet[seq_ % 64]; }
    void next() { ++seq_; }

    void command(const std::string& line) {
        log("command " + line);
        const bool get = line.rfind("XFER$PGM GTP ", 0) == 0;
        std::string name = line.substr(13);
        const std::size_t options = name.find_first_of("(");
        const bool append = line.find(" APPEND ") != std::string::npos;
        name = name.substr(0, options);
        for (const char* word : {" ASCII ", " CRLF ", " APPEND ", " RECFM ", " LRECL "})
            if (const std::size_t at = name.find(word); at != std::string::npos)
                name = name.substr(0, at);
        path_ = hostPath(name);
        frames_ = 0;
        // Both objects live across the frames of a transfer; fresh ones keep out whatever an
        // earlier transfer left.
        encoder_ = PlaneEncoder(0);
        decoder_ = PlaneDecoder();
        received_.clear();
        next();
        // The refusals here and below leave the state at Idle, so no transfer begins.
        if (gOpt.previousAborted) return controlFrame(seq(), 'i', "Previous transfer aborted");
        if (!gOpt.message.empty()) return controlFrame(seq(), 'm', gOpt.message);
        if (get) {
            bool found = false;
            data_ = readFile(path_, found);
            if (!found) return controlFrame(seq(), 'm', "Host file not found");
            sent_ = 0;
            state_ = State::SendingStart;
        } else {
            state_ = State::ReceivingStart;
        }
        controlFrame(seq(), 'a', append ? "Appending" : "Ready");
    }

    void nextDataFrame() {
        // True at once for an empty file, which gets the closing frame without any data frame.
        if (sent_ == data_.size()) {
            state_ = State::Final;
            next();
            log("sent " + std::to_string(data_.size()));
            return controlFrame(seq(), 'i', "File sent");
        }
        state_ = State::SendingData;
        frame_.clear();
        // A byte is encoded only while two characters are free: with 1900, up to a frame length of
        // 1898.
        while (sent_ < data_.size() && frame_.size() + 2 <= gOpt.frameChars)
            encoder_.encode(static_cast<std::uint8_t>(data_[sent_++]), frame_);
        next();
        // frames_ holds the acknowledged frames, so + 1 is the one about to go. badSent_ is not
        // cleared by a new command, which limits the fault to one frame per run.
        const bool bad = gOpt.badCheck && frames_ + 1 == gOpt.badCheck && !badSent_;
        badSent_ = badSent_ || bad;
        dataFrame(seq(), frame_, bad);
    }

    void pcFrame(const std::string& line) {
        // A line holds 6 check characters, 2 of length, then the data. A shorter one gets -1,
        // which equals no data size, and is refused.
        const int n = line.size() >= 8 ? ReadLengthField(line[6], line[7]) : -1;
        const std::string data = line.size() >= 8 ? line.substr(8) : "";
        const bool bad = gOpt.badCheck && frames_ + 1 == gOpt.badCheck && !badSent_;
        if (bad || n != static_cast<int>(data.size()) || CheckField(data) != line.substr(0, 6)) {
            badSent_ = badSent_ || bad;
            log("bad frame");
            // The sequence character stays the same, and neither the count nor the decoder has
            // moved, so the frame can be sent again.
            return waitFrame('<', seq());
        }
        ++frames_;
        log("frame " + std::to_string(n));
        if (gOpt.abortAfter && frames_ == gOpt.abortAfter) return quit();
        if (data == kEndOfFile) {
            // The file is written only at this point; a transfer that stops earlier does not touch
            // it.
            std::ofstream(path_, std::ios::binary) << received_;
            log("received " + std::to_string(received_.size()));
            state_ = State::Final;
            next();
            return controlFrame(seq(), 'i', "File received");
        }
        if (!decoder_.decode(data, received_)) log("undecodable frame");
        next();
        waitFrame('B', seq());
    }

    void quit() {
        log("quit");
        state_ = State::Idle;
        next();
        controlFrame(seq(), 'q', "Transfer cancelled by the host");
    }

    State state_ = State::Idle;
    std::string line_, path_, data_, frame_, received_;
    std::size_t sent_ = 0;
    int seq_ = 0, frames_ = 0;
    bool badSent_ = false;
    PlaneEncoder encoder_;
    PlaneDecoder decoder_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: host_simulator LOG DIR [options]\n", stderr);
        return 2;
    }
    gOpt.log = argv[1];
    gOpt.dir = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // A count option given last without its value reads as 0, which means off.
        const char* v = i + 1 < argc ? argv[i + 1] : "0";
        if (a == "--bad-check")
            gOpt.badCheck = std::atoi(v), ++i;
        else if (a == "--abort-after")
            gOpt.abortAfter = std::atoi(v), ++i;
        else if (a == "--note")
            gOpt.note = std::atoi(v), ++i;
        else if (a == "--frame-chars")
            gOpt.frameChars = std::strtoul(v, nullptr, 10), ++i;
        else if (a == "--message")
            gOpt.message = v, ++i;
        else if (a == "--previous-aborted")
            gOpt.previousAborted = true;
        else if (a == "--silent")
            gOpt.silent = true;
    }
    // Opened for appending, so several runs can share one log.
    gLog = std::fopen(gOpt.log.c_str(), "a");
    if (!gLog) return 2;
    out("\x1bK" + pos('X', 0, 0) + "HOST SIMULATOR READY" + pos('Y', 1, 0));
    Host host;
    // Kept outside the loop because ESC and the byte that completes the key come from separate
    // reads.
    enum { Text, Escape } state = Text;
    char c;
    while (::read(0, &c, 1) == 1) {
        if (state == Escape) {
            state = Text;
            if (c == '1')
                host.key("F1");
            else if (c == '2')
                host.key("F2");
            else if (c == 'I')
                host.key("End");
            else
                host.key(std::string("ESC ") + c);
        } else if (c == '\x1b') {
            state = Escape;
        } else if (c == '\x03') {
            host.key("Home");
        } else if (c == '\r') {
            host.enter();
        } else if (c >= 32 && c < 127) {
            // Other control bytes and those from 127 up match no branch and are ignored.
            host.text(c);
        }
    }
    log("line closed");
    return 0;
}
