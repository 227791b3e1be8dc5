// SPDX-License-Identifier: Apache-2.0
// The bash completion of dist/twinfeed-qm.bash, run by bash as it completes a line.

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the completion script without a terminal: for each case it fills a fresh store with three
// queues, hands bash the words typed so far and compares the suggestions as one line of text. The
// queues must be defined before the words are completed, because some cases expect their names.
struct CompletionCase {
    const char* name;
    QStringList words; // the line so far, the word being completed last
    QByteArray replies;
};

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {
public:
    // COMPREPLY for words, as bash completes them with the script, twinfeed-qm on the PATH.
    QByteArray complete(const QStringList& words)
    {
        QProcess bash;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The build's folder goes first, so that its twinfeed-qm is found before an installed one.
        environment.insert("PATH", TWINFEED_BINARY_DIR "/src/cli:" + environment.value("PATH"));
        bash.setProcessEnvironment(environment);
        // After -c and its text, bash takes the next argument as $0, here the script to source,
        // and the rest as "$@". Those become COMP_WORDS, and the last index is the word being
        // completed: for three words COMP_CWORD is 2.
        bash.start("bash", QStringList{"-c",
                                       "source \"$0\"; COMP_WORDS=(\"$@\"); "
                                       "COMP_CWORD=$(($# - 1)); _twinfeed_qm; "
                                       "echo \"${COMPREPLY[*]}\"",
                                       TWINFEED_COMPLETION} +
                               words);
        EXPECT_TRUE(bash.waitForFinished(30000));
        EXPECT_EQ(bash.readAllStandardError(), "");
        return bash.readAllStandardOutput().trimmed();
    }
};

TEST_P(CompletionTest, OffersWhatFitsThere)
{
#ifdef _WIN32
    GTEST_SKIP() << "bash completion is for the Linux package";
#endif
    QTemporaryDir dir;
    const QString store = dir.filePath("qmgr.db");
    for (const char* queue : {"APP.IN", "APP.OUT", "OTHER"}) {
        QProcess define;
        define.start(TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm",
                     {"define", queue, "--store", store});
        ASSERT_TRUE(define.waitForFinished(30000));
    }
    QStringList words = GetParam().words;
    // The table is built before the temporary folder exists, so its rows hold the word STORE,
    // replaced here by the real path. The match is case-sensitive and leaves "--store" alone.
    words.replaceInStrings("STORE", store);
    EXPECT_EQ(complete(QStringList{"twinfeed-qm"} + words), GetParam().replies);
}

// The order of the replies counts. Two queues share the prefix APP and one does not, so a filter
// that lets everything through would show.
INSTANTIATE_TEST_SUITE_P(
    Lines, CompletionTest,
    ::testing::Values(
        CompletionCase{
            "Commands", {"d"}, "define delete depth dump define-topic delete-topic delete-sub"},
        CompletionCase{"OptionsOfTheCommand",
                       {"browse", "Q", "--"},
                       "--correl-id --count --describe --hex --json --msg-id --store --help"},
        CompletionCase{"QueueNames", {"--store", "STORE", "get", "APP"}, "APP.IN APP.OUT"},
        CompletionCase{"SecondQueue", {"move", "--store", "STORE", "APP.IN", "O"}, "OTHER"},
        CompletionCase{"OptionValues", {"put", "Q", "--persistence", ""}, "yes no"},
        CompletionCase{"NothingForANumber", {"get", "Q", "--count", ""}, ""}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
