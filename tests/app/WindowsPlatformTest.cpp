// SPDX-License-Identifier: Apache-2.0
// The window under Qt's real windows platform, as an operator sees it on Windows (here wine's, on
// an X display that the test command starts): a native window whose client area is the one of the
// geometry table, as under Linux's platforms, with every caption shown whole in the windows style
// and the fonts that Windows gives.

#include "ui/Geometry.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The room that the control's style gives its text, and the text's size in its font.
std::pair<QSize, QSize> roomAndNeed(QWidget& widget, const QString& text)
{
    const QFontMetrics metrics(widget.font());
    QStyle& style = *widget.style();
    const QSize line(metrics.horizontalAdvance(QString(text).remove('&')), metrics.height());
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        const QSize room = label->contentsRect().size();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return {room, metrics.boundingRect(QRect(QPoint(), room), flags, text).size()};
    }
    if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        constexpr int kTextMargin = 2; // QLineEdit's own, on either side
        return {style.subElementRect(QStyle::SE_LineEditContents, &option, field).size() -
                    QSize(2 * kTextMargin, 0),
                line};
    }
    if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = text;
        return {style.subElementRect(QStyle::SE_CheckBoxContents, &option, box).size(), line};
    }
    if (qobject_cast<QAbstractButton*>(&widget)) {
        const int margin = style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget);
        return {widget.size() - QSize(2 * margin, 0), line};
    }
    return {widget.size(), line}; // a frame's title
}

TEST(WindowsPlatform, TheWindowOpensWithTheTablesClientAreaAndEveryCaptionWhole)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display for wine's windows (the test command starts one)";
    int argc = 3;
    char name[] = "windows_platform_tests", option[] = "-platform", platform[] = "windows";
    char* argv[] = {name, option, platform, nullptr};
    QApplication application(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), "windows");

    ui::MainWindow window;
    window.show();
    // Wine maps its first window on the display slowly while other programs keep it busy.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    ASSERT_EQ(window.logicalDpiX(), 96);
    EXPECT_EQ(window.centralWidget()->size(), QSize(612, 306));
    EXPECT_EQ(window.centralWidget()->size(), ui::clientSize("frmRelay", window));
    // The native window holds the menu bar and the client area, nothing cut off.
    EXPECT_EQ(window.size(), QSize(612, window.menuBar()->height() + 306));

    int captions = 0;
    for (QWidget* widget : window.centralWidget()->findChildren<QWidget*>()) {
        const QString text = qobject_cast<QGroupBox*>(widget)
                                 ? qobject_cast<QGroupBox*>(widget)->title()
                                 : widget->property("text").toString();
        if (text.trimmed().isEmpty())
            continue;
        ++captions;
        const auto [room, need] = roomAndNeed(*widget, text);
        EXPECT_TRUE(need.width() <= room.width() && need.height() <= room.height())
            << widget->objectName().toStdString() << " \"" << text.toStdString() << "\" needs "
            << need.width() << "x" << need.height() << " in " << room.width() << "x"
            << room.height() << " (" << widget->font().family().toStdString() << ")";
    }
    EXPECT_EQ(captions, 34) << "the window's captions and initial texts";
}

} // namespace
