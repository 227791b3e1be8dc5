// The C entry points of libtwinfeed_mqi: the embedded queue manager as an MQI library, to be
// loaded at run time like a queue manager product's own.

#include "qmgr/EmbeddedMqi.h"

#ifdef _WIN32
#define TWINFEED_MQI_EXPORT __declspec(dllexport)
#else
#define TWINFEED_MQI_EXPORT __attribute__((visibility("default")))
#endif

using namespace mq;

namespace {

const MqiEntryPoints& embedded()
{
    static const MqiEntryPoints entryPoints = qmgr::embeddedEntryPoints();
    return entryPoints;
}

} // namespace

extern "C" {

TWINFEED_MQI_EXPORT void MQCONN(PMQCHAR QMgrName, PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQCONN(QMgrName, Hconn, CompCode, Reason);
}

TWINFEED_MQI_EXPORT void MQOPEN(MQHCONN Hconn, PMQVOID ObjDesc, MQLONG Options, PMQHOBJ Hobj,
                                PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQOPEN(Hconn, ObjDesc, Options, Hobj, CompCode, Reason);
}

TWINFEED_MQI_EXPORT void MQGET(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc, PMQVOID GetMsgOpts,
                               MQLONG BufferLength, PMQVOID Buffer, PMQLONG DataLength,
                               PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQGET(Hconn, Hobj, MsgDesc, GetMsgOpts, BufferLength, Buffer, DataLength, CompCode,
                     Reason);
}

TWINFEED_MQI_EXPORT void MQPUT(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc, PMQVOID PutMsgOpts,
                               MQLONG BufferLength, PMQVOID Buffer, PMQLONG CompCode,
                               PMQLONG Reason)
{
    embedded().MQPUT(Hconn, Hobj, MsgDesc, PutMsgOpts, BufferLength, Buffer, CompCode, Reason);
}

TWINFEED_MQI_EXPORT void MQCLOSE(MQHCONN Hconn, PMQHOBJ Hobj, MQLONG Options, PMQLONG CompCode,
                                 PMQLONG Reason)
{
    embedded().MQCLOSE(Hconn, Hobj, Options, CompCode, Reason);
}

TWINFEED_MQI_EXPORT void MQDISC(PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQDISC(Hconn, CompCode, Reason);
}

} // extern "C"
