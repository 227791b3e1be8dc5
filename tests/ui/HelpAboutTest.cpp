// SPDX-License-Identifier: Apache-2.0
#include "WindowFixture.h"

#include "ui/Geometry.h"
#include "ui/HelpWindow.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <cstdlib>

namespace {

// Drives the Help and About windows from the main window's menus and checks their text, placement,
// focus, keys and lifetime. A test opens a window with triggerMenu, finds it or its controls by
// object name and sends clicks or keys. Destruction is deferred, so tests call settle before they
// ask a QPointer whether the window is gone. The help text here is a separate copy that must equal
// ui::HelpWindow::kText to the character, CRLF included. A parameterised suite repeats the closing
// of About for each way to do it, and the icon test runs without a window.
constexpr const char* kHelpText =
    "This application demonstrates how to Twinfeed work.\r\n"
    "\r\n"
    "twinfeed.ini file give 3 line: source queue (SQ), target queue1\r\n"
    "(TQ1) and target queue2 (TQ2). You also can enter a queue names \r\n"
    "on the default queue manager in the queue boxes and \r\n"
    "click Start button.\r\n"
    "twinfeed.ini for initial settin must be together with twinfeed.exe file.\r\n"
    "Max speed is no more 30 message per second.\r\n"
    "\r\n"
    "Programm take message from SQ and put it in TQ1 and TQ2.\r\n"
    "All Comp and Reason codes are shown in the API RC label \r\n"
    "(Application Programming Interface Return Code).\r\n"
    "You must set regional setting as h:mm:ss tt for clear time work.\r\n";

class HelpAboutTest : public WindowFixture {
protected:
    // GoogleTest builds a new fixture for each test, so each body starts with its own main window
    // shown and loaded.
    HelpAboutTest() { showAndLoad(); }

    // Hidden windows are counted too, so a second window that was made but not shown would still
    // be noticed.
    QList<QWidget*> windowsNamed(const char* name) const
    {
        QList<QWidget*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name) {
                found << widget;
            }
        }
        return found;
    }

    // Runs the deferred deletes of windows closed for good.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The controls of a window stand where the table says, in a client area of its size.
    void expectPlaced(QWidget& dialog, const char* windowName)
    {
        EXPECT_EQ(dialog.size(), ui::clientSize(windowName, dialog));
        for (const ui::Placement& placement : ui::placements()) {
            // Skips rows of other windows and the window's own row, where name and window are
            // equal; its size is checked above.
            if (std::strcmp(placement.window, windowName) != 0 ||
                std::strcmp(placement.name, windowName) == 0) {
                continue;
            }
            // Only direct children, because geometry() is relative to the parent: a nested control
            // would be measured from another origin than the table's.
            auto* control = dialog.findChild<QWidget*>(placement.name, Qt::FindDirectChildrenOnly);
            // ASSERT leaves only this helper; the calling test goes on after the failure.
            ASSERT_TRUE(control) << placement.name;
            EXPECT_EQ(control->geometry(), ui::toPixels(placement.rect, dialog)) << placement.name;
        }
    }
};

TEST_F(HelpAboutTest, HelpTwiceGivesOneWindowAndOkOnlyHidesIt)
{
    triggerMenu("Help");
    triggerMenu("Help");
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(windowsNamed("frmHelp").size(), 1);
    QPointer<QWidget> help = windowsNamed("frmHelp").front();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(window.isEnabled()) << "not modal";

    // Moved off its opening position, so that the last check can tell a window shown again from
    // one that was placed anew.
    help->move(help->pos() + QPoint(40, 30));
    const QPoint moved = help->pos();
    click("okButton");
    // Runs a delete that the click might have scheduled; without it, a window about to be
    // destroyed would pass as merely hidden.
    settle();
    ASSERT_TRUE(help) << "hidden, not destroyed";
    EXPECT_FALSE(help->isVisible());

    triggerMenu("Help");
    // Compares pointers: it must be the same window, not an equal one.
    EXPECT_EQ(windowsNamed("frmHelp"), QList<QWidget*>({help.data()}));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->pos(), moved) << "shown again as it was left";
}

