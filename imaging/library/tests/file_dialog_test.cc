// The file dialog driven through its window messages on drive S: of the
// test: names typed and chosen, the lists its thread fills, the formats.
#include <filesystem>
#include <functional>

#include "imaging/library/dialog_ids.h"
#include "imaging/library/file_names.h"
#include "imaging/library/tests/library_env.h"
#include "imaging/shared/segments.h"
#include "imaging/shared/tests/dialog_helpers.h"
#include "platform/kernel/files.h"
#include "platform/window/testing.h"

namespace {

using namespace imaging_test;

// Drives the modal file dialog from inside. Run installs a dialog hook and calls PxlFileDialog;
// the hook receives the dialog window, waits for its lists and then runs the test's script, which
// types, selects and presses buttons. Run returns when the dialog has ended. Properties dialogs
// opened by the script arrive at the same hook and go to properties_, which a test must set before
// calling Run.
class FileDialog : public Library {
  protected:
    void SetUp() override {
        Library::SetUp();
        ::unsetenv("TESSARO_DRIVE_Q");
        // The mixed case of the extensions matters: a.gif and b.GIF must both match *.gif. Drive Q
        // is left undefined above so that a test can name an invalid drive.
        env_.write("IMG/a.gif", "GIF89a");
        env_.write("IMG/b.GIF", "GIF89a");
        env_.write("IMG/c.bmp", "BM");
        std::filesystem::create_directories(env_.host("IMG/SUB"));
        env_.write("top.bmp", "BM");
        // The handlers are installed through an instance that is stopped again. The installation
        // outlasts it, and the instance each test starts later finds the formats.
        HIAB installer = Start();
        ASSERT_EQ(PxlInstallHandler(installer, "PXLFMT16", 1), kOk);
        ASSERT_EQ(PxlInstallHandler(installer, "PXLTEST", 1), kOk);
        Stop(installer);
    }
    void TearDown() override {
        // The dialog hook holds a pointer to this fixture, so it is removed before the fixture
        // goes away. The message box hook is removed as well, so that neither reaches the next
        // test.
        WinSetDialogHook(nullptr, nullptr);
        WinSetMessageBoxHook(nullptr, nullptr);
        Library::TearDown();
    }
    // Shows the dialog with the given settings and lets user act in it. The return value is that
    // of PxlFileDialog: 1 when a name was accepted, 0 when the dialog was cancelled.
    ULONG Run(HIAB instance, PXLFILEDLG& settings, std::function<void(HWND)> user) {
        user_ = std::move(user);
        ran_ = false;
        // The hook is a plain function pointer, so the lambda cannot capture anything. It gets the
        // fixture through the void pointer, which is why the script is kept in a member.
        WinSetDialogHook(
            [](HWND dlg, ULONG id, void* self) {
                auto* me = static_cast<FileDialog*>(self);
                // Any id other than the two file dialogs is taken for a properties dialog. It
                // opens while the script is still running, so this branch is entered inside the
                // call to user_ below.
                if (id != IDD_OPEN && id != IDD_SAVE) {  // a format's properties dialog
                    WinTestProcessEvents();
                    if (me->properties_)
                        me->properties_(dlg);
                    else
                        WinDismissDlg(dlg, 0);
                    return;
                }
                // An assertion that fails in a script leaves just the script, and a dialog that
                // never opened would skip it altogether. Tests check ran_ to notice the second
                // case.
                me->ran_ = true;
                // The lists are filled by another thread, so a script that read them at once could
                // find them empty or half filled.
                me->WaitForLists(dlg);
                me->user_(dlg);
            },
            this);
        return PxlFileDialog(instance, HWND_DESKTOP, HWND_DESKTOP, &settings);
    }
    /// Waits (bounded) until the fill thread is done: Open is enabled again.
    void WaitForLists(HWND dlg) {
        // Pumping messages while waiting lets the dialog handle what the fill thread sends. After
        // 5000 ms the check fails, but the script goes on.
        EXPECT_TRUE(WinTestPumpUntil(
            hab_, [dlg] { return WinIsWindowEnabled(WinWindowFromID(dlg, IDC_FILE_OK)) != FALSE; },
            5000))
            << "the lists are filled";
    }
    /// Types text into the name field and presses Open (or Save).
    void Enter(HWND dlg, const std::string& text) {
        WinSetDlgItemText(dlg, IDC_FILE_NAME, text.c_str());
        // The message is the one a mouse click on the button would cause, so the dialog takes its
        // normal path.
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(IDC_FILE_OK),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        // Entering a pattern or a directory refills the lists, so the next line of a script may
        // read them straight away.
        WaitForLists(dlg);
        // When PXL_DIALOG_SHOTS names a directory, the dialog is drawn to file.png there. Each
        // call overwrites the picture, so the last one remains.
        if (const char* shots = std::getenv("PXL_DIALOG_SHOTS"))
            WinTestRenderToFile(dlg, (std::string(shots) + "/file.png").c_str());
    }
    // Selects by text, because positions depend on the formats installed and on the drives
    // present. An item that is not listed is reported as a failure and the selection stays as it
    // was.
    static void Select(HWND dlg, USHORT id, const std::string& item) {
        const std::vector<std::string> items = Items(dlg, id);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == item) {
                // This member hides the helper of the same name, so the helper has to be called
                // with its namespace.
                imaging_test::Select(dlg, id, static_cast<SHORT>(i));
                return;
            }
        ADD_FAILURE() << item << " is not listed";
    }

