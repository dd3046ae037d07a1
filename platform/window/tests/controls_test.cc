// Standard controls answering their messages and notifying their owner.
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/tests/harness.h"

namespace {

// One WM_CONTROL notification as the owner received it. OwnerProc appends a record for each one,
// the Owner constructor empties the list, and a test drives a control and then reads the records
// back, so it checks both what the control answers and what it told its owner.
struct Note {
    USHORT id;
    USHORT code;
    ULONG mp2;
};
// Shared by the tests in these cases. A test that looks at back() or at the number of records has
// to clear the list just before the step it checks, or notes from setting up the control would
// count too.
std::vector<Note> gNotes;

// Window procedure of the client window, which Owner::make names as both parent and owner of the
// controls; that is why their notifications arrive here.
MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // This case has to come before the general one: mp2 is a pointer to a USERBUTTON here, not a
    // plain value, and the button shows nothing unless it is painted during the message. The
    // record gets 0 in place of the pointer.
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BN_PAINT) {  // an owner-drawn button
        auto* ub = static_cast<USERBUTTON*>(mp2);
        RECTL r;
        WinQueryWindowRect(ub->hwnd, &r);
        WinFillRect(ub->hps, &r, (ub->fsState & BDS_HILITED) ? CLR_BLUE : CLR_RED);
        gNotes.push_back({SHORT1FROMMP(mp1), BN_PAINT, 0});
        return nullptr;
    }
    if (msg == WM_CONTROL) {
        gNotes.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), LONGFROMMP(mp2)});
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A sizeable frame whose client runs OwnerProc. Each test holds one on its stack; destroying the
// frame at the end of the scope takes the client and the controls with it.
struct Owner {
    HWND frame = 0;
    HWND client = 0;
    Owner() {
        TestAnchor();
        // Emptied before the windows exist, so notes left by an earlier test are not taken for
        // this one's.
        gNotes.clear();
        WinRegisterClass(TestAnchor(), "Owner", OwnerProc, CS_SIZEREDRAW, 4);
        ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Owner", "Controls", 0, 0, 1, &client);
        WinSetWindowPos(frame, 0, 0, 0, 400, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    }
    ~Owner() { WinDestroyWindow(frame); }
    // Makes a visible control 200 wide at x 10; y counts from the client's bottom edge. The data
    // pointer goes to the control as its creation data, which the value set needs to learn its
    // grid.
    HWND make(PCSZ cls, ULONG style, USHORT id, LONG y = 10, LONG cy = 30, PVOID data = nullptr,
              PCSZ text = "") {
        return WinCreateWindow(client, cls, text, WS_VISIBLE | style, 10, y, 200, cy, client,
                               HWND_TOP, id, data, nullptr);
    }
};

// The buffer's size travels in the high half of mp1 and bounds the copy, so a text of up to 63
// characters comes back whole. The index has to be that of an existing item.
std::string ItemText(HWND list, SHORT i) {
    char buf[64];
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), buf);
    return buf;
}

TEST(ListBox, InsertsSortedAtEndAndTopAndKeepsTheTopIndex) {
    Owner o;
    // 100 high, so the 300 lines inserted later are far more than it can show.
    HWND list = o.make(WC_LISTBOX, LS_HORZSCROLL, 13, 10, 100);
    ASSERT_NE(list, 0u);
    for (const char* t : {"pear", "Apple", "banana", "cherry", "apple"})
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(t));
    // Both spellings of apple must come before banana. Plain byte order gives this same list, as
    // capitals sort before small letters there.
    std::vector<std::string> got;
    for (SHORT i = 0; i < 5; ++i) got.push_back(ItemText(list, i));
    EXPECT_EQ(got, (std::vector<std::string>{"Apple", "apple", "banana", "cherry", "pear"}));
    // The answer is the new item's index: five items hold 0 to 4, so the end is 5.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("zz"))),
              5);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("first"))), 0);
    EXPECT_EQ(ItemText(list, 0), "first");
    // The answer is the number of items left. Seven less one gives 6, and "zz", pushed to 6 by the
    // insertion at the top, is back at 5, where its length of 2 is then found.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(0), nullptr)), 6);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(5), nullptr)), 2);

    // Selection notifies the owner; the query finds it.
    gNotes.clear();
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    // SHORT1FROMMR gives an unsigned value; the cast restores the sign, without which the
    // comparison with the negative LIT_NONE further down would fail.
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(
                  WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr))),
              2);
    ASSERT_FALSE(gNotes.empty());
    EXPECT_EQ(gNotes.back().id, 13);
    EXPECT_EQ(gNotes.back().code, LN_SELECT);
    // Selecting LIT_NONE takes the selection away instead of selecting an item.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), nullptr);
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(
                  WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr))),
              LIT_NONE);

    // Top index of a long list.
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    for (int i = 0; i < 300; ++i) {
        std::string t = "line " + std::to_string(i);
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t.c_str()));
    }
    WinTestProcessEvents();
    // Fifty lines remain from 250 on, more than the box can show, so the end of the list gives no
    // reason to settle on a smaller top index.
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(250), nullptr);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, nullptr, nullptr)), 250);
    WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(0), nullptr);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)), 299);

    // The box keeps whole lines: its height is a border plus a multiple of the line height.
    LONG line = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHEIGHT, nullptr, nullptr));
    ASSERT_GT(line, 0);
    // Asks for half a line too much. With a line height of 16 that is 168: the box must come out
    // lower than 168 but not below the 160 that ten lines take.
    WinSetWindowPos(list, 0, 0, 0, 200, 10 * line + line / 2, SWP_MOVE | SWP_SIZE);
    SWP swp;
    WinQueryWindowPos(list, &swp);
    EXPECT_LT(swp.cy, 10 * line + line / 2);
    EXPECT_GE(swp.cy, 10 * line);
}

