// The properties dialogs, driven through their window messages: what they
// show for a block, what Set, Apply and Cancel leave in the block and the
// profile.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/handlers/property_dialogs.h"
#include "imaging/handlers/tests/handlers_env.h"
#include "platform/kernel/tones.h"
#include "platform/window/testing.h"

namespace {

using namespace handlers_test;

// Opens the properties dialogs and plays the user from a hook that gets the dialog's window, so a
// test can read controls and send clicks while the call that opened the dialog is still waiting. A
// test prepares a settings block, passes it to runDialog with a function acting as the user, and
// afterwards compares the result code, the block and the stored profile. The helpers send their
// messages rather than post them, so a control has reacted before the next line reads it. The user
// function must end the dialog itself, by a button or a key, or the call does not come back.
std::string SpinText(HWND dlg, USHORT id) {
    char text[32] = {};
    WinSendDlgItemMsg(dlg, id, SPBM_QUERYVALUE, text, MPFROM2SHORT(sizeof text, SPBQ_DONOTUPDATE));
    return text;
}
// BM_QUERYCHECK answers with a state number, not a flag, so any state but 0 counts as checked.
bool Checked(HWND dlg, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
}
void Click(HWND dlg, USHORT id) {
    WinSendDlgItemMsg(dlg, id, BM_CLICK, nullptr, nullptr);
}
// Sends what a push button would send its owner, with the source marked as a button and not the
// mouse. The dialog has handled the command when this returns, so it belongs last in a user
// function.
void Command(HWND dlg, USHORT id) {
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}
void SelectForm(HWND dlg, SHORT index) {
    WinSendDlgItemMsg(dlg, IDC_BMP12_FORMS, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
}

class Dialogs : public Handlers {
  public:
    /// Runs the format's dialog on block with the hook acting as the user.
    LONG runDialog(FormatIndex f, std::vector<BYTE>& block,
                   const std::function<void(HWND, ULONG)>& user) {
        // Kept in a member because the hook below is a plain function that cannot capture; it
        // finds the test again through the pointer registered with it.
        hook_ = user;
        ran_ = false;
        WinSetDialogHook(
            [](HWND dlg, ULONG id, void* self) {
                auto* me = static_cast<Dialogs*>(self);
                me->ran_ = true;
                // Lets pending window events run first, so that the picture and the user function
                // meet a dialog that has settled.
                WinTestProcessEvents();
                // With this variable set to a directory, a picture of the dialog is written there,
                // named after the dialog's id. It is taken before the user acts and so shows the
                // initial state.
                if (const char* shots = std::getenv("PXLFMT_DIALOG_SHOTS"))
                    WinTestRenderToFile(
                        dlg,
                        (std::string(shots) + "/dialog" + std::to_string(id) + ".png").c_str());
                me->hook_(dlg, id);
            },
            this);
        // Returns when the dialog has ended, so the user function may safely refer to the caller's
        // local variables.
        const LONG result = PxlQueryFormatProperties(format(f), block.data(), PXLPROP_DIALOG);
        // The hook holds a pointer to this fixture and must not outlast it.
        WinSetDialogHook(nullptr, nullptr);
        // Without this check a dialog that never reached the hook would skip the expectations in
        // the user function unnoticed.
        EXPECT_TRUE(ran_);
        return result;
    }
    std::function<void(HWND, ULONG)> hook_;
    bool ran_ = false;
};

TEST_F(Dialogs, PageSegmentShowsTheDefaultsAndSetStoresTheChoice) {
    std::vector<BYTE> block = stored(PSEG, 12);
    // Filled in from inside the hook, because the window can be measured only while the dialog is
    // open.
    LONG x = -1, y = -1, cx = 0, cy = 0;
    const LONG result = runDialog(PSEG, block, [&](HWND dlg, ULONG id) {
        EXPECT_EQ(id, IDD_PAGESEGMENT);
        EXPECT_EQ(SpinText(dlg, IDC_PSEG_SCALE), "200%");
        EXPECT_TRUE(Checked(dlg, IDC_PSEG_DIAMOND + 1)) << "Diagonal";
        EXPECT_TRUE(Checked(dlg, IDC_PSEG_HIGH)) << "High";
        EXPECT_EQ(SpinText(dlg, IDC_PSEG_DARKNESS), "No change");
        SWP swp{};
        WinQueryWindowPos(dlg, &swp);
        x = swp.x, y = swp.y, cx = swp.cx, cy = swp.cy;
        // One step up is an eighth: 200% becomes 212.5%.
        WinSendDlgItemMsg(dlg, IDC_PSEG_SCALE, SPBM_SPINUP, MPFROMLONG(1), nullptr);
        EXPECT_EQ(SpinText(dlg, IDC_PSEG_SCALE), "212.5%");
        Click(dlg, IDC_PSEG_DIAMOND + 2);  // Circle
        Click(dlg, IDC_PSEG_HIGH + 2);     // Low
        WinSendDlgItemMsg(dlg, IDC_PSEG_DARKNESS, SPBM_SPINUP, MPFROMLONG(1), nullptr);
        EXPECT_EQ(SpinText(dlg, IDC_PSEG_DARKNESS), "Darker");
        Command(dlg, IDC_PSEG_SET);
    });
    EXPECT_EQ(result, PXLPROP_DONE);
    const PageSegmentSettings chosen = ReadPageSegment(block.data());
    // The scale is fixed point with 0x10000 for 100%, so a step of 12.5% is 0x2000. The default of
    // 200% is 16 steps and the one spin makes 17, which is 2.125 times 0x10000.
    EXPECT_EQ(chosen.dither.scale, 17 * 0x2000);
    EXPECT_EQ(chosen.dither.darkness, 4);
    // A pattern number is 0xFFFF0000 plus three times the shape's index plus the index of the
    // level. Circle is shape 2 and Low is level 2, giving 8; the default Diagonal, High gives 3 *
    // 1 + 0 = 3.
    EXPECT_EQ(chosen.pattern, 0xFFFF0000u + 3 * 2 + 2);
    EXPECT_EQ(stored(PSEG, 12), block) << "Set keeps the choice in the profile too";
    EXPECT_EQ(x, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - cx) / 2)
        << "centred on the desktop";
    EXPECT_EQ(y, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - cy) / 2);
}