    std::function<void(HWND)> user_;
    std::function<void(HWND)> properties_;
    bool ran_ = false;
};

TEST_F(FileDialog, OpenMovesThroughDrivesAndDirectoriesAndDeterminesTheFormat) {
    HIAB instance = Start();
    PXLFILEDLG settings{};
    settings.fOpen = 1;
    const ULONG result = Run(instance, settings, [&](HWND dlg) {
        const std::vector<std::string> formats = Items(dlg, IDC_FILE_FORMAT);
        ASSERT_FALSE(formats.empty());
        EXPECT_EQ(formats[0], "(Determine the file format)");
        EXPECT_NE(std::find(formats.begin(), formats.end(), "CompuServe GIF"), formats.end());
        EXPECT_EQ(std::find(formats.begin(), formats.end(), "Postscript"), formats.end())
            << "saves only";
        EXPECT_FALSE(Enabled(dlg, IDC_FILE_PROPERTIES));
        EXPECT_EQ(Text(dlg, IDC_FILE_NAME), "*.*");

        // The drive letter is shown in upper case, while the directory keeps the spelling that was
        // typed, though the directory was created as IMG.
        Enter(dlg, "s:\\img\\*.gif");
        EXPECT_EQ(Text(dlg, IDC_FILE_DIRECTORY), "S:\\img");
        EXPECT_EQ(Items(dlg, IDC_FILE_FILES), (std::vector<std::string>{"a.gif", "b.GIF"}));
        const std::vector<std::string> dirs = Items(dlg, IDC_FILE_DIRECTORIES);
        // The three directory entries are followed by at least one drive, hence four or more. The
        // number of drives depends on the environment, so S: is searched for and not expected at a
        // fixed place.
        ASSERT_GE(dirs.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(dirs.begin(), dirs.begin() + 3),
                  (std::vector<std::string>{".", "..", "SUB"}));
        EXPECT_NE(std::find(dirs.begin(), dirs.end(), "[S:]"), dirs.end());

        // Selecting a directory just writes it into the name field in front of the current
        // pattern; the place changes when Open is pressed.
        Select(dlg, IDC_FILE_DIRECTORIES, "..");
        EXPECT_EQ(Text(dlg, IDC_FILE_NAME), "..\\*.gif");
        // The message is sent directly because Enter would replace the text that the selection put
        // into the name field.
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(IDC_FILE_OK), nullptr);
        WaitForLists(dlg);
        EXPECT_EQ(Text(dlg, IDC_FILE_DIRECTORY), "S:\\");
        const std::vector<std::string> root = Items(dlg, IDC_FILE_DIRECTORIES);
        ASSERT_GE(root.size(), 2u);
        EXPECT_EQ(root[0], ".");
        EXPECT_EQ(root[1], "IMG") << "no \"..\" at the root";
        // The pattern is still *.gif after the move, and the root holds top.bmp alone.
        EXPECT_TRUE(Items(dlg, IDC_FILE_FILES).empty());

        Enter(dlg, "img");  // an existing directory: into it with the pattern
        EXPECT_EQ(Text(dlg, IDC_FILE_DIRECTORY), "S:\\img");
        Select(dlg, IDC_FILE_FILES, "b.GIF");
        EXPECT_EQ(Text(dlg, IDC_FILE_NAME), "b.GIF");
        // This press ends the dialog, so there are no lists left to wait for.
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(IDC_FILE_OK), nullptr);
    });
    EXPECT_TRUE(ran_);
    EXPECT_EQ(result, 1u);
    EXPECT_STREQ(settings.szFileName, "S:\\img\\b.GIF");
    EXPECT_EQ(settings.format, nullptr) << "(Determine the file format)";
    EXPECT_EQ(settings.properties, nullptr);
}