// An empty box already answers the height its lines will have, so that a box
// sized while empty shows whole lines once filled.
TEST(ListBox, AnEmptyBoxGivesTheHeightOfItsLines) {
    Owner o;
    for (const char* font : {"", "10.DejaVu Sans Mono", "14.DejaVu Sans Mono"}) {
        // A new box for each font, because the height of an empty box can be asked only before the
        // first insertion.
        HWND list = o.make(WC_LISTBOX, LS_HORZSCROLL, 14, 10, 200);
        // The font is set before the first query, so both heights belong to the same font. The
        // length passed counts the terminating zero, hence the + 1.
        if (*font)
            WinSetPresParam(list, PP_FONTNAMESIZE, ULONG(std::strlen(font) + 1),
                            const_cast<char*>(font));
        LONG empty = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHEIGHT, nullptr, nullptr));
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("line"));
        LONG filled = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHEIGHT, nullptr, nullptr));
        EXPECT_EQ(empty, filled) << font;
        WinDestroyWindow(list);
    }
}

TEST(EntryField, LimitSelectionReadOnlyAndNotifications) {
    Owner o;
    HWND e = o.make(WC_ENTRYFIELD, ES_MARGIN, 82);
    // Five characters of the path set below are "c:\mu", so the limit holds for text set by the
    // program and not just for typing.
    WinSendMsg(e, EM_SETTEXTLIMIT, MPFROMSHORT(5), nullptr);
    gNotes.clear();
    WinSetWindowText(e, "c:\\murmur.log");
    char buf[32];
    WinQueryWindowText(e, sizeof buf, buf);
    EXPECT_STREQ(buf, "c:\\mu");
    ASSERT_FALSE(gNotes.empty());
    EXPECT_EQ(gNotes.back().code, EN_CHANGE);
    // Asking also resets the mark: the first query answers TRUE, the second FALSE with no change
    // between them.
    EXPECT_TRUE(WinSendMsg(e, EM_QUERYCHANGED, nullptr, nullptr));
    EXPECT_FALSE(WinSendMsg(e, EM_QUERYCHANGED, nullptr, nullptr));
    // 0xFFFF as the end means the end of the text. The query answers the real position, 5, not the
    // value that was sent.
    WinSendMsg(e, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), nullptr);
    MRESULT sel = WinSendMsg(e, EM_QUERYSEL, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(sel), 0);
    EXPECT_EQ(SHORT2FROMMR(sel), 5);
    WinSendMsg(e, EM_SETREADONLY, MPFROMSHORT(TRUE), nullptr);
    EXPECT_TRUE(WinSendMsg(e, EM_QUERYREADONLY, nullptr, nullptr));
    // The default limit is 32 characters.
    HWND d = o.make(WC_ENTRYFIELD, 0, 83, 50);
    std::string longText(40, 'x');
    WinSetWindowText(d, longText.c_str());
    EXPECT_EQ(WinQueryWindowTextLength(d), 32);
}

