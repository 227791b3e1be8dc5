// SPDX-License-Identifier: Apache-2.0
#include "RelayFixture.h"

#include "engine/DateTimeText.h"
#include "engine/HostText.h"
#include "qmgr/EmbeddedMqi.h"

#include <QFile>

#include <cstdlib>

using namespace mq;

namespace {

// Builds the relay under test and holds the expectations that the tests share. The library named
// by the environment is used only when the constructor gets no path; an unset or empty variable
// gives null, which selects the embedded entry points.
std::unique_ptr<LoadedMqi> libraryFromEnvironment()
{
    const char* path = std::getenv("TWINFEED_MQI_LIBRARY");
    return path && *path ? LoadedMqi::load(path) : nullptr;
}

} // namespace

RelayFixture::RelayFixture() : RelayFixture(std::string()) {}

// Members are built in the order the class declares them: the library before the entry points
// taken from it, and the relay last, since it uses the panel, entry points and clock.
RelayFixture::RelayFixture(const std::string& libraryPath)
    : m_library(libraryPath.empty() ? libraryFromEnvironment() : LoadedMqi::load(libraryPath)),
      mqi(m_library ? m_library->entryPoints() : qmgr::embeddedEntryPoints()), panel(path()),
      relay(panel, mqi, clock)
{
}

// Read from the panel at each call, so it follows a test that changes the field.
QString RelayFixture::logPath() const
{
    return panel.field(engine::Field::LogPath);
}

QByteArray RelayFixture::fileContents(const QString& path)
{
    // A file that cannot be opened reads as empty, just like an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString RelayFixture::now() const
{
    return engine::fromHostBytes(engine::dateTimeText(clock.now()));
}

QString RelayFixture::missedByTarget2(const MQMD& md, int length)
{
    // Starts with a blank because it is appended directly to a stamped line.
    return " target 2 missed: " + QString::fromLatin1(fieldBytes(md.PutDate)) + ' ' +
           QString::fromLatin1(fieldBytes(md.PutTime)) + ", " + QString::number(length) + " bytes";
}

void RelayFixture::expectIdle() const
{
    EXPECT_TRUE(panel.isEnabled(engine::Command::Start));
    EXPECT_FALSE(panel.isEnabled(engine::Command::Stop));
    EXPECT_TRUE(panel.isEnabled(engine::Command::AuxiliaryDisconnect));
    // An interval of 0 stands for a stopped timer.
    EXPECT_EQ(panel.interval(engine::Timer::Monitoring), 0);
    EXPECT_EQ(panel.interval(engine::Timer::Clear), 0);
}

void RelayFixture::expectRunning(int monitoringInterval) const
{
    EXPECT_FALSE(panel.isEnabled(engine::Command::Start));
    EXPECT_TRUE(panel.isEnabled(engine::Command::Stop));
    EXPECT_FALSE(panel.isEnabled(engine::Command::AuxiliaryDisconnect));
    EXPECT_EQ(panel.interval(engine::Timer::Monitoring), monitoringInterval);
    EXPECT_EQ(panel.interval(engine::Timer::Clear), 60000);
}
