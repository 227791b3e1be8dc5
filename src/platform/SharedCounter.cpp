#include "platform/SharedCounter.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

std::uint64_t* mapSharedCounter(LockDescriptor)
{
    return nullptr;
}

void unmapSharedCounter(std::uint64_t*) {}

#else

std::uint64_t* mapSharedCounter(LockDescriptor file)
{
    const int fd = static_cast<int>(file);
    constexpr auto size = sizeof(std::uint64_t);
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return nullptr;
    if (status.st_size < static_cast<off_t>(size) && ::ftruncate(fd, size) != 0)
        return nullptr;
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return map == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(map);
}

void unmapSharedCounter(std::uint64_t* counter)
{
    if (counter)
        ::munmap(counter, sizeof *counter);
}

#endif

} // namespace platform
