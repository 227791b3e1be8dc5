#include "mq/Mqi.h"

namespace mq {

namespace {

bool refusedByGuard(MQLONG bufferLength, PMQLONG compCode, PMQLONG reason)
{
    if (bufferLength <= Mqi::kBufferCapacity)
        return false;
    *compCode = MQCC_FAILED;
    *reason = MQRC_BUFFER_LENGTH_ERROR;
    return true;
}

} // namespace

void Mqi::MQCONN(PMQCHAR QMgrName, PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const
{
    m_entryPoints.MQCONN(QMgrName, Hconn, CompCode, Reason);
}

void Mqi::MQOPEN(MQHCONN Hconn, MQOD* ObjDesc, MQLONG Options, PMQHOBJ Hobj, PMQLONG CompCode,
                 PMQLONG Reason) const
{
    m_entryPoints.MQOPEN(Hconn, ObjDesc, Options, Hobj, CompCode, Reason);
}

void Mqi::MQGET(MQHCONN Hconn, MQHOBJ Hobj, MQMD* MsgDesc, MQGMO* GetMsgOpts, MQLONG BufferLength,
                PMQVOID Buffer, PMQLONG DataLength, PMQLONG CompCode, PMQLONG Reason) const
{
    if (refusedByGuard(BufferLength, CompCode, Reason))
        return;
    m_entryPoints.MQGET(Hconn, Hobj, MsgDesc, GetMsgOpts, BufferLength, Buffer, DataLength,
                        CompCode, Reason);
}

void Mqi::MQPUT(MQHCONN Hconn, MQHOBJ Hobj, MQMD* MsgDesc, MQPMO* PutMsgOpts, MQLONG BufferLength,
                PMQVOID Buffer, PMQLONG CompCode, PMQLONG Reason) const
{
    if (refusedByGuard(BufferLength, CompCode, Reason))
        return;
    m_entryPoints.MQPUT(Hconn, Hobj, MsgDesc, PutMsgOpts, BufferLength, Buffer, CompCode, Reason);
}

void Mqi::MQCLOSE(MQHCONN Hconn, PMQHOBJ Hobj, MQLONG Options, PMQLONG CompCode,
                  PMQLONG Reason) const
{
    m_entryPoints.MQCLOSE(Hconn, Hobj, Options, CompCode, Reason);
}

void Mqi::MQDISC(PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const
{
    m_entryPoints.MQDISC(Hconn, CompCode, Reason);
}

} // namespace mq
