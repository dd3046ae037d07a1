// Names of a terminal session's named objects, built from its letter.
#pragma once
#include <string>

namespace twy {

/// Candidates in order: the first is replaced by the letter asked for.
constexpr char kSessionCandidates[] = "IIJKLMNOPQR";
constexpr unsigned kSegmentSize = 65536;

struct SessionNames {
    char letter = 'I';
    std::string segment;    ///< "\SHAREMEM\%c\TALKWYN.MEM"
    std::string lineIn;     ///< "\QUEUES\%c\TALKWYN.QLI"
    std::string lineOut;    ///< "\QUEUES\%c\TALKWYN.QLO"
    std::string request;    ///< "\QUEUES\%c\TALKWYN.REQ"
    std::string status;     ///< "\QUEUES\%c\TALKWYN.STS"
    std::string timerSem;   ///< "\SEM\%c\TALKWYN.SEM"
    std::string commInSem;  ///< "\SEM\%c\TALKWYN.CIN"
};

SessionNames NamesForLetter(char letter);

}  // namespace twy
