// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

namespace qmgr {

// The context fields that MQPUT fills in for this process, blank-padded as the MQMD holds them.
struct ProcessContext {
    mq::MQCHAR userIdentifier[mq::MQ_USER_ID_LENGTH];    // the login name
    mq::MQCHAR putApplName[mq::MQ_PUT_APPL_NAME_LENGTH]; // the program's file name
};

const ProcessContext& processContext();

// PutDate "YYYYMMDD" and PutTime "HHMMSSTH" of the current moment in UTC.
void writePutDateTime(mq::MQCHAR (&date)[mq::MQ_PUT_DATE_LENGTH],
                      mq::MQCHAR (&time)[mq::MQ_PUT_TIME_LENGTH]);

} // namespace qmgr
