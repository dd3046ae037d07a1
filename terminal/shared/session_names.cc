/*
 * Puts one letter into the path of each of a session's named objects, so that sessions with
 * different letters get separate segments, queues and semaphores.
 */
#include "terminal/shared/session_names.h"

namespace twy {

SessionNames NamesForLetter(char letter) {
    SessionNames n;
    n.letter = letter;
    const std::string c(1, letter);
    n.segment = "\\SHAREMEM\\" + c + "\\TALKWYN.MEM";
    n.lineIn = "\\QUEUES\\" + c + "\\TALKWYN.QLI";
    n.lineOut = "\\QUEUES\\" + c + "\\TALKWYN.QLO";
    n.request = "\\QUEUES\\" + c + "\\TALKWYN.REQ";
    n.status = "\\QUEUES\\" + c + "\\TALKWYN.STS";
    n.timerSem = "\\SEM\\" + c + "\\TALKWYN.SEM";
    n.commInSem = "\\SEM\\" + c + "\\TALKWYN.CIN";
    return n;
}

}  // namespace twy
