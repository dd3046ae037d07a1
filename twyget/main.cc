// twyget PC-file [letter:]host-file [host words and options]: asks the
// terminal running on the session letter to receive a host file, prints its
// progress and ends with the transfer's result.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/signals.h"
#include "platform/kernel/standard_options.h"
#include "platform/kernel/threads.h"
#include "terminal/shared/session_names.h"
#include "terminal/shared/transfer_records.h"
#include "twyget/command_line.h"
#include "twyget/exit_codes.h"
#include "twyget/session_client.h"

namespace {

constexpr char kUsage[] =
    "Usage: twyget PC-FILE [LETTER:]HOST-FILE [HOST WORDS AND OPTIONS...]\n"
    "Asks the TALKWYN terminal of session LETTER (default I) to receive a host file\n"
    "into PC-FILE and shows its progress.\n"
    "  Kesh hosts:  twyget out.txt K:profile exec a '(' ASCII CRLF\n"
    "  Ludo hosts:  twyget out.txt \"'user.data'\" ASCII 'LRECL(80)'\n"
    "  Xmodem:      twyget out.bin '(X)'    or    twyget out.bin '(X' '1K)'\n"
    "Ctrl-C or Ctrl-Break cancels the transfer; a second one ends twyget at once.\n"
    "Exit codes: 0 done, 1 usage or no terminal, 99 the transfer failed,\n"
    "254 ended by a second Ctrl-C or Ctrl-Break.\n";

// Breaks so far, counted by the handler and compared by the main loop with the number it has dealt
// with.
std::atomic<int> gBreaks{0};
// Zero until the client is open; the handler then has nothing to post.
std::atomic<HEV> gWake{0};

void onBreak(USHORT, USHORT sigNum) {
    // Counted before the post, so a thread woken by it already finds the new number.
    ++gBreaks;
    if (const HEV wake = gWake.load()) DosPostEventSem(wake);
    // Acknowledges the signal, so that the next one of the same kind can be delivered.
    DosSetSigHandler(nullptr, nullptr, nullptr, SIGA_ACKNOWLEDGE, sigNum);
}

// Messages and status lines go to standard output as they come.
void say(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // Progress lines end in a carriage return, not a newline, so without the flush they could stay
    // in the buffer.
    std::fflush(stdout);
}

// The blanks overwrite what a longer progress line left on the same screen row.
void sayPadded(const std::string& text, int spaces) {
    say(text + std::string(static_cast<std::size_t>(spaces), ' ') + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Standard options are looked for only when there is a single argument; in a longer command,
    // words such as "--help" belong to the request. "-h" is passed on as "--help".
    if (argc == 2) {
        const char* first[] = {argv[0], std::strcmp(argv[1], "-h") == 0 ? "--help" : argv[1]};
        if (int rc = tessaro::kernel::answerStandardOptions(2, first, "twyget", kUsage, "1.5");
            rc >= 0)
            return rc;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) {
        say("Receive command must have at least PC and Host filenames\n");
        return twyget::EXIT_FAILED;
    }
    const char letter = twyget::SessionLetter(args);
    twyget::SessionClient client(twy::NamesForLetter(letter));
    char text[128];
    switch (client.open()) {
        case twyget::OpenResult::NotActive:
            std::snprintf(text, sizeof text, "TALKWYN is not active on session %c\n", letter);
            say(text);
            return twyget::EXIT_FAILED;
        case twyget::OpenResult::Busy:
            std::snprintf(text, sizeof text,
                          "TALKWYN File Transfer already in progress on host session %c\n", letter);
            say(text);
            return twyget::EXIT_FAILED;
        case twyget::OpenResult::Open:
            break;
    }
    std::uint16_t defaultHost = 0;
    // The terminal's host system is needed before the parsing, since it decides how the host words
    // and options are read.
    if (!client.query(defaultHost)) {
        std::snprintf(text, sizeof text, "TALKWYN is not active on session %c\n", letter);
        say(text);
        return twyget::EXIT_FAILED;
    }
    twy::TransferRequest request;
    // Nothing has been asked of the terminal yet but the query, so a syntax error can end the
    // program without a cancel request.
    switch (twyget::ParseReceiveCommand(args, defaultHost, request)) {
        case twyget::ParseResult::Usage:
            say("Receive command must have at least PC and Host filenames\n");
            return twyget::EXIT_FAILED;
        case twyget::ParseResult::HostNameSyntax:
            say("Syntax error in host filename\n");
            return twyget::EXIT_FAILED;
        case twyget::ParseResult::UnexpectedRightParenthesis:
            say("Syntax error - unexpected right parenthesis\n");
            return twyget::EXIT_FAILED;
        case twyget::ParseResult::Ok:
            break;
    }
    // The terminal is another process, where a relative path could lead to a different directory.
    request.pcPath = twyget::FullPcPath(request.pcPath);

    // Set before the handlers are installed, so the first break already finds a semaphore to post.
    // The handlers in turn are in place before the request goes out.
    gWake = client.wake();
    DosSetSigHandler(onBreak, nullptr, nullptr, SIGA_ACCEPT, SIG_CTRLC);
    DosSetSigHandler(onBreak, nullptr, nullptr, SIGA_ACCEPT, SIG_CTRLBREAK);
    if (request.protocol == 'X') say("Processing file transfer request\n");
    client.send(request);

    int breaksSeen = 0;
    for (;;) {
        // Breaks are taken one at a time. If two came in before this test, the first pass sends
        // the cancel request, and the second pass makes breaksSeen 2 and ends the program with
        // 254, the exit status that stands for 999.
        if (gBreaks.load() != breaksSeen) {
            if (++breaksSeen >= 2) return twyget::ProcessExitCode(twyget::EXIT_SECOND_BREAK);
            client.send(twy::ControlRequest('C'));
            sayPadded("File Transfer cancelled due to Ctrl-Break", 17);
            // The cancel is only a request: the loop goes on reading until the terminal reports
            // the end or a second break comes.
            continue;
        }
        twy::TransferStatus s;
        switch (client.next(s)) {
            case twyget::Next::Waiting:
                // Back to the top, where new breaks are looked for before the next wait.
                continue;
            case twyget::Next::TerminalGone:
                std::snprintf(text, sizeof text, "TALKWYN is not active on session %c\n", letter);
                say(text);
                return twyget::EXIT_FAILED;
            case twyget::Next::Status:
                break;
        }
        if (s.kind == 'B') {
            // The carriage return lets the next count overwrite this one in place.
            std::snprintf(text, sizeof text, "Number of Bytes %s: %ld.  %d Retransmission(s)\r",
                          s.direction == 'S' ? "Sent" : "Received", static_cast<long>(s.bytes),
                          s.code);
            say(text);
        } else if (s.kind == 'M' || s.kind == 'C') {
            sayPadded(s.text, 33);
            // Kind 'M' is a message on the way, while 'C' also carries the final result. A code
            // from 0 to 253 becomes the exit status unchanged, so 99 leaves as 99.
            if (s.kind == 'C') return twyget::ProcessExitCode(s.code);
        } else if (s.kind == 'Z') {
            // Ends with success and prints nothing. A status of another kind is passed over, and
            // the loop waits for the next one.
            return twyget::EXIT_OK;
        }
    }
}
