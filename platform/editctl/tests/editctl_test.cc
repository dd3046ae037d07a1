// The edit control offscreen: text, lines, marks that follow text,
// attributes, visibility by lines and word breaks.
#include "platform/editctl/editctl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The application lives from the first test to the end of the test run; Qt
// wants it gone before main returns.
QApplication* application = nullptr;
class QtEnvironment : public ::testing::Environment {
  public:
    void TearDown() override {
        delete application;
        application = nullptr;
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment object.
const auto* qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QApplication* app() {
    // QApplication keeps references to argc and argv for its whole life, so they must be static.
    static int argc = 1;
    static char name[] = "editctl_tests";
    static char* argv[] = {name, nullptr};
    if (!application) application = new QApplication(argc, argv);
    return application;
}

// Each test gets a fresh view, and its breakpoint notifications collect in notes.
class EditControl : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        view = std::make_unique<MleView>(nullptr, 4098, [this](USHORT code, ULONG kind, LONG pos) {
            notes.push_back({code, kind, pos});
        });
        view->widget()->resize(400, 300);
    }
    // Appends, so a test can take textLength() beforehand as the start of the text it adds.
    void put(const char* text) { view->insert(view->textLength(), text, std::strlen(text)); }
    bool lineVisible(int line) {
        auto* edit = static_cast<QPlainTextEdit*>(view->widget());
        // Asks the document's block directly, since MleView has no query for visibility. Lines
        // count from 1, blocks from 0.
        return edit->document()->findBlockByNumber(line - 1).isVisible();
    }
    struct Note {
        USHORT code;
        ULONG kind;
        LONG pos;
    };
    std::vector<Note> notes;
    std::unique_ptr<MleView> view;
};

TEST_F(EditControl, LinesAndPositions) {
    put("first\r\nsecond line\r\nthird");
    // 5 + 1 + 11 + 1 + 5 characters, each CR LF counted once.
    EXPECT_EQ(view->textLength(), 23);  // a line end is one character
    EXPECT_EQ(view->positionOfLine(1), 0);
    EXPECT_EQ(view->positionOfLine(2), 6);
    EXPECT_EQ(view->positionOfLine(9), -1);
    EXPECT_EQ(view->lineOfPosition(8), 2);
    MleRange r = view->lineRange(8);
    EXPECT_EQ(r.begin, 6);
    // The line starts at 6 and has 11 characters; its line end at 17 is left out.
    EXPECT_EQ(r.end, 17);
    EXPECT_EQ(view->lineText(8), "second line");
    EXPECT_EQ(view->exportRange(0, 12), "first\nsecond");
    view->setSelection(3, 9);
    EXPECT_EQ(view->querySelection().begin, 3);
    EXPECT_EQ(view->querySelection().end, 9);
    EXPECT_EQ(view->lineOfPosition(-1), 2);  // the caret
    // Six characters are \"first\" and its line end, so the second line moves up to position 0.
    view->remove(0, 6);
    EXPECT_EQ(view->lineText(0), "second line");
}

TEST_F(EditControl, MarksFollowTheirTextAndAttributesChangeEveryMark) {
    put("aaa\nbbb\nccc\n");
    MleFormat red;
    red.valid = MleFormat::FOREGROUND;
    red.foreground = 2;
    ULONG attr = view->createAttribute(red);
    ULONG m = view->mark(4, 7, attr);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(view->mark(0, 1, 999), 0u);  // unknown attribute
    view->insert(0, "new\n", 4);           // text before the mark moves it
    auto* edit = static_cast<QPlainTextEdit*>(view->widget());
    QTextCursor c(edit->document());
    // The mark over 4..7 has moved to 8..11. charFormat() reports the character before the cursor,
    // here the first b at 8.
    c.setPosition(9);  // inside "bbb", now on line 3
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
    red.foreground = 4;
    ASSERT_TRUE(view->setAttribute(attr, red));
    c.setPosition(9);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 255, 0));
    view->unmark(m);
    c.setPosition(9);
    // The attribute still exists after unmark, but the text has lost its colour.
    EXPECT_NE(c.charFormat().foreground().color(), QColor(0, 255, 0));
    MleFormat got;
    EXPECT_TRUE(view->queryAttribute(attr, &got));
    EXPECT_EQ(got.foreground, 4);
    EXPECT_FALSE(view->queryAttribute(999, &got));
}

TEST_F(EditControl, HiddenAttributesAndDefaultFormatHideWholeLines) {
    MleFormat shown;
    // Visibility stays 0 with its valid bit set, which means explicitly shown. Such a mark
    // overrides a hidden default, as the last check needs.
    shown.valid = MleFormat::VISIBILITY;
    ULONG err = view->createAttribute(shown);
    put("out one\n");
    LONG p = view->textLength();
    put("err one\n");
    // The first line takes 8 characters, so the mark covers 8..16, line end included.
    view->mark(p, p + 8, err);
    put("trace\n");  // unmarked: default format
    MleFormat hidden = shown;
    hidden.visibility = 2;
    view->setAttribute(err, hidden);
    EXPECT_TRUE(lineVisible(1));
    EXPECT_FALSE(lineVisible(2));
    EXPECT_TRUE(lineVisible(3));
    p = view->textLength();
    // The text has to be inserted before it can be marked, as mark() clamps its range to the
    // existing text.
    put("err two\n");  // later text of a hidden stream is hidden too
    view->mark(p, p + 8, err);
    EXPECT_FALSE(lineVisible(4));
    view->setAttribute(err, shown);
    EXPECT_TRUE(lineVisible(2));
    EXPECT_TRUE(lineVisible(4));
    // Starts from the current format because setFormat replaces all fields.
    MleFormat def = view->queryFormat();
    def.valid |= MleFormat::VISIBILITY;
    def.visibility = 2;
    view->setFormat(def);
    EXPECT_FALSE(lineVisible(3));
    EXPECT_TRUE(lineVisible(2));
}

