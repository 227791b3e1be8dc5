// SPDX-License-Identifier: Apache-2.0
// Message context: each put option with the identity and origin context it gives the message,
// and each refusal with its reason.

#include "MqiFixture.h"

#include <functional>

using namespace mq;

namespace {

using Result = MqiFixture::Result;

std::string field(const char* data, std::size_t size)
{
    // The length is explicit because an MQMD character field that is full has no NUL. NULs and
    // blanks inside the width are kept, so a comparison also sees how the field was padded.
    return std::string(data, size);
}

// A descriptor's identity and origin context, each field as its bytes.
struct Context {
    std::string userIdentifier, accountingToken, applIdentityData;
    MQLONG putApplType = -1;
    std::string putApplName, putDate, putTime, applOriginData;

    // The numbers are the widths of the MQMD fields. The accounting token is binary, of unsigned
    // bytes, and so needs the cast that the character fields do without.
    explicit Context(const MQMD& md)
        : userIdentifier(field(md.UserIdentifier, 12)),
          accountingToken(reinterpret_cast<const char*>(md.AccountingToken), 32),
          applIdentityData(field(md.ApplIdentityData, 32)), putApplType(md.PutApplType),
          putApplName(field(md.PutApplName, 28)), putDate(field(md.PutDate, 8)),
          putTime(field(md.PutTime, 8)), applOriginData(field(md.ApplOriginData, 4))
    {
    }
    std::vector<std::string> identity() const
    {
        return {userIdentifier, accountingToken, applIdentityData};
    }
    std::vector<std::string> origin() const
    {
        // The type becomes decimal text, 28 giving "28", so that one comparison covers the whole
        // origin context and a failure prints each field.
        return {std::to_string(putApplType), putApplName, putDate, putTime, applOriginData};
    }
};

// A descriptor with every context field set, as a putter with MQPMO_SET_ALL_CONTEXT gives it:
// the character fields end in a NUL, as a C caller's do.
MQMD givenContext(const char* user, char token, const char* application)
{
    MQMD md = MQMD_DEFAULT;
    // The copy writes a NUL too, so `user` may have at most 11 characters for this field of 12;
    // `application` may have 27 for its 28.
    std::strcpy(md.UserIdentifier, user);
    std::memset(md.AccountingToken, token, sizeof md.AccountingToken);
    std::strcpy(md.ApplIdentityData, "identity data");
    md.PutApplType = 28; // MQAT_JAVA
    std::strcpy(md.PutApplName, application);
    // The date, time and origin data fill their fields to the last character. They are copied
    // without a NUL, which would land in the field that follows.
    std::memcpy(md.PutDate, "20200102", 8);
    std::memcpy(md.PutTime, "03040506", 8);
    std::memcpy(md.ApplOriginData, "orig", 4);
    return md;
}

// Where the context a case expects comes from.
enum class From { Process, None, Original, Callers };

struct ContextCase {
    const char* name;
    MQLONG openOptions; // of the target, besides MQOO_OUTPUT
    MQLONG putOptions;
    // Identity and origin are expected separately because an option may govern only the first:
    // passing identity context takes the identity from the saved message, while the origin is
    // still made for the new put.
    From identity;
    From origin;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const ContextCase& contextCase, std::ostream* out)
{
    *out << contextCase.name;
}

// SRC holds a message with a context of its own, got on a handle that saves it; each case puts a
// message to Q and reads the context it was given.
class ContextTest : public MqiFixture {
public:
    void SetUp() override
    {
        MqiFixture::SetUp();
        ASSERT_EQ(m_admin.defineQueue("SRC"), MQRC_NONE);
        m_hconn = connected();
        MQPMO setAll = MQPMO_DEFAULT;
        setAll.Options = MQPMO_SET_ALL_CONTEXT;
        ASSERT_EQ(put(m_hconn, opened(m_hconn, "SRC", MQOO_OUTPUT | MQOO_SET_ALL_CONTEXT),
                      "original", givenContext("olduser", 'o', "original app"), setAll),
                  ok);
        // The saved context belongs to this handle, not to the message, so the handle stays open
        // for the later puts that name it in MQPMO.Context.
        m_saving = opened(m_hconn, "SRC", MQOO_INPUT_SHARED | MQOO_SAVE_ALL_CONTEXT);
        std::string data;
        ASSERT_EQ(get(m_hconn, m_saving, MQGMO_NO_SYNCPOINT, data), ok);
        // Copied at once, since the next get overwrites m_lastGet.
        m_original = m_lastGet;
        // What the queue manager gives a put of this process by default.
        ASSERT_EQ(put(m_hconn, opened(m_hconn, "SRC", MQOO_OUTPUT), "default"), ok);
        // A second handle, without MQOO_SAVE_ALL_CONTEXT: getting this message through m_saving
        // would replace the context saved from "original". Both messages are removed, so SRC is
        // empty when a test begins.
        ASSERT_EQ(get(m_hconn, opened(m_hconn, "SRC", MQOO_INPUT_SHARED), MQGMO_NO_SYNCPOINT,
                      data),
                  ok);
        m_process = m_lastGet;
    }

