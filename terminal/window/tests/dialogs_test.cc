// The profile dialogs driven as a user would: settings (100), logon keys
// (400), delete (500), Initialize Profiles, and their help.
#include <vector>

#include "terminal/profile/profiles.h"
#include "terminal/window/tests/window_fixture.h"

using namespace twy;
using twytest::BoxLog;
using twytest::DialogScript;

namespace {

// Fixture for the profile dialogs. A test registers a handler per dialog id and then gives the
// menu command; the handler works the controls while the dialog is open, and the command returns
// once it has closed. Results are therefore checked after the command, both in the session's
// current record and in the user profile.
class Dialogs : public twytest::Window {
  protected:
    static void click(HWND dlg, USHORT id) {
        WinSendDlgItemMsg(dlg, id, BM_CLICK, nullptr, nullptr);
    }
    // Any state but unchecked counts as checked.
    static bool checked(HWND dlg, USHORT id) {
        return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
    }
    // Returns at most 127 characters, the buffer less its terminator, which is ample for the 63
    // that a logon field takes.
    static std::string text(HWND dlg, USHORT id) {
        char buf[128] = {};
        WinQueryDlgItemText(dlg, id, sizeof buf, buf);
        return buf;
    }
    static std::vector<std::string> items(HWND dlg, USHORT id) {
        std::vector<std::string> out;
        const int n = SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (int i = 0; i < n; ++i) {
            char buf[32] = {};
            WinSendDlgItemMsg(dlg, id, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), buf);
            out.emplace_back(buf);
        }
        return out;
    }
    // Writes a record without going through a dialog. The speed and parity differ from the
    // defaults, so retrieving it visibly moves the buttons. The words hold the ids of the buttons
    // themselves: speed 134 checks button 134.
    static void store(const char* name, USHORT type, std::vector<std::string> script = {}) {
        ProfileRecord r = ProfileRecord::Default();
        r.setName(name);
        r.setWord(PRO_TYPE, type);
        r.setWord(PRO_SPEED, 134);
        r.setWord(PRO_PARITY, PARITY_NONE);
        r.setScript(script);
        SaveProfile(r);
    }
    static bool stored(const char* name, ProfileRecord* r = nullptr, ULONG* size = nullptr) {
        ULONG cb = 0;
        // Asks the profile store itself whether the key exists, so the answer does not rest on
        // what LoadProfile does with an unknown name. The name must be given in capitals, as the
        // dialogs store it.
        if (!PrfQueryProfileSize(HINI_USERPROFILE, "TALKWYN", name, &cb)) return false;
        if (size) *size = cb;
        ProfileRecord loaded;
        const bool ok = LoadProfile(name, loaded);
        // The record is handed over even if loading failed, so callers must check the result
        // before they use it.
        if (r) *r = loaded;
        return ok;
    }
};

