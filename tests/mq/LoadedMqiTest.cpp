// SPDX-License-Identifier: Apache-2.0
#include "mq/LoadedMqi.h"
#include "platform/SharedLibrary.h"

#include "RecordedCall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace mq;
using testing::HasSubstr;

namespace {

// Built beside this program: the complete recording library, and one without each entry point.
const std::string kRecordingLibrary = TWINFEED_RECORDING_MQI;
// The build supplies the start of the path and the platform's library suffix; the entry point's
// name goes between them. A name passed here therefore needs a library built under that name.
std::string libraryWithout(const std::string& entryPoint)
{
    return std::string(TWINFEED_RECORDING_MQI_WITHOUT) + entryPoint + TWINFEED_LIBRARY_SUFFIX;
}

// Runs a load that is expected to fail and hands back the error for inspection. Exceptions of
// other types are not caught, so they fail the calling test.
LoadError loadError(const std::string& path)
{
    try {
        LoadedMqi::load(path);
    } catch (const LoadError& error) {
        return error;
    }
    ADD_FAILURE() << path << " loaded";
    // Reached only when the load succeeded. A function that returns a value cannot use the fatal
    // assertions, so the failure is recorded above and this placeholder only lets the caller carry
    // on.
    return LoadError(LoadError::Kind::LibraryNotLoaded, path, {}, {});
}

TEST(LoadError, NamesAMissingLibraryWithTheLoadersReason)
{
    // The folder itself is missing, so the loader cannot find a file of that name whatever else
    // lies in the temporary folder.
    const std::string path = testing::TempDir() + "no-such-folder/libmqm_r.so";
    const LoadError error = loadError(path);
    EXPECT_EQ(error.kind(), LoadError::Kind::LibraryNotLoaded);
    EXPECT_EQ(error.library(), path);
    // The entry point is empty because the load failed before any entry point was looked up.
    EXPECT_EQ(error.entryPoint(), "");
    EXPECT_THAT(error.what(), HasSubstr("Cannot load the MQI library \"" + path + "\": "));
    // The POSIX loader's own words; Windows words them in the system's language.
#ifndef _WIN32
    EXPECT_THAT(error.what(), HasSubstr("No such file or directory"));
#endif
}

TEST(LoadError, RefusesAnEmptyNameRatherThanBindingTheProgramItself)
{
    const LoadError error = loadError("");
    EXPECT_EQ(error.kind(), LoadError::Kind::LibraryNotLoaded);
    // The whole message can be compared on every platform, since the reason in it is not worded by
    // the system's loader.
    EXPECT_STREQ(error.what(), "Cannot load the MQI library \"\": no file named");
}

TEST(LoadError, NamesAFileThatIsNoLibrary)
{
    // This source file serves as an existing file that is not a library. It gives the same kind of
    // error as a missing file; only the loader's reason, which is not checked here, can tell them
    // apart.
    const std::string path = __FILE__;
    const LoadError error = loadError(path);
    EXPECT_EQ(error.kind(), LoadError::Kind::LibraryNotLoaded);
    EXPECT_THAT(error.what(), HasSubstr("Cannot load the MQI library \"" + path + "\": "));
}

class MissingEntryPoint : public testing::TestWithParam<const char*> {};

// Here the library itself opens and only the lookup of one name fails, so the error must carry
// both the path and that name.
TEST_P(MissingEntryPoint, IsNamedWithTheLibraryAndLeavesNothingLoaded)
{
    const std::string entryPoint = GetParam();
    const std::string path = libraryWithout(entryPoint);
    const LoadError error = loadError(path);
    EXPECT_EQ(error.kind(), LoadError::Kind::EntryPointMissing);
    EXPECT_EQ(error.library(), path);
    EXPECT_EQ(error.entryPoint(), entryPoint);
    EXPECT_THAT(error.what(), HasSubstr("The MQI library \"" + path + "\" has no entry point " +
                                        entryPoint + ": "));
    // The POSIX loader's own words; Windows words them in the system's language.
#ifndef _WIN32
    EXPECT_THAT(error.what(), HasSubstr("undefined symbol: " + entryPoint));
#endif
    // The library was already open when the lookup failed, so the failing load has to release it
    // before the exception leaves.
    EXPECT_FALSE(platform::SharedLibrary::isInProcess(path));
}

INSTANTIATE_TEST_SUITE_P(EachCall, MissingEntryPoint,
                         testing::Values("MQCONN", "MQOPEN", "MQGET", "MQPUT", "MQCLOSE",
                                         "MQDISC"));

// Calls go through mq::Mqi into the loaded recording library, which records what arrived and
// answers with a warning and a reason of its own (4001 for MQCONN up to 4006 for MQDISC).
class LoadedRecordingMqi : public testing::Test {
protected:
    // The order matters: the Mqi is built from the entry points of the loaded library, and the
    // recorder's symbol can be looked up only once that library is in the process.
    void SetUp() override
    {
        m_loaded = LoadedMqi::load(kRecordingLibrary);
        m_mqi = std::make_unique<Mqi>(m_loaded->entryPoints());
        ASSERT_TRUE(platform::SharedLibrary::isInProcess(kRecordingLibrary));
        // The lookup yields an untyped address, so it is cast to the function type shared through
        // RecordedCall.h. A type that differs from the library's own would not be noticed by the
        // compiler.
        m_lastCall = reinterpret_cast<LastCallFunction>(
            platform::SharedLibrary::symbolInProcess(kRecordingLibrary, kLastCallSymbol));
        ASSERT_NE(m_lastCall, nullptr);
    }