// Enter on Help's focused OK closes it as a click does; Enter in its text does not.
TEST_F(HelpAboutTest, EnterOnHelpsFocusedOkHidesIt)
{
    triggerMenu("Help");
    QWidget* help = find("frmHelp");
    QTest::keyClick(find("Text1"), Qt::Key_Return);
    EXPECT_TRUE(help->isVisible());
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Shows Help again for the second key, since the first pass hid it. Key_Return is the main
        // key, Key_Enter the keypad's.
        triggerMenu("Help");
        find("okButton")->setFocus();
        QTest::keyClick(help->focusWidget(), Qt::Key(key));
        EXPECT_FALSE(help->isVisible()) << key;
    }
}

// Tab leaves the title text for OK, as it leaves every other control of the window.
TEST_F(HelpAboutTest, TabGoesRoundAboutFromTheTitleTextToOk)
{
    triggerMenu("mnuAbout");
    QWidget* about = find("aboutDialog");
    QStringList order;
    // Five steps over four controls: the name is noted before each Tab, so the second cmdOK proves
    // that the round closes.
    for (int step = 0; step < 5; ++step) {
        order << about->focusWidget()->objectName();
        QTest::keyClick(about->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, QStringList({"cmdOK", "picIcon", "noticeTBox", "mqInfoTBox", "cmdOK"}));
    EXPECT_EQ(find<QTextEdit>("mqInfoTBox")->toPlainText(), "WebSphere MQ Twinfeed\nTwinfeed")
        << "no tab typed into it";
}

// Help and About open centred over the main window, frame over frame, on its screen.
TEST_F(HelpAboutTest, HelpAndAboutOpenCentredOverTheMainWindow)
{
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.topLeft() + QPoint(8, 8)); // away from the centre of the screen
    // A main window that does not fit would make the dialogs' position depend on the screen's
    // edge, not on the centring under test.
    if (!screen.contains(window.frameGeometry())) {
        GTEST_SKIP() << "the screen is smaller than the main window";
    }
    triggerMenu("Help");
    triggerMenu("mnuAbout");
    for (const char* name : {"frmHelp", "aboutDialog"}) {
        QWidget* dialog = find(name);
        // Frames include the title bar and borders. A main frame 801 wide at 0 has its centre at
        // 400; a dialog frame 400 wide at 200 has it at 399, so the offset is -1 though it is
        // centred.
        const QPoint offset = dialog->frameGeometry().center() - window.frameGeometry().center();
        // Centres of odd sizes round to whole pixels.
        EXPECT_TRUE(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1)
            << name << " off by " << offset.x() << "," << offset.y();
        EXPECT_EQ(dialog->screen(), window.screen()) << name;
    }
}

// Where the main window hangs off the screen, About opens at the screen's edge, not beyond it.
TEST_F(HelpAboutTest, AboutStaysOnTheScreenWhereTheMainWindowHangsOffIt)
{
    const QRect screen = window.screen()->availableGeometry();
    // With a main window 600 wide and an About 400 wide, plain centring would put About 400 - 100
    // = 300 pixels left of the edge.
    window.move(screen.left() - 400, screen.top() + 8);
    triggerMenu("mnuAbout");
    QWidget* about = find("aboutDialog");
    EXPECT_EQ(about->frameGeometry().left(), screen.left());
    EXPECT_EQ(about->screen(), window.screen());
}

