#include "mq/LoadedMqi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <type_traits>
#include <utility>

namespace mq {

namespace {

std::string describe(LoadError::Kind kind, const std::string& library,
                     const std::string& entryPoint, const std::string& detail)
{
    std::string text = kind == LoadError::Kind::LibraryNotLoaded
                           ? "Cannot load the MQI library \"" + library + "\""
                           : "The MQI library \"" + library + "\" has no entry point " + entryPoint;
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

#ifdef _WIN32

std::string lastErrorText()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

void* openLibrary(const std::string& path)
{
    return LoadLibraryA(path.c_str());
}

void closeLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

// The address of an exported function, or nullptr with the reason in `detail`.
void* findSymbol(void* library, const char* name, std::string& detail)
{
    void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
    if (!symbol)
        detail = lastErrorText();
    return symbol;
}

#else

std::string lastErrorText()
{
    const char* text = dlerror();
    return text ? text : "";
}

void* openLibrary(const std::string& path)
{
    // RTLD_NOW: an unresolvable dependency fails here, not in the middle of a relay step.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void closeLibrary(void* library)
{
    dlclose(library);
}

void* findSymbol(void* library, const char* name, std::string& detail)
{
    dlerror(); // clears an earlier error, so the one read below is this lookup's
    void* symbol = dlsym(library, name);
    if (!symbol)
        detail = lastErrorText();
    return symbol;
}

#endif

} // namespace

LoadError::LoadError(Kind kind, std::string library, std::string entryPoint,
                     const std::string& detail)
    : std::runtime_error(describe(kind, library, entryPoint, detail)), m_kind(kind),
      m_library(std::move(library)), m_entryPoint(std::move(entryPoint))
{
}

std::unique_ptr<LoadedMqi> LoadedMqi::load(const std::string& libraryPath)
{
    // dlopen("") would hand back the program itself and bind whatever the process exports.
    if (libraryPath.empty())
        throw LoadError(LoadError::Kind::LibraryNotLoaded, libraryPath, {}, "no file named");

    std::unique_ptr<LoadedMqi> loaded(new LoadedMqi);
    loaded->m_libraryPath = libraryPath;
    loaded->m_library = openLibrary(libraryPath);
    if (!loaded->m_library)
        throw LoadError(LoadError::Kind::LibraryNotLoaded, libraryPath, {}, lastErrorText());

    // The exports carry the MQI's undecorated C names; each untyped address takes the C signature
    // that its slot in MqiEntryPoints declares.
    auto resolve = [&](auto& slot, const char* name) {
        std::string detail;
        void* symbol = findSymbol(loaded->m_library, name, detail);
        if (!symbol)
            throw LoadError(LoadError::Kind::EntryPointMissing, libraryPath, name, detail);
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
    };
    MqiEntryPoints& table = loaded->m_entryPoints;
    resolve(table.MQCONN, "MQCONN");
    resolve(table.MQOPEN, "MQOPEN");
    resolve(table.MQGET, "MQGET");
    resolve(table.MQPUT, "MQPUT");
    resolve(table.MQCLOSE, "MQCLOSE");
    resolve(table.MQDISC, "MQDISC");
    return loaded;
}

LoadedMqi::~LoadedMqi()
{
    if (m_library)
        closeLibrary(m_library);
}

} // namespace mq
