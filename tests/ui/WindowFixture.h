#pragma once

#include "engine/Clock.h"
#include "engine/Relay.h"
#include "files/Settings.h"
#include "mq/Mqi.h"
#include "qmgr/QueueAdmin.h"
#include "ui/MainWindow.h"

#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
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
inline void PrintTo(const QByteArray& bytes, std::ostream* stream)
{
    *stream << '"' << bytes.toStdString() << '"';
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
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

// The real window and the real relay against the embedded queue manager on a store of its own,
// with TEMP, TEMP_TAGET1 and TEMP_TAGET2 defined and the default log in the test's folder. Every
// modal box is answered with OK at once and recorded.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();
    ~WindowFixture() override;

    void put(const std::string& queue, const QByteArray& data);
    // Removes the first message, if there is one.
    std::optional<QByteArray> get(const std::string& queue);
    std::int64_t depth(const std::string& queue);
    QByteArray log() const;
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
    QString text(engine::Control control) const { return window.text(control); }
    bool enabled(const char* name) const;
    int interval(engine::Timer timer) const { return window.interval(timer); }
    void click(const char* name);
    void triggerMenu(const char* name);

    QTemporaryDir folder;
    std::string storePath;
    qmgr::QueueAdmin admin;
    mq::Mqi mqi;
    NoonClock clock;
    ui::MainWindow window;
    engine::Relay relay;
    std::vector<ShownBox> boxes;
};
