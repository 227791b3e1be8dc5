// SPDX-License-Identifier: Apache-2.0
#include "WindowFixture.h"

#include "files/DefaultPaths.h"
#include "ui/Geometry.h"
#include "ui/PanelRoles.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <cstring>

using engine::Field;
using engine::HeaderField;
using engine::Timer;

namespace {

// The widget `name` inside the container of a placement: a frame, or the window's client area.
QWidget* placedWidget(QWidget& clientArea, const ui::Placement& placement)
{
    // An empty container name stands for the client area itself, so the pointer must lead to a
    // string, even an empty one: its first character is read before anything else. A frame is
    // searched for at any depth below the client area.
    QWidget* container =
        *placement.container ? clientArea.findChild<QWidget*>(placement.container) : &clientArea;
    // The control must be a direct child, so one that landed in the wrong frame counts as missing.
    // Null comes back for a missing frame as well as a missing control, and callers assert on it
    // before using the result.
    return container ? container->findChild<QWidget*>(placement.name, Qt::FindDirectChildrenOnly)
                     : nullptr;
}

// Whether the text, as the control draws it, fits the control's rectangle.
::testing::AssertionResult fits(QWidget& widget, const QString& text)
{
    // Each kind of control sets `needed`, the size of the text in the widget's own font, and most
    // also narrow `room` from the whole widget to the part the style leaves for text. Bold buttons
    // are therefore measured in bold.
    const QFontMetrics metrics(widget.font());
    QStyle& style = *widget.style();
    QSize room = widget.size();
    QSize needed;
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        // The alignment and wrap flags make the measurement follow the label's own layout: a
        // wrapping label breaks its lines at the width of `room`, so too long a text shows as too
        // great a height instead of a width.
        room = label->contentsRect().size();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        needed = metrics.boundingRect(QRect(QPoint(), room), flags, text).size();
    } else if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        // `initFrom` fills in only the general state such as rectangle and font. The frame width
        // has to be set by hand, or the contents rectangle would be computed as if the field had
        // no frame.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        constexpr int kTextMargin = 2; // QLineEdit's own, on either side
        // The margin is lost on both sides: a contents rectangle 100 pixels wide leaves 100 - 2 *
        // 2 = 96 for the text. The height is left as the style gives it.
        room = style.subElementRect(QStyle::SE_LineEditContents, &option, field).size() -
               QSize(2 * kTextMargin, 0);
        needed = QSize(metrics.horizontalAdvance(text), metrics.height());
    } else if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = text;
        // The contents rectangle leaves out the tick box and its spacing, which belong to the
        // indicator and take no text.
        room = style.subElementRect(QStyle::SE_CheckBoxContents, &option, box).size();
        needed = QSize(metrics.horizontalAdvance(text), metrics.height());
    } else if (qobject_cast<QPushButton*>(&widget)) {
        const int margin = style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget);
        room -= QSize(2 * margin, 0);
        // The ampersand marks the access key and is not drawn as a character, so "&Start" is
        // measured as "Start". The style's button margin narrows the width alone; the height is
        // compared with the whole button.
        needed = QSize(metrics.horizontalAdvance(QString(text).remove('&')), metrics.height());
    } else if (qobject_cast<QGroupBox*>(&widget)) {
        needed = QSize(metrics.horizontalAdvance(text), metrics.height());
    } else {
        // A kind of widget without a branch fails by its class name, since passing it unmeasured
        // would hide a cut text.
        return ::testing::AssertionFailure()
               << "no measure for " << widget.metaObject()->className();
    }
    // Both directions have to fit, and a text that fills the room exactly still passes.
    if (needed.width() <= room.width() && needed.height() <= room.height()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "\"" << text.toStdString() << "\" needs " << needed.width() << "x" << needed.height()
           << " in " << room.width() << "x" << room.height();
}

// A group box keeps its caption in `title`, while labels, fields, check boxes and buttons share a
// property called "text". Reading that by name serves them all; a widget without the property
// gives an empty string.
QString caption(QWidget& widget)
{
    if (auto* frame = qobject_cast<QGroupBox*>(&widget)) {
        return frame->title();
    }
    return widget.property("text").toString();
}

class MainWindowTest : public WindowFixture {};

