/*
 * Turns clipboard text into key messages at a pace the window can take. Paste filters the text,
 * appends it to pasteText and starts the thread if none runs; the thread types it and posts
 * UM_PASTED marks, which the window counts back down through PasteMarkReached. pasteLock guards
 * pasteText and the start and end of the thread.
 */
#include "terminal/window/paste.h"

#include "platform/kernel/threads.h"
#include "terminal/session/threads.h"
#include "terminal/window/clipboard.h"
#include "terminal/window/ids.h"
#include "terminal/window/terminal_window.h"

namespace twy {
namespace {

// The thread posts a mark after every kMarkEvery characters and waits while
// more than kMarksAhead are on their way, so a huge paste never floods the
// window's queue.
constexpr int kMarkEvery = 256;
// The thread pauses at the fifth open mark, so at most 5 x 256 = 1280 characters are waiting.
constexpr int kMarksAhead = 4;

void pasteThread(Terminal& t) {
    for (;;) {
        std::string text;
        {
            std::lock_guard g(t.pasteLock);
            // The check and the clearing of pasting share one lock. A Paste at this moment either
            // has its text taken in the next round or finds pasting false and starts a new thread.
            if (t.pasteText.empty() || t.pasteStop) {
                t.pasting = false;
                return;
            }
            text.swap(t.pasteText);
        }
        for (std::size_t i = 0; i < text.size() && !t.pasteStop; ++i) {
            TypeChar(t, text[i]);
            if ((i + 1) % kMarkEvery == 0) {
                // Counted before the post, so the window cannot count the mark down first.
                ++t.pasteMarks;
                PostRetry(t.client, UM_PASTED, nullptr, nullptr);
                while (t.pasteMarks > kMarksAhead && !t.pasteStop && WinIsWindow(0, t.client))
                    DosSleep(10);
            }
        }
    }
}

}  // namespace

// For example, a CR LF b becomes a CR b for ANSI, a LF b for VT100, and a backspace b for KORDANC
// with converter B.
std::string PasteFilter(std::uint16_t type, std::uint16_t converter, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (type) {
            case TYPE_ANSI:
            case TYPE_TTY:
                if (c != '\n') out.push_back(c);
                break;
            case TYPE_KORDANC:
                if (c == '\n')
                    out.push_back(converter == CONVERTER_B ? '\b' : '\n');
                else if (c != '\r')
                    out.push_back(c);
                break;
            default:  // VT100, VT220
                if (c != '\r') out.push_back(c);
                break;
        }
    }
    return out;
}

bool ClipboardHasText(Terminal& t) {
    return !ClipboardText(t.hab).empty();
}

void Paste(Terminal& t) {
    std::string text = ClipboardText(t.hab);
    if (text.empty()) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    const ProfileRecord r = t.session->profile().get();
    text = PasteFilter(r.word(PRO_TYPE), r.word(PRO_CONVERTER), text);
    std::lock_guard g(t.pasteLock);
    t.pasteText += text;
    if (t.pasting || t.pasteStop) return;
    t.pasting = true;
    if (!StartThread(8192, [&t] { pasteThread(t); })) {
        // Without this reset, later pastes would wait for a thread that does not exist.
        t.pasting = false;
        t.pasteText.clear();
    }
}

void PasteMarkReached(Terminal& t) {
    if (t.pasteMarks > 0) --t.pasteMarks;
}

// Waits at most 100 x 20 ms, 2 s. pasteStop stays set, so a later Paste starts no thread.
void StopPasting(Terminal& t) {
    {
        std::lock_guard g(t.pasteLock);
        t.pasteStop = true;
        t.pasteText.clear();
    }
    for (int i = 0; i < 100; ++i) {  // it sees the flag within one post
        {
            std::lock_guard g(t.pasteLock);
            if (!t.pasting) return;
        }
        DosSleep(20);
    }
}

}  // namespace twy
