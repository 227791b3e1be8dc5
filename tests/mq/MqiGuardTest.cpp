// SPDX-License-Identifier: Apache-2.0
#include "mq/Mqi.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace mq;

namespace {

// A backend that only records the gets and puts that reach it: the guard's job is to keep a call
// away from the backend, so a recording table shows whether it did.
struct Reached {
    int calls = 0;
    MQLONG bufferLength = 0;
    PMQVOID buffer = nullptr;
};
Reached reached;

void recordGet(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQLONG BufferLength, PMQVOID Buffer,
               PMQLONG DataLength, PMQLONG CompCode, PMQLONG Reason)
{
    reached = {reached.calls + 1, BufferLength, Buffer};
    *DataLength = BufferLength;
    *CompCode = MQCC_OK;
    *Reason = MQRC_NONE;
}

void recordPut(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQLONG BufferLength, PMQVOID Buffer,
               PMQLONG CompCode, PMQLONG Reason)
{
    reached = {reached.calls + 1, BufferLength, Buffer};
    *CompCode = MQCC_OK;
    *Reason = MQRC_NONE;
}

enum class Call { Get, Put };

struct GuardCase {
    Call call;
    std::size_t bufferSize; // the real size of the buffer passed
    MQLONG bufferLength;
    bool reachesBackend;
};

class BufferGuard : public testing::TestWithParam<GuardCase> {
protected:
    void SetUp() override { reached = {}; }

    // Makes the call with the case's buffer length; the completion and reason codes start as
    // values no outcome produces, so an untouched output shows.
    void call()
    {
        MqiEntryPoints table;
        table.MQGET = recordGet;
        table.MQPUT = recordPut;
        const Mqi mqi(table);
        m_buffer.resize(GetParam().bufferSize);
        MQMD md = MQMD_DEFAULT;
        if (GetParam().call == Call::Get) {
            MQGMO gmo = MQGMO_DEFAULT;
            mqi.MQGET(1, 1, &md, &gmo, GetParam().bufferLength, m_buffer, &m_dataLength,
                      &m_compCode, &m_reason);
        } else {
            MQPMO pmo = MQPMO_DEFAULT;
            mqi.MQPUT(1, 1, &md, &pmo, GetParam().bufferLength, m_buffer, &m_compCode, &m_reason);
        }
    }

    std::vector<char> m_buffer;
    MQLONG m_dataLength = -7;
    MQLONG m_compCode = -7;
    MQLONG m_reason = -7;
};

TEST_P(BufferGuard, RefusesALengthBeyondTheBufferWithoutCallingTheBackend)
{
    call();
    if (GetParam().reachesBackend) {
        EXPECT_EQ(reached.calls, 1);
        EXPECT_EQ(reached.bufferLength, GetParam().bufferLength);
        EXPECT_EQ(reached.buffer, m_buffer.data());
        EXPECT_EQ(m_compCode, MQCC_OK);
        EXPECT_EQ(m_reason, MQRC_NONE);
    } else {
        EXPECT_EQ(reached.calls, 0);
        EXPECT_EQ(m_compCode, MQCC_FAILED);
        EXPECT_EQ(m_reason, 2005); // MQRC_BUFFER_LENGTH_ERROR, the number callers rely on
    }
}

constexpr MQLONG kLargest = std::numeric_limits<MQLONG>::max();

INSTANTIATE_TEST_SUITE_P(
    Lengths, BufferGuard,
    testing::Values(
        GuardCase{Call::Get, 10000, 0, true}, GuardCase{Call::Get, 10000, 10000, true},
        GuardCase{Call::Get, 10000, 10001, false}, GuardCase{Call::Get, 10000, kLargest, false},
        GuardCase{Call::Get, 10000, -1, false}, GuardCase{Call::Get, 0, 0, true},
        GuardCase{Call::Get, 0, 1, false}, GuardCase{Call::Get, 16, 17, false},
        GuardCase{Call::Get, 4194304, 4194304, true}, GuardCase{Call::Put, 10000, 0, true},
        GuardCase{Call::Put, 10000, 10000, true}, GuardCase{Call::Put, 10000, 10001, false},
        GuardCase{Call::Put, 10000, kLargest, false}, GuardCase{Call::Put, 10000, -1, false},
        GuardCase{Call::Put, 16, 17, false}, GuardCase{Call::Put, 4194304, 4194304, true}),
    [](const testing::TestParamInfo<GuardCase>& param) {
        const MQLONG length = param.param.bufferLength;
        return std::string(param.param.call == Call::Get ? "MQGET_" : "MQPUT_") +
               std::to_string(length < 0 ? 0 : length) + (length < 0 ? "Negative" : "") + "_Of" +
               std::to_string(param.param.bufferSize);
    });

} // namespace