TEST_F(Dialogs, AnUnknownPatternSelectsTheFirstPairAfterAnAlarm) {
    std::vector<BYTE> block = stored(PSEG, 12);
    PageSegmentSettings own = ReadPageSegment(block.data());
    // Lacks the 0xFFFF upper half that the numbered patterns carry, so no pair of buttons matches
    // it. The change is made in the block alone and the profile keeps its default.
    own.pattern = 0x00001234;
    WritePageSegment(own, block.data());
    // Recording has to start before the dialog opens, since the alarm belongs to the dialog's
    // reading of the block.
    ToneRecordingStart();
    const LONG result = runDialog(PSEG, block, [&](HWND dlg, ULONG) {
        EXPECT_TRUE(Checked(dlg, IDC_PSEG_DIAMOND));
        EXPECT_TRUE(Checked(dlg, IDC_PSEG_HIGH));
        // Nothing was clicked, so Apply writes back the pair that the dialog selected by itself.
        Command(dlg, IDC_PSEG_APPLY);
    });
    const std::vector<Tone> tones = ToneRecordingTake();
    ToneRecordingStop();
    EXPECT_EQ(tones.size(), 1u) << "the alarm";
    EXPECT_EQ(result, PXLPROP_DONE);
    EXPECT_EQ(ReadPageSegment(block.data()).pattern, 0xFFFF0000u) << "Diamond, High";
    EXPECT_EQ(ReadPageSegment(stored(PSEG, 12).data()).pattern, 0xFFFF0003u)
        << "Apply leaves the profile alone";
}

