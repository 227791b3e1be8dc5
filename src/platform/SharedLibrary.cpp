// SPDX-License-Identifier: Apache-2.0
#include "platform/SharedLibrary.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// Wraps the system's library loader behind one class, once for Windows and once for dlopen. The
// constructor keeps either a handle or the loader's reason for failing, symbol() looks names up
// through that handle, and the destructor gives it back. The static functions ask about libraries
// that the process already has, and leave their reference counts as they were. Error texts come
// from the loader's last error, so they are fetched right after the call that failed.
std::string lastErrorText()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // A code without a system text still gives a message, such as "error 126".
    std::string result = length ? std::string(text, length) : "error " + std::to_string(code);
    // FormatMessageA allocated the buffer; result has its own copy.
    LocalFree(text);
    // System messages end in CR LF, which would break the line they are put into.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

} // namespace

SharedLibrary::SharedLibrary(const std::string& path) : m_handle(LoadLibraryA(path.c_str()))
{
    if (!m_handle)
        m_errorText = lastErrorText();
}

SharedLibrary::~SharedLibrary()
{
    if (m_handle)
        FreeLibrary(static_cast<HMODULE>(m_handle));
}

void* SharedLibrary::symbol(const char* name, std::string& error) const
{
    void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
    if (!symbol)
        error = lastErrorText();
    return symbol;
}

bool SharedLibrary::isInProcess(const std::string& path)
{
    // Adds no reference to the module, so there is nothing to release.
    return GetModuleHandleA(path.c_str()) != nullptr;
}

void* SharedLibrary::symbolInProcess(const std::string& path, const char* name)
{
    HMODULE module = GetModuleHandleA(path.c_str());
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

#else

namespace {

std::string lastErrorText()
{
    // dlerror() gives null when no error is pending, and a std::string must not be made from null.
    const char* text = dlerror();
    return text ? text : "";
}

// The library at path if this process has it loaded, with one more reference for dlclose() to
// drop.
void* loadedHandle(const std::string& path)
{
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

} // namespace

// RTLD_LOCAL: the library's symbols bind no other library's references.
SharedLibrary::SharedLibrary(const std::string& path)
    : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        m_errorText = lastErrorText();
}

SharedLibrary::~SharedLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

void* SharedLibrary::symbol(const char* name, std::string& error) const
{
    dlerror(); // clears an earlier error, so the one read below is this lookup's
    void* symbol = dlsym(m_handle, name);
    if (!symbol)
        error = lastErrorText();
    return symbol;
}

bool SharedLibrary::isInProcess(const std::string& path)
{
    void* handle = loadedHandle(path);
    // Gives back the reference that the lookup added; kept, it would hold the library in the
    // process for good.
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

void* SharedLibrary::symbolInProcess(const std::string& path, const char* name)
{
    void* handle = loadedHandle(path);
    if (!handle)
        return nullptr;
    void* symbol = dlsym(handle, name);
    // Drops only the reference taken here. The address stays good as long as whoever loaded the
    // library keeps it loaded.
    dlclose(handle);
    return symbol;
}

#endif

} // namespace platform
