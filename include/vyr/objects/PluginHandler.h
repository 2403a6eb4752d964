#pragma once

#include "vyr/objects/Fwd.h"

namespace Vyr::Objects {

/// Loads plug-in modules.
class VYR_OBJECTS_API PluginHandler {
public:
    using Handle = void*;

    PluginHandler() = delete;

    /// Null on failure. A bare name is looked for in `ObjModel::PluginDirectory` and nowhere else; a name
    /// with a folder is opened as it stands. Each successful call needs its own `FreePlugin`.
    static Handle AttachPlugin(UString* fileName);

    /// The path that `AttachPlugin` opens for the name.
    static KString PathOf(const UString& fileName);

    /// Null when the module exports no such symbol.
    static void* GetProcAddress(Handle plugin, const char* symbol);

    /// False when the handle is not attached.
    static bool FreePlugin(Handle plugin);
};

} // namespace Vyr::Objects
