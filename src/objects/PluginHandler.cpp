#include "vyr/objects/PluginHandler.h"

#include "objects/Immortal.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <unordered_set>

namespace Vyr::Objects {
namespace {

/// One entry per attach, so that a stale handle never reaches the loader.
struct AttachedPlugins {
    std::mutex mutex;
    std::unordered_multiset<PluginHandler::Handle> handles;
};

/// Always holds a slash, which keeps the loader from searching its own paths.
std::filesystem::path ModulePath(const UString& fileName) {
    const std::filesystem::path name = ToUtf8(fileName.View());
    return name.has_parent_path() ? name
                                  : std::filesystem::path(".") / ToUtf8(ObjModel::PluginDirectory()) / name;
}

} // namespace

PluginHandler::Handle PluginHandler::AttachPlugin(UString* fileName) {
    // The code stays mapped after the last FreePlugin: graphics drivers leave threads and exit handlers
    // behind.
    const Handle plugin =
        fileName ? dlopen(ModulePath(*fileName).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) : nullptr;
    if (plugin) {
        AttachedPlugins& attached = Immortal<AttachedPlugins>();
        const std::lock_guard lock(attached.mutex);
        attached.handles.insert(plugin);
    }
    return plugin;
}

KString PluginHandler::PathOf(const UString& fileName) {
    return KString(ToWide(ModulePath(fileName).string()));
}

void* PluginHandler::GetProcAddress(Handle plugin, const char* symbol) {
    return plugin && symbol ? dlsym(plugin, symbol) : nullptr;
}

bool PluginHandler::FreePlugin(Handle plugin) {
    AttachedPlugins& attached = Immortal<AttachedPlugins>();
    const std::lock_guard lock(attached.mutex);
    return !attached.handles.extract(plugin).empty() && dlclose(plugin) == 0;
}

} // namespace Vyr::Objects