TEST_F(MainWindowTest, OpensIdleWithTheInitialTextsAndTheFocusOnTheSourceQueue)
{
    // The intervals are read on both sides of `showAndLoad`: Clear goes from 60000 to 0,
    // Monitoring is 0 both times. These two lines have to stay ahead of the load to see the first
    // state.
    EXPECT_EQ(interval(Timer::Monitoring), 0);
    EXPECT_EQ(interval(Timer::Clear), 60000) << "armed as designed until the load";
    showAndLoad();

    EXPECT_EQ(window.objectName(), "frmRelay");
    EXPECT_EQ(window.windowTitle(), "Twinfeed");
    // The two log paths are absent from this table because the fixture has already replaced their
    // initial texts; they are checked on a second window at the end of the test.
    const std::pair<Field, QString> fields[] = {
        {Field::SourceQueue, "TEMP"},         {Field::Target1Queue, "TEMP_TAGET1"},
        {Field::Target2Queue, "TEMP_TAGET2"}, {Field::MonitoringInterval, "200"},
        {Field::ClearTime, "7:00"},
    };
    for (const auto& [field, expected] : fields) {
        EXPECT_EQ(window.field(field), expected) << ui::controlName(field);
    }
    const std::pair<const char*, QString> captions[] = {
        {"Check1", "auxiliary disconnect"},
        {"cmdStart", "&Start"},
        {"cmdStop", "&Stop"},
        {"mnuExit", "E&xit"},
    };
    // The names belong to widgets and to a menu action, which have no closer common base than
    // QObject, so the captions are read through the "text" property.
    for (const auto& [name, expected] : captions) {
        EXPECT_EQ(find<QObject>(name)->property("text").toString(), expected) << name;
    }
    for (engine::Display empty :
         {engine::Display::AlertLine, engine::Display::StateLine, engine::Display::LastCallResult,
          engine::Display::MessageData, engine::Display::MessageLength}) {
        EXPECT_EQ(text(empty), "") << ui::controlName(empty);
    }
    for (HeaderField empty :
         {HeaderField::CodedCharSetId, HeaderField::Format, HeaderField::Priority,
          HeaderField::Persistence, HeaderField::ReplyToQMgr, HeaderField::UserIdentifier,
          HeaderField::PutApplName, HeaderField::PutDate, HeaderField::PutTime}) {
        EXPECT_EQ(text(empty), "") << ui::controlName(empty);
    }
    EXPECT_TRUE(enabled("cmdStart"));
    EXPECT_FALSE(enabled("cmdStop"));
    EXPECT_TRUE(enabled("Check1"));
    EXPECT_FALSE(window.auxiliaryDisconnect());
    EXPECT_TRUE(enabled("mnuExit"));
    EXPECT_EQ(interval(Timer::Monitoring), 0);
    EXPECT_EQ(interval(Timer::Clear), 0);
    // Qt's default coarse timer may be off by about 5 percent, which is 10 ms for an interval of
    // 200. A precise timer aims at the millisecond.
    EXPECT_EQ(find<QTimer>("Timer1")->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(QApplication::focusWidget(), find("txtQueue"));

    // The fixture typed the scene's paths in; a new window starts with the defaults.
    const ui::MainWindow fresh;
    EXPECT_EQ(fresh.field(Field::LogPath), files::defaultLogPath());
    EXPECT_EQ(fresh.field(Field::LogCopyPath), files::defaultLogCopyPath());
}

// h:mm or hh:mm: five characters at most.
TEST_F(MainWindowTest, ClearTimeRefusesASixthCharacter)
{
    showAndLoad();
    auto* clearTime = find<QLineEdit>("cleartime");
    // With the old text selected, the first key replaces it. Otherwise "7:00" would already take
    // four of the five places. Of the six keys typed, the last one, 5, is dropped and "23:30"
    // remains.
    clearTime->selectAll();
    QTest::keyClicks(clearTime, "23:305");
    EXPECT_EQ(clearTime->text(), "23:30");
}

TEST_F(MainWindowTest, TickedMeansAnyStateButUnchecked)
{
    auto* check = find<QCheckBox>("Check1");
    // PartiallyChecked belongs to tristate boxes, so the box is made one to reach all three
    // states. The window has to compare with Unchecked: a test for Checked would read the partial
    // state as not ticked.
    check->setTristate(true);
    for (auto [state, ticked] : {std::pair{Qt::Unchecked, false}, std::pair{Qt::Checked, true},
                                 std::pair{Qt::PartiallyChecked, true}}) {
        check->setCheckState(state);
        EXPECT_EQ(window.auxiliaryDisconnect(), ticked) << state;
    }
}

// Each of the engine's roles is a control of the window of its own, of the kind that the role
// needs.
TEST_F(MainWindowTest, EachRoleIsAControlOfItsOwn)
{
    // Holds the controls already claimed by a role. Two roles that lead to the same object are
    // found here, even if they reach it by different names.
    QSet<const QObject*> controls;
    const auto expectControl = [&](const char* name, const char* className) {
        const QObject* control = window.findChild<QObject*>(name);
        // A fatal assertion inside the lambda returns from the lambda alone, so after a missing
        // control the loops go on and the remaining roles are still checked.
        ASSERT_TRUE(control) << name;
        EXPECT_TRUE(control->inherits(className)) << name << " is no " << className;
        EXPECT_FALSE(controls.contains(control)) << name << " has two roles";
        controls.insert(control);
    };
    for (Field field : engine::kFields) {
        expectControl(ui::controlName(field), "QLineEdit");
    }
    for (engine::Display display :
         {engine::Display::AlertLine, engine::Display::StateLine, engine::Display::LastCallResult,
          engine::Display::MessageLength}) {
        expectControl(ui::controlName(display), "QLabel");
    }
    // The message data is checked apart from the other displays because it is shown in a line
    // edit, whereas the four above are labels.
    expectControl(ui::controlName(engine::Display::MessageData), "QLineEdit");
    for (HeaderField field : engine::kHeaderFields) {
        expectControl(ui::controlName(field), "QLabel");
    }
    expectControl(ui::controlName(engine::Command::Start), "QPushButton");
    expectControl(ui::controlName(engine::Command::Stop), "QPushButton");
    expectControl(ui::controlName(engine::Command::AuxiliaryDisconnect), "QCheckBox");
    expectControl(ui::controlName(Timer::Monitoring), "QTimer");
    expectControl(ui::controlName(Timer::Clear), "QTimer");
}

TEST_F(MainWindowTest, EveryControlStandsWhereTheTableSays)
{
    window.show();
    QWidget& clientArea = *window.centralWidget();
    EXPECT_EQ(clientArea.size(), ui::clientSize("frmRelay", window));
    // Counts the rows really compared. Without it, a table that lost rows, or whose window name no
    // longer matched, would pass the loop with little or nothing checked.
    int placed = 0;
    for (const ui::Placement& placement : ui::placements()) {
        // Rows of other windows are skipped, and so is the row that describes the window itself:
        // it is named after the window and has no control to look up.
        if (std::strcmp(placement.window, "frmRelay") != 0 ||
            std::strcmp(placement.name, "frmRelay") == 0) {
            continue;
        }
        QWidget* widget = placedWidget(clientArea, placement);
        ASSERT_TRUE(widget) << placement.name << " in " << placement.container;
        // `geometry` is relative to the parent widget, so the table's rectangles count from the
        // container's corner, not from the window's.
        EXPECT_EQ(widget->geometry(), ui::toPixels(placement.rect, window)) << placement.name;
        ++placed;
    }
    EXPECT_EQ(placed, 49) << "every control of the window but the timers";

    // The table itself, at 96 dots per inch: 15 twips to a pixel.
    ASSERT_EQ(window.logicalDpiX(), 96);
    // The loop above takes its expectations from the table and `toPixels`, so an error in either
    // would agree with itself. These figures are written out instead: a client area of 612 by 306
    // pixels is 9180 by 4590 twips. They hold at 96 dots per inch, hence the fatal assertion
    // before them.
    EXPECT_EQ(clientArea.size(), QSize(612, 306));
    EXPECT_EQ(find("txtlogcopypath")->geometry(), QRect(464, 246, 137, 19));
    EXPECT_EQ(find("listLog9")->geometry(), QRect(120, 160, 209, 17));
    EXPECT_EQ(find("cmdStop")->geometry(), QRect(552, 272, 49, 25));
}

TEST_F(MainWindowTest, ResizingMovesNoControl)
{
    window.show();
    // The rectangles are keyed by object name, so the comparison relies on distinct names: two
    // widgets sharing one would share an entry, and the later would replace the earlier.
    QMap<QString, QRect> before;
    for (QWidget* widget : window.centralWidget()->findChildren<QWidget*>()) {
        before[widget->objectName()] = widget->geometry();
    }
    // Both sizes are worked out before the first resize, from the original size. A window 612 wide
    // is asked for 1224 and then for 306, not for half of 1224.
    for (QSize size : {window.size() * 2, window.size() / 2}) {
        window.resize(size);
        // A layout reacts to a resize through events, some of them posted. Handling them first
        // gives any such move the chance to happen before the geometry is read.
        QCoreApplication::processEvents();
        for (QWidget* widget : window.centralWidget()->findChildren<QWidget*>()) {
            EXPECT_EQ(widget->geometry(), before[widget->objectName()]) << widget->objectName();
        }
    }
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
}

// One row of the caption table. `text` is the caption as set, ampersand included, and `name` also
// becomes the name of the test instance, so it has to be unique among the rows and made of
// letters, digits and underscores.
struct Caption {
    const char* container; // "" for the client area
    const char* name;
    const char* text;
};

// Joins the window fixture with a `Caption` parameter. GoogleTest builds a new fixture for each
// row, so a failing caption leaves the others unaffected.
class CaptionTest : public WindowFixture, public ::testing::WithParamInterface<Caption> {};

// Each caption and initial text as the window shows it, fully visible in its rectangle.
TEST_P(CaptionTest, IsShownWholeInItsControl)
{
    const Caption& expected = GetParam();
    window.show();
    // Only the container and the name of this placement are read by `placedWidget`, so the
    // rectangle is left empty.
    QWidget* widget =
        placedWidget(*window.centralWidget(), {"frmRelay", expected.container, expected.name, {}});
    ASSERT_TRUE(widget) << expected.name;
    EXPECT_EQ(caption(*widget), QLatin1String(expected.text));
    EXPECT_TRUE(fits(*widget, expected.text));
}

// The lambda at the end names each instance after its control, as in
// "MainWindow/CaptionTest.IsShownWholeInItsControl/cmdStart", so a failure points to the control
// instead of to an index.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, CaptionTest,
    ::testing::Values(
        Caption{"", "FraQMQD", "Source Queue"}, Caption{"FraQMQD", "lblQ", "Queue:"},
        Caption{"FraQMQD", "txtQueue", "TEMP"}, Caption{"", "FraQMQD1", "Target Queue 1 (basic)"},
        Caption{"FraQMQD1", "Label1", "Queue:"}, Caption{"FraQMQD1", "txtQueue1", "TEMP_TAGET1"},
        Caption{"", "FraQMQD2", "Target Queue 2 (auxiliary)"},
        Caption{"FraQMQD2", "Label2", "Queue:"}, Caption{"FraQMQD2", "txtQueue2", "TEMP_TAGET2"},
        Caption{"", "fraBrowse", "Message"},
        Caption{"fraBrowse", "lblLog", "      Message Header:"},
        Caption{"fraBrowse", "lblLog1", "CodedCharSetId"},
        Caption{"fraBrowse", "lblLog2", "Format"}, Caption{"fraBrowse", "lblLog3", "Priority"},
        Caption{"fraBrowse", "lblLog4", "Persistence"},
        Caption{"fraBrowse", "lblLog5", "ReplyToQMgr"},
        Caption{"fraBrowse", "lblLog6", "UserIdentifier"},
        Caption{"fraBrowse", "lblLog7", "PutApplName"}, Caption{"fraBrowse", "lblLog8", "PutDate"},
        Caption{"fraBrowse", "lblLog9", "PutTime"}, Caption{"fraBrowse", "Data", "Data:"},
        Caption{"fraBrowse", "LengthLabel", "Length:"}, Caption{"", "Label3", "Log file path"},
        Caption{"", "Label4", "Monitoring interval (milliseconds):"},
        Caption{"", "monInterval", "200"}, Caption{"", "Check1", "auxiliary disconnect"},
        Caption{"", "Label7", "Clear time"}, Caption{"", "cleartime", "7:00"},
        Caption{"", "Label8", "Log file copy path"}, Caption{"", "lblAPIRC", "API RC:"},
        Caption{"", "cmdStart", "&Start"}, Caption{"", "cmdStop", "&Stop"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What the engine writes, at its longest, fits as well: the C locale's DateTimeText.
TEST_F(MainWindowTest, TheLongestResultsFitTheirDisplays)
{
    window.show();
    // These texts are measured against the controls but not set in them. `cboAPIRC` gets two
    // candidates because in a proportional font the number of characters does not settle which
    // text is wider.
    const std::pair<const char*, const char*> results[] = {
        {"Label5", "Additional put bad 12/22/26 07:00:15"},
        {"Label6", "Basic put bad 12/22/26 07:00:15"},
        {"cboAPIRC", "MQCONN: CompCode =  2, Reason Code =  2059"},
        {"cboAPIRC", "MQCLOSE: CompCode =  2, Reason Code =  2019"},
        {"listLog1", " 1208"},
        {"Length", "4194304"},
        {"cleartime", "23:59"},
    };
    for (const auto& [name, result] : results) {
        EXPECT_TRUE(fits(*find(name), result)) << name;
    }
}

TEST_F(MainWindowTest, ColoursAndFontsAreTheWindowsOwn)
{
    // Label1 lies inside the red FraQMQD1, and Qt hands a parent's palette down to its children.
    // Comparing the label with the application's own text colour shows that the red stops at the
    // frame's title.
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    const std::tuple<const char*, QPalette::ColorRole, QColor> colours[] = {
        {"FraQMQD1", QPalette::WindowText, Qt::red},
        {"Label1", QPalette::WindowText, windowText},
        {"Label5", QPalette::WindowText, Qt::red},
        {"Label6", QPalette::WindowText, Qt::red},
        {"Label6", QPalette::Window, QApplication::palette("QMenu").color(QPalette::Window)},
        {"cboAPIRC", QPalette::WindowText, Qt::black},
        {"txtBrowse", QPalette::Base, Qt::white},
        {"txtlogpath", QPalette::Base, Qt::white},
        {"monInterval", QPalette::Base, Qt::white},
        {"cleartime", QPalette::Base, Qt::white},
        {"txtlogcopypath", QPalette::Base, Qt::white},
    };
    for (const auto& [name, role, colour] : colours) {
        EXPECT_EQ(find(name)->palette().color(role), colour) << name << " role " << role;
    }
    // A label paints its Window colour only when it fills its background, so the palette entry
    // checked above would have no visible effect without this flag.
    EXPECT_TRUE(find("Label6")->autoFillBackground());
    EXPECT_TRUE(find("cmdStart")->font().bold());
    EXPECT_TRUE(find("cmdStop")->font().bold());
    EXPECT_FALSE(find("txtQueue")->font().bold());
    // `alignment` also carries the vertical bits, so a plain comparison with AlignRight would fail
    // for a field that is centred vertically. The mask keeps the horizontal part.
    EXPECT_EQ(find<QLineEdit>("monInterval")->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(find<QLineEdit>("cleartime")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_FALSE(find<QLabel>("picDancer")->pixmap().isNull());
    EXPECT_EQ(find("picDancer")->focusPolicy(), Qt::NoFocus);
}

// The window looks like one piece: every control, the menu bar and the menus (windows of their own,
// which would take the desktop's font) in the window's font; Start and Stop in it bold.
TEST_F(MainWindowTest, ControlsAndMenusAreInTheWindowsFont)
{
    const QFont font = window.font();
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // Proves that the search reached the menus. If they were not descendants of the window, the
    // loop below would pass without having looked at them.
    ASSERT_TRUE(widgets.contains(find("mnuFile")) && widgets.contains(find("mnuHelp")));
    for (QWidget* widget : widgets) {
        const QString name = widget->objectName();
        // Family, size and weight are compared one by one because Start and Stop differ from the
        // window's font in weight alone; comparing whole fonts would fail for those two.
        EXPECT_EQ(widget->font().family(), font.family()) << name;
        EXPECT_EQ(widget->font().pointSizeF(), font.pointSizeF()) << name;
        EXPECT_EQ(widget->font().bold(), name == "cmdStart" || name == "cmdStop") << name;
    }
}

TEST_F(MainWindowTest, LabelsShowTheirTextsAsPlainTextUpToTheFirstNul)
{
    // Works on a copy, so that the changes to the header leave the shared default as it is.
    mq::MQMD md = mq::MQMD_DEFAULT;
    std::memset(md.ReplyToQMgr, 0, sizeof md.ReplyToQMgr);
    // The text is exactly 10 bytes, and the clearing above leaves a NUL after it. Shown as rich
    // text it would appear as a bold QM1 without the tags.
    std::memcpy(md.ReplyToQMgr, "<b>QM1</b>", 10);
    // Four letters and eight blanks fill the field's 12 bytes with no NUL after them, so the
    // reader has to stop at the length of the field.
    std::memcpy(md.UserIdentifier, "root        ", sizeof md.UserIdentifier);
    window.showMessage(md, {}, 0);
    auto* replyToQMgr = find<QLabel>(ui::controlName(HeaderField::ReplyToQMgr));
    // The label itself may change only once the event loop runs, so the test waits on it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return replyToQMgr->text() == "<b>QM1</b>"; }))
        << replyToQMgr->text();
    EXPECT_EQ(replyToQMgr->textFormat(), Qt::PlainText);
    EXPECT_EQ(find<QLabel>("Label5")->textFormat(), Qt::PlainText);
    EXPECT_EQ(text(HeaderField::UserIdentifier), "root        ") << "blanks stay";

    // A field of nothing but NUL bytes has to give an empty text, not a row of NUL characters, and
    // must replace the earlier name.
    std::memset(md.ReplyToQMgr, 0, sizeof md.ReplyToQMgr);
    window.showMessage(md, {}, 0);
    EXPECT_EQ(text(HeaderField::ReplyToQMgr), "");
}

TEST_F(MainWindowTest, AFieldShowsTheBeginningOfItsText)
{
    auto* field = find<QLineEdit>("txtBrowse");
    // Setting a text puts the cursor at its end, here position 5. That gives the check for
    // position 0 something to prove: the window must bring the cursor back so that long data is
    // seen from its start.
    field->setText("typed");
    window.showMessage(mq::MQMD_DEFAULT, QByteArray(300, 'x'), 300);
    EXPECT_EQ(text(engine::Display::MessageData), QString(300, 'x'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QString(300, 'x'); }));
    EXPECT_EQ(field->cursorPosition(), 0);
}

// What the operator types after the engine set a field is what the engine reads back.
TEST_F(MainWindowTest, TypingAfterTheEngineSetAFieldWins)
{
    // Nothing runs the event loop on purpose between the engine's text and the typed one. If the
    // window kept the engine's text for a later refresh, that refresh would overwrite what was
    // typed.
    window.setField(Field::SourceQueue, "SET_BY_THE_ENGINE");
    window.showCount(7);
    find<QLineEdit>("txtQueue")->setText("TYPED");
    EXPECT_EQ(field(Field::SourceQueue), "TYPED");
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return find<QLabel>("Label5")->text() == "Message N  7"; }));
    // Read again after Label5 has shown the count, which was set after the field: by then a
    // pending refresh of the field has had its turn too.
    EXPECT_EQ(find<QLineEdit>("txtQueue")->text(), "TYPED");
}

// A path longer than its field is the field's tooltip, and while the operator is not in the field
// it shows the end of the path, the file name.
TEST_F(MainWindowTest, ALongLogPathIsItsTooltipAndShowsItsFileName)
{
    // The defaults: on Linux in the state folder, longer than the fields; on Windows they fit.
    ui::MainWindow fresh;
    fresh.show();
    // Whether a default path fits depends on the system, so the expected tooltip is worked out
    // from the same measurement: empty if the path fits, otherwise the path itself.
    for (const char* name : {"txtlogpath", "txtlogcopypath"}) {
        auto* field = fresh.findChild<QLineEdit*>(name);
        EXPECT_EQ(field->toolTip(), fits(*field, field->text()) ? QString() : field->text())
            << name;
    }

    showAndLoad();
    for (const char* name : {"txtlogpath", "txtlogcopypath"}) {
        auto* field = find<QLineEdit>(name);
        const QString longPath = scene.path(QString("a folder with a long name/%1.log").arg(name));
        field->setText(longPath);
        // The premise of the checks below. If the path happened to fit, an empty tooltip would be
        // right and the rest would mean nothing.
        ASSERT_FALSE(fits(*field, longPath)) << name;
        EXPECT_EQ(field->toolTip(), longPath) << name;
        // A line edit scrolls to keep its cursor in view, so a cursor at the end is what brings
        // the file name into sight.
        EXPECT_EQ(field->cursorPosition(), longPath.size()) << name;

        // Stands in for an operator who moved the cursor near the start of the path. Leaving the
        // field by Tab has to undo that, so the cursor goes from 3 back to the end.
        field->setFocus();
        field->setCursorPosition(3);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus()) << name;
        EXPECT_EQ(field->cursorPosition(), longPath.size()) << name << ": the end again";

        field->setText("/tmp/a.log");
        EXPECT_TRUE(fits(*field, "/tmp/a.log"));
        EXPECT_EQ(field->toolTip(), "") << name << ": a path in full view needs none";
    }
}

