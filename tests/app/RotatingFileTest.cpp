// SPDX-License-Identifier: Apache-2.0
// The service's output files: kept below their limit, lines whole, the older copies numbered and
// the oldest beyond those kept gone, bytes as they came.

#include "ReadFile.h"

#include "app/RotatingFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Writes byte chunks through a size-limited log and compares the whole folder with what should be
// left, newest content first. RotationTest takes one Rotation at a time: it may put an earlier
// run's file on disk, opens the log over it with two copies allowed, feeds the writes in order and
// then reads the files back. The two plain tests need no written data: one checks how the names of
// copies are built, the other that a failed open leaves a reason.
struct Rotation {
    const char* name;
    qint64 limit;
    QByteArray before; // what an earlier run left in the file
    QByteArrayList writes;
    QByteArrayList files; // the file, then its copies 1 and 2 (empty: none)
};

class RotationTest : public ::testing::TestWithParam<Rotation> {};

TEST_P(RotationTest, KeepsTheFileBelowItsLimitWithTwoOlderCopies)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("stdout.log");
    if (!GetParam().before.isEmpty()) {
        // The QFile lives only in this block, so its destructor flushes and closes it before
        // RotatingFile opens the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().before);
    }
    app::RotatingFile output(path, GetParam().limit, 2);
    ASSERT_TRUE(output.open()) << output.errorString().toStdString();
    for (const QByteArray& bytes : GetParam().writes)
        output.write(bytes);

    const QStringList names = {"stdout.log", "stdout.1.log", "stdout.2.log"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // value() gives an empty array past the end of the list, so a row with one entry also
        // demands that both copies are absent.
        const QByteArray expected = GetParam().files.value(i);
        EXPECT_EQ(QFile::exists(folder.filePath(names[i])), !expected.isEmpty())
            << names[i].toStdString();
        // The log is still open here, so what was written must already be readable in the file
        // when write() returns.
        EXPECT_EQ(readFile(folder.filePath(names[i])), expected) << names[i].toStdString();
    }
    // The loop above looks at three names only; counting the folder's files also catches a further
    // copy such as stdout.3.log.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(),
              std::count_if(GetParam().files.begin(), GetParam().files.end(),
                            [](const QByteArray& file) { return !file.isEmpty(); }))
        << "no copy beyond the second";
}

// The limit is inclusive: 4 + 5 bytes fill a limit of 9 in one file, while 5 + 5 against 8 start a
// second. In the row of pieces, "abc\n" (4) and "defg" (4) pass 6, so the unfinished line moves to
// a new file and stays there as it grows to 9 bytes; "l\n" then starts the next. The byte row
// gives its lengths because a C string would end at the leading NUL.
INSTANTIATE_TEST_SUITE_P(
    RotatingFile, RotationTest,
    ::testing::Values(
        Rotation{"UpToTheLimitInOneFile", 9, {}, {"abc\n", "defg\n"}, {"abc\ndefg\n"}},
        Rotation{"ALineThatWouldPassTheLimitStartsTheNextFile",
                 8,
                 {},
                 {"abcd\n", "efgh\n"},
                 {"efgh\n", "abcd\n"}},
        Rotation{"TheOldestCopyGoes",
                 5,
                 {},
                 {"one\n", "two\n", "six\n", "ten\n"},
                 {"ten\n", "six\n", "two\n"}},
        Rotation{"LinesOfOneWriteAreSplitAtTheirEnds", 4, {}, {"a\nb\nc\n"}, {"c\n", "a\nb\n"}},
        Rotation{"ALineInPiecesStaysWhole",
                 6,
                 {},
                 {"abc\n", "defg", "hijk", "\nl\n"},
                 {"l\n", "defghijk\n", "abc\n"}},
        Rotation{"ALineLongerThanTheLimitHasAFileOfItsOwn",
                 4,
                 {},
                 {"a\n", "0123456789\n", "b\n"},
                 {"b\n", "0123456789\n", "a\n"}},
        Rotation{"AnEarlierRunsFileCounts", 8, "earlier\n", {"now\n"}, {"now\n", "earlier\n"}},
        Rotation{"BytesPassUnchanged",
                 64,
                 {},
                 {QByteArray("\0\xff\r\n", 4), "caf\xe9\r\r\n"},
                 {QByteArray("\0\xff\r\ncaf\xe9\r\r\n", 11)}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RotatingFile, NumbersItsCopiesBeforeTheSuffix)
{
    // The path is never opened, so its folder need not exist. The number goes before the last
    // suffix, or at the end when there is none.
    EXPECT_EQ(app::RotatingFile("C:/ProgramData/Twinfeed/stderr.log").copyPath(2),
              "C:/ProgramData/Twinfeed/stderr.2.log");
    EXPECT_EQ(app::RotatingFile("/var/tmp/output").copyPath(1), "/var/tmp/output.1");
}

TEST(RotatingFile, SaysWhyItCannotBeOpened)
{
    QTemporaryDir folder;
    app::RotatingFile output(folder.filePath("missing/stdout.log"));
    EXPECT_FALSE(output.open());
    EXPECT_FALSE(output.errorString().isEmpty());
}

} // namespace
