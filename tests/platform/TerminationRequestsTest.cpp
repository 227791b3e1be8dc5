// SPDX-License-Identifier: Apache-2.0
#include "platform/TerminationRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

namespace {

#ifndef _WIN32

// Each request comes on a thread of its own, so that it is seen while the thread that made the
// object is held up (here, waiting for it).
TEST(TerminationRequests, EachSignalComesOnAThreadOfItsOwn)
{
    for (int signal : {SIGTERM, SIGINT}) {
        std::promise<std::thread::id> notified;
        const platform::TerminationRequests requests(
            [&] { notified.set_value(std::this_thread::get_id()); });
        ASSERT_EQ(requests.error(), "");
        std::future<std::thread::id> where = notified.get_future();
        ASSERT_EQ(std::raise(signal), 0);
        ASSERT_EQ(where.wait_for(std::chrono::seconds(10)), std::future_status::ready) << signal;
        EXPECT_NE(where.get(), std::this_thread::get_id()) << signal;
    }
}

#endif

} // namespace