TEST(Buttons, CheckRadioAndPushButtonsNotifyTheirOwner) {
    Owner o;
    HWND check = o.make(WC_BUTTON, BS_AUTOCHECKBOX, 265, 10, 20, nullptr, "Show seconds");
    HWND plain = o.make(WC_BUTTON, BS_CHECKBOX, 81, 40, 20, nullptr, "Log new lines");
    HWND r1 = o.make(WC_BUTTON, BS_AUTORADIOBUTTON, 262, 70, 20, nullptr, "Time only");
    HWND r2 = o.make(WC_BUTTON, BS_AUTORADIOBUTTON, 263, 100, 20, nullptr, "Time & date");
    // The auto styles change their own check mark on a click. BS_CHECKBOX just notifies, and its
    // mark moves when BM_SETCHECK is sent.
    WinSendMsg(check, BM_CLICK, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(check, BM_QUERYCHECK, nullptr, nullptr)), 1);
    WinSendMsg(plain, BM_CLICK, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(plain, BM_QUERYCHECK, nullptr, nullptr)), 0)
        << "a plain box waits for its owner";
    WinSendMsg(plain, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(plain, BM_QUERYCHECK, nullptr, nullptr)), 1);
    // The order matters: r1 is checked first, so its 0 afterwards shows that clicking r2 cleared
    // it.
    WinSendMsg(r1, BM_CLICK, nullptr, nullptr);
    WinSendMsg(r2, BM_CLICK, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r1, BM_QUERYCHECK, nullptr, nullptr)), 0)
        << "radio buttons group";
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r2, BM_QUERYCHECK, nullptr, nullptr)), 1);
    // Picks the clicks out of whatever else the buttons reported. Id 81 is expected once, so the
    // BM_SETCHECK sent to the plain box must not count as a click.
    std::vector<USHORT> ids;
    for (const Note& n : gNotes)
        if (n.code == BN_CLICKED) ids.push_back(n.id);
    EXPECT_EQ(ids, (std::vector<USHORT>{265, 81, 262, 263}));
    // A handle that belongs to no window is answered with FALSE.
    EXPECT_FALSE(WinEnableWindow(0x80007777u, FALSE));
    WinEnableWindow(check, FALSE);
    EXPECT_FALSE(WinIsWindowEnabled(check));
}

TEST(Buttons, OwnerDrawnButtonIsPaintedByItsOwner) {
    Owner o;
    HWND b = o.make(WC_BUTTON, BS_USERBUTTON, 600, 10, 30, nullptr, "Owner");
    ASSERT_NE(b, 0u);
    // The button is not pressed, so OwnerProc takes the CLR_RED branch, which reads back as
    // 0xFF0000.
    EXPECT_EQ(WinTestQueryPel(b, 5, 5), 0xFF0000);
    bool painted = false;
    // Looks for at least one paint note, since the number of repaints is not fixed.
    for (const Note& n : gNotes) painted |= n.id == 600 && n.code == BN_PAINT;
    EXPECT_TRUE(painted);
}

