// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/Mqi.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace platform {
class SharedLibrary;
}

namespace mq {

// Why an MQI library could not be bound: the file could not be loaded, or it lacks one of the six
// entry points. what() names the library, and the entry point when one is missing.
class LoadError : public std::runtime_error {
public:
    enum class Kind { LibraryNotLoaded, EntryPointMissing };

    LoadError(Kind kind, std::string library, std::string entryPoint, const std::string& detail);

    Kind kind() const { return m_kind; }
    const std::string& library() const { return m_library; }
    const std::string& entryPoint() const { return m_entryPoint; }

private:
    Kind m_kind;
    std::string m_library;
    std::string m_entryPoint;
};

// An MQI C library (a real queue manager's server or client library) loaded at run time, with
// its six entry points resolved once, and the unit-of-work calls where it has them. The library stays loaded as long as this object lives.
class LoadedMqi {
public:
    // Throws LoadError.
    static std::unique_ptr<LoadedMqi> load(const std::string& libraryPath);
    ~LoadedMqi();
    LoadedMqi(const LoadedMqi&) = delete;
    LoadedMqi& operator=(const LoadedMqi&) = delete;

    const MqiEntryPoints& entryPoints() const { return m_entryPoints; }
    const std::string& libraryPath() const { return m_libraryPath; }

private:
    LoadedMqi();

    std::unique_ptr<platform::SharedLibrary> m_library;
    std::string m_libraryPath;
    MqiEntryPoints m_entryPoints;
};

} // namespace mq