    Result putWith(MQLONG openOptions, MQLONG putOptions, MQMD md = MQMD_DEFAULT)
    {
        MQPMO pmo = MQPMO_DEFAULT;
        pmo.Options = putOptions;
        // Given on each put, also where no pass option asks for it. Those cases thereby show that
        // the handle alone does not change the context.
        pmo.Context = m_saving;
        return put(m_hconn, opened(m_hconn, "Q", MQOO_OUTPUT | openOptions), "copy", md, pmo);
    }

    // The context of the message on Q, removed.
    Context gotContext()
    {
        std::string data;
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and do not compile in a function that returns one.
        EXPECT_EQ(get(m_hconn, opened(m_hconn, "Q", MQOO_INPUT_SHARED), MQGMO_NO_SYNCPOINT, data),
                  ok);
        return Context(m_lastGet);
    }

    MQHCONN m_hconn = 0;
    MQHOBJ m_saving = 0;
    MQMD m_original = MQMD_DEFAULT;
    MQMD m_process = MQMD_DEFAULT;
};

class ContextOptionTest : public ContextTest, public testing::WithParamInterface<ContextCase> {};

TEST_P(ContextOptionTest, GivesTheMessageItsContext)
{
    const ContextCase& c = GetParam();
    // Each case hands over this filled descriptor, even when its option should ignore it: a
    // "setuser" that leaks into a message expected to carry the process's context then fails the
    // test.
    MQMD callers = givenContext("setuser", 's', "setting app");
    ASSERT_EQ(putWith(c.openOptions, c.putOptions, callers), ok);
    // A message put under syncpoint cannot be got before its unit of work is committed; without
    // the commit gotContext() would find Q empty.
    if (c.putOptions & MQPMO_SYNCPOINT) {
        ASSERT_EQ(commit(m_hconn), ok);
    }
    const Context put(m_lastPut); // written back to the caller's descriptor as it was stored
    const Context got = gotContext();
    EXPECT_EQ(put.identity(), got.identity());
    EXPECT_EQ(put.origin(), got.origin());

    const Context original(m_original);
    const Context process(m_process);
    // The caller's character fields come back blank-padded from their NUL on.
    MQMD padded = callers;
    // "setuser" has 7 characters and gets 5 blanks to fill 12. Date, time and origin data are
    // already full, and the binary token is not padded, so these three fields are the only ones to
    // differ from what the caller gave.
    std::memcpy(padded.UserIdentifier, "setuser     ", 12);
    std::memcpy(padded.ApplIdentityData, "identity data                   ", 32);
    std::memcpy(padded.PutApplName, "setting app                 ", 28);
    const Context given(padded);
    // The expected result of MQPMO_NO_CONTEXT: blanks in the character fields, with the accounting
    // token and application type left at their MQMD_DEFAULT values.
    MQMD none = MQMD_DEFAULT;
    std::memset(none.UserIdentifier, ' ', 12);
    std::memset(none.ApplIdentityData, ' ', 32);
    std::memset(none.PutApplName, ' ', 28);
    std::memset(none.PutDate, ' ', 8);
    std::memset(none.PutTime, ' ', 8);
    std::memset(none.ApplOriginData, ' ', 4);
    const Context nothing(none);
    // Returns references to the Contexts above, which outlive each use since the lambda is called
    // only within this test.
    auto expected = [&](From from) -> const Context& {
        switch (from) {
        case From::Process: return process;
        case From::None: return nothing;
        case From::Original: return original;
        case From::Callers: return given;
        }
        // Reached only by a value outside the enumeration; it gives the function a return on each
        // path.
        return nothing;
    };
    EXPECT_EQ(got.identity(), expected(c.identity).identity());
    if (c.origin == From::Process) { // made now: the date and time of this put
        // m_process was put earlier, in SetUp, so its date and time may differ from this put's.
        // Only the stable fields are compared with it.
        EXPECT_EQ(got.putApplType, process.putApplType);
        EXPECT_EQ(got.putApplName, process.putApplName);
        EXPECT_EQ(got.applOriginData, process.applOriginData);
        // Both the original and the caller's descriptor carry the date 20200102, so this one check
        // rules out that either was taken over.
        EXPECT_NE(got.putDate, original.putDate);
    } else {
        EXPECT_EQ(got.origin(), expected(c.origin).origin());
    }
}

// For example, PassIdentityContext opens Q with the matching open option and expects the identity
// of "olduser" with an origin made for this process. The rows that follow the plain pairs use a
// stronger open option than the put needs.
const ContextCase kOptions[] = {
    {"NoOption", 0, 0, From::Process, From::Process},
    {"DefaultContext", 0, MQPMO_DEFAULT_CONTEXT, From::Process, From::Process},
    {"NoContext", 0, MQPMO_NO_CONTEXT, From::None, From::None},
    {"PassIdentityContext", MQOO_PASS_IDENTITY_CONTEXT, MQPMO_PASS_IDENTITY_CONTEXT,
     From::Original, From::Process},
    {"PassAllContext", MQOO_PASS_ALL_CONTEXT, MQPMO_PASS_ALL_CONTEXT, From::Original,
     From::Original},
    {"SetIdentityContext", MQOO_SET_IDENTITY_CONTEXT, MQPMO_SET_IDENTITY_CONTEXT, From::Callers,
     From::Process},
    {"SetAllContext", MQOO_SET_ALL_CONTEXT, MQPMO_SET_ALL_CONTEXT, From::Callers, From::Callers},
    // The open options that imply others.
    {"PassIdentityOnAHandleForPassAll", MQOO_PASS_ALL_CONTEXT, MQPMO_PASS_IDENTITY_CONTEXT,
     From::Original, From::Process},
    {"PassIdentityOnAHandleForSetIdentity", MQOO_SET_IDENTITY_CONTEXT,
     MQPMO_PASS_IDENTITY_CONTEXT, From::Original, From::Process},
    {"PassAllOnAHandleForSetAll", MQOO_SET_ALL_CONTEXT, MQPMO_PASS_ALL_CONTEXT, From::Original,
     From::Original},
    {"SetIdentityOnAHandleForSetAll", MQOO_SET_ALL_CONTEXT, MQPMO_SET_IDENTITY_CONTEXT,
     From::Callers, From::Process},
    {"PassAllInAUnitOfWork", MQOO_PASS_ALL_CONTEXT, MQPMO_SYNCPOINT | MQPMO_PASS_ALL_CONTEXT,
     From::Original, From::Original},
};

// The case name becomes the end of the test's name, so it must be unique within the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(PutOptions, ContextOptionTest, testing::ValuesIn(kOptions),
                         [](const auto& test) { return std::string(test.param.name); });

