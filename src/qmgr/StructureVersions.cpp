// SPDX-License-Identifier: Apache-2.0
#include "qmgr/StructureVersions.h"

#include <algorithm>
#include <cstring>

namespace qmgr {

using namespace mq;

namespace {

// A null structure gives false, so callers need no test of their own. The literal's type is its
// four characters and the terminator, and a literal of another length does not compile; only four
// bytes are compared, as StrucId has no terminator.
template <class Structure>
bool hasVersion(const Structure* structure, const char (&strucId)[5], MQLONG newest)
{
    return structure && std::memcmp(structure->StrucId, strucId, 4) == 0 &&
           structure->Version >= 1 && structure->Version <= newest;
}

// The whole structure of the newest layout: to be used only for fields of the caller's Version.
template <class Later, class Version1> Later* later(Version1* structure)
{
    return reinterpret_cast<Later*>(structure);
}
template <class Later, class Version1> const Later* later(const Version1* structure)
{
    return reinterpret_cast<const Later*>(structure);
}

// N comes from the array's type, so a pointer cannot be passed by mistake. All zeros is how an
// absent MsgId, CorrelId or GroupId is written.
template <std::size_t N> bool allZero(const MQBYTE (&bytes)[N])
{
    return std::all_of(bytes, bytes + N, [](MQBYTE b) { return b == 0; });
}

// The options that are known, not those that are supported: the message token is among them so
// that read can answer it with a reason of its own instead of MQRC_MATCH_OPTIONS_ERROR.
constexpr MQLONG kMatchOptions = MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID | MQMO_MATCH_GROUP_ID |
                                 MQMO_MATCH_MSG_SEQ_NUMBER | MQMO_MATCH_OFFSET |
                                 MQMO_MATCH_MSG_TOKEN;
// These compare with GroupId, MsgSeqNumber and Offset, which a version-1 MQMD does not have.
constexpr MQLONG kMatchOptionsOfVersion2Descriptor =
    MQMO_MATCH_GROUP_ID | MQMO_MATCH_MSG_SEQ_NUMBER | MQMO_MATCH_OFFSET;

// The MQMD version-2 fields of every message this queue manager holds.
constexpr MQLONG kMsgSeqNumber = 1;
// GetSelection::read compares with these two values and finish writes them to the caller, so a
// descriptor filled by one get still matches in the next.
constexpr MQLONG kOffset = 0;

} // namespace

MQLONG checkConnectOptions(const MQCNO* cno)
{
    // Any later version is accepted: a local connection reads nothing beyond version 2.
    if (!cno || std::memcmp(cno->StrucId, "CNO ", 4) != 0 || cno->Version < MQCNO_VERSION_1)
        return MQRC_CNO_ERROR;
    if (cno->Options & MQCNO_CLIENT_BINDING)
        return MQRC_ENVIRONMENT_ERROR;
    if (cno->Version >= MQCNO_VERSION_2) {
        const MQCNO2* cno2 = later<MQCNO2>(cno);
        // Either way of giving a client channel, by offset or by pointer, asks for a connection
        // over the network. The fields exist from version 2 on, hence the test of Version around
        // them.
        if (cno2->ClientConnOffset != 0 || cno2->ClientConnPtr != nullptr)
            return MQRC_ENVIRONMENT_ERROR;
    }
    return MQRC_NONE;
}

// Version is tested to the left of each && so that a field beyond the caller's structure is never
// read: with version 1, none of the three tests below touches od4.
MQLONG checkObjectDescriptor(const MQOD* od)
{
    if (!hasVersion(od, "OD  ", MQOD_CURRENT_VERSION))
        return MQRC_OD_ERROR;
    const MQOD4* od4 = later<MQOD4>(od);
    if (od->Version >= MQOD_VERSION_2 && od4->RecsPresent != 0)
        return MQRC_FUNCTION_NOT_SUPPORTED; // distribution lists
    if (od->Version >= MQOD_VERSION_4 && od4->SelectionString.VSLength != 0)
        return MQRC_FUNCTION_NOT_SUPPORTED; // message selectors
    if (od->Version >= MQOD_VERSION_4 && od4->ObjectString.VSLength != 0 &&
        od->ObjectType != MQOT_TOPIC)
        return MQRC_FUNCTION_NOT_SUPPORTED; // an object string names only a topic
    return MQRC_NONE;
}

// Expects a descriptor that checkObjectDescriptor accepted. Versions 1 and 2 have no room for
// these outputs and are left as they are, version 3 gets the two names, and version 4 the rest as
// well.
void writeOpenOutputs(MQOD* od, std::string_view resolvedQName, std::string_view qMgrName,
                      MQLONG resolvedType)
{
    MQOD4* od4 = later<MQOD4>(od);
    if (od->Version >= MQOD_VERSION_3) {
        writePadded(od4->ResolvedQName, resolvedQName);
        writePadded(od4->ResolvedQMgrName, qMgrName);
    }
    if (od->Version >= MQOD_VERSION_4) {
        od4->ResObjectString.VSLength = 0;
        od4->ResolvedType = resolvedType;
    }
}

// Any flag at all is refused, even one that would merely permit segmentation. A version-1
// descriptor has no MsgFlags and passes on its StrucId and Version alone.
MQLONG checkPutDescriptor(const MQMD* md)
{
    if (!hasVersion(md, "MD  ", MQMD_CURRENT_VERSION))
        return MQRC_MD_ERROR;
    // Messages in groups and segments are not supported.
    if (md->Version >= MQMD_VERSION_2 && later<MQMD2>(md)->MsgFlags != MQMF_NONE)
        return MQRC_MSG_FLAGS_ERROR;
    return MQRC_NONE;
}

MQLONG checkPutMessageOptions(const MQPMO* pmo)
{
    if (!hasVersion(pmo, "PMO ", MQPMO_CURRENT_VERSION))
        return MQRC_PMO_ERROR;
    const MQPMO3* pmo3 = later<MQPMO3>(pmo);
    if (pmo->Version >= MQPMO_VERSION_2 && pmo3->RecsPresent != 0)
        return MQRC_FUNCTION_NOT_SUPPORTED; // distribution lists
    if (pmo->Version >= MQPMO_VERSION_3 && pmo3->Action != MQACTP_NEW)
        return MQRC_FUNCTION_NOT_SUPPORTED; // replies, reports and forwards of a message handle
    return MQRC_NONE;
}

// Every refusal comes before the first member is written, so a failed call leaves the selection as
// it was.
MQLONG GetSelection::read(const MQMD* md, const MQGMO* gmo, MQLONG qMgrCodedCharSetId)
{
    if (!hasVersion(md, "MD  ", MQMD_CURRENT_VERSION))
        return MQRC_MD_ERROR;
    if (!hasVersion(gmo, "GMO ", MQGMO_CURRENT_VERSION))
        return MQRC_GMO_ERROR;
    const MQGMO4* gmo4 = later<MQGMO4>(gmo);
    // Version 1 always selects by MsgId and CorrelId.
    MQLONG match = MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID;
    if (gmo->Version >= MQGMO_VERSION_2) {
        // The caller's options replace the version-1 default rather than add to it. With
        // MQMO_MATCH_CORREL_ID alone, a MsgId left in md from an earlier get is not used to
        // select.
        match = gmo4->MatchOptions;
        if (match & ~kMatchOptions)
            return MQRC_MATCH_OPTIONS_ERROR;
        // With the token option, a version-2 MQGMO gets MQRC_WRONG_GMO_VERSION and a later one
        // MQRC_FUNCTION_NOT_SUPPORTED; the order of the two tests decides this.
        if ((match & MQMO_MATCH_MSG_TOKEN) && gmo->Version < MQGMO_VERSION_3)
            return MQRC_WRONG_GMO_VERSION;
        if (match & MQMO_MATCH_MSG_TOKEN)
            return MQRC_FUNCTION_NOT_SUPPORTED; // this queue manager gives no message tokens
        if ((match & kMatchOptionsOfVersion2Descriptor) && md->Version < MQMD_VERSION_2)
            return MQRC_WRONG_MD_VERSION;
    }
    // MQMI_NONE and MQCI_NONE match any message.
    std::memcpy(m_msgId, md->MsgId, sizeof m_msgId);
    std::memcpy(m_correlId, md->CorrelId, sizeof m_correlId);
    m_byMsgId = (match & MQMO_MATCH_MSG_ID) && !allZero(m_msgId);
    m_byCorrelId = (match & MQMO_MATCH_CORREL_ID) && !allZero(m_correlId);
    if (md->Version >= MQMD_VERSION_2) {
        const MQMD2* md2 = later<MQMD2>(md);
        // No message can meet such a request, and it is not an error in the options, so it is
        // noted in a member instead of refused. For example, MQMO_MATCH_MSG_SEQ_NUMBER with
        // MsgSeqNumber 2 sets it, and with 1 does not.
        m_matchesNothing =
            ((match & MQMO_MATCH_GROUP_ID) && !allZero(md2->GroupId)) ||
            ((match & MQMO_MATCH_MSG_SEQ_NUMBER) && md2->MsgSeqNumber != kMsgSeqNumber) ||
            ((match & MQMO_MATCH_OFFSET) && md2->Offset != kOffset);
    }
    m_convert = gmo->Options & MQGMO_CONVERT;
    // What the caller wants has to be kept now, because finish overwrites md with the stored
    // descriptor. MQCCSI_Q_MGR is resolved to the real number for the comparison there: if the
    // queue manager's is 1208, a message stored with 1208 counts as being in the wanted character
    // set.
    m_codedCharSetId = md->CodedCharSetId == MQCCSI_Q_MGR ? qMgrCodedCharSetId : md->CodedCharSetId;
    m_encoding = md->Encoding;
    return MQRC_NONE;
}

MQLONG GetSelection::finish(const MQMD& stored, MQLONG dataLength, MQLONG bufferLength, MQMD* md,
                            MQGMO* gmo, MQLONG reason) const
{
    // Version says how large the caller's structure is, and the assignment below overwrites it, so
    // it is saved first and put back afterwards. The assignment covers the version-1 fields alone;
    // the later ones are filled only if the caller's structure has them.
    MQLONG version = md->Version;
    *md = stored;
    std::memcpy(md->StrucId, "MD  ", 4);
    md->Version = version;
    if (version >= MQMD_VERSION_2) {
        MQMD2* md2 = later<MQMD2>(md);
        std::memset(md2->GroupId, 0, sizeof md2->GroupId);
        md2->MsgSeqNumber = kMsgSeqNumber;
        md2->Offset = kOffset;
        md2->MsgFlags = MQMF_NONE;
        md2->OriginalLength = MQOL_UNDEFINED;
    }

    MQGMO4* gmo4 = later<MQGMO4>(gmo);
    if (gmo->Version >= MQGMO_VERSION_2) {
        gmo4->GroupStatus = MQGS_NOT_IN_GROUP;
        gmo4->SegmentStatus = MQSS_NOT_A_SEGMENT;
    }
    if (gmo->Version >= MQGMO_VERSION_3) {
        std::memset(gmo4->MsgToken, 0, sizeof gmo4->MsgToken);
        // The bytes that fit: a message of 500 bytes got into a buffer of 100 gives 100.
        gmo4->ReturnedLength = std::min(dataLength, bufferLength);
    }

    // No data is converted here. Character set and encoding must both agree with what read kept. A
    // reason already given, such as one for truncation, is passed on unchanged, and
    // MQRC_NOT_CONVERTED is returned only in place of MQRC_NONE.
    bool converted = stored.CodedCharSetId == m_codedCharSetId && stored.Encoding == m_encoding;
    if (m_convert && !converted && reason == MQRC_NONE)
        return MQRC_NOT_CONVERTED;
    return reason;
}

} // namespace qmgr