TEST_F(MainWindowTest, TabMovesThroughTheFieldsInOrderSkippingWhatIsDisabled)
{
    showAndLoad();
    // The first entry is where the load left the focus. Ten different stops and an eleventh that
    // repeats the first show that the cycle closes; cmdStop is not among them because it is
    // disabled while the relay is idle.
    QStringList order;
    for (int step = 0; step < 11; ++step) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, QStringList({"txtQueue", "txtBrowse", "txtQueue1", "txtQueue2", "cmdStart",
                                  "txtlogpath", "monInterval", "Check1", "cleartime",
                                  "txtlogcopypath", "txtQueue"}));
}

TEST_F(MainWindowTest, MenusHaveTheirCaptionsAndNoShortcutKeys)
{
    const std::pair<const char*, const char*> entries[] = {
        {"mnuExit", "E&xit"}, {"Help", "&Help"}, {"mnuAbout", "&About"}};
    for (const auto& [name, caption] : entries) {
        EXPECT_EQ(find<QAction>(name)->text(), caption);
        // The ampersands in the captions give access keys inside an open menu. A shortcut would
        // work without opening it, and that is what must be absent.
        EXPECT_TRUE(find<QAction>(name)->shortcut().isEmpty()) << name;
    }
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, QStringList({"&File", "&Help"}));
}

