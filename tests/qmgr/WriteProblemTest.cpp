// SPDX-License-Identifier: Apache-2.0
// Writes that fail for a cause that lasts until someone acts, and gets that need no write lock:
// what a process kept waiting, or on a full disk, says on standard error, and that a getter
// finding no message never holds the store's write lock.

#include "MqiFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sqlite3.h>

#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif

using namespace mq;

namespace {

const QString kWorker = TWINFEED_BINARY_DIR "/tests/qmgr/qmgr_worker";
const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";

class WriteProblemTest : public MqiFixture {};

// Another process holds the write lock (a raw SQLite connection in a write transaction): a get
// that finds no message answers at once, with or without a wait, instead of waiting for the lock.
TEST_F(WriteProblemTest, AGetThatFindsNoMessageTakesNoWriteLock)
{
    MQHCONN hconn = connected();
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(m_storePath.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string data;
    EXPECT_EQ(get(hconn, in, MQGMO_NO_WAIT, data), failed(MQRC_NO_MSG_AVAILABLE));
    EXPECT_EQ(get(hconn, in, MQGMO_WAIT, data, 100, MQMD_DEFAULT, 300),
              failed(MQRC_NO_MSG_AVAILABLE));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    putAll("Q", {"after"});
    EXPECT_EQ(get(hconn, in, MQGMO_NO_WAIT, data), ok);
    EXPECT_EQ(data, "after");
}

#ifndef _WIN32
// POSIX only: SIGSTOP, and a tmpfs mount.

// An MQI program that puts a message of N bytes for each line N it is sent, and reports each
// put's reason.
class Putter {
public:
    explicit Putter(const std::string& store)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TWINFEED_QM_STORE", QString::fromStdString(store));
        m_process.setProcessEnvironment(environment);
        m_process.start(kWorker, {"put", "Q"});
    }
    ~Putter()
    {
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(30000));
        EXPECT_EQ(m_process.exitCode(), 0);
    }

    // The reason of the put, as the program reports it.
    QByteArray put(int bytes, int timeoutMs = 30000)
    {
        m_process.write(QByteArray::number(bytes) + "\n");
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(timeoutMs))
                return "no answer";
        return m_process.readLine().trimmed();
    }
    // What the queue manager wrote to the program's standard error so far, times marked.
    std::string errors()
    {
        m_errors += m_process.readAllStandardError().toStdString();
        return timesMarked(m_errors);
    }

private:
    QProcess m_process;
    std::string m_errors;
};

// A process stopped inside a write transaction: writers wait for the busy timeout (about ten
// seconds), then fail with MQRC_RESOURCE_PROBLEM and say which process holds the store.
TEST_F(WriteProblemTest, AWriterKeptWaitingByAStoppedProcessSaysWhichOne)
{
    QProcess holder;
    holder.start(kWorker, {"hold"});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine(), "holding\n");
    const QByteArray pid = QByteArray::number(holder.processId());
    struct Release {
        QProcess& holder;
        ~Release()
        {
            holder.kill(); // a stopped process ends on SIGKILL too
            holder.waitForFinished(30000);
        }
    } release{holder};

    Putter putter(m_storePath);
    QProcess tool; // waits at the same time
    tool.start(kProgram, {"put", "Q", "x", "--store", QString::fromStdString(m_storePath)});
    EXPECT_EQ(putter.put(5), "2102");
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(tool.readAllStandardError(),
              "twinfeed-qm put Q: MQRC_RESOURCE_PROBLEM (2102): the store is locked by process " +
                  pid + "\n");
    EXPECT_EQ(putter.errors(), "TIME TWINFEED queue manager: the store is locked by process " +
                                   pid.toStdString() + "\n");

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(putter.put(5), "0");
    EXPECT_EQ(putter.errors(), "TIME TWINFEED queue manager: the store is locked by process " +
                                   pid.toStdString() + "\nTIME TWINFEED queue manager: the store " +
                                   m_storePath + " takes writes again\n");
}

// A file system that fills while a program keeps the store open: a small tmpfs, which only root
// can mount. Its cause is written once while it lasts, and its end when a put succeeds again.
TEST_F(WriteProblemTest, AFullDiskIsSaidOnceAndItsEndToo)
{
    const QString mount = m_dir.filePath("full");
    ASSERT_TRUE(QDir().mkpath(mount));
    QProcess mounting;
    mounting.start("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", mount});
    if (::geteuid() != 0 || !mounting.waitForFinished(30000) || mounting.exitCode() != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (not root, or not allowed)";
    struct Unmount {
        QString at;
        ~Unmount() { QProcess::execute("umount", {at}); }
    } unmount{mount};
    const std::string store = (mount + "/qmgr.db").toStdString();
    qmgr::QueueAdmin admin(store);
    qmgr::QueueAttributes large;
    large.maxMsgLength = 1000000;
    ASSERT_EQ(admin.defineQueue("Q", large), MQRC_NONE);

    {
        Putter putter(store);
        ASSERT_EQ(putter.put(10), "0");
        QFile filler(mount + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(64 * 1024, 'f')) > 0 && filler.flush()) {
        }
        QByteArray reason;
        for (int i = 0; i < 20 && (reason = putter.put(100000)) == "0"; ++i) {
        }
        EXPECT_EQ(reason, "2102");
        EXPECT_EQ(putter.put(100000), "2102");
        const std::string full =
            "TIME TWINFEED queue manager: no space left on device for the store " + store + "\n";
        EXPECT_EQ(putter.errors(), full);

        filler.close();
        ASSERT_TRUE(QFile::remove(mount + "/filler"));
        EXPECT_EQ(putter.put(10), "0");
        EXPECT_EQ(putter.errors(), full + "TIME TWINFEED queue manager: the store " + store +
                                       " takes writes again\n");
    }
}
#endif

} // namespace
