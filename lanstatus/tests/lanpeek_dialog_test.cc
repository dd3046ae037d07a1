// The viewer's dialog offscreen over fixtures of the LAN layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lanstatus/lanpeek_dialog.h"
#include "lanstatus/resources.h"
#include "platform/window/testing.h"
#include "platform/window/win.h"

namespace lanpeek {
namespace {

// The static is initialised on the first call, so all tests in the process share one anchor block
// and one message queue.
HAB Anchor() {
    static HAB hab = [] {
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        return h;
    }();
    return hab;
}

struct Box {
    std::string text, title;
    ULONG style;
};
// Filled by RecordBox and emptied in SetUp, so that the counts a test checks cover only its own
// boxes.
std::vector<Box> gBoxes;
// Stands in for the message box, so no test waits for a user. Null texts are stored as empty,
// because a std::string cannot be built from a null pointer.
ULONG RecordBox(PCSZ text, PCSZ title, ULONG style, void*) {
    gBoxes.push_back({text ? text : "", title ? title : "", style});
    return MBID_CANCEL;
}

// What a dialog showed, read from inside its loop.
struct Shown {
    // Stays false if the hook is never called, which tells a dialog that did not run from one
    // whose fields were empty.
    bool ran = false;
    std::map<USHORT, std::string> fields;
    std::vector<std::string> names;
    bool enabled[4] = {}, checked[4] = {};
    std::function<void(HWND)> then;  // further steps inside the dialog
};

// The buffer starts zeroed, so a query that writes nothing reads as an empty text.
std::string Item(HWND dlg, USHORT id) {
    char text[128] = {};
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}

// Takes a snapshot of the controls into s. It may run more than once for one dialog, so the names
// are cleared first and the other values are overwritten.
void Read(HWND dlg, Shown& s) {
    // The range also covers numbers that have no control, such as 509 and 517; the tests do not
    // look at those entries.
    for (USHORT id = IDC_UNIVERSAL; id <= IDC_VERSION; ++id) s.fields[id] = Item(dlg, id);
    HWND list = WinWindowFromID(dlg, IDC_FUNCTIONAL_NAMES);
    s.names.clear();
    LONG n = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (SHORT i = 0; i < n; ++i) {
        char text[64] = {};
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
        s.names.push_back(text);
    }
    for (int i = 0; i < 4; ++i) {
        HWND b = WinWindowFromID(dlg, IDC_ADAPTER0 + i);
        s.enabled[i] = WinIsWindowEnabled(b);
        s.checked[i] = SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, nullptr, nullptr)) != 0;
    }
}

// Runs from the dialog hook with the fixture's Shown as user data: it waits for the first fill,
// reads the controls, runs the test's own steps and then presses OK. That last message lets the
// modal RunLanpeekDialog return to the test.
void InsideDialog(HWND dlg, ULONG id, void* user) {
    auto& s = *static_cast<Shown*>(user);
    s.ran = true;
    EXPECT_EQ(id, ID_DIALOG);
    // The first button notification is posted: let the dialog take it.
    for (int i = 0; i < 200 && Item(dlg, IDC_VERSION).empty(); ++i) WinTestProcessEvents();
    Read(dlg, s);
    if (s.then) s.then(dlg);
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

class LanpeekDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lanpeek-dialog-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("TESSARO_LAN_FIXTURE", dir_.c_str(), 1);
        setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
        Anchor();
        gBoxes.clear();
        WinSetMessageBoxHook(RecordBox, nullptr);
        // The hook receives a pointer to this fixture's shown_, so both hooks are installed before
        // a test runs the dialog and removed in TearDown, while that object still exists.
        WinSetDialogHook(InsideDialog, &shown_);
    }
    void TearDown() override {
        WinSetMessageBoxHook(nullptr, nullptr);
        WinSetDialogHook(nullptr, nullptr);
        unsetenv("TESSARO_LAN_FIXTURE");
        std::filesystem::remove_all(dir_);
    }
    // The map is taken by value because the index and a default address are added to it. Index 3
    // gives 02:00:00:00:00:03; the default is well formed for one-digit indexes only.
    void Link(const std::string& name, int index, std::map<std::string, std::string> files) {
        std::filesystem::create_directories(dir_ / name);
        files["ifindex"] = std::to_string(index);
        if (!files.count("address")) files["address"] = "02:00:00:00:00:0" + std::to_string(index);
        for (auto& [file, text] : files) std::ofstream(dir_ / name / file) << text << "\n";
    }
    std::filesystem::path dir_;
    Shown shown_;
};