// Help needs only a visibility check, as it must stay open; About must be gone altogether, hence
// the QPointer and settle.
TEST_F(HelpAboutTest, EscDoesNothingInHelpButClosesAbout)
{
    triggerMenu("Help");
    QWidget* help = find("frmHelp");
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_TRUE(help->isVisible());

    triggerMenu("mnuAbout");
    QPointer<QWidget> about = find("aboutDialog");
    QTest::keyClick(about, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(about) << "closed and destroyed";
}

// The counterpart of OK, which keeps the window: close() must end its life, and the next choice
// must cope with the window being gone.
TEST_F(HelpAboutTest, TheCloseBoxDestroysHelpAndTheNextChoiceMakesItAgain)
{
    triggerMenu("Help");
    QPointer<QWidget> help = find("frmHelp");
    help->close();
    settle();
    EXPECT_FALSE(help);
    triggerMenu("Help");
    EXPECT_EQ(windowsNamed("frmHelp").size(), 1);
}

TEST_F(HelpAboutTest, HelpShowsItsTextWholeInItsFonts)
{
    // Compares the characters, not the pointers, so a change to the window's text has to be made
    // in kHelpText too.
    EXPECT_STREQ(ui::HelpWindow::kText, kHelpText);
    triggerMenu("Help");
    QWidget* help = find("frmHelp");
    EXPECT_EQ(help->windowTitle(), "Twinfeed Help");
    expectPlaced(*help, "frmHelp");
    auto* text = help->findChild<QPlainTextEdit*>("Text1");
    EXPECT_EQ(help->focusWidget(), text);

    auto* title = help->findChild<QLabel*>("Label1");
    EXPECT_EQ(title->text(), "Twinfeed for MQ");
    EXPECT_EQ(title->font().pointSizeF(), 12);
    EXPECT_TRUE(title->font().bold());

    // The text box reports its line breaks as a single \n, so the expected CRLF pairs are
    // converted first.
    EXPECT_EQ(text->toPlainText(), QString(kHelpText).replace("\r\n", "\n"));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->font().pointSizeF(), 9.75);
    // The last line ends inside the box: every line is visible without scroll bars.
    QTextCursor end(text->document()->findBlockByNumber(12));
    // Blocks count from 0, so 12 is the thirteenth and last line of text; the final CRLF leaves an
    // empty block 13 after it.
    end.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(end.block().text(),
              "You must set regional setting as h:mm:ss tt for clear time work.");
    // cursorRect is in viewport coordinates, so its bottom compares directly with the viewport's
    // height.
    EXPECT_LE(text->cursorRect(end).bottom(), text->viewport()->height());
    // A maximum of 0 means there is nothing to scroll to sideways.
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);

    auto* ok = find<QPushButton>("okButton");
    // Neither default nor auto-default, so that Enter elsewhere in Help does not press OK.
    EXPECT_FALSE(ok->isDefault());
    EXPECT_FALSE(ok->autoDefault());
}

TEST_F(HelpAboutTest, AboutTwiceGivesOneWindowWithTheTitleTextPutBack)
{
    triggerMenu("mnuAbout");
    auto* title = find<QTextEdit>("mqInfoTBox");
    EXPECT_EQ(title->toPlainText(), "WebSphere MQ Twinfeed\nTwinfeed");
    // The title is editable, so the second choice of About has to restore it.
    title->setPlainText("typed over");

    triggerMenu("mnuAbout");
    // No settle before this count: an old window still waiting for its delete would be counted as
    // a second one.
    EXPECT_EQ(windowsNamed("aboutDialog").size(), 1);
    EXPECT_EQ(find<QTextEdit>("mqInfoTBox")->toPlainText(), "WebSphere MQ Twinfeed\nTwinfeed");
}

TEST_F(HelpAboutTest, AboutStandsAsDesignedWithTheFocusOnOk)
{
    triggerMenu("mnuAbout");
    QWidget* about = find("aboutDialog");
    EXPECT_EQ(about->windowTitle(), "About WebSphere MQ Twinfeed");
    EXPECT_FALSE(about->isModal());
    expectPlaced(*about, "aboutDialog");
    EXPECT_EQ(about->focusWidget(), find("cmdOK"));
    // Unlike Help's OK, this one is the default button.
    EXPECT_TRUE(find<QPushButton>("cmdOK")->isDefault());
    EXPECT_FALSE(find<QTextEdit>("mqInfoTBox")->isReadOnly());
    EXPECT_TRUE(find<QPlainTextEdit>("noticeTBox")->isReadOnly());
    EXPECT_TRUE(find<QPlainTextEdit>("noticeTBox")->toPlainText().contains("Copyright"));
    EXPECT_FALSE(find<QLabel>("picIcon")->pixmap().isNull());
}

