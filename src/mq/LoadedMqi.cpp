// SPDX-License-Identifier: Apache-2.0
#include "mq/LoadedMqi.h"

#include "platform/SharedLibrary.h"

#include <type_traits>
#include <utility>

namespace mq {

namespace {

// Binds an MQI library at run time and reports what stopped it. The load function opens the
// library, then fills the entry point table by name: a missing required call throws a LoadError, a
// missing optional one leaves its slot null. The table's addresses point into the library, so they
// may be used only while the LoadedMqi lives.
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

} // namespace

// The base class is initialised first, so describe reads library and entryPoint before the moves
// empty them.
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

    // Plain new, because std::make_unique cannot reach the private constructor. From here on a
    // throw destroys the object and its library with it.
    std::unique_ptr<LoadedMqi> loaded(new LoadedMqi);
    loaded->m_libraryPath = libraryPath;
    loaded->m_library = std::make_unique<platform::SharedLibrary>(libraryPath);
    if (!loaded->m_library->isLoaded())
        throw LoadError(LoadError::Kind::LibraryNotLoaded, libraryPath, {},
                        loaded->m_library->errorText());

    // The exports carry the MQI's undecorated C names; each untyped address takes the C signature
    // that its slot in MqiEntryPoints declares.
    auto resolve = [&](auto& slot, const char* name) {
        std::string detail;
        void* symbol = loaded->m_library->symbol(name, detail);
        if (!symbol)
            throw LoadError(LoadError::Kind::EntryPointMissing, libraryPath, name, detail);
        // The cast takes its type from the slot, so a wrong signature in MqiEntryPoints would
        // compile here and fail only when called.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
    };
    MqiEntryPoints& table = loaded->m_entryPoints;
    resolve(table.MQCONN, "MQCONN");
    resolve(table.MQOPEN, "MQOPEN");
    resolve(table.MQGET, "MQGET");
    resolve(table.MQPUT, "MQPUT");
    resolve(table.MQCLOSE, "MQCLOSE");
    resolve(table.MQDISC, "MQDISC");
    // Optional: a program that needs them checks for them (see MqiEntryPoints).
    auto resolveIfThere = [&](auto& slot, const char* name) {
        std::string detail;
        // No check and no throw: the detail is dropped, and callers must test the slot for null
        // before the call.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
            loaded->m_library->symbol(name, detail));
    };
    resolveIfThere(table.MQBEGIN, "MQBEGIN");
    resolveIfThere(table.MQCMIT, "MQCMIT");
    resolveIfThere(table.MQBACK, "MQBACK");
    resolveIfThere(table.MQINQ, "MQINQ");
    return loaded;
}

LoadedMqi::LoadedMqi() = default;

// Defaulted here, where SharedLibrary is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
LoadedMqi::~LoadedMqi() = default;

} // namespace mq
