// The librarian's dialogs driven through their window messages and keys,
// on the real imaging library with the test handler libraries.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imaging/installer/librarian.h"
#include "imaging/installer/messages.h"
#include "imaging/shared/binding.h"
#include "imaging/shared/dither_patterns.h"
#include "imaging/shared/tests/dialog_helpers.h"
#include "imaging/shared/tests/imaging_env.h"
#include "platform/kernel/files.h"
#include "platform/profile/profile.h"
#include "platform/window/testing.h"

namespace {

using namespace imaging_test;

// One message box as the hook received it. The strings are copies, so a test can compare them
// after the box has been answered.
struct Box {
    std::string text, title;
    ULONG style;
};

// Plays the user for modal code. The message box hook records a box and answers OK at once; the
// dialog hook looks up the dialog's id in users_ and runs that function, which acts on the dialog
// and has to end it. A test therefore stays in Run until its functions have closed their dialogs.
class Librarian : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TESSARO_LIBPATH", TESSARO_BIN_DIR, 1);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        const auto& p = DefaultDitherPatterns();
        // The profile application thus exists before anything is installed. The first test relies
        // on that: the last removal has to delete this key too, or the application would still be
        // found.
        PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", p.data(),
                            static_cast<ULONG>(p.size()));
        ASSERT_EQ(PxlInitialize(hab_, &instance_), PxlOwnError(PXLERR_NONE));
        WinSetMessageBoxHook(
            [](PCSZ text, PCSZ title, ULONG style, void* self) {
                // The hook is a plain function pointer, so the lambda captures nothing and reaches
                // the fixture through self.
                static_cast<Librarian*>(self)->boxes_.push_back({text, title, style});
                return MBID_OK;
            },
            this);
        WinSetDialogHook(
            [](HWND dlg, ULONG id, void* self) {
                auto* me = static_cast<Librarian*>(self);
                // Handles what is already pending, so the user function does not look at a
                // half-started dialog.
                WinTestProcessEvents();
                auto it = me->users_.find(id);
                if (it != me->users_.end()) {
                    it->second(dlg);
                } else {
                    // A dialog nobody planned for fails the test and is dismissed, since no
                    // function would act in it.
                    ADD_FAILURE() << "dialog " << id << " was not expected";
                    WinDismissDlg(dlg, 0);
                }
            },
            this);
    }
    void TearDown() override {
        // The hooks go first because they hold a pointer to this fixture; the library ends before
        // the queue it was started with is destroyed.
        WinSetDialogHook(nullptr, nullptr);
        WinSetMessageBoxHook(nullptr, nullptr);
        PxlTerminate(instance_);
        WinDestroyMsgQueue(hmq_);
    }
    /// Runs the main dialog; users act in the dialogs by id.
    void Run(std::map<ULONG, std::function<void(HWND)>> users, HWND* help = nullptr) {
        // Replaces the users of an earlier call. The help handle goes in by address because
        // RunLibrarian can clear it; without one, a local null handle stands for "no help".
        users_ = std::move(users);
        HWND none = NULLHANDLE;
        RunLibrarian(hab_, instance_, help != nullptr ? help : &none);
    }
    /// The last box's text and caption, "" when none was shown since the last call.
    std::string LastBox() {
        if (boxes_.empty()) return "";
        const Box b = boxes_.back();
        // Forgets all boxes, not just the one returned, so a later size check counts from here.
        // Tests that look at boxes_ must do so before calling this.
        boxes_.clear();
        return b.text + "|" + b.title;
    }
    /// The Enter key in the dialog: the default button's command.
    static void Enter(HWND dlg) {
        // The key goes to the list and not to a button, so what happens depends on which button is
        // the default at that moment.
        WinTestKey(WinWindowFromID(dlg, IDC_LIBRARIES), VK_NEWLINE, '\r', 0);
        WinTestProcessEvents();
    }

    Environment env_;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HIAB instance_ = nullptr;
    std::vector<Box> boxes_;
    std::map<ULONG, std::function<void(HWND)>> users_;
};