TEST_F(FileDialog, SaveAppendsTheFormatsExtensionAndHandsOverItsProperties) {
    HIAB instance = Start();
    PXLFILEDLG settings{};
    settings.fOpen = 0;
    std::snprintf(settings.szFileName, sizeof settings.szFileName, "S:\\*.*");
    const ULONG result = Run(instance, settings, [&](HWND dlg) {
        const std::vector<std::string> formats = Items(dlg, IDC_FILE_FORMAT);
        EXPECT_EQ(std::find(formats.begin(), formats.end(), "(Determine the file format)"),
                  formats.end());
        EXPECT_NE(std::find(formats.begin(), formats.end(), "Postscript"), formats.end());
        EXPECT_EQ(Text(dlg, IDC_FILE_NAME), "S:\\*.*") << "the caller's name";
        // Pressing Save with a wildcard in the name lists the matching files and keeps the dialog
        // open.
        Enter(dlg, Text(dlg, IDC_FILE_NAME));
        EXPECT_EQ(Items(dlg, IDC_FILE_FILES), (std::vector<std::string>{"top.bmp"}));
        // Choosing a format turns the name into a pattern with that format's extension, and the
        // Properties button becomes available.
        Select(dlg, IDC_FILE_FORMAT, "Tessaro 1.1 Bitmap");
        EXPECT_EQ(Text(dlg, IDC_FILE_NAME), "*.BMP");
        EXPECT_TRUE(Enabled(dlg, IDC_FILE_PROPERTIES));
        // The name has no period, so the chosen format's extension is added and the result is
        // picture.BMP. This press also ends the dialog.
        Enter(dlg, "picture");
    });
    EXPECT_TRUE(ran_);
    ASSERT_EQ(result, 1u);
    EXPECT_STREQ(settings.szFileName, "S:\\picture.BMP");
    ASSERT_NE(settings.format, nullptr);
    FORMATINFO info{};
    PxlQueryFormatInfo(settings.format, &info);
    EXPECT_STREQ(info.szShortName, "Tessaro 1.1 Bitmap");
    ASSERT_NE(settings.properties, nullptr) << "a block of the caller's own";
    // The first call, with a null buffer, returns the size of the properties; the second fills a
    // buffer of that size.
    std::vector<BYTE> stored(PxlQueryFormatProperties(settings.format, nullptr, PXLPROP_QUERY));
    PxlQueryFormatProperties(settings.format, stored.data(), PXLPROP_QUERY);
    EXPECT_EQ(std::memcmp(settings.properties, stored.data(), stored.size()), 0);
    // The properties block passes to the caller, who has to free it with PxlFreeSegment.
    PxlFreeSegment(settings.properties);
}

TEST_F(FileDialog, PropertiesChangedInTheDialogAreTheOnesHandedOver) {
    HIAB instance = Start();
    PXLFILEDLG settings{};
    std::snprintf(settings.szFileName, sizeof settings.szFileName, "S:\\*.*");
    bool shown = false;
    // This script is called in the middle of the file dialog's script, when that one sends the
    // command for Properties.
    properties_ = [&](HWND dlg) {  // the 1.1 bitmap's dialog: grey, this time only
        shown = true;
        Click(dlg, 513);
        Command(dlg, 515);
    };
    ASSERT_EQ(Run(instance, settings,
                  [&](HWND dlg) {
                      // The format has to be selected first, since the Properties button acts on
                      // the selected format.
                      Select(dlg, IDC_FILE_FORMAT, "Tessaro 1.1 Bitmap");
                      Command(dlg, IDC_FILE_PROPERTIES);
                      Enter(dlg, "S:\\grey.bmp");
                  }),
              1u);
    EXPECT_TRUE(shown);
    EXPECT_STREQ(settings.szFileName, "S:\\grey.bmp") << "a name with a period keeps it";
    ASSERT_NE(settings.properties, nullptr);
    const LONG size = PxlQueryFormatProperties(settings.format, nullptr, PXLPROP_QUERY);
    std::vector<BYTE> stored(static_cast<size_t>(size));
    PxlQueryFormatProperties(settings.format, stored.data(), PXLPROP_QUERY);
    // The stored properties are read again after the dialog has ended. They differ from the block
    // handed over, so the choice applied to this call without being stored.
    EXPECT_NE(std::memcmp(settings.properties, stored.data(), stored.size()), 0)
        << "the dialog's choice, not the stored properties";
    PxlFreeSegment(settings.properties);
}