TEST_F(Dialogs, RetrieveFillsTheButtonsAndAnUnknownNameKeepsItWithDefaults) {
    store("ALPHA", TYPE_VT100);
    // A settings key under the same application name, which the list of profiles must leave out.
    // The length is passed because the data contains zero bytes.
    PrfWriteProfileData(HINI_USERPROFILE, "TALKWYN", "_TWYFONT", "\x08\0\0\0\x10\0\0\0", 8);
    BoxLog boxes;
    DialogScript script;
    std::vector<std::string> listed;
    // Each flag starts as the opposite of what is expected, so a handler that stops early cannot
    // pass the checks.
    bool alphaButtons = false, colorsForVt100 = true, defaultsForNew = false,
         colorsForKordanc = false;
    script.on(IDD_SETTINGS, [&](HWND dlg) {
        listed = items(dlg, IDC_PROFILENAME);
        EXPECT_EQ(text(dlg, IDC_PROFILENAME), "DEFAULT");
        EXPECT_TRUE(checked(dlg, 111) && checked(dlg, 132) && checked(dlg, 140));
        // Typed in small letters on purpose: the name must still find "ALPHA".
        WinSetDlgItemText(dlg, IDC_PROFILENAME, "alpha");
        click(dlg, IDC_RETRIEVE);
        alphaButtons = checked(dlg, 112) && !checked(dlg, 111) && checked(dlg, 134) &&
                       checked(dlg, 142) && !checked(dlg, 140);
        // Read while the dialog is still open: the Colors item follows the type at Retrieve and
        // does not wait for OK.
        colorsForVt100 = WinIsMenuItemEnabled(menu(), IDM_COLORS);
        // No such profile is stored, so Retrieve reports it and sets the default buttons 111, 132
        // and 140, in place of the 112, 134 and 142 that ALPHA left.
        WinSetDlgItemText(dlg, IDC_PROFILENAME, "newhost");
        click(dlg, IDC_RETRIEVE);
        defaultsForNew = checked(dlg, 111) && checked(dlg, 132) && checked(dlg, 140);
        colorsForKordanc = WinIsMenuItemEnabled(menu(), IDM_COLORS);
        click(dlg, 114);  // TTY
        click(dlg, 135);  // 19200
        click(dlg, IDC_SAVE);
        click(dlg, IDC_OK);
    });
    command(IDM_SELECTPROFILE);
    ASSERT_EQ(script.ran(IDD_SETTINGS), 1);
    EXPECT_EQ(listed, (std::vector<std::string>{"ALPHA"})) << "no \"_\" keys";
    EXPECT_TRUE(alphaButtons);
    EXPECT_FALSE(colorsForVt100);
    EXPECT_TRUE(defaultsForNew);
    EXPECT_TRUE(colorsForKordanc);
    // One box in all, so retrieving ALPHA raised none.
    ASSERT_EQ(boxes.shown,
              (std::vector<std::string>{"Notice!|Profile does not exist.  Set to Default!"}));

    const ProfileRecord current = t.session->profile().get();
    EXPECT_EQ(current.name(), "NEWHOST") << "the typed name is kept";
    EXPECT_EQ(current.word(PRO_TYPE), TYPE_TTY);
    EXPECT_EQ(current.word(PRO_SPEED), 135);
    ProfileRecord saved;
    ULONG size = 0;
    ASSERT_TRUE(stored("NEWHOST", &saved, &size)) << "saving creates it";
    // A record without logon strings takes 48 bytes; the script tests below add their strings to
    // this figure.
    EXPECT_EQ(size, 48u);
    EXPECT_EQ(saved.word(PRO_TYPE), TYPE_TTY);
    // OK applies the profile: the line connects with it.
    ASSERT_TRUE(pumpUntil([&] {
        char title[64] = {};
        WinQueryWindowText(t.frame, sizeof title, title);
        return std::string(title).find(":NEWHOST") != std::string::npos;
    }));
}

TEST_F(Dialogs, SaveWithDefaultStoresBothNamesAndCancelChangesNothing) {
    DialogScript script;
    // Save and Default are both pressed before OK, so one pass must write the same settings under
    // two names.
    script.on(IDD_SETTINGS, [&](HWND dlg) {
        WinSetDlgItemText(dlg, IDC_PROFILENAME, "beta");
        click(dlg, 112);
        click(dlg, IDC_SAVE);
        click(dlg, IDC_DEFAULT);
        click(dlg, IDC_OK);
    });
    command(IDM_SELECTPROFILE);
    ProfileRecord beta, def;
    ASSERT_TRUE(stored("BETA", &beta));
    ASSERT_TRUE(stored("DEFAULT", &def));
    EXPECT_EQ(beta.word(PRO_TYPE), TYPE_VT100);
    EXPECT_EQ(def.word(PRO_TYPE), TYPE_VT100);
    // The current record ends up with the name DEFAULT, not the BETA that was typed.
    EXPECT_EQ(t.session->profile().get().name(), "DEFAULT");

    // Changes then Cancel: the current record stays, nothing is stored.
    const ProfileRecord before = t.session->profile().get();
    script.on(IDD_SETTINGS, [&](HWND dlg) {
        WinSetDlgItemText(dlg, IDC_PROFILENAME, "gamma");
        click(dlg, 114);
        // Save followed by Cancel must leave no GAMMA behind, so pressing Save alone stores
        // nothing; the writing waits for OK.
        click(dlg, IDC_SAVE);
        click(dlg, IDC_CANCEL);
    });
    command(IDM_SELECTPROFILE);
    EXPECT_EQ(t.session->profile().get(), before);
    EXPECT_FALSE(stored("GAMMA"));
}