struct AboutClose {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* how;
    const char* focus; // the control that has the focus
    int key;           // 0: a click on OK
};

// Takes over the fixture's helpers only; the TEST_F tests of HelpAboutTest are not run again for
// it.
class AboutClosesTest : public HelpAboutTest, public ::testing::WithParamInterface<AboutClose> {};

// OK, Enter and Esc each close and destroy the About window, also from the title text, which
// takes no line break; the next choice makes a new one.
TEST_P(AboutClosesTest, AndTheNextChoiceMakesItAgain)
{
    const AboutClose& close = GetParam();
    triggerMenu("mnuAbout");
    QPointer<QWidget> about = find("aboutDialog");
    QPointer<QTextEdit> title = find<QTextEdit>("mqInfoTBox");
    find(close.focus)->setFocus();
    // Without the focus where the case wants it, the key would go to another control and the case
    // would prove nothing.
    ASSERT_EQ(about->focusWidget(), find(close.focus));
    // 0 can mark the click because no case uses it as a key.
    if (close.key) {
        QTest::keyClick(about->focusWidget(), Qt::Key(close.key));
    } else {
        click("cmdOK");
    }
    // The closed window may exist until its deferred delete runs; while it does, the title shows
    // whether Enter put a line break into it. If it is already gone, there is nothing to read.
    if (about) {
        EXPECT_EQ(title->toPlainText(), "WebSphere MQ Twinfeed\nTwinfeed");
    }
    settle();
    EXPECT_FALSE(about) << close.how;
    triggerMenu("mnuAbout");
    EXPECT_EQ(windowsNamed("aboutDialog").size(), 1);
}

// Enter is tried in the editable title with both keys and in the read-only notice with one, since
// a text box could take the key for itself.
INSTANTIATE_TEST_SUITE_P(
    HelpAbout, AboutClosesTest,
    ::testing::Values(AboutClose{"OK", "cmdOK", 0}, AboutClose{"Enter", "cmdOK", Qt::Key_Return},
                      AboutClose{"Esc", "cmdOK", Qt::Key_Escape},
                      AboutClose{"EnterInTitle", "mqInfoTBox", Qt::Key_Return},
                      AboutClose{"KeypadEnterInTitle", "mqInfoTBox", Qt::Key_Enter},
                      AboutClose{"EscInTitle", "mqInfoTBox", Qt::Key_Escape},
                      AboutClose{"EnterInNotice", "noticeTBox", Qt::Key_Return}),
    [](const auto& testCase) { return std::string(testCase.param.how); });

TEST(IconsTest, ComeIn32And16Pixels)
{
    for (const QIcon& icon : {ui::applicationIcon(), ui::helpIcon()}) {
        // List equality checks the order as well: 32 pixels first, then 16, and no other size.
        EXPECT_EQ(icon.availableSizes(), QList<QSize>({QSize(32, 32), QSize(16, 16)}));
    }
    const QImage mark = ui::helpIcon().pixmap(32, 32).toImage();
    int yellow = 0;
    for (int y = 0; y < mark.height(); ++y) {
        for (int x = 0; x < mark.width(); ++x) {
            // Adds 1 for each pixel of exactly this colour; blended edge pixels do not count. The
            // mark needs at least 41 of the 1024 pixels in a 32 by 32 image.
            yellow += mark.pixelColor(x, y) == QColor(255, 255, 0);
        }
    }
    EXPECT_GT(yellow, 40) << "a yellow question mark";
}

} // namespace
