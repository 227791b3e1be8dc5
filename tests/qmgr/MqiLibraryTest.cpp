// libtwinfeed_mqi: the embedded queue manager as an MQI library loaded at run time.

#include "MqiFixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace mq;

namespace {

#ifdef _WIN32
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
    const char* text = dlerror();
    return text ? text : "";
}
#endif

class MqiLibraryTest : public MqiFixture {
public:
    void SetUp() override
    {
        MqiFixture::SetUp();
        m_library = openLibrary(TWINFEED_MQI_LIBRARY_FILE);
        ASSERT_NE(m_library, nullptr) << loaderError();
    }
    void TearDown() override
    {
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
    EXPECT_EQ(symbol(m_library, "_ZN4qmgr19embeddedEntryPointsEv"), nullptr); // nothing else

    MqiEntryPoints own = m_mqi;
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

} // namespace