class RelayWindowTest : public WindowFixture {
protected:
    // The relay's running state as the operator sees it. The monitoring interval is a parameter
    // because it comes from a field of the window, 200 by default, while the clear timer is
    // expected at 60000 throughout.
    void expectRunning(int monitoringInterval)
    {
        EXPECT_FALSE(enabled("cmdStart"));
        EXPECT_TRUE(enabled("cmdStop"));
        EXPECT_FALSE(enabled("Check1"));
        EXPECT_EQ(interval(Timer::Monitoring), monitoringInterval);
        EXPECT_EQ(interval(Timer::Clear), 60000);
    }
    // The mirror of `expectRunning`. It also fits a Start that was refused, which has to leave the
    // same buttons and stopped timers as a Stop.
    void expectIdle()
    {
        EXPECT_TRUE(enabled("cmdStart"));
        EXPECT_FALSE(enabled("cmdStop"));
        EXPECT_TRUE(enabled("Check1"));
        EXPECT_EQ(interval(Timer::Monitoring), 0);
        EXPECT_EQ(interval(Timer::Clear), 0);
    }
    // A log line as the relay writes it: the text, the scene's time, then CR LF. The text has to
    // bring its own trailing blank, as nothing is put between it and the time.
    QByteArray line(const char* text) const { return QByteArray(text) + now().toLatin1() + "\r\n"; }
};