struct RefusalCase {
    const char* name;
    // Takes the fixture as a parameter because the table is built before any test object exists;
    // the test passes itself in.
    std::function<Result(ContextTest&)> call;
    Result expected;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class ContextRefusalTest : public ContextTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(ContextRefusalTest, GivesTheMqisReason)
{
    EXPECT_EQ(GetParam().call(*this), GetParam().expected);
    std::string data; // and puts nothing
    // Q must still be empty: a put that reported the right reason but stored its message all the
    // same would fail here.
    EXPECT_EQ(get(m_hconn, opened(m_hconn, "Q", MQOO_INPUT_SHARED), MQGMO_NO_SYNCPOINT, data),
              failed(MQRC_NO_MSG_AVAILABLE));
}

// A put passing context from that handle.
Result passFrom(ContextTest& t, MQHOBJ context)
{
    MQPMO pmo = MQPMO_DEFAULT;
    pmo.Options = MQPMO_PASS_ALL_CONTEXT;
    pmo.Context = context;
    // Q is opened with the option that passing all context needs, so the context handle is the
    // only thing left to refuse.
    return t.put(t.m_hconn, t.opened(t.m_hconn, "Q", MQOO_OUTPUT | MQOO_PASS_ALL_CONTEXT), "copy",
                 MQMD_DEFAULT, pmo);
}

Result openWith(ContextTest& t, MQLONG options)
{
    // The handle is dropped, since the callers expect the open to fail. Unlike putWith(), this
    // adds no MQOO_OUTPUT: the options are tested exactly as given.
    MQHOBJ hobj = 0;
    return t.open(t.m_hconn, "Q", options, hobj);
}

// Each case is valid but for one thing, so that its reason can come from that alone.
const RefusalCase kRefusals[] = {
    {"PassAllWithoutItsOpenOption",
     [](ContextTest& t) { return t.putWith(MQOO_PASS_IDENTITY_CONTEXT, MQPMO_PASS_ALL_CONTEXT); },
     MqiFixture::failed(MQRC_NOT_OPEN_FOR_PASS_ALL)},
    {"PassIdentityWithoutItsOpenOption",
     [](ContextTest& t) { return t.putWith(0, MQPMO_PASS_IDENTITY_CONTEXT); },
     MqiFixture::failed(MQRC_NOT_OPEN_FOR_PASS_IDENT)},
    {"SetAllWithoutItsOpenOption",
     [](ContextTest& t) {
         // The two next weaker options together still do not amount to MQOO_SET_ALL_CONTEXT:
         // implication runs from set-all down to these, not back up.
         return t.putWith(MQOO_SET_IDENTITY_CONTEXT | MQOO_PASS_ALL_CONTEXT,
                          MQPMO_SET_ALL_CONTEXT);
     },
     MqiFixture::failed(MQRC_NOT_OPEN_FOR_SET_ALL)},
    {"SetIdentityWithoutItsOpenOption",
     [](ContextTest& t) { return t.putWith(MQOO_PASS_ALL_CONTEXT, MQPMO_SET_IDENTITY_CONTEXT); },
     MqiFixture::failed(MQRC_NOT_OPEN_FOR_SET_IDENT)},
    {"PassFromNoHandle", [](ContextTest& t) { return passFrom(t, MQHO_NONE); },
     MqiFixture::failed(MQRC_CONTEXT_HANDLE_ERROR)},
    {"PassFromAClosedHandle",
     [](ContextTest& t) {
         // The number is kept aside because MQCLOSE overwrites the handle it closes with an
         // unusable value, and the case needs the old one.
         MQHOBJ closed = t.m_saving;
         t.close(t.m_hconn, t.m_saving);
         return passFrom(t, closed);
     },
     MqiFixture::failed(MQRC_CONTEXT_HANDLE_ERROR)},
    {"PassFromAHandleThatSavesNoContext",
     [](ContextTest& t) { return passFrom(t, t.opened(t.m_hconn, "SRC", MQOO_INPUT_SHARED)); },
     MqiFixture::failed(MQRC_CONTEXT_HANDLE_ERROR)},
    {"PassFromAHandleOfAnotherConnection",
     [](ContextTest& t) {
         // This handle has got nothing either, yet the expected reason is the handle error and not
         // MQRC_CONTEXT_NOT_AVAILABLE: whose handle it is must be decided before whether it holds
         // a context.
         return passFrom(t, t.opened(t.otherConnection(), "SRC",
                                     MQOO_INPUT_SHARED | MQOO_SAVE_ALL_CONTEXT));
     },
     MqiFixture::failed(MQRC_CONTEXT_HANDLE_ERROR)},
    {"PassFromAHandleThatGotNothing",
     [](ContextTest& t) {
         return passFrom(t, t.opened(t.m_hconn, "SRC", MQOO_INPUT_SHARED | MQOO_SAVE_ALL_CONTEXT));
     },
     MqiFixture::failed(MQRC_CONTEXT_NOT_AVAILABLE)},
    {"PassFromAHandleWhoseLastGetBrowsed",
     [](ContextTest& t) {
         t.putAll("SRC", {"browsed"});
         MQHOBJ saving = t.opened(t.m_hconn, "SRC",
                                  MQOO_INPUT_SHARED | MQOO_BROWSE | MQOO_SAVE_ALL_CONTEXT);
         std::string data;
         t.putAll("SRC", {"got"});
         // The get comes first, so that the handle does hold a saved context, and the browse must
         // then take it away. Two messages are needed because the get removes one and the browse
         // has to find another.
         EXPECT_EQ(t.get(t.m_hconn, saving, MQGMO_NO_SYNCPOINT, data), MqiFixture::ok);
         EXPECT_EQ(t.get(t.m_hconn, saving, MQGMO_BROWSE_FIRST, data), MqiFixture::ok);
         return passFrom(t, saving);
     },
     MqiFixture::failed(MQRC_CONTEXT_NOT_AVAILABLE)},
    {"OpenToSaveContextWithoutInput",
     [](ContextTest& t) { return openWith(t, MQOO_BROWSE | MQOO_SAVE_ALL_CONTEXT); },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"OpenToPassContextWithoutOutput",
     [](ContextTest& t) { return openWith(t, MQOO_INPUT_SHARED | MQOO_PASS_ALL_CONTEXT); },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"OpenToSetContextWithoutOutput",
     [](ContextTest& t) { return openWith(t, MQOO_INQUIRE | MQOO_SET_IDENTITY_CONTEXT); },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"OpenTheQueueManagerToPassContext",
     [](ContextTest& t) {
         MQOD od = MQOD_DEFAULT;
         // Inquiring is valid on a queue manager, which leaves the pass option as the one that
         // does not suit the object type.
         od.ObjectType = MQOT_Q_MGR;
         MQHOBJ hobj = 0;
         Result result;
         t.m_mqi.MQOPEN(t.m_hconn, &od, MQOO_INQUIRE | MQOO_PASS_ALL_CONTEXT, &hobj,
                        &result.compCode, &result.reason);
         return result;
     },
     MqiFixture::failed(MQRC_OPTION_NOT_VALID_FOR_TYPE)},
    {"PutWithTwoContextOptions",
     [](ContextTest& t) {
         // A handle opened to set all context may also pass all, as a row of kOptions shows. Each
         // option would be accepted alone, and only the pair is refused.
         return t.putWith(MQOO_SET_ALL_CONTEXT, MQPMO_SET_ALL_CONTEXT | MQPMO_PASS_ALL_CONTEXT);
     },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
};

// Each refusal runs as a test of its own with a new SetUp, so the case that closes m_saving does
// not disturb the others.
INSTANTIATE_TEST_SUITE_P(Refusals, ContextRefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
