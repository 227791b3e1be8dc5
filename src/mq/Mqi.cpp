// SPDX-License-Identifier: Apache-2.0
#include "mq/Mqi.h"

namespace mq {

namespace {

// Shared by MQGET and MQPUT. True means the call is refused and both codes are already filled in,
// so the caller just returns; false leaves them untouched for the backend to set.
bool refusedByGuard(MQLONG bufferLength, std::span<char> buffer, PMQLONG compCode, PMQLONG reason)
{
    // A length equal to the size passes: with a 100-byte buffer, 0 to 100 are accepted, 101 and -1
    // refused. The sign is tested before the cast, which would turn -1 into a huge unsigned
    // number.
    if (bufferLength >= 0 && static_cast<std::size_t>(bufferLength) <= buffer.size())
        return false;
    *compCode = MQCC_FAILED;
    *reason = MQRC_BUFFER_LENGTH_ERROR;
    return true;
}

void notSupported(PMQLONG compCode, PMQLONG reason)
{
    *compCode = MQCC_FAILED;
    *reason = MQRC_FUNCTION_NOT_SUPPORTED;
}

} // namespace

void Mqi::MQCONN(PMQCHAR QMgrName, PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const
{
    // No null test here or in the other five basic calls, so a table must have those six pointers
    // set before an Mqi uses it.
    m_entryPoints.MQCONN(QMgrName, Hconn, CompCode, Reason);
}

void Mqi::MQOPEN(MQHCONN Hconn, MQOD* ObjDesc, MQLONG Options, PMQHOBJ Hobj, PMQLONG CompCode,
                 PMQLONG Reason) const
{
    m_entryPoints.MQOPEN(Hconn, ObjDesc, Options, Hobj, CompCode, Reason);
}

void Mqi::MQGET(MQHCONN Hconn, MQHOBJ Hobj, MQMD* MsgDesc, MQGMO* GetMsgOpts, MQLONG BufferLength,
                std::span<char> Buffer, PMQLONG DataLength, PMQLONG CompCode, PMQLONG Reason) const
{
    // A refused get leaves DataLength as the caller had it, so check CompCode before reading it.
    if (refusedByGuard(BufferLength, Buffer, CompCode, Reason))
        return;
    m_entryPoints.MQGET(Hconn, Hobj, MsgDesc, GetMsgOpts, BufferLength, Buffer.data(), DataLength,
                        CompCode, Reason);
}

void Mqi::MQPUT(MQHCONN Hconn, MQHOBJ Hobj, MQMD* MsgDesc, MQPMO* PutMsgOpts, MQLONG BufferLength,
                std::span<char> Buffer, PMQLONG CompCode, PMQLONG Reason) const
{
    if (refusedByGuard(BufferLength, Buffer, CompCode, Reason))
        return;
    // BufferLength is the length of the message, not of the buffer: a 4096-byte buffer with
    // BufferLength 10 puts 10 bytes.
    m_entryPoints.MQPUT(Hconn, Hobj, MsgDesc, PutMsgOpts, BufferLength, Buffer.data(), CompCode,
                        Reason);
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

void Mqi::MQBEGIN(MQHCONN Hconn, MQBO* BeginOptions, PMQLONG CompCode, PMQLONG Reason) const
{
    // notSupported returns void, so this one statement sets both codes and leaves before the null
    // pointer could be called.
    if (!m_entryPoints.MQBEGIN)
        return notSupported(CompCode, Reason);
    m_entryPoints.MQBEGIN(Hconn, BeginOptions, CompCode, Reason);
}

void Mqi::MQCMIT(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const
{
    if (!m_entryPoints.MQCMIT)
        return notSupported(CompCode, Reason);
    m_entryPoints.MQCMIT(Hconn, CompCode, Reason);
}

void Mqi::MQBACK(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason) const
{
    if (!m_entryPoints.MQBACK)
        return notSupported(CompCode, Reason);
    m_entryPoints.MQBACK(Hconn, CompCode, Reason);
}

void Mqi::MQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG Selectors,
                MQLONG IntAttrCount, PMQLONG IntAttrs, MQLONG CharAttrLength, PMQCHAR CharAttrs,
                PMQLONG CompCode, PMQLONG Reason) const
{
    // The counts bypass the buffer guard: IntAttrs must have room for IntAttrCount integers and
    // CharAttrs for CharAttrLength characters.
    if (!m_entryPoints.MQINQ)
        return notSupported(CompCode, Reason);
    m_entryPoints.MQINQ(Hconn, Hobj, SelectorCount, Selectors, IntAttrCount, IntAttrs,
                        CharAttrLength, CharAttrs, CompCode, Reason);
}

} // namespace mq