TEST_F(RelayWindowTest, StartAndStopByClick)
{
    showAndLoad();
    click("cmdStart");
    expectRunning(200);
    click("cmdStop");
    expectIdle();
    // The whole log is compared, so a line too many fails as surely as a missing one.
    EXPECT_EQ(scene.log(),
              line("START EXECUTION with logging ") + line("STOP EXECUTION with logging "));
}

TEST_F(RelayWindowTest, AltSPressesWhicheverOfStartAndStopIsEnabled)
{
    showAndLoad();
    // A button pressed by its access key clicks a moment later, as a pressed one is seen to.
    const auto altS = [this](const char* pressed) {
        // Start and Stop share the access key S, so the key goes to the window and Qt picks the
        // enabled button. `pressed` names the one expected to react; its becoming disabled is the
        // sign that the click has happened.
        QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !enabled(pressed); })) << pressed;
    };
    altS("cmdStart");
    expectRunning(200);
    altS("cmdStop");
    expectIdle();
    altS("cmdStart");
    expectRunning(200);
    // An access key leaves the focus where the operator is, with nothing selected.
    EXPECT_EQ(QApplication::focusWidget(), find("txtQueue"));
    EXPECT_FALSE(find<QLineEdit>("txtQueue")->hasSelectedText());

    // Pressed on the focused button, it moves the focus on to the button now enabled.
    find("cmdStop")->setFocus();
    altS("cmdStop");
    expectIdle();
    EXPECT_EQ(QApplication::focusWidget(), find("cmdStart"));
}

