// SPDX-License-Identifier: Apache-2.0
// A stand-in MQI library for the loader's tests. It declares the six calls from the MQI's C
// signatures alone (32-bit integers, plain pointers), independently of the project's definitions,
// so a mismatch in argument order or integer width shows up in what it records and writes back.
// Built once complete and once per entry point with TWINFEED_OMIT_<call> defined.

#include "RecordedCall.h"
#include "platform/LibraryExport.h"

#include <initializer_list>

namespace {

RecordedCall lastCall = {};

template <typename T> std::intptr_t address(T* pointer)
{
    return reinterpret_cast<std::intptr_t>(pointer);
}

// Records the call and answers with a warning and a reason that names the call, so the caller
// can tell the outputs came back through the right parameters.
void record(const char* name, std::initializer_list<std::intptr_t> arguments,
            std::int32_t* compCode, std::int32_t* reason, std::int32_t answer)
{
    lastCall = {};
    lastCall.name = name;
    for (std::intptr_t argument : arguments)
        lastCall.arguments[lastCall.argumentCount++] = argument;
    *compCode = 1;
    *reason = answer;
}

} // namespace

extern "C" TWINFEED_EXPORT const RecordedCall* twinfeedLastCall()
{
    return &lastCall;
}

#ifndef TWINFEED_OMIT_MQCONN
extern "C" TWINFEED_EXPORT void MQCONN(char* QMgrName, std::int32_t* Hconn, std::int32_t* CompCode,
                                       std::int32_t* Reason)
{
    record("MQCONN", {address(QMgrName), address(Hconn), address(CompCode), address(Reason)},
           CompCode, Reason, 4001);
    *Hconn = 41;
}
#endif

#ifndef TWINFEED_OMIT_MQOPEN
extern "C" TWINFEED_EXPORT void MQOPEN(std::int32_t Hconn, void* ObjDesc, std::int32_t Options,
                                       std::int32_t* Hobj, std::int32_t* CompCode,
                                       std::int32_t* Reason)
{
    record("MQOPEN",
           {Hconn, address(ObjDesc), Options, address(Hobj), address(CompCode), address(Reason)},
           CompCode, Reason, 4002);
    *Hobj = 42;
}
#endif

#ifndef TWINFEED_OMIT_MQGET
extern "C" TWINFEED_EXPORT void MQGET(std::int32_t Hconn, std::int32_t Hobj, void* MsgDesc,
                                      void* GetMsgOpts, std::int32_t BufferLength, void* Buffer,
                                      std::int32_t* DataLength, std::int32_t* CompCode,
                                      std::int32_t* Reason)
{
    record("MQGET",
           {Hconn, Hobj, address(MsgDesc), address(GetMsgOpts), BufferLength, address(Buffer),
            address(DataLength), address(CompCode), address(Reason)},
           CompCode, Reason, 4003);
    *DataLength = 43;
}
#endif

#ifndef TWINFEED_OMIT_MQPUT
extern "C" TWINFEED_EXPORT void MQPUT(std::int32_t Hconn, std::int32_t Hobj, void* MsgDesc,
                                      void* PutMsgOpts, std::int32_t BufferLength, void* Buffer,
                                      std::int32_t* CompCode, std::int32_t* Reason)
{
    record("MQPUT",
           {Hconn, Hobj, address(MsgDesc), address(PutMsgOpts), BufferLength, address(Buffer),
            address(CompCode), address(Reason)},
           CompCode, Reason, 4004);
}
#endif

#ifndef TWINFEED_OMIT_MQCLOSE
extern "C" TWINFEED_EXPORT void MQCLOSE(std::int32_t Hconn, std::int32_t* Hobj,
                                        std::int32_t Options, std::int32_t* CompCode,
                                        std::int32_t* Reason)
{
    record("MQCLOSE", {Hconn, address(Hobj), Options, address(CompCode), address(Reason)}, CompCode,
           Reason, 4005);
    *Hobj = -1;
}
#endif

#ifndef TWINFEED_OMIT_MQDISC
extern "C" TWINFEED_EXPORT void MQDISC(std::int32_t* Hconn, std::int32_t* CompCode,
                                       std::int32_t* Reason)
{
    record("MQDISC", {address(Hconn), address(CompCode), address(Reason)}, CompCode, Reason, 4006);
    *Hconn = -1;
}
#endif
