// SPDX-License-Identifier: Apache-2.0
#include "qmgr/ProcessContext.h"

#include "platform/ProcessIdentity.h"
#include "qmgr/StructureVersions.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace qmgr {

namespace {

ProcessContext makeProcessContext()
{
    ProcessContext context;
    writePadded(context.userIdentifier, platform::loginName());
    writePadded(context.putApplName, platform::programName(mq::MQ_PUT_APPL_NAME_LENGTH));
    return context;
}

} // namespace

const ProcessContext& processContext()
{
    static const ProcessContext context = makeProcessContext();
    return context;
}

void writePutDateTime(mq::MQCHAR (&date)[mq::MQ_PUT_DATE_LENGTH],
                      mq::MQCHAR (&time)[mq::MQ_PUT_TIME_LENGTH])
{
    using namespace std::chrono;
    // "YYYYMMDDHHMMSS" changes once a second: formatted then, and kept, so that a put only writes
    // the hundredths. Kept under a mutex, not per thread: thread-local storage in a dlopen()ed
    // library (this code is libtwinfeed_mqi too) crashes LeakSanitizer's check at the exit.
    struct Second {
        sys_seconds at{seconds(-1)};
        char text[32] = {};
    };
    static std::mutex mutex;
    static Second second;
    const std::lock_guard lock(mutex);
    auto now = floor<milliseconds>(system_clock::now());
    auto at = floor<seconds>(now);
    if (at != second.at) {
        auto day = floor<days>(at);
        year_month_day ymd(day);
        hh_mm_ss hms(at - day);
        std::snprintf(second.text, sizeof second.text, "%04d%02u%02u%02ld%02ld%02ld",
                      static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                      static_cast<unsigned>(ymd.day()), static_cast<long>(hms.hours().count()),
                      static_cast<long>(hms.minutes().count()),
                      static_cast<long>(hms.seconds().count()));
        second.at = at;
    }
    auto hundredths = static_cast<int>((now - at).count() / 10);
    std::memcpy(date, second.text, mq::MQ_PUT_DATE_LENGTH);
    std::memcpy(time, second.text + mq::MQ_PUT_DATE_LENGTH, mq::MQ_PUT_TIME_LENGTH - 2);
    time[mq::MQ_PUT_TIME_LENGTH - 2] = static_cast<mq::MQCHAR>('0' + hundredths / 10);
    time[mq::MQ_PUT_TIME_LENGTH - 1] = static_cast<mq::MQCHAR>('0' + hundredths % 10);
}

} // namespace qmgr
