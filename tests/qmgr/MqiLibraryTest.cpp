// SPDX-License-Identifier: Apache-2.0
// libtwinfeed_mqi: the embedded queue manager as an MQI library loaded at run time.

#include "MqiFixture.h"
#include "mq/LoadedMqi.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace mq;

namespace {

#ifdef _WIN32
// These tests load the embedded queue manager as a shared library and check that its calls work on
// the same store as the copy linked into this program. Four small functions hide the platform's
// loader behind a plain pointer, and a fixture keeps the library loaded for the length of a test.
// One test swaps the loaded calls into the fixture, puts a message and reads it back with the
// program's own calls. The other runs a unit of work through LoadedMqi and Mqi, once for each of
// two libraries. In both, the store path that the fixture puts in the environment is what joins
// the two sides.
void* openLibrary(const char* path)
{
    return LoadLibraryA(path);
}
void* symbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}
std::string loaderError()
{
    return "error " + std::to_string(GetLastError());
}
#else
void* openLibrary(const char* path)
{
    // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call,
    // and RTLD_LOCAL keeps its symbols from serving libraries loaded after it.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
void* symbol(void* library, const char* name)
{
    return dlsym(library, name);
}
void closeLibrary(void* library)
{
    dlclose(library);
}
std::string loaderError()
{
    // dlerror gives null when no error is pending, and a std::string must not be built from null.
    const char* text = dlerror();
    return text ? text : "";
}
#endif

class MqiLibraryTest : public MqiFixture {
public:
    void SetUp() override
    {
        // The base sets the store path and defines Q, so it comes before the library is loaded.
        MqiFixture::SetUp();
        m_library = openLibrary(TWINFEED_MQI_LIBRARY_FILE);
        ASSERT_NE(m_library, nullptr) << loaderError();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, when there may be no
        // library to close.
        if (m_library)
            closeLibrary(m_library);
    }

    template <class Function> void resolve(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(symbol(m_library, name));
        ASSERT_NE(function, nullptr) << name;
    }

    void* m_library = nullptr;
};

TEST_F(MqiLibraryTest, ExportsTheSixCallsOnTheSameStores)
{
    MqiEntryPoints loaded;
    resolve(loaded.MQCONN, "MQCONN");
    resolve(loaded.MQOPEN, "MQOPEN");
    resolve(loaded.MQGET, "MQGET");
    resolve(loaded.MQPUT, "MQPUT");
    resolve(loaded.MQCLOSE, "MQCLOSE");
    resolve(loaded.MQDISC, "MQDISC");
    // This looks the name up with symbol, not resolve, because here a null address is the expected
    // result.
    EXPECT_EQ(symbol(m_library, "_ZN4qmgr19embeddedEntryPointsEv"), nullptr); // nothing else

    MqiEntryPoints own = m_mqi;
    // Only six members are filled in, so begin, commit and backOut of the fixture must not be used
    // until m_mqi is restored.
    m_mqi = loaded; // the fixture's calls now go through the library
    putAll("Q", {"through the library"});
    MQHCONN hconn = connected();
    MQHOBJ hobj = 0;
    Result closed;
    ASSERT_EQ(open(hconn, "NOPE", MQOO_OUTPUT, hobj), failed(MQRC_UNKNOWN_OBJECT_NAME));
    hobj = opened(hconn, "Q", MQOO_OUTPUT);
    loaded.MQCLOSE(hconn, &hobj, MQCO_NONE, &closed.compCode, &closed.reason);
    EXPECT_EQ(closed, ok);
    EXPECT_EQ(hobj, MQHO_UNUSABLE_HOBJ);
    EXPECT_EQ(disconnect(hconn), ok);

    m_mqi = own; // the program's own queue manager sees the message put by the library's
    hconn = connected();
    std::string data;
    EXPECT_EQ(get(hconn, opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF), MQGMO_NO_WAIT, data), ok);
    EXPECT_EQ(data, "through the library");
}