TEST_F(Dialogs, LogonKeysStoreTheFieldsUpToTheFirstEmptyOneAndCancelRestores) {
    DialogScript script;
    script.on(IDD_LOGONKEYS, [&](HWND dlg) {
        // Lets pending events run first, so that the focus has settled before it is queried.
        WinTestProcessEvents();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDC_KEYFIELD));
        // The doubled backslash puts two characters, a backslash and an r, into the field. They
        // are stored as typed and are not turned into a carriage return here.
        WinSetDlgItemText(dlg, 401, "ATDT5551234\\r");
        WinSetDlgItemText(dlg, 402, "CONNECT");
        WinSetDlgItemText(dlg, 403, "\\w\\rguest\\r");
        // The empty fourth field ends the script, so the text in the fifth must not be stored.
        WinSetDlgItemText(dlg, 404, "");
        WinSetDlgItemText(dlg, 405, "never sent");
        click(dlg, IDC_MANUAL);
        click(dlg, IDC_KEYOK);
    });
    script.on(IDD_SETTINGS, [&](HWND dlg) {
        WinSetDlgItemText(dlg, IDC_PROFILENAME, "dial");
        click(dlg, IDC_KEYS);
        click(dlg, IDC_SAVE);
        click(dlg, IDC_OK);
    });
    BoxLog boxes;
    command(IDM_SELECTPROFILE);
    ASSERT_EQ(script.ran(IDD_LOGONKEYS), 1);
    ProfileRecord dial;
    ULONG size = 0;
    ASSERT_TRUE(stored("DIAL", &dial, &size));
    EXPECT_EQ(dial.script(),
              (std::vector<std::string>{"ATDT5551234\\r", "CONNECT", "\\w\\rguest\\r"}));
    // Each string is stored with its terminator: 13 + 1, 7 + 1 and 11 + 1 bytes after the 48 of
    // the record, 82 in all.
    EXPECT_EQ(size, 48u + 14 + 8 + 12);
    EXPECT_EQ(dial.word(PRO_MANUAL), 1);
    // Manual connect: applying the profile warns instead of connecting.
    ASSERT_TRUE(pumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.shown[0].substr(0, 9), "Warning!|");

    // The dialog shows the stored strings; edits then Cancel leave the area as it was.
    std::vector<std::string> shown;
    script.on(IDD_LOGONKEYS, [&](HWND dlg) {
        for (USHORT id = 401; id <= 404; ++id) shown.push_back(text(dlg, id));
        EXPECT_TRUE(checked(dlg, IDC_MANUAL));
        WinSetDlgItemText(dlg, 401, "changed");
        // The button was checked, so this click clears it; Cancel must bring back the 1 as well as
        // the first string.
        click(dlg, IDC_MANUAL);
        click(dlg, IDC_KEYCANCEL);
    });
    script.on(IDD_SETTINGS, [&](HWND dlg) {
        click(dlg, IDC_KEYS);
        // OK in the outer dialog accepts its record, so an edit that survived the inner Cancel
        // would show up in the checks below.
        click(dlg, IDC_OK);
    });
    command(IDM_SELECTPROFILE);
    EXPECT_EQ(shown, (std::vector<std::string>{"ATDT5551234\\r", "CONNECT", "\\w\\rguest\\r", ""}));
    EXPECT_EQ(t.session->profile().get().script(), dial.script());
    EXPECT_EQ(t.session->profile().get().word(PRO_MANUAL), 1);
}