TEST_F(Dialogs, Bitmap11ApplyAndCancel) {
    std::vector<BYTE> block = stored(BMP11, 4);
    // Serves twice: as the block that Cancel must leave alone, and as the profile's content that
    // Apply must leave alone.
    const std::vector<BYTE> before = block;
    EXPECT_EQ(runDialog(BMP11, block,
                        [&](HWND dlg, ULONG) {
                            EXPECT_EQ(SpinText(dlg, IDC_BMP11_BITS), "24");
                            EXPECT_FALSE(Checked(dlg, IDC_BMP11_GREY));
                            Click(dlg, IDC_BMP11_GREY);
                            // Both controls are changed before Cancel; otherwise an unchanged
                            // block would prove nothing.
                            WinSendDlgItemMsg(dlg, IDC_BMP11_BITS, SPBM_SPINDOWN, MPFROMLONG(1),
                                              nullptr);
                            Command(dlg, IDC_CANCEL);
                        }),
              PXLPROP_CANCELLED);
    EXPECT_EQ(block, before) << "Cancel changes nothing";
    // Starts from the same block, still at its defaults, so the click turns grey on and one spin
    // down goes from 24 to 8.
    EXPECT_EQ(runDialog(BMP11, block,
                        [&](HWND dlg, ULONG) {
                            Click(dlg, IDC_BMP11_GREY);
                            WinSendDlgItemMsg(dlg, IDC_BMP11_BITS, SPBM_SPINDOWN, MPFROMLONG(1),
                                              nullptr);
                            EXPECT_EQ(SpinText(dlg, IDC_BMP11_BITS), "8");
                            Command(dlg, IDC_BMP11_APPLY);
                        }),
              PXLPROP_DONE);
    EXPECT_EQ(ReadBmp11(block.data()).bitsPerPel, 8);
    EXPECT_EQ(ReadBmp11(block.data()).grey, 1);
    EXPECT_EQ(stored(BMP11, 4), before) << "Apply keeps the profile";
}

// One pair of check boxes serves six forms, so the dialog has to put the boxes' state away when
// the selection moves and bring it back when the form is selected again. Form 2 is changed, left
// and revisited to show both halves of that.
TEST_F(Dialogs, Bitmap12KeepsEachFormsChecksAcrossSelections) {
    std::vector<BYTE> block = stored(BMP12, kBmp12PropertiesSize);
    EXPECT_EQ(
        runDialog(BMP12, block,
                  [&](HWND dlg, ULONG) {
                      EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(
                                    dlg, IDC_BMP12_FORMS, LM_QUERYITEMCOUNT, nullptr, nullptr)),
                                6);
                      EXPECT_TRUE(Checked(dlg, IDC_BMP12_INCLUDE)) << "the first form is included";
                      SelectForm(dlg, 2);
                      EXPECT_FALSE(Checked(dlg, IDC_BMP12_INCLUDE));
                      Click(dlg, IDC_BMP12_INCLUDE);
                      Click(dlg, IDC_BMP12_GREY);
                      SelectForm(dlg, 0);
                      EXPECT_TRUE(Checked(dlg, IDC_BMP12_INCLUDE));
                      EXPECT_FALSE(Checked(dlg, IDC_BMP12_GREY));
                      Click(dlg, IDC_BMP12_INCLUDE);  // form 0 out
                      SelectForm(dlg, 2);
                      EXPECT_TRUE(Checked(dlg, IDC_BMP12_INCLUDE)) << "form 2 kept its checks";
                      EXPECT_TRUE(Checked(dlg, IDC_BMP12_GREY));
                      // No other selection follows this click, so storing on a change of selection
                      // is not enough: Set must store the form still showing.
                      SelectForm(dlg, 5);
                      Click(dlg, IDC_BMP12_GREY);  // the selected form is stored at Set
                      Command(dlg, IDC_BMP12_SET);
                  }),
        PXLPROP_DONE);
    const DeviceForms forms = ReadBmp12(block.data());
    EXPECT_EQ(forms[0].include, 0);
    EXPECT_EQ(forms[2].include, 1);
    EXPECT_EQ(forms[2].grey, 1);
    EXPECT_EQ(forms[5].grey, 1);
    // Grey was clicked for form 5 but include was not, so the two checks are stored independently.
    EXPECT_EQ(forms[5].include, 0);
    // The name has no control among those used here and must come through the rewriting of the
    // block unharmed.
    EXPECT_STREQ(forms[2].name, "VGA");
    EXPECT_EQ(stored(BMP12, kBmp12PropertiesSize), block);
}

