// SPDX-License-Identifier: Apache-2.0
#include "platform/SharedCounter.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

// Maps the first words of an open file as memory shared between processes, and unmaps them. On
// POSIX a file that is too short grows first. Both functions work out the byte length from count,
// so unmapping needs the count that was mapped. On Windows there is no mapping, and unmapping does
// nothing.
std::uint64_t* mapSharedCounters(LockDescriptor, std::size_t)
{
    return nullptr;
}

void unmapSharedCounters(std::uint64_t*, std::size_t) {}

#else

std::uint64_t* mapSharedCounters(LockDescriptor file, std::size_t count)
{
    const int fd = static_cast<int>(file);
    const auto size = static_cast<off_t>(count * sizeof(std::uint64_t));
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return nullptr;
    // Allocates what a hole or the end leaves unallocated, and writes nothing that is there.
    if (status.st_size < size && ::posix_fallocate(fd, 0, size) != 0)
        return nullptr;
    void* map =
        ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // mmap reports failure as MAP_FAILED, which is not null; callers test for nullptr.
    return map == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(map);
}

void unmapSharedCounters(std::uint64_t* counters, std::size_t count)
{
    if (counters)
        ::munmap(counters, count * sizeof *counters);
}

#endif

} // namespace platform