    // Turns a pointer into the integer form in which arguments are recorded, so that handles,
    // options and addresses can stand in one expected list.
    template <typename T> static std::intptr_t address(T* pointer)
    {
        return reinterpret_cast<std::intptr_t>(pointer);
    }

    // Checks the latest call, so it must run directly after the call under test. The vector is
    // built from the recorded count, which makes a missing or extra argument fail as well as a
    // wrong or swapped one.
    void expectCall(const char* name, const std::vector<std::intptr_t>& arguments,
                    MQLONG reason) const
    {
        const RecordedCall& call = *m_lastCall();
        EXPECT_STREQ(call.name, name);
        EXPECT_EQ(std::vector<std::intptr_t>(call.arguments, call.arguments + call.argumentCount),
                  arguments);
        EXPECT_EQ(m_compCode, MQCC_WARNING);
        EXPECT_EQ(m_reason, reason);
    }

    // Declared before m_mqi because members are destroyed in reverse order: the Mqi, which holds
    // entry points into the library, goes before the library is unloaded.
    std::unique_ptr<LoadedMqi> m_loaded;
    std::unique_ptr<Mqi> m_mqi;
    // Points into the loaded library, so it must not be called once m_loaded is gone.
    LastCallFunction m_lastCall = nullptr;
    // Outputs start as values the library never writes, so a write through the wrong parameter
    // or of the wrong width shows.
    MQLONG m_compCode = -7;
    MQLONG m_reason = -7;
};

TEST_F(LoadedRecordingMqi, MQCONN)
{
    MQCHAR name[MQ_Q_MGR_NAME_LENGTH] = {};
    MQHCONN hconn = -7;
    m_mqi->MQCONN(name, &hconn, &m_compCode, &m_reason);
    expectCall("MQCONN", {address(name), address(&hconn), address(&m_compCode), address(&m_reason)},
               4001);
    // The library's outputs have numbers of their own, 41 here, 42 for MQOPEN and 43 for MQGET, so
    // a value from the wrong call would show.
    EXPECT_EQ(hconn, 41);
}

TEST_F(LoadedRecordingMqi, MQOPEN)
{
    MQOD od = MQOD_DEFAULT;
    MQHOBJ hobj = -7;
    m_mqi->MQOPEN(11, &od, MQOO_BROWSE, &hobj, &m_compCode, &m_reason);
    expectCall(
        "MQOPEN",
        {11, address(&od), MQOO_BROWSE, address(&hobj), address(&m_compCode), address(&m_reason)},
        4002);
    EXPECT_EQ(hobj, 42);
}

TEST_F(LoadedRecordingMqi, MQGET)
{
    MQMD md = MQMD_DEFAULT;
    MQGMO gmo = MQGMO_DEFAULT;
    char buffer[10000];
    MQLONG dataLength = -7;
    // The two handles differ, 11 and 12, so passing them in the wrong order would be caught.
    m_mqi->MQGET(11, 12, &md, &gmo, sizeof buffer, buffer, &dataLength, &m_compCode, &m_reason);
    expectCall("MQGET",
               {11, 12, address(&md), address(&gmo), sizeof buffer, address(buffer),
                address(&dataLength), address(&m_compCode), address(&m_reason)},
               4003);
    EXPECT_EQ(dataLength, 43);
}

TEST_F(LoadedRecordingMqi, MQPUT)
{
    MQMD md = MQMD_DEFAULT;
    MQPMO pmo = MQPMO_DEFAULT;
    char buffer[] = "payload";
    // The negative handle checks sign extension: it must arrive as -12, where a zero-extended
    // 32-bit value would read 4294967284 on a 64-bit system. The length 7 leaves out the
    // terminating zero of the 8-byte buffer.
    m_mqi->MQPUT(11, -12, &md, &pmo, 7, buffer, &m_compCode, &m_reason);
    expectCall("MQPUT",
               {11, -12, address(&md), address(&pmo), 7, address(buffer), address(&m_compCode),
                address(&m_reason)},
               4004);
}

TEST_F(LoadedRecordingMqi, MQCLOSE)
{
    MQHOBJ hobj = 12;
    m_mqi->MQCLOSE(11, &hobj, MQCO_DELETE, &m_compCode, &m_reason);
    expectCall("MQCLOSE",
               {11, address(&hobj), MQCO_DELETE, address(&m_compCode), address(&m_reason)}, 4005);
    // The object handle goes by address, unlike the connection handle, so that the call can
    // overwrite it with the unusable value.
    EXPECT_EQ(hobj, MQHO_UNUSABLE_HOBJ);
}

TEST_F(LoadedRecordingMqi, MQDISC)
{
    MQHCONN hconn = 11;
    m_mqi->MQDISC(&hconn, &m_compCode, &m_reason);
    expectCall("MQDISC", {address(&hconn), address(&m_compCode), address(&m_reason)}, 4006);
    // MQDISC takes the connection handle by address for the same reason, and the caller's 11 must
    // be gone afterwards.
    EXPECT_EQ(hconn, MQHC_UNUSABLE_HCONN);
}

TEST_F(LoadedRecordingMqi, IsUnloadedWhenTheObjectDies)
{
    EXPECT_EQ(m_loaded->libraryPath(), kRecordingLibrary);
    EXPECT_TRUE(platform::SharedLibrary::isInProcess(kRecordingLibrary));
    // The Mqi goes first, as its entry points would dangle once the library is unloaded. The check
    // above shows that the library was present, so its absence below comes from these two resets.
    m_mqi.reset();
    m_loaded.reset();
    EXPECT_FALSE(platform::SharedLibrary::isInProcess(kRecordingLibrary));
}

} // namespace
