// The host transfer through the host transfer program XFER$PGM: the command
// is typed into the full-screen session; the host then writes its frames on
// the 24 host rows and says that a screen is ready by where it puts the
// cursor (row 23, column 75 for its frames, row 0, column 4 when it waits for
// one of the PC's). The PC sends its frames as raw characters and the Enter
// key. See host_codec.h for the fields.
//
// Frames on the screen: cell 0 the kind ("A" data, "B" next block please,
// "C" control, "<" repeat the last block), cell 1 the sequence character,
// 2-7 the check field, 8-9 the length, 10 on the data; a control frame has
// its sub-kind in cell 3 ("a" accepted, "i" finished, "m" message, "q" quit)
// and its text from cell 4 up to "$".
#pragma once
#include <cstdint>
#include <string>

#include "platform/kernel/types.h"
#include "terminal/shared/profile_record.h"
#include "terminal/shared/transfer_records.h"

namespace twy {

/// The keys the transfer types; the active emulation gives them their codes.
enum class HostKey { Enter, F1, F2, Home, End };

/// What the transfer does to the session and tells its requester.
class HostSession {
  public:
    virtual ~HostSession() = default;
    /// The 1920 characters of rows 0 to 23 as the screen holds them.
    virtual std::string screen() = 0;
    /// The cursor as row * 80 + column.
    virtual int cursor() = 0;
    virtual void setCursor(int row, int col) = 0;
    /// Puts character 0 into a cell (so that a frame is not taken twice).
    virtual void clearCell(int pos) = 0;
    /// Blanks rows 0 to 23.
    virtual void blank() = 0;
    /// The window stops painting (until the transfer has ended).
    virtual void freezePainting() = 0;
    /// Keys through the active emulation's keyboard handler.
    virtual void typeChar(char c) = 0;
    virtual void typeKey(HostKey key) = 0;
    /// Raw characters for the line: one line-out element (at most 8).
    virtual void send(const char* chars, std::size_t n) = 0;
    virtual void alarm() = 0;
    virtual void sleep(ULONG ms) = 0;
    /// A cancel request has come (or nobody waits for the transfer any more).
    virtual bool cancelled() = 0;
    virtual void status(const TransferStatus& status) = 0;
};

/// Waits in ms (tests shorten them).
struct HostTimings {
    ULONG poll = 500;              ///< looking for the host's screens
    ULONG cursorPoll = 150;        ///< waiting for the host's cursor
    ULONG startWait = 2000;        ///< between the Home or End key and the command
    ULONG cursorReminder = 40000;  ///< a reminder while the cursor does not come
    ULONG pacing = 0;              ///< after each 8 characters of a frame; 0: by the line speed

    HostTimings scaled(ULONG n) const;
};

/// The pause after 8 characters at a line speed in bit/s.
ULONG PacingOfSpeed(std::uint16_t bps);

/// Runs the request (command "S" or "R") to its end; the profile gives the
/// default host, the converter type and the line speed.
void RunHostTransfer(HostSession& session, const TransferRequest& request,
                     const ProfileRecord& profile, const HostTimings& timings);

}  // namespace twy
