/*
 * Builds the line to be typed at the host from a transfer request: the program and direction, the
 * file name, then the options in the syntax of one of two host systems.
 */
#include "terminal/transfer/host_command.h"

#include "terminal/shared/profile_record.h"

namespace twy {

std::string HostCommand(const TransferRequest& r, std::uint16_t defaultHost) {
    std::string c = r.command == 'S' ? "XFER$PGM PTP " : "XFER$PGM GTP ";
    c += r.hostName;
    const bool ascii = r.ascii == 'A', crlf = r.crlf == 'C', append = r.append == 'A';
    const bool recfm = !r.recordFormat.empty(), lrecl = !r.recordLength.empty();
    // Without options the name stands alone, with no empty parentheses after it.
    if (!ascii && !crlf && !append && !recfm && !lrecl && r.options.empty()) return c;
    const char system = r.hostSystem == 'T' || r.hostSystem == 'V' ? r.hostSystem
                        : defaultHost == HOST_LUDO                 ? 'T'
                                                                   : 'V';
    const bool kesh = system == 'V';
    // With ASCII and a record length of 80, Kesh gets "( ASCII  LRECL 80)" and Ludo " ASCII  LRECL
    // (80)".
    auto value = [kesh](const std::string& v) { return kesh ? v : "(" + v + ")"; };
    if (kesh) c += "(";
    if (ascii) c += " ASCII ";
    if (crlf) c += " CRLF ";
    if (append) c += " APPEND ";
    if (recfm) c += " RECFM " + value(r.recordFormat.substr(0, 2));
    if (lrecl) c += " LRECL " + value(r.recordLength.substr(0, 6));
    if (!r.options.empty()) c += " " + r.options;
    if (kesh) c += ")";
    return c;
}

}  // namespace twy