TEST_F(Librarian, InstallAndUninstallFollowTheDefaultButton) {
    Run({{IDD_LIBRARIAN, [&](HWND dlg) {
              EXPECT_TRUE(Items(dlg, IDC_LIBRARIES).empty());
              for (USHORT id : {IDC_INSTALL, IDC_UNINSTALL, IDC_FORMATS})
                  EXPECT_FALSE(Enabled(dlg, id)) << id;
              EXPECT_FALSE(Enabled(dlg, IDC_HELP)) << "no help instance";

              // The command is sent although the button is disabled, which shows that the handler
              // itself checks for a missing name.
              Command(dlg, IDC_INSTALL);
              EXPECT_EQ(LastBox(), "A format handler DLL to install was not specified.|Error");

              WinSetDlgItemText(dlg, IDC_LIBRARY_NAME, "pxltest.dll");
              EXPECT_TRUE(Enabled(dlg, IDC_INSTALL));
              EXPECT_TRUE(Enabled(dlg, IDC_FORMATS));
              Enter(dlg);  // Install is the default now
              EXPECT_EQ(boxes_.size(), 1u);
              // The check above does not stop the test when it fails, so an empty vector must not
              // be indexed here.
              EXPECT_EQ(boxes_.empty() ? 0 : boxes_[0].style & MB_INFORMATION, MB_INFORMATION);
              EXPECT_EQ(LastBox(), "The format handler DLL was successfully installed.|Success");
              // "pxltest.dll" was typed and "PXLTEST" is listed: the name is kept in upper case
              // and without its extension.
              EXPECT_EQ(Items(dlg, IDC_LIBRARIES), std::vector<std::string>{"PXLTEST"});
              EXPECT_EQ(Text(dlg, IDC_LIBRARY_NAME), "");

              WinSetDlgItemText(dlg, IDC_LIBRARY_NAME, "PXLTEST");
              Command(dlg, IDC_INSTALL);
              EXPECT_EQ(LastBox(), "The format handler DLL is already installed.|Error");
              WinSetDlgItemText(dlg, IDC_LIBRARY_NAME, "pxltest2");
              Command(dlg, IDC_INSTALL);
              EXPECT_EQ(Items(dlg, IDC_LIBRARIES),
                        (std::vector<std::string>{"PXLTEST", "PXLTEST2"}));
              // Drops the success box of PXLTEST2, so a missing box after the uninstall would show
              // as "" and not as old text.
              LastBox();

              // Selecting an entry enables Uninstall and moves the default to it, just as typing a
              // name did for Install.
              Select(dlg, IDC_LIBRARIES, 1);
              EXPECT_TRUE(Enabled(dlg, IDC_UNINSTALL));
              Enter(dlg);  // Uninstall is the default now
              EXPECT_EQ(LastBox(), "The format handler DLL was successfully uninstalled.|Success");
              EXPECT_EQ(Items(dlg, IDC_LIBRARIES), std::vector<std::string>{"PXLTEST"});
              // The selection went with the removed entry, so the next uninstall has to select
              // again.
              EXPECT_FALSE(Enabled(dlg, IDC_UNINSTALL));

              Select(dlg, IDC_LIBRARIES, 0);
              Command(dlg, IDC_UNINSTALL);
              EXPECT_TRUE(Items(dlg, IDC_LIBRARIES).empty());
              ULONG size = 0;
              // A null key asks for the size of the whole application, so this fails only when no
              // key at all is left.
              EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Paxelware", nullptr, &size))
                  << "the last removal forgets the application at once";
              LastBox();
              Command(dlg, IDC_UNINSTALL);
              EXPECT_EQ(LastBox(), "A format handler DLL to uninstall was not specified.|Error");
              // With no name and no selection, Enter cancels the dialog, and that lets Run return.
              Enter(dlg);  // Cancel is the default again
          }}});
}