TEST_F(Dialogs, LogonKeysKeepTheScriptWithinItsArea) {
    DialogScript script;
    script.on(IDD_LOGONKEYS, [&](HWND dlg) {
        // Twelve fields get 70 characters each, with a letter of their own from 'a' to 'l', so the
        // stored strings show which fields were kept and in what order.
        for (USHORT id = 401; id <= 412; ++id)
            WinSetDlgItemText(dlg, id, std::string(70, static_cast<char>('a' + id - 401)).c_str());
        EXPECT_EQ(text(dlg, 401).size(), 63u) << "each field takes 63 characters";
        click(dlg, IDC_KEYOK);
    });
    script.on(IDD_SETTINGS, [&](HWND dlg) {
        WinSetDlgItemText(dlg, IDC_PROFILENAME, "full");
        click(dlg, IDC_KEYS);
        click(dlg, IDC_SAVE);
        click(dlg, IDC_OK);
    });
    // Must come before the command, because the dialog starts from the current record.
    t.session->profile().setWord(PRO_MANUAL, 1);  // no connect afterwards
    command(IDM_SELECTPROFILE);
    ProfileRecord full;
    ULONG size = 0;
    ASSERT_TRUE(stored("FULL", &full, &size));
    const auto strings = full.script();
    // A full string takes 63 + 1 = 64 bytes. Ten need 640 of the 644; the 4 left cannot hold an
    // eleventh, so the last two fields are dropped.
    ASSERT_EQ(strings.size(), 10u) << "ten full strings fill the 644 bytes";
    // The tenth string comes from field 410, whose letter is 'a' + 9 = 'j'.
    EXPECT_EQ(strings[9], std::string(63, 'j'));
    EXPECT_LE(size, 690u);
    EXPECT_EQ(size, 48u + 10 * 64);
}

TEST_F(Dialogs, DeleteRemovesTheChosenProfileAndCancelKeepsIt) {
    store("ALPHA", TYPE_ANSI);
    store("BETA", TYPE_ANSI);
    // Another key that is not a profile: it must appear neither in the dialog's list nor in
    // ListProfiles below.
    PrfWriteProfileData(HINI_USERPROFILE, "TALKWYN", "_TWYColors", "\0\4\2\6\3\5\3\7", 8);
    DialogScript script;
    std::vector<std::string> listed;
    script.on(IDD_DELETE, [&](HWND dlg) {
        listed = items(dlg, IDC_DELETENAME);
        WinSetDlgItemText(dlg, IDC_DELETENAME, "alpha");
        click(dlg, IDC_DELETE);
    });
    command(IDM_DELETEPROFILE);
    EXPECT_EQ(listed, (std::vector<std::string>{"ALPHA", "BETA"}));
    EXPECT_FALSE(stored("ALPHA"));
    EXPECT_TRUE(stored("BETA"));
    // Takes the place of the first handler. A name is chosen but Cancel is pressed, so the choice
    // by itself must delete nothing.
    script.on(IDD_DELETE, [&](HWND dlg) {
        WinSetDlgItemText(dlg, IDC_DELETENAME, "beta");
        click(dlg, IDC_CANCEL);
    });
    command(IDM_DELETEPROFILE);
    EXPECT_TRUE(stored("BETA"));
    EXPECT_EQ(ListProfiles(), (std::vector<std::string>{"BETA"}));
}

