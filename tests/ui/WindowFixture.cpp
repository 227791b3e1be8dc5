// SPDX-License-Identifier: Apache-2.0
#include "WindowFixture.h"

#include "engine/DateTimeText.h"
#include "engine/HostText.h"
#include "qmgr/EmbeddedMqi.h"
#include "ui/ModalDialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Drives the window by object name while the clock stands still at noon. Construction attaches the
// relay, enters the log paths and installs the answer that records message boxes. showAndLoad
// starts the relay's load once the window is active, and destruction withdraws the answer.
QDateTime NoonClock::now() const
{
    return QDateTime(QDate(2026, 12, 22), QTime(12, 0, 0));
}

WindowFixture::WindowFixture() : mqi(qmgr::embeddedEntryPoints()), relay(window, mqi, clock)
{
    window.attach(relay);
    // As an operator types them.
    find<QLineEdit>("txtlogpath")->setText(scene.logPath());
    find<QLineEdit>("txtlogcopypath")->setText(scene.logCopyPath());
    ui::ModalDialogs::setAnswer([this](QMessageBox& box) {
        QFont font;
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            // Without a matching label the recorded font stays a default QFont.
            if (label->text() == box.text()) {
                font = label->font();
            }
        }
        boxes.push_back({box.windowTitle(), box.text(), box.informativeText(),
                         box.standardButtons(), box.icon(), box.isModal(), font});
        box.done(QMessageBox::Ok);
    });
}

WindowFixture::~WindowFixture()
{
    // The answer captures this, so it must not outlive the fixture.
    ui::ModalDialogs::setAnswer({});
}

QString WindowFixture::now() const
{
    return engine::fromHostBytes(engine::dateTimeText(clock.now()));
}

void WindowFixture::showAndLoad()
{
    window.show();
    window.activateWindow();
    // A failed assert returns from this function only: the load is skipped, but the caller runs
    // on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    relay.load(files::SettingsFile{});
}

bool WindowFixture::enabled(const char* name) const
{
    QObject* object = window.findChild<QObject*>(name);
    EXPECT_TRUE(object) << name;
    // EXPECT_TRUE does not stop the test, so a missing object reads as disabled.
    return object && object->property("enabled").toBool();
}

void WindowFixture::click(const char* name)
{
    QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton);
}

void WindowFixture::triggerMenu(const char* name)
{
    find<QAction>(name)->trigger();
}