TEST(SpinButton, SpinsOverAnArrayOfStrings) {
    Owner o;
    HWND spin = o.make(WC_SPINBUTTON, SPBS_MASTER | SPBS_READONLY, 300);
    static const char* const kSizes[] = {"8", "10", "12", "14", "18", "24", "36"};
    // mp2 is the number of strings. The current value of such a spin button is an index into them,
    // so 2 stands for "12".
    WinSendMsg(spin, SPBM_SETARRAY, MPFROMP(kSizes), MPFROMLONG(7));
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(2), nullptr);
    char buf[8];
    // The low half of mp2 decides the form of the answer: a buffer size asks for the text, while
    // 0, as used below, asks for the index and needs a LONG to write to.
    WinSendMsg(spin, SPBM_QUERYVALUE, buf, MPFROM2SHORT(sizeof buf, SPBQ_DONOTUPDATE));
    EXPECT_STREQ(buf, "12");
    // Two steps up from index 2 give 4.
    WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(2), nullptr);
    LONG index = -1;
    WinSendMsg(spin, SPBM_QUERYVALUE, &index, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    EXPECT_EQ(index, 4);
    // Three steps from 4 would give 7, one past the last index of 6, so the value starts again at
    // 0.
    WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(3), nullptr);
    WinSendMsg(spin, SPBM_QUERYVALUE, &index, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    EXPECT_EQ(index, 0) << "the array wraps around";
    // Read-only is the text: the user still spins with the keys, but types nothing.
    WinSetFocus(HWND_DESKTOP, spin);
    WinTestKey(spin, VK_UP, 0, 0);
    WinSendMsg(spin, SPBM_QUERYVALUE, &index, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    EXPECT_EQ(index, 1) << "the Up key spins";
    // The digit must leave the value alone: index 1 is still "10".
    WinTestKey(spin, 0, '9', 0);
    WinSendMsg(spin, SPBM_QUERYVALUE, buf, MPFROM2SHORT(sizeof buf, SPBQ_DONOTUPDATE));
    EXPECT_STREQ(buf, "10") << "no typing";
    bool changed = false;
    for (const Note& n : gNotes) changed |= n.code == SPBN_CHANGE;
    EXPECT_TRUE(changed);
}

TEST(ValueSet, GridOfColourCellsSelectsAndNotifies) {
    Owner o;
    // Two rows of nine columns, handed over as creation data because the grid must be known before
    // items are set.
    VSCDATA vs{sizeof(VSCDATA), 2, 9};
    HWND set = o.make(WC_VALUESET, VS_COLORINDEX | VS_ITEMBORDER, 28674, 10, 60, &vs);
    ASSERT_NE(set, 0u);
    const LONG palette[18] = {0, -2, 1, 2, 3, 4, 5, 6, 8, 7, 15, 9, 10, 11, 12, 13, 14, -1};
    // Rows and columns count from 1: i = 9 becomes row 2, column 1, and i = 17 becomes row 2,
    // column 9, which the query below finds holding -1.
    for (int i = 0; i < 18; ++i)
        EXPECT_TRUE(WinSendMsg(set, VM_SETITEM, MPFROM2SHORT(i / 9 + 1, i % 9 + 1),
                               MPFROMLONG(palette[i])));
    EXPECT_EQ(
        static_cast<LONG>(LONGFROMMR(WinSendMsg(set, VM_QUERYITEM, MPFROM2SHORT(2, 9), nullptr))),
        -1);
    EXPECT_EQ(WinSendMsg(set, VM_SETITEM, MPFROM2SHORT(3, 1), nullptr), nullptr)
        << "outside the grid";
    gNotes.clear();
    WinSendMsg(set, VM_SELECTITEM, MPFROM2SHORT(1, 4), nullptr);
    MRESULT sel = WinSendMsg(set, VM_QUERYSELECTEDITEM, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(sel), 1);
    EXPECT_EQ(SHORT2FROMMR(sel), 4);
    // One selection gives exactly one note, with the row in the low half of mp2 and the column in
    // the high half.
    ASSERT_EQ(gNotes.size(), 1u);
    EXPECT_EQ(gNotes[0].code, VN_SELECT);
    EXPECT_EQ(gNotes[0].mp2, MAKEULONG(1, 4));
    // A click on a cell selects it too (row 2, column 1 is at the left of the lower half).
    gNotes.clear();
    // In a box of 200 by 60 a cell is about 22 wide and 30 high, and y counts from the bottom, so
    // the point 5, 5 lies in the lower left cell.
    WinTestMouse(set, WM_BUTTON1DOWN, 5, 5);
    sel = WinSendMsg(set, VM_QUERYSELECTEDITEM, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(sel), 2);
    EXPECT_EQ(SHORT2FROMMR(sel), 1);
}

TEST(ComboAndScroll, ListMessagesAndScrollRange) {
    Owner o;
    HWND combo = o.make(WC_COMBOBOX, CBS_DROPDOWN, 400);
    WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("COM1"));
    WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("COM2"));
    // The combo box takes entry field messages as well as list ones: four characters of "COM12"
    // leave "COM1".
    WinSendMsg(combo, EM_SETTEXTLIMIT, MPFROMSHORT(4), nullptr);
    WinSetWindowText(combo, "COM12");
    char buf[16];
    WinQueryWindowText(combo, sizeof buf, buf);
    EXPECT_STREQ(buf, "COM1");
    // Selecting index 1 replaces the text in the entry part.
    WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    WinQueryWindowText(combo, sizeof buf, buf);
    EXPECT_STREQ(buf, "COM2");

    HWND sb = o.make(WC_SCROLLBAR, SBS_VERT, 500, 10, 100);
    WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(30), MPFROM2SHORT(0, 100));
    // 10 of 110 units are visible, which matches a range of 0 to 100. The position and range are
    // read afterwards, so the thumb size must not have moved them.
    WinSendMsg(sb, SBM_SETTHUMBSIZE, MPFROM2SHORT(10, 110), nullptr);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, nullptr, nullptr)), 30);
    MRESULT range = WinSendMsg(sb, SBM_QUERYRANGE, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(range), 0);
    EXPECT_EQ(SHORT2FROMMR(range), 100);
}

}  // namespace
