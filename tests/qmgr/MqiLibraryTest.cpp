// libtwinfeed_mqi: the embedded queue manager as an MQI library loaded at run time.

#include "MqiFixture.h"

#include <dlfcn.h>

using namespace mq;

namespace {

class MqiLibraryTest : public MqiFixture {
public:
    void SetUp() override
    {
        MqiFixture::SetUp();
        m_library =
            dlopen(TWINFEED_BINARY_DIR "/src/qmgr/libtwinfeed_mqi.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (m_library)
            dlclose(m_library);
    }

    template <class Function> void resolve(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(m_library, name));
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
    EXPECT_EQ(dlsym(m_library, "_ZN4qmgr19embeddedEntryPointsEv"), nullptr); // nothing else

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