// Through mq::LoadedMqi and mq::Mqi, as the relay will make them: the unit-of-work calls of
// libtwinfeed_mqi and of the faulty library, which passes them through and fails those its
// control file names.
class LoadedUnitOfWorkTest : public MqiFixture, public testing::WithParamInterface<const char*> {};

TEST_P(LoadedUnitOfWorkTest, CommitsAndBacksOut)
{
    const QString faults = m_dir.filePath("faults");
    qputenv("TWINFEED_FAULTS", faults.toUtf8());
    std::unique_ptr<LoadedMqi> library = LoadedMqi::load(GetParam());
    ASSERT_NE(library->entryPoints().MQCMIT, nullptr);
    Mqi mqi(library->entryPoints());
    MQHCONN hconn = 0;
    Result result;
    MQCHAR name[MQ_Q_MGR_NAME_LENGTH] = {};
    mqi.MQCONN(name, &hconn, &result.compCode, &result.reason);
    ASSERT_EQ(result, ok);
    MQOD od = MQOD_DEFAULT;
    od.ObjectName[0] = 'Q';
    MQHOBJ hobj = 0;
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT | MQOO_INPUT_SHARED, &hobj, &result.compCode,
               &result.reason);
    ASSERT_EQ(result, ok);
    MQBO bo = MQBO_DEFAULT;
    mqi.MQBEGIN(hconn, &bo, &result.compCode, &result.reason);
    EXPECT_EQ(result, warning(MQRC_NO_EXTERNAL_PARTICIPANTS));
    char text[] = "in a unit of work";
    // The first round backs its put out and the second commits it. Both use the same text, so the
    // count of messages left, one, is what tells them apart.
    for (bool committed : {false, true}) {
        MQMD md = MQMD_DEFAULT;
        MQPMO pmo = MQPMO_DEFAULT;
        pmo.Options = MQPMO_SYNCPOINT;
        mqi.MQPUT(hconn, hobj, &md, &pmo, sizeof text - 1, text, &result.compCode, &result.reason);
        ASSERT_EQ(result, ok);
        if (committed)
            mqi.MQCMIT(hconn, &result.compCode, &result.reason);
        else
            mqi.MQBACK(hconn, &result.compCode, &result.reason);
        EXPECT_EQ(result, ok);
    }
    QFile control(faults);
    ASSERT_TRUE(control.open(QIODevice::WriteOnly));
    control.write("MQCMIT 2009 1\n");
    // Closing flushes the line to disk before the next MQCMIT.
    control.close();
    mqi.MQCMIT(hconn, &result.compCode, &result.reason);
    // Comparing with a std::string compares the text of the paths, not two pointers.
    EXPECT_EQ(result, GetParam() == std::string(TWINFEED_MQI_LIBRARY_FILE)
                          ? ok
                          : failed(MQRC_CONNECTION_BROKEN));
    mqi.MQDISC(&hconn, &result.compCode, &result.reason);

    std::string data;
    // From here the calls go through the program's own queue manager, which can find only what the
    // library committed.
    hconn = connected();
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_SHARED);
    EXPECT_EQ(get(hconn, in, MQGMO_NO_SYNCPOINT, data), ok);
    EXPECT_EQ(data, text);
    EXPECT_EQ(get(hconn, in, MQGMO_NO_SYNCPOINT, data), failed(MQRC_NO_MSG_AVAILABLE));
    qunsetenv("TWINFEED_FAULTS");
}

INSTANTIATE_TEST_SUITE_P(Libraries, LoadedUnitOfWorkTest,
                         testing::Values(TWINFEED_MQI_LIBRARY_FILE,
                                         TWINFEED_FAULTY_MQI_LIBRARY_FILE),
                         [](const auto& test) {
                             // The index follows the order of the Values above. The paths cannot
                             // serve as names, since a test name allows only letters, digits and
                             // underscores.
                             return std::string(test.index == 0 ? "Embedded" : "Faulty");
                         });

} // namespace