// Breaks at spaces alone, so the dots stay inside the word: position 6 in the test's text gives
// 4..12, \"stem.i.j\".
void wordOf(const char* text, size_t length, size_t p, size_t* start, size_t* end) {
    *start = p;
    while (*start > 0 && text[*start - 1] != ' ') --*start;
    *end = p;
    while (*end < length && text[*end] != ' ') ++*end;
}

TEST_F(EditControl, DoubleClickUsesTheWordBreakFunctionAndCtrlClickNotifies) {
    put("say stem.i.j now");
    view->setWordBreak(wordOf);
    view->widget()->show();
    auto* edit = static_cast<QPlainTextEdit*>(view->widget());
    QTextCursor c(edit->document());
    c.setPosition(6);
    // The caret's rectangle at position 6 gives a point that the view maps back to position 6.
    QPoint at = edit->cursorRect(c).center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at),
                    edit->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // Sent to the viewport, because a scroll area receives its mouse events there and passes them
    // to the view's handlers.
    QApplication::sendEvent(edit->viewport(), &dbl);
    EXPECT_EQ(edit->textCursor().selectedText().toStdString(), "stem.i.j");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                      edit->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(edit->viewport(), &press);
    // Exactly one note also shows that the double-click before it did not notify.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, MLN_BREAKPOINT);
    EXPECT_EQ(notes[0].kind, 1u);
    EXPECT_EQ(notes[0].pos, 6);
}

// Pels of the view as shown, above and below y, near colour c (glyph edges blend).
std::pair<int, int> pelsOf(MleView& view, QColor c, int y) {
    QImage image = view.widget()->grab().toImage();
    // Counts rows above y in first and the others in second.
    std::pair<int, int> n{0, 0};
    for (int row = 0; row < image.height(); ++row)
        for (int x = 0; x < image.width(); ++x) {
            QColor p = image.pixelColor(x, row);
            // Each channel may differ by less than 60, so (200, 50, 50) still counts as pure red.
            if (std::abs(p.red() - c.red()) < 60 && std::abs(p.green() - c.green()) < 60 &&
                std::abs(p.blue() - c.blue()) < 60)
                ++(row < y ? n.first : n.second);
        }
    return n;
}

TEST_F(EditControl, ANewTextColourRecoloursTheTextAlreadyShown) {
    MleFormat visibleOnly;
    visibleOnly.valid = MleFormat::VISIBILITY;
    ULONG attr = view->createAttribute(visibleOnly);  // marks text without a colour of its own
    put("MMMM plain\n");
    LONG p = view->textLength();
    put("MMMM marked\n");
    view->mark(p, view->textLength(), attr);
    auto* edit = static_cast<QPlainTextEdit*>(view->widget());
    QTextCursor second(edit->document()->findBlockByNumber(1));
    // The top of the second line splits the image: unmarked text above, marked text below.
    int y = edit->cursorRect(second).top();
    QColor red(255, 0, 0);
    // Establishes that no red is on screen beforehand, so the later counts come from the new
    // colour.
    EXPECT_EQ(pelsOf(*view, red, y), std::make_pair(0, 0));
    view->setPresParam(PP_FOREGROUNDCOLORINDEX, 2);
    auto [plain, marked] = pelsOf(*view, red, y);
    EXPECT_GT(plain, 20);
    EXPECT_GT(marked, 20);
    MleFormat f = view->queryFormat();  // the default format's colour does the same
    f.valid |= MleFormat::FOREGROUND;
    f.foreground = 4;
    view->setFormat(f);
    // No red may remain once the format's colour has replaced the parameter set before.
    EXPECT_EQ(pelsOf(*view, red, y), std::make_pair(0, 0));
    EXPECT_GT(pelsOf(*view, QColor(0, 255, 0), y).first, 20);
}

TEST_F(EditControl, MessagesReachTheOperations) {
    put("one\ntwo\n");
    EXPECT_EQ(view->message(MRQM_TEXTLENGTH, 0, 0), 8u);
    EXPECT_EQ(view->message(MRQM_POSOFLINE, 2, 0), 4u);
    EXPECT_EQ(view->message(MRQM_LINEOFPOS, 5, 0), 2u);
    // Start 0 and length 4 remove \"one\" with its line end.
    view->message(MRQM_DELETE, 0, 4);
    EXPECT_EQ(view->lineText(0), "two");
}

}  // namespace
