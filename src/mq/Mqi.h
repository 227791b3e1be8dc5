// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <span>

namespace mq {

// The six MQI entry points with their C signatures, the unit-of-work calls and MQINQ. A backend is
// one such table: the embedded queue manager's functions, or the ones resolved from an MQI library
// loaded at run time. The unit-of-work calls and MQINQ may be missing (nullptr) from a library's
// table.
struct MqiEntryPoints {
    void (*MQCONN)(PMQCHAR QMgrName, PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) = nullptr;
    void (*MQOPEN)(MQHCONN Hconn, PMQVOID ObjDesc, MQLONG Options, PMQHOBJ Hobj, PMQLONG CompCode,
                   PMQLONG Reason) = nullptr;
    void (*MQGET)(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc, PMQVOID GetMsgOpts,
                  MQLONG BufferLength, PMQVOID Buffer, PMQLONG DataLength, PMQLONG CompCode,
                  PMQLONG Reason) = nullptr;
    void (*MQPUT)(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc, PMQVOID PutMsgOpts,
                  MQLONG BufferLength, PMQVOID Buffer, PMQLONG CompCode, PMQLONG Reason) = nullptr;
    void (*MQCLOSE)(MQHCONN Hconn, PMQHOBJ Hobj, MQLONG Options, PMQLONG CompCode,
                    PMQLONG Reason) = nullptr;
    void (*MQDISC)(PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) = nullptr;
    void (*MQBEGIN)(MQHCONN Hconn, PMQVOID BeginOptions, PMQLONG CompCode,
                    PMQLONG Reason) = nullptr;
    void (*MQCMIT)(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) = nullptr;
    void (*MQBACK)(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) = nullptr;
    void (*MQINQ)(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG Selectors,
                  MQLONG IntAttrCount, PMQLONG IntAttrs, MQLONG CharAttrLength, PMQCHAR CharAttrs,
                  PMQLONG CompCode, PMQLONG Reason) = nullptr;
};

// The MQI as the relay calls it: the backend's entry points behind the buffer guard. MQGET and
// MQPUT take the buffer with its real size; a BufferLength beyond that size (or below 0) is refused
// before the backend sees it (MQCC_FAILED, MQRC_BUFFER_LENGTH_ERROR), so no call can read or
// write beyond the buffer. A unit-of-work call that the backend lacks fails with MQCC_FAILED and
// MQRC_FUNCTION_NOT_SUPPORTED.
class Mqi {
public:
    explicit Mqi(const MqiEntryPoints& entryPoints) : m_entryPoints(entryPoints) {}

    void MQCONN(PMQCHAR QMgrName, PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const;
    void MQOPEN(MQHCONN Hconn, MQOD* ObjDesc, MQLONG Options, PMQHOBJ Hobj, PMQLONG CompCode,
                PMQLONG Reason) const;
    void MQGET(MQHCONN Hconn, MQHOBJ Hobj, MQMD* MsgDesc, MQGMO* GetMsgOpts, MQLONG BufferLength,
               std::span<char> Buffer, PMQLONG DataLength, PMQLONG CompCode, PMQLONG Reason) const;
    void MQPUT(MQHCONN Hconn, MQHOBJ Hobj, MQMD* MsgDesc, MQPMO* PutMsgOpts, MQLONG BufferLength,
               std::span<char> Buffer, PMQLONG CompCode, PMQLONG Reason) const;
    void MQCLOSE(MQHCONN Hconn, PMQHOBJ Hobj, MQLONG Options, PMQLONG CompCode,
                 PMQLONG Reason) const;
    void MQDISC(PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const;
    void MQBEGIN(MQHCONN Hconn, MQBO* BeginOptions, PMQLONG CompCode, PMQLONG Reason) const;
    void MQCMIT(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const;
    void MQBACK(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const;
    void MQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG Selectors,
               MQLONG IntAttrCount, PMQLONG IntAttrs, MQLONG CharAttrLength, PMQCHAR CharAttrs,
               PMQLONG CompCode, PMQLONG Reason) const;

private:
    MqiEntryPoints m_entryPoints;
};

} // namespace mq
