// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Scene.h"

#include "engine/Clock.h"
#include "engine/Relay.h"
#include "files/SettingsFile.h"
#include "mq/Mqi.h"
#include "ui/MainWindow.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Texts in failure messages.
inline std::ostream& operator<<(std::ostream& stream, const QString& text)
{
    return stream << text.toStdString();
}
inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

// A clock at noon, far from the clear time, so that no clear tick of a test ever clears.
class NoonClock final : public engine::Clock {
public:
    QDateTime now() const override;
};

// A modal box as the program showed it.
struct ShownBox {
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    QFont font; // of the label that shows the text
};

// The real window and the real relay against the embedded queue manager of the test's own scene.
// Every modal box is answered with OK at once and recorded.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();
    ~WindowFixture() override;

    // DateTimeText of the clock, as the window and the log show it.
    QString now() const;

    // Shows the window, makes it the active one and runs its load without settings.
    void showAndLoad();

    template <typename Widget = QWidget> Widget* find(const char* name) const
    {
        auto* widget = window.findChild<Widget*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QString field(engine::Field field) const { return window.field(field); }
    QString text(engine::Display display) const { return window.text(display); }
    QString text(engine::HeaderField field) const { return window.text(field); }
    bool enabled(const char* name) const;
    int interval(engine::Timer timer) const { return window.interval(timer); }
    void click(const char* name);
    void triggerMenu(const char* name);

    Scene scene; // first: the window's default log paths are in its folder
    mq::Mqi mqi;
    NoonClock clock;
    ui::MainWindow window;
    engine::Relay relay;
    std::vector<ShownBox> boxes;
};