TEST_F(FileDialog, AnInvalidDriveChangesNothingAndCancelReturnsZero) {
    HIAB instance = Start();
    // Static, because the hook is a lambda without captures and could not reach a local variable.
    static std::string shown;
    WinSetMessageBoxHook(
        [](PCSZ text, PCSZ title, ULONG, void*) {
            shown = std::string(text) + "|" + title;
            return MBID_OK;
        },
        nullptr);
    PXLFILEDLG settings{};
    settings.fOpen = 1;
    const ULONG result = Run(instance, settings, [&](HWND dlg) {
        // Goes to a known place first, so that the failed change of drive can be seen to leave
        // both the directory and the file list alone.
        Enter(dlg, "S:\\IMG\\*.bmp");
        Enter(dlg, "q:*.*");
        // Text and caption come from the string table through the paired ids for an invalid disk.
        EXPECT_EQ(shown, "An invalid disk drive was indicated|Invalid disk");
        EXPECT_EQ(Text(dlg, IDC_FILE_DIRECTORY), "S:\\IMG");
        EXPECT_EQ(Items(dlg, IDC_FILE_FILES), (std::vector<std::string>{"c.bmp"}));
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(IDC_CANCEL), nullptr);
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(settings.szFileName[0], 0);
}

// A typed name is split into a drive, a path and a pattern. The text after the last backslash or
// colon is the pattern, and *.* stands in when there is none. The directory flag says whether a
// path was given: "D:" names just a drive, while "\*.bmp" gives the path "\" for the root.
TEST(FileNames, TypedNamesChangeThePlace) {
    const struct {
        const char* text;
        char drive;
        bool directory;
        const char* path;
        const char* pattern;
    } kCases[] = {
        {"", 0, false, "", "*.*"},           {"c:img\\*.gif", 'C', true, "img", "*.gif"},
        {"\\*.bmp", 0, true, "\\", "*.bmp"}, {"..\\", 0, true, "..", "*.*"},
        {"D:", 'D', false, "", "*.*"},       {"a\\b\\x?.*", 0, true, "a\\b", "x?.*"},
    };
    for (const auto& c : kCases) {
        const PlaceChange change = ParsePlaceChange(c.text);
        EXPECT_EQ(change.drive, c.drive) << c.text;
        EXPECT_EQ(change.directory, c.directory) << c.text;
        EXPECT_EQ(change.path, c.path) << c.text;
        EXPECT_EQ(change.pattern, c.pattern) << c.text;
    }
    FilePlace place{'S', "IMG\\SUB"};
    // From IMG\SUB two steps up reach the root, the third stays there, OTHER is entered and the
    // final "." changes nothing.
    EnterDirectory(place, "..\\..\\..\\OTHER\\.");
    EXPECT_EQ(place.directory, "OTHER") << "not past the root";
    EXPECT_EQ(PlacePrefix(place), "S:\\OTHER\\");
    EXPECT_EQ(FullFileName(place, "x.bmp"), "S:\\OTHER\\x.bmp");
    // A relative name starts at the place's directory, so ".." leads from OTHER to the root. A
    // leading backslash starts at the root of the same drive, and a name with another drive, like
    // "t:y", starts at the root of that drive.
    EXPECT_EQ(FullFileName(place, "..\\x.bmp"), "S:\\x.bmp");
    EXPECT_EQ(FullFileName(place, "\\A\\x.bmp"), "S:\\A\\x.bmp");
    EXPECT_EQ(FullFileName(place, "t:y"), "T:\\y");
}

}  // namespace
