// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm run as a process on a store of its own.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class TwinfeedQmTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QStringList withStore(QStringList arguments) const
    {
        return arguments << "--store" << m_dir.filePath("qmgr.db");
    }

    Outcome run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess process;
        process.start(kProgram, withStore(arguments));
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    void expectOk(const QStringList& arguments, const QByteArray& input = {}) const
    {
        Outcome result = run(arguments, input);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    }

    static inline const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";
    QTemporaryDir m_dir;
};

TEST_F(TwinfeedQmTest, DefinesPutsBrowsesAndGets)
{
    expectOk({"define", "TEMP", "--max-depth", "10", "--priority", "2", "--persistence", "yes"});
    expectOk({"put", "TEMP", "hello", "two words"});
    EXPECT_EQ(run({"depth", "TEMP"}).out, "2\n");
    EXPECT_EQ(run({"list"}).out, "TEMP depth 2 available 2 uncommitted-puts 0 uncommitted-gets 0 "
                                 "max-depth 10 max-msg-length 4194304 put enabled get enabled "
                                 "priority 2 persistence yes\n");

    QByteArray browsed = run({"browse", "TEMP"}).out;
    EXPECT_TRUE(browsed.contains("Format: MQSTR   \n"));
    EXPECT_TRUE(browsed.contains("Priority: 2\n"));
    EXPECT_TRUE(browsed.contains("Persistence: 1\n"));
    EXPECT_TRUE(browsed.contains("CodedCharSetId: 819\n"));
#ifdef _WIN32
    // Windows names the program by the rightmost 28 characters of its full path.
    EXPECT_TRUE(browsed.contains("twinfeed-qm.exe\n"));
#else
    EXPECT_TRUE(browsed.contains("PutApplName: twinfeed-qm"));
#endif
    EXPECT_TRUE(browsed.contains("MsgId: 414D5120"));
    EXPECT_TRUE(browsed.contains("Length: 9\ntwo words\n"));
    EXPECT_EQ(browsed.count("MsgId: "), 2);

    EXPECT_EQ(run({"get", "TEMP"}).out, "hello\n");
    EXPECT_EQ(run({"get", "TEMP", "--all"}).out, "two words\n");
    Outcome empty = run({"get", "TEMP", "--wait", "10"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
}

TEST_F(TwinfeedQmTest, PutsLinesOfStandardInputAndTheBytesOfAFile)
{
    expectOk({"define", "Q"});
    expectOk({"put", "Q"}, "first\n\nthird");
    EXPECT_EQ(run({"get", "Q", "--count", "3"}).out, "first\n\nthird\n");

    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    QFile file(m_dir.filePath("message.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.repeated(40));
    file.close();
    expectOk({"put", "Q", "--file", file.fileName()});
    EXPECT_EQ(run({"get", "Q", "--raw"}).out, bytes.repeated(40));

    // A file that cannot be read fails the command, with why, and puts nothing.
    const QString missing = m_dir.filePath("missing.bin");
    Outcome unread = run({"put", "Q", "--file", missing});
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_TRUE(
        unread.err.startsWith("twinfeed-qm: put: cannot read " + missing.toLocal8Bit() + ": "))
        << unread.err.toStdString();
    EXPECT_FALSE(unread.err.contains("usage:")) << unread.err.toStdString();
    EXPECT_EQ(run({"depth", "Q"}).out, "0\n");
}

TEST_F(TwinfeedQmTest, ClearsAndDeletes)
{
    expectOk({"define", "Q"});
    expectOk({"put", "Q", "a", "b", "c"});
    Outcome refused = run({"delete", "Q"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "MQRC_OBJECT_IN_USE (2042)\n");
    EXPECT_EQ(run({"clear", "Q"}).out, "3\n");
    expectOk({"put", "Q", "d"});
    expectOk({"delete", "Q", "--purge"});
    EXPECT_EQ(run({"list"}).out, "");
}

TEST_F(TwinfeedQmTest, RefusalsExitWithOneAndTheReason)
{
    expectOk({"define", "Q"});
    Outcome unknown = run({"put", "NOPE", "x"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err, "MQRC_UNKNOWN_OBJECT_NAME (2085)\n");
    EXPECT_EQ(run({"get", "NOPE"}).err, "MQRC_UNKNOWN_OBJECT_NAME (2085)\n");
    EXPECT_EQ(run({"alter", "NOPE", "--put", "inhibited"}).exitCode, 1);
    EXPECT_EQ(run({"define", "Q"}).err, "MQRC_OBJECT_ALREADY_EXISTS (2100)\n");

    expectOk({"alter", "Q", "--put", "inhibited"});
    EXPECT_EQ(run({"put", "Q", "x"}).err, "MQRC_PUT_INHIBITED (2051)\n");

    expectOk({"stop"});
    Outcome stopped = run({"get", "Q"});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(stopped.err, "MQRC_Q_MGR_NOT_AVAILABLE (2059)\n");
    expectOk({"start"});
    expectOk({"get", "Q"});
}

TEST_F(TwinfeedQmTest, AWaitingGetReceivesAMessagePutByAnotherProcess)
{
    expectOk({"define", "Q"});
    QProcess getter;
    getter.start(kProgram, withStore({"get", "Q", "--wait", "60000"}));
    ASSERT_TRUE(getter.waitForStarted());
    expectOk({"put", "Q", "news"});
    ASSERT_TRUE(getter.waitForFinished(60000));
    EXPECT_EQ(getter.exitCode(), 0);
    EXPECT_EQ(getter.readAllStandardOutput(), "news\n");
}

class TwinfeedQmUsageTest : public TwinfeedQmTest,
                            public ::testing::WithParamInterface<QStringList> {};

TEST_P(TwinfeedQmUsageTest, ExitsWithTwoAndTheUsage)
{
    Outcome result = run(GetParam());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("usage: twinfeed-qm COMMAND")) << result.err.toStdString();
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, TwinfeedQmUsageTest,
    ::testing::Values(QStringList{}, QStringList{"bogus"}, QStringList{"define"},
                      QStringList{"define", "Q", "extra"}, QStringList{"list", "extra"},
                      QStringList{"define", "Q", "--put", "maybe"},
                      QStringList{"define", "Q", "--max-depth", "-1"},
                      QStringList{"define", "Q", "--priority", "10"},
                      QStringList{"get", "Q", "--count", "x"},
                      QStringList{"get", "Q", "--count", "2", "--all"},
                      QStringList{"put", "Q", "--nope"}, QStringList{"put", "Q", "--file"},
                      QStringList{"depth", "Q", "--purge"}),
    [](const auto& test) {
        QString name = "Arguments_" + test.param.join('_');
        return name.replace(QRegularExpression("[^A-Za-z0-9_]"), "_").toStdString();
    });

// The MQI's queue name holds 48 characters: a longer name is refused by every command that takes
// one, never cut to name the queue of its first 48.
TEST_F(TwinfeedQmTest, EveryCommandRefusesAQueueNameLongerThan48Characters)
{
    const QString name48(48, 'Q');
    const QString name49 = name48 + "X";
    expectOk({"define", name48});
    expectOk({"put", name48, "kept"});
    const QList<QStringList> commands = {
        {"define", name49},
        {"alter", name49, "--max-depth", "7"},
        {"delete", name49, "--purge"},
        {"depth", name49},
        {"put", name49, "more"},
        {"browse", name49},
        {"get", name49},
        {"clear", name49},
    };
    for (const QStringList& command : commands) {
        Outcome result = run(command);
        EXPECT_EQ(result.exitCode, 2) << command.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith("twinfeed-qm: " + command[0].toUtf8() +
                                          ": the queue name " + name49.toUtf8() +
                                          " is longer than 48 characters\n"))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << command.join(' ').toStdString();
    }
    EXPECT_EQ(run({"list"}).out, name48.toUtf8() +
                                     " depth 1 available 1 uncommitted-puts 0 "
                                     "uncommitted-gets 0 max-depth 5000 "
                                     "max-msg-length 4194304 put enabled get enabled priority 0 "
                                     "persistence no\n");
}

} // namespace