// The loopback interface takes no adapter number. eth0 becomes adapter 0 although its command
// fails with 1D, so eth1 is adapter 1, the first that answers and the one selected.
TEST_F(LanpeekDialog, AdapterZeroAbsentAdapterOneShownWithEveryField) {
    Link("lo", 1, {{"type", "772"}});
    Link("eth0", 2, {{"retcode", "1d"}});
    Link("eth1", 3,
         {{"address", "10:00:5a:01:02:ff"},
          {"perm_address", "00:11:22:33:44:55"},
          {"functional", "00000081"},
          {"speed", "1000"},
          {"driver", "e1000"}});
    Probe probe = ProbeAdapters();
    EXPECT_EQ(probe.selected, 1);
    RunLanpeekDialog(probe);
    ASSERT_TRUE(shown_.ran);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_FALSE(shown_.enabled[0]);
    EXPECT_TRUE(shown_.enabled[1]);
    EXPECT_FALSE(shown_.enabled[2]);
    EXPECT_FALSE(shown_.enabled[3]);
    EXPECT_TRUE(shown_.checked[1]);
    EXPECT_FALSE(shown_.checked[0]);
    auto& f = shown_.fields;
    EXPECT_EQ(f[IDC_LOCAL], "x10005A0102FF");
    EXPECT_EQ(f[IDC_LOCAL_CANONICAL], "(x08005A8040FF)");
    EXPECT_EQ(f[IDC_UNIVERSAL], "x001122334455");
    // Each byte is mirrored on its own and the byte order stays: 11 becomes 88, 22 becomes 44, 33
    // becomes CC, 44 becomes 22 and 55 becomes AA.
    EXPECT_EQ(f[IDC_UNIVERSAL_CANONICAL], "(x008844CC22AA)");
    EXPECT_EQ(f[IDC_FUNCTIONAL], "x00000081");
    EXPECT_EQ(f[IDC_MAX_SAPS], "0000");
    EXPECT_EQ(f[IDC_OPEN_STATIONS], "0000");
    EXPECT_EQ(f[IDC_ADAPTER_TYPE], "Ethernet");
    EXPECT_EQ(f[IDC_DATA_RATE], "1000Mb");
    EXPECT_EQ(f[IDC_EARLY_TOKEN_RELEASE], "n/a");
    EXPECT_EQ(f[IDC_UTILISATION], "Not Available");
    EXPECT_EQ(f[IDC_SHARED_RAM], "8 KB");
    EXPECT_EQ(f[IDC_RING_NUMBER], "x0000");
    // Three zero bytes in hexadecimal, then the driver name padded with spaces to the seven
    // characters of the field.
    EXPECT_EQ(f[IDC_MICROCODE], "000000e1000  ");
    EXPECT_EQ(f[IDC_NOTE], "Host network interface: eth1");
    EXPECT_EQ(f[IDC_VERSION], "Ver. 1.02");
    ASSERT_EQ(shown_.names.size(), 2u);
    EXPECT_EQ(shown_.names[0], "Active Monitor                  ");
    EXPECT_EQ(shown_.names[1], "NETBIOS                         ");
}

TEST_F(LanpeekDialog, ClickingAnotherAdapterShowsItAndAFailedCommandShowsTheTable) {
    Link("eth0", 2, {{"functional", "00000001"}});
    Link("eth1", 3, {});
    Probe probe = ProbeAdapters();
    ASSERT_EQ(probe.selected, 0);
    // The lambda captures locals by reference, which works because the dialog is modal and calls
    // it before RunLanpeekDialog returns.
    shown_.then = [&](HWND dlg) {
        // Adapter 1 stops answering after the start-up probe.
        std::ofstream(dir_ / "eth1" / "retcode") << "22\n";
        WinSendDlgItemMsg(dlg, IDC_ADAPTER0 + 1, BM_CLICK, nullptr, nullptr);
        // Lets the messages that follow from the click be handled before the second Read replaces
        // the first snapshot.
        for (int i = 0; i < 50; ++i) WinTestProcessEvents();
        Read(dlg, shown_);
        WinTestRenderToFile(dlg, (dir_ / "lanpeek.png").c_str());
    };
    RunLanpeekDialog(probe);
    ASSERT_TRUE(shown_.ran);
    EXPECT_TRUE(shown_.checked[1]);
    EXPECT_FALSE(shown_.checked[0]);
    auto& f = shown_.fields;
    EXPECT_EQ(f[IDC_LOCAL], "xFFFF5A656256") << "the table as the command left it: FF and \"ZebV\"";
    EXPECT_EQ(f[IDC_RING_NUMBER], "----") << "the parameter area is not followed";
    EXPECT_EQ(f[IDC_NOTE], "No status: return code x22");
    // The failed command leaves the functional address as all ones, so bits without a name are
    // listed too.
    EXPECT_EQ(shown_.names.size(), 32u) << "every bit of FFFFFFFF is listed";
    EXPECT_TRUE(std::filesystem::exists(dir_ / "lanpeek.png"));
}

TEST_F(LanpeekDialog, StartupFailureBoxes) {
    RunLanpeekDialog(ProbeAdapters());
    EXPECT_EQ(shown_.fields[IDC_VERSION], "") << "no adapter is shown; the dialog closes itself";
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "No LAN Adapters Present");
    EXPECT_EQ(gBoxes[0].title, "LAN Adapter Lanpeek");
    // The low four bits hold the choice of buttons; the mask separates them from the icon bits
    // tested next.
    EXPECT_EQ(gBoxes[0].style & 0x000F, MB_CANCEL);
    EXPECT_TRUE(gBoxes[0].style & MB_ERROR);

    // Without this the box from the first run would be counted again below.
    gBoxes.clear();
    // The only adapter fails with a code other than 1D, so the box lists all four codes instead of
    // saying that none is present.
    Link("eth0", 2, {{"retcode", "3c"}});
    RunLanpeekDialog(ProbeAdapters());
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Adap0 RC-x3C Adap1 RC-x1D \nAdap2 RC-x1D Adap3 RC-x1D");
}

}  // namespace
}  // namespace lanpeek