// After a click the focus is on the button that is now enabled, as after Alt+S: never in a field
// with its text selected, where the operator's next key would replace it.
TEST_F(RelayWindowTest, AClickLeavesTheFocusOnTheButtonNowEnabled)
{
    showAndLoad();
    const auto expectFocusOn = [this](const char* name) {
        EXPECT_EQ(QApplication::focusWidget(), find(name));
        // Goes through all the fields, since Qt selects a line edit's text when Tab order brings
        // the focus to it, and disabling the focused button moves the focus on in that order.
        for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
            EXPECT_FALSE(field->hasSelectedText()) << field->objectName();
        }
    };
    click("cmdStart");
    expectRunning(200);
    expectFocusOn("cmdStop");
    click("cmdStop");
    expectIdle();
    expectFocusOn("cmdStart");

    // A Start that is refused ends idle, with the focus back on Start.
    find<QLineEdit>("monInterval")->setText("soon");
    // "soon" cannot be read as a number of milliseconds, so this Start has to end in the alert and
    // not in a running timer.
    click("cmdStart");
    expectIdle();
    EXPECT_EQ(text(engine::Display::AlertLine), "Monitoring interval bad " + now());
    expectFocusOn("cmdStart");
}

TEST_F(RelayWindowTest, ARelayedMessageIsShownInTheWindow)
{
    showAndLoad();
    // The message waits in the queue before Start is clicked, and the checks follow the click with
    // no wait of their own: the first relay belongs to Start, not to a later tick.
    scene.put("TEMP", "Hello, twin feeds");
    click("cmdStart");

    // The format is a fixed field of 8 characters, so its three padding blanks are shown as well.
    EXPECT_EQ(text(HeaderField::Format), "MQSTR   ");
    EXPECT_EQ(text(engine::Display::MessageData), "Hello, twin feeds");
    EXPECT_EQ(text(engine::Display::MessageLength), "17");
    EXPECT_EQ(text(engine::Display::AlertLine), "Message N  1");
    EXPECT_EQ(text(engine::Display::StateLine), "All good " + now());
    // The display keeps the result of the last call alone. A relay ends by disconnecting, so that
    // call is what remains on view.
    EXPECT_EQ(text(engine::Display::LastCallResult), "MQDISC: CompCode =  0, Reason Code =  0");
    EXPECT_EQ(scene.depth("TEMP"), 0);
    EXPECT_EQ(scene.get("TEMP_TAGET1"), QByteArray("Hello, twin feeds"));
    EXPECT_EQ(scene.get("TEMP_TAGET2"), QByteArray("Hello, twin feeds"));
    expectRunning(200);
}

