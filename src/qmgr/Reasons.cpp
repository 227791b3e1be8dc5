// SPDX-License-Identifier: Apache-2.0
#include "qmgr/Reasons.h"

#include "qmgr/StoreError.h"

#include <new>
#include <sqlite3.h>

namespace qmgr {

using namespace mq;

// succeeded() and report() both rely on this list: a warning reason left out of it would reach the
// application as a failed call.
MQLONG completionCodeFor(MQLONG reason)
{
    switch (reason) {
    case MQRC_NONE: return MQCC_OK;
    case MQRC_ALREADY_CONNECTED:
    case MQRC_TRUNCATED_MSG_ACCEPTED:
    case MQRC_TRUNCATED_MSG_FAILED:
    case MQRC_PRIORITY_EXCEEDS_MAXIMUM:
    case MQRC_NOT_CONVERTED:
    case MQRC_NO_EXTERNAL_PARTICIPANTS:
    case MQRC_NO_SUBS_MATCHED:
    case MQRC_RETAINED_NOT_DELIVERED:
    case MQRC_INT_ATTR_COUNT_TOO_SMALL:
    case MQRC_CHAR_ATTRS_TOO_SHORT:
    case MQRC_CONNECTION_SUSPENDED: return MQCC_WARNING;
    case MQRC_PROPERTY_VALUE_TOO_BIG:
    case MQRC_PROP_VALUE_NOT_CONVERTED: return MQCC_WARNING;
    default: return MQCC_FAILED;
    }
}

MQLONG reasonForCurrentException()
{
    try {
        // Rethrowing lets the handlers below sort the exception by type. With no exception being
        // handled, a bare throw ends the process through std::terminate.
        throw;
    } catch (const StoreError& error) {
        switch (error.code()) {
        case SQLITE_NOMEM: return MQRC_STORAGE_NOT_AVAILABLE;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return MQRC_OBJECT_DAMAGED;
        default: return MQRC_RESOURCE_PROBLEM; // busy beyond the timeout, disk full, I/O error
        }
    } catch (const std::bad_alloc&) {
        return MQRC_STORAGE_NOT_AVAILABLE;
    } catch (...) {
        // report() calls this from its own handler, so an exception passed on from here would
        // leave report() as well.
        return MQRC_UNEXPECTED_ERROR;
    }
}

} // namespace qmgr
