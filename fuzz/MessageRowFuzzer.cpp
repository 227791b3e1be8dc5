// SPDX-License-Identifier: Apache-2.0
// The store's decoding of a message row (descriptor and data columns) into what MQGET returns, on
// any row and any buffer: it refuses a descriptor that is not a stored MQMD with StoreError and
// leaves everything as it was, and otherwise fills exactly what fits and says whether all did.
//
// Input: buffer length (2 bytes, signed), flags (1 byte: accept truncated; start the descriptor
// from MQMD_DEFAULT, so that most inputs are well-formed), descriptor length (2 bytes), the
// descriptor's bytes (laid over MQMD_DEFAULT's when asked), and the data: the rest.

#include "FuzzCheck.h"
#include "qmgr/MessageRow.h"
#include "qmgr/StoreError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace mq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 5)
        return 0;
    const MQLONG bufferLength = std::int16_t(bytes[0] | bytes[1] << 8);
    const bool acceptTruncated = bytes[2] & 1;
    const bool fromDefault = bytes[2] & 2;
    const std::size_t descriptorLength = std::min<std::size_t>(bytes[3] | bytes[4] << 8, size - 5);
    std::vector<std::uint8_t> descriptor(bytes + 5, bytes + 5 + descriptorLength);
    if (fromDefault) {
        const auto* initial = reinterpret_cast<const std::uint8_t*>(&MQMD_DEFAULT);
        std::vector<std::uint8_t> laid(initial, initial + sizeof(MQMD));
        for (std::size_t i = 0; i < std::min(descriptor.size(), laid.size()); ++i)
            laid[i] ^= descriptor[i];
        descriptor = laid;
    }
    const std::vector<std::uint8_t> data(bytes + 5 + descriptorLength, bytes + size);
    // A stored MQMD: its size, StrucId and a Version this queue manager knows.
    MQMD stored;
    bool wellFormed = descriptor.size() == sizeof stored;
    if (wellFormed) {
        std::memcpy(&stored, descriptor.data(), sizeof stored);
        wellFormed = std::memcmp(stored.StrucId, "MD  ", 4) == 0 &&
                     stored.Version >= MQMD_VERSION_1 && stored.Version <= MQMD_CURRENT_VERSION;
    }

    // The buffer is exactly as long as the caller says, so that AddressSanitizer sees any write
    // past it; it and the descriptor start as a pattern that shows what was written.
    std::vector<std::uint8_t> buffer(std::size_t(std::max(bufferLength, 0)), 0xA5);
    MQMD md;
    std::memset(&md, 0x5A, sizeof md);
    const MQMD before = md;
    MQLONG dataLength = -7;
    MQLONG reason = 0;
    try {
        reason = qmgr::decodeMessageRow({descriptor.data(), descriptor.size()},
                                        {data.data(), data.size()}, buffer.data(), bufferLength,
                                        acceptTruncated, md, dataLength);
    } catch (const qmgr::StoreError&) {
        FUZZ_CHECK(std::memcmp(&md, &before, sizeof md) == 0 && dataLength == -7);
        FUZZ_CHECK(std::all_of(buffer.begin(), buffer.end(), [](auto b) { return b == 0xA5; }));
        FUZZ_CHECK(!wellFormed);
        return 0;
    }
    FUZZ_CHECK(wellFormed);
    FUZZ_CHECK(std::memcmp(&md, &stored, sizeof md) == 0);
    FUZZ_CHECK(dataLength == MQLONG(data.size()));
    const std::size_t copied = std::min(data.size(), buffer.size());
    FUZZ_CHECK(std::equal(data.begin(), data.begin() + copied, buffer.begin()));
    FUZZ_CHECK(
        std::all_of(buffer.begin() + copied, buffer.end(), [](auto b) { return b == 0xA5; }));
    if (dataLength <= bufferLength)
        FUZZ_CHECK(reason == MQRC_NONE);
    else
        FUZZ_CHECK(reason ==
                   (acceptTruncated ? MQRC_TRUNCATED_MSG_ACCEPTED : MQRC_TRUNCATED_MSG_FAILED));
    return 0;
}
