/*
 * Builds the fixed list of sample terminal profiles. Each entry pairs a display name and a
 * description with a complete record, which record() makes by laying a Settings over the default
 * profile. Samples() builds the list on its first call and hands out the same one from then on.
 */
#include "twyseed/samples.h"

namespace seed {
namespace {

// Filled by position, and the nine numbers share one type, so two values in the wrong order would
// still compile. Keep the order of the fields and of the entries below in step.
struct Settings {
    const char* name;
    std::uint16_t type, converter, transfer, host, port, speed, data, stop, parity;
    // Text and expected replies in turn, such as "ATZ\\r" and then "OK". The doubled backslash
    // puts a backslash and an r into the string, not a carriage return.
    std::vector<std::string> script;
};

twy::ProfileRecord record(const Settings& s) {
    using namespace twy;
    // Starting from the default profile gives every setting not listed here its usual value.
    ProfileRecord r = ProfileRecord::Default();
    // This name, not the display name, becomes the key under which the profile is stored, so it
    // must differ between samples or the later one replaces the earlier.
    r.setName(s.name);
    r.setWord(PRO_TYPE, s.type);
    r.setWord(PRO_CONVERTER, s.converter);
    r.setWord(PRO_TRANSFER, s.transfer);
    r.setWord(PRO_HOST, s.host);
    r.setWord(PRO_PORT, s.port);
    r.setWord(PRO_SPEED, s.speed);
    r.setWord(PRO_DATABITS, s.data);
    r.setWord(PRO_STOPBITS, s.stop);
    r.setWord(PRO_PARITY, s.parity);
    r.setScript(s.script);
    return r;
}

}  // namespace

// The speeds are codes, not bit rates: by the descriptions, 131 is 1200 bit/s, 132 is 2400 and 134
// is 9600. COM2 is written as PORT_COM1 + 1. An empty script, as in the plain TTY entry, suits a
// line with no modem to dial.
const std::vector<Sample>& Samples() {
    using namespace twy;
    // The numbers are of the range kept for fiction (555-0100 to 555-0199).
    static const std::vector<Sample> samples = {
        {"Newsline", "Dial-up news and weather service, ANSI at 2400 bit/s",
         record({"NEWSLINE",
                 TYPE_ANSI,
                 CONVERTER_A,
                 TRANSFER_XMODEM,
                 HOST_KESH,
                 PORT_COM1,
                 132,
                 DATA_8,
                 STOP_1,
                 PARITY_NONE,
                 {"ATZ\\r", "OK", "ATDT5550142\\r", "CONNECT", "\\w\\r", "Service:", "NEWS\\r",
                  "User ID:"}})},
        {"Market Quotes", "Dial-up market quotation service, VT100 at 1200 bit/s, 7 bits even",
         record({"MARKETS",
                 TYPE_VT100,
                 CONVERTER_A,
                 TRANSFER_XMODEM,
                 HOST_KESH,
                 PORT_COM1,
                 131,
                 DATA_7,
                 STOP_1,
                 PARITY_EVEN,
                 {"ATZ\\r", "OK", "ATDT5550187\\r", "CONNECT", "\\r", "Host Name:", "QUOTES\\r",
                  "Logon:"}})},
        {"Harbor BBS", "Harbor Lights bulletin board, ANSI at 9600 bit/s",
         record({"HARBOR",
                 TYPE_ANSI,
                 CONVERTER_A,
                 TRANSFER_XMODEM,
                 HOST_KESH,
                 PORT_COM1,
                 134,
                 DATA_8,
                 STOP_1,
                 PARITY_NONE,
                 {"ATZ\\r", "OK", "ATDT5550163\\r", "CONNECT", "\\w\\w\\r\\r", "first name"}})},
        {"Maple Grove BBS", "Maple Grove bulletin board on COM2, ANSI at 2400 bit/s",
         record({"MAPLE",
                 TYPE_ANSI,
                 CONVERTER_A,
                 TRANSFER_XMODEM,
                 HOST_KESH,
                 PORT_COM1 + 1,
                 132,
                 DATA_8,
                 STOP_1,
                 PARITY_NONE,
                 {"ATZ\\r", "OK", "ATS0=0DT5550119\\r", "CONNECT", "\\e", "graphics (Y/N)?", "Y\\r",
                  "Name:"}})},
        {"Datalink Host", "Datalink network to a KORDANC host, type A converter, 1200 bit/s",
         record({"DATALINK",
                 TYPE_KORDANC,
                 CONVERTER_A,
                 TRANSFER_HOST,
                 HOST_KESH,
                 PORT_COM1,
                 131,
                 DATA_7,
                 STOP_1,
                 PARITY_EVEN,
                 {"ATZ\\r", "OK", "ATDT5550128\\r", "CONNECT", "\\r", "TERMINAL=", "D1\\r", "@",
                  "C KESH\\r", "ENTER USERID"}})},
        {"Plain TTY", "A direct line without modem commands, TTY at 9600 bit/s",
         record({"TTYLINE",
                 TYPE_TTY,
                 CONVERTER_A,
                 TRANSFER_XMODEM,
                 HOST_LUDO,
                 PORT_COM1,
                 134,
                 DATA_8,
                 STOP_1,
                 PARITY_NONE,
                 {}})},
    };
    // The list is static and constant, so the reference stays valid after the call and callers
    // copy a record before changing it.
    return samples;
}

}  // namespace seed