// Counts the paint events of the controls it watches.
class PaintCounter final : public QObject {
public:
    // As an event filter the counter sees a widget's events before the widget does. Qt removes the
    // filter by itself when either object is destroyed.
    void watch(QWidget& widget) { widget.installEventFilter(this); }
    // A widget without a recorded paint reads as 0, and so does one that was not watched, so a
    // check for 0 means something only after `watch`.
    int operator[](const QWidget* widget) const { return m_paints.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_paints[watched];
        }
        // False passes the event on. Returning true would swallow it, and the watched control
        // would no longer be drawn.
        return false;
    }

private:
    QHash<const QObject*, int> m_paints;
};

// A tick writes some controls several times (cboAPIRC once for each MQI call, txtBrowse emptied
// before it is filled): each shows only the text it ends with, and is redrawn only when that text
// differs from the one it showed.
TEST_F(RelayWindowTest, ATickRedrawsOnlyTheControlsWhoseTextChanged)
{
    showAndLoad();
    find<QLineEdit>("monInterval")->setText("0"); // no timer: the test ticks
    // Two equal messages: the second tick then changes the count and little else, which is what
    // makes an unneeded redraw visible.
    scene.put("TEMP", "same data");
    scene.put("TEMP", "same data");
    click("cmdStart");
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return find<QLabel>("Label5")->text() == "Message N  1"; }));
    QTest::qWait(20); // the first message's drawing done

    PaintCounter paints;
    for (QWidget* widget : window.centralWidget()->findChildren<QWidget*>()) {
        paints.watch(*widget);
    }
    // Catches what the final text cannot show. If the field were emptied and filled again with the
    // same data, it would end unchanged but report two changes.
    QSignalSpy dataChanges(find<QLineEdit>("txtBrowse"), &QLineEdit::textChanged);
    relay.monitoringTimerExpired();
    // Waits for the one redraw that must come, then a little longer, so that a count of 0 below
    // means a control was not redrawn, not that its paint event was still to come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints[find("Label5")] > 0; }));
    QTest::qWait(20);

    EXPECT_EQ(find<QLabel>("Label5")->text(), "Message N  2");
    EXPECT_EQ(find<QLabel>("cboAPIRC")->text(), "MQDISC: CompCode =  0, Reason Code =  0");
    EXPECT_EQ(find<QLineEdit>("txtBrowse")->text(), "same data");
    EXPECT_EQ(dataChanges.count(), 0);
    for (const char* unchanged : {"cboAPIRC", "Label6", "Length", "lblAPIRC", "listLog1",
                                  "listLog2", "listLog3", "listLog4", "listLog5", "listLog6"}) {
        EXPECT_EQ(paints[find(unchanged)], 0) << unchanged;
    }
}