TEST_F(Dialogs, InitializeProfilesAsksAndForgetsEverything) {
    store("ALPHA", TYPE_ANSI);
    PrfWriteProfileData(HINI_USERPROFILE, "TALKWYN", "_TWYColors", "\0\4\2\6\3\5\3\7", 8);
    {
        // The answer No applies inside this block; the object must be gone before the one that
        // answers Yes is created.
        BoxLog no(MBID_NO);
        command(IDM_INITPROFILES);
        ASSERT_EQ(no.shown,
                  (std::vector<std::string>{
                      "Initialize|Reset All Terminal Profiles\r     to Initial Settings?"}));
        EXPECT_TRUE(stored("ALPHA"));
    }
    BoxLog yes(MBID_YES);
    command(IDM_INITPROFILES);
    EXPECT_FALSE(stored("ALPHA"));
    ULONG cb = 0;
    // The reset takes away the colour settings too, not just the named profiles.
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "TALKWYN", "_TWYColors", &cb));
    ProfileRecord def;
    ULONG size = 0;
    // DEFAULT is written anew, equal to the built-in record and without logon strings, hence 48
    // bytes.
    ASSERT_TRUE(stored("DEFAULT", &def, &size));
    EXPECT_EQ(size, 48u);
    EXPECT_EQ(def, ProfileRecord::Default());
}

TEST_F(Dialogs, HelpButtonsShowTheirDialogsPanels) {
    HWND help = CreateHelp(t.hab);
    ASSERT_NE(help, 0u);
    // The dialogs' Help buttons need an instance associated with the frame, so this comes before
    // the command.
    WinAssociateHelpInstance(help, t.frame);
    DialogScript script;
    ULONG settingsPanel = 0, keysPanel = 0;
    script.on(IDD_LOGONKEYS, [&](HWND dlg) {
        click(dlg, IDC_KEYHELP);
        keysPanel = WinTestQueryHelpPanel(help);
        click(dlg, IDC_KEYCANCEL);
    });
    script.on(IDD_SETTINGS, [&](HWND dlg) {
        click(dlg, IDC_HELP);
        // Read before the logon keys dialog opens, since its own Help button changes the panel
        // shown.
        settingsPanel = WinTestQueryHelpPanel(help);
        click(dlg, IDC_KEYS);
        click(dlg, IDC_CANCEL);
    });
    command(IDM_SELECTPROFILE);
    // The panel is 2000 plus the dialog's number: 2100 for settings (100) and 2400 for logon keys
    // (400).
    EXPECT_EQ(settingsPanel, 2100u);
    EXPECT_EQ(keysPanel, 2400u);
    WinDestroyHelpInstance(help);
}

TEST_F(Dialogs, HelpMenuShowsItsPanelsAndHelpErrorsAreReported) {
    HWND help = CreateHelp(t.hab);
    ASSERT_NE(help, 0u);
    WinAssociateHelpInstance(help, t.frame);
    WinSendMsg(help, HM_SET_ACTIVE_WINDOW, MPFROMHWND(t.frame), MPFROMHWND(t.frame));
    command(IDM_KEYSHELP);
    EXPECT_EQ(WinTestQueryHelpPanel(help), 2002u);
    command(IDM_EXTHELP);
    EXPECT_EQ(WinTestQueryHelpPanel(help), 2000u);
    command(IDM_HELPINDEX);
    EXPECT_EQ(WinTestQueryHelpPanel(help), 0xFFFFu);

    BoxLog boxes;
    WinSendMsg(t.client, HM_EXT_HELP_UNDEFINED, nullptr, nullptr);
    // The number is reported in hexadecimal, so 0x1234 appears as "1234" and not as 4660.
    WinSendMsg(t.client, HM_ERROR, MPFROMLONG(0x1234), nullptr);
    // This code gets a text of its own without a number, as it means that help has ended.
    WinSendMsg(t.client, HM_ERROR, MPFROMLONG(0x2007), nullptr);
    EXPECT_EQ(
        boxes.shown,
        (std::vector<std::string>{
            "Help Error|Field Level Help Is Not Available\r           For This Field",
            "Help Error|Help Error 1234 Occurred", "Help Error|Help Terminated Due to Error"}));
    // The frame has no instance left after the reports, so this test does not destroy one itself
    // as the test above does.
    EXPECT_EQ(WinQueryHelpInstance(t.frame), 0u) << "the instance is destroyed";
}

}  // namespace