// Walks through three nested dialogs: Formats opens the list of formats, Enter there opens the
// details, and each function closes its own dialog so that control returns to the one below.
TEST_F(Librarian, FormatsAndDetailsOfALibrary) {
    ASSERT_EQ(PxlInstallHandler(instance_, "PXLTEST", 1), PxlOwnError(PXLERR_NONE));
    // Restarted so that the dialog works on an instance created after the install.
    PxlTerminate(instance_);
    ASSERT_EQ(PxlInitialize(hab_, &instance_), PxlOwnError(PXLERR_NONE));
    // Filled in the details dialog and compared after Run; if that dialog never opens they stay
    // empty and the comparisons fail.
    std::vector<std::string> attributes;
    std::string version, extension, author;
    Run({{IDD_LIBRARIAN,
          [&](HWND dlg) {
              EXPECT_EQ(Items(dlg, IDC_LIBRARIES), std::vector<std::string>{"PXLTEST"})
                  << "listed once for all its formats";
              // Each name fails at a different stage: the DLL does not load, it loads but is no
              // handler library, or it is one without formats. None of them may reach the formats
              // dialog.
              for (const char* bad : {"NOSUCHLIB", "PXLNONE", "PXLEMPTY"}) {
                  WinSetDlgItemText(dlg, IDC_LIBRARY_NAME, bad);
                  Command(dlg, IDC_FORMATS);
              }
              // One box for each bad name, in loop order; this must hold before the boxes are
              // indexed.
              ASSERT_EQ(boxes_.size(), 3u);
              EXPECT_EQ(boxes_[0].title, "Error loading DLL");
              EXPECT_EQ(boxes_[1].title, "Not a library");
              EXPECT_EQ(boxes_[2].title, "No formats");
              boxes_.clear();
              // Clears the last bad name, so that the selected entry is the library meant.
              WinSetDlgItemText(dlg, IDC_LIBRARY_NAME, "");
              Select(dlg, IDC_LIBRARIES, 0);
              Command(dlg, IDC_FORMATS);
              Command(dlg, IDC_CANCEL);
          }},
         {IDD_FORMATS,
          [&](HWND dlg) {
              EXPECT_EQ(Text(dlg, IDC_FORMATS_LIBRARY), "PXLTEST");
              const std::vector<std::string> formats = Items(dlg, IDC_FORMATS_LIST);
              ASSERT_FALSE(formats.empty());
              EXPECT_EQ(formats[0], "Test Raster");
              // Enter in the list opens the details dialog, whose function runs before this call
              // sequence goes on to Cancel.
              WinTestKey(WinWindowFromID(dlg, IDC_FORMATS_LIST), VK_NEWLINE, '\r', 0);
              WinTestProcessEvents();
              Command(dlg, IDC_CANCEL);
          }},
         {IDD_DETAILS, [&](HWND dlg) {
              EXPECT_EQ(Text(dlg, IDC_DETAIL_NAME), "Test Raster");
              extension = Text(dlg, IDC_DETAIL_EXTENSION);
              version = Text(dlg, IDC_DETAIL_VERSION);
              author = Text(dlg, IDC_DETAIL_AUTHOR);
              attributes = Items(dlg, IDC_DETAIL_ATTRIBUTES);
              Command(dlg, IDC_OK);
          }}});
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(extension, "TRS");
    EXPECT_EQ(version, "1.00");
    EXPECT_EQ(author, "Tessaro");
    EXPECT_EQ(attributes, (std::vector<std::string>{"Loadable", "Saveable", "Raster image format"}))
        << "load and save recomputed from the procedures";
}

TEST_F(Librarian, HelpShowsThePanelsAndAHelpErrorEndsHelp) {
    ::setenv("TESSARO_HELP_PATH", PXLINSTA_HELP_DIR, 1);
    HELPINIT init{};
    // The table ties the dialogs to their panels; the main dialog's extended help is expected to
    // be panel 256.
    init.phtHelpTable = kLibrarianHelp;
    init.pszHelpWindowTitle = "Paxelware Format Librarian";
    init.pszHelpLibraryName = "PXLINSTA.HLP";
    HWND help = WinCreateHelpInstance(hab_, &init);
    ASSERT_NE(help, NULLHANDLE) << init.ulReturnCode;
    Run({{IDD_LIBRARIAN,
          [&](HWND dlg) {
              ASSERT_TRUE(Enabled(dlg, IDC_HELP));
              Command(dlg, IDC_HELP);
              WinTestProcessEvents();
              EXPECT_EQ(WinTestQueryHelpPanel(help), 256u) << "the main dialog's extended help";
              // Plays the Help Manager reporting an error. The dialog must show the code as eight
              // hex digits, disable Help and clear the caller's handle, which is checked after
              // Run.
              WinSendMsg(dlg, HM_ERROR, MPFROMLONG(HMERR_PANEL_NOT_FOUND), nullptr);
              EXPECT_EQ(LastBox(),
                        "The Help Manager reports the following error: 0000100C.  Help will no "
                        "longer be provided.|Help error");
              EXPECT_FALSE(Enabled(dlg, IDC_HELP));
              Command(dlg, IDC_CANCEL);
          }}},
        &help);
    EXPECT_EQ(help, NULLHANDLE) << "help ended, its instance destroyed";
}

}  // namespace