TEST_F(RelayWindowTest, AMissingSourceQueueShowsTheHintAndLeavesTheRelayIdle)
{
    showAndLoad();
    find<QLineEdit>("txtQueue")->setText("NO_SUCH_QUEUE");
    // Puts the focus on Start first, so that finding it in the source queue field afterwards shows
    // that the refusal moved it there.
    find("cmdStart")->setFocus();
    click("cmdStart");

    // Fatal, because the lines below index the first box and would read past the end of an empty
    // list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "ReasonCode = (2085) - MQRC_UNKNOWN_OBJECT_NAME");
    EXPECT_EQ(boxes[0].text,
              "HINT: Check the spelling of the SOURCE Queue name, which is Case-Sensitive.");
    // Whole in the box too, where a window manager cuts the title.
    EXPECT_EQ(boxes[0].informativeText, "ReasonCode = (2085) - MQRC_UNKNOWN_OBJECT_NAME");
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(boxes[0].modal);
    EXPECT_EQ(boxes[0].font.family(), window.font().family()) << "the window's font";
    EXPECT_EQ(boxes[0].font.pointSizeF(), window.font().pointSizeF());
    EXPECT_EQ(QApplication::focusWidget(), find("txtQueue"));
    expectIdle();
    EXPECT_FALSE(scene.log().contains("START"));
}

TEST_F(RelayWindowTest, TheRelayTicksWhileHelpAndAboutAreOpen)
{
    showAndLoad();
    // Both windows are opened before Start, so all the ticks that relay the three messages run
    // while they are open.
    triggerMenu("Help");
    triggerMenu("mnuAbout");
    find<QLineEdit>("monInterval")->setText("10");
    click("cmdStart");
    for (const char* data : {"first", "second", "third"}) {
        scene.put("TEMP", data);
    }
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return text(engine::Display::AlertLine) == "Message N  3"; }));
    EXPECT_EQ(scene.depth("TEMP"), 0);
    EXPECT_EQ(scene.depth("TEMP_TAGET1"), 3);
    EXPECT_TRUE(find("frmHelp")->isVisible());
    EXPECT_TRUE(find("aboutDialog")->isVisible());
}

TEST_F(RelayWindowTest, ExitWithHelpOpenEndsTheProgramAtOnceWithoutStop)
{
    showAndLoad();
    click("cmdStart");
    triggerMenu("Help");
    // The spy is set up after Help is opened and just before Exit, so it counts what Exit alone
    // sets off.
    QSignalSpy quit(&window, &ui::MainWindow::quitRequested);
    triggerMenu("mnuExit");

    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(interval(Timer::Monitoring), 0);
    EXPECT_EQ(interval(Timer::Clear), 0);
    EXPECT_EQ(scene.log(), line("START EXECUTION with logging ")) << "no STOP line";
}

TEST_F(RelayWindowTest, ClosingWithHelpOpenEndsTheTimersAndTheProgramWaitsForHelp)
{
    showAndLoad();
    find<QLineEdit>("monInterval")->setText("10");
    click("cmdStart");
    triggerMenu("Help");
    QSignalSpy quit(&window, &ui::MainWindow::quitRequested);
    window.close();

    // Closing the main window while Help is visible must hold back the quit, yet the timers have
    // to stop at once; the queue below shows that they did.
    EXPECT_EQ(quit.count(), 0);
    EXPECT_TRUE(find("frmHelp")->isVisible());
    EXPECT_EQ(interval(Timer::Monitoring), 0);
    EXPECT_EQ(interval(Timer::Clear), 0);
    scene.put("TEMP", "after the close");
    QTest::qWait(100); // ten monitoring intervals: no tick may relay it
    EXPECT_EQ(scene.depth("TEMP"), 1);
    EXPECT_EQ(scene.log(), line("START EXECUTION with logging ")) << "no STOP line";

    // OK closes the last open window, and the quit that was held back follows, once.
    click("okButton");
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(RelayWindowTest, ClosingWithAboutOpenEndsTheProgramWhenAboutCloses)
{
    showAndLoad();
    triggerMenu("mnuAbout");
    QSignalSpy quit(&window, &ui::MainWindow::quitRequested);
    window.close();
    EXPECT_EQ(quit.count(), 0);
    // Escape closes the dialog as its button would, and the quit is expected without a further
    // wait.
    QTest::keyClick(find("aboutDialog"), Qt::Key_Escape);
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(RelayWindowTest, ClosingWithHelpHiddenEndsTheProgramAtOnce)
{
    showAndLoad();
    triggerMenu("Help");
    // Help has been opened and dismissed again. The close has to go by what is visible, not by
    // whether Help was ever opened, or the program would wait for a window that nobody can see.
    click("okButton");
    QSignalSpy quit(&window, &ui::MainWindow::quitRequested);
    window.close();
    EXPECT_EQ(quit.count(), 1);
}

} // namespace
