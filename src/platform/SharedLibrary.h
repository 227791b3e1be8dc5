// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace platform {

// A shared library loaded at run time (dlopen, LoadLibraryA), loaded as long as this object lives.
class SharedLibrary {
public:
    // Loads the library at path, its dependencies resolved now: one that cannot be resolved fails
    // here, not at a later call.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool isLoaded() const { return m_handle != nullptr; }
    // The loader's reason when the library could not be loaded.
    const std::string& errorText() const { return m_errorText; }
    // The address of an exported function, or nullptr with the loader's reason in `error`.
    void* symbol(const char* name, std::string& error) const;

    // Whether this process has the library at path loaded, found without loading it.
    static bool isInProcess(const std::string& path);
    // An exported function of a library that this process has loaded, found without loading it;
    // nullptr when the library or the function is missing.
    static void* symbolInProcess(const std::string& path, const char* name);

private:
    void* m_handle = nullptr;
    std::string m_errorText;
};

} // namespace platform