TEST_F(Dialogs, PostScriptCannotSwitchToColour) {
    for (USHORT mode : {PS_BLACKWHITE, PS_COLOR}) {
        SCOPED_TRACE(mode);
        std::vector<BYTE> block(4);
        // Built by hand instead of taken from the profile, because both colour modes are needed as
        // starting points.
        WritePostScript({mode, 0}, block.data());
        EXPECT_EQ(
            runDialog(PS, block,
                      [&](HWND dlg, ULONG) {
                          // The button is disabled even when the block already says colour; it
                          // then shows as checked, and Apply must hand that mode back unchanged.
                          EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dlg, IDC_PS_COLOR)));
                          EXPECT_EQ(Checked(dlg, IDC_PS_BLACKWHITE), mode == PS_BLACKWHITE);
                          EXPECT_EQ(Checked(dlg, IDC_PS_COLOR), mode == PS_COLOR);
                          Click(dlg, IDC_PS_ENCAPSULATED);
                          Command(dlg, IDC_PS_APPLY);
                      }),
            PXLPROP_DONE);
        EXPECT_EQ(ReadPostScript(block.data()).colorMode, mode);
        EXPECT_EQ(ReadPostScript(block.data()).encapsulated, 1);
    }
}

TEST_F(Dialogs, EscapeCancels) {
    std::vector<BYTE> block = stored(PS, 4);
    // No command is sent here: the key alone has to end the dialog, with the same result as the
    // Cancel button.
    EXPECT_EQ(runDialog(PS, block, [&](HWND dlg, ULONG) { WinTestKey(dlg, VK_ESC, 0, 0); }),
              PXLPROP_CANCELLED);
}

TEST_F(Dialogs, AWorkerThreadWithAQueueOpensTheDialog) {
    std::vector<BYTE> block = stored(BMP11, 4);
    std::atomic<bool> done{false};
    std::atomic<LONG> result{0};
    // Not atomic, unlike its neighbours: the worker sets it before opening the dialog, and the
    // hook is expected to read it on that same thread.
    std::thread::id worker;
    std::atomic<bool> hookOnWorker{false};
    // Set directly, since runDialog would open the dialog on the calling thread and this test
    // needs it on another.
    hook_ = [&](HWND dlg, ULONG) {
        hookOnWorker = std::this_thread::get_id() == worker;
        Click(dlg, IDC_BMP11_GREY);
        Command(dlg, IDC_BMP11_SET);
    };
    WinSetDialogHook(
        [](HWND dlg, ULONG id, void* self) { static_cast<Dialogs*>(self)->hook_(dlg, id); }, this);
    std::thread t([&] {
        worker = std::this_thread::get_id();
        HAB hab = WinInitialize(0);
        // A thread needs a message queue of its own before it can run a dialog.
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        result = PxlQueryFormatProperties(format(BMP11), block.data(), PXLPROP_DIALOG);
        WinDestroyMsgQueue(hmq);
        // Set last, after the result is stored and the queue is gone, so the waiting loop ends
        // when the worker has finished its work.
        done = true;
    });
    // Sleeps at least a millisecond a round, so a dialog that hangs is given ten seconds or more
    // before the test gives up.
    for (int i = 0; i < 10000 && !done; ++i) {  // the GUI thread keeps running meanwhile
        WinTestProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done) << "the worker's dialog did not end";
    t.join();
    // Taken away after the join, when the worker can no longer be inside the hook.
    WinSetDialogHook(nullptr, nullptr);
    EXPECT_EQ(result, PXLPROP_DONE);
    EXPECT_TRUE(hookOnWorker);
    EXPECT_EQ(ReadBmp11(stored(BMP11, 4).data()).grey, 1);
}

}  // namespace
