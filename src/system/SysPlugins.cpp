// Attaching plug-ins, and the services that come from them.

#include "platform/Machine.h"
#include "system/SysState.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/PluginHandler.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/VRSystem.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace Vyr::Devices {

namespace {

// Ties a class name to the module that registers the class. The views point to string literals and
// own nothing.
struct PluginLibrary {
    std::wstring_view className;
    std::wstring_view fileName;
};

// The names are the same on every platform, ".dll" included.
constexpr PluginLibrary PluginLibraryTable[] = {
    {L"VirtualDeviceDx12", L"VyrDeviceDx12.dll"},
    {L"VirtualDeviceDx11", L"VyrDeviceDx11.dll"},
    {L"VirtualDeviceDx10", L"VyrDeviceDx10.dll"},
    {L"VirtualDeviceDx9", L"VyrDeviceDx9.dll"},
    {L"VirtualDeviceDx9SW", L"VyrDeviceDx9SW.dll"},
    {L"VirtualDeviceGLCore", L"VyrDeviceOGL4.dll"},
    {L"VirtualDeviceNull", L"VyrDeviceNull.dll"},
    {L"VirtualDeviceDiag", L"VyrDeviceDiag.dll"},
    {L"SHFontDevice", L"VyrSHFontDevice.dll"},
    {L"GDIFontDevice", L"VyrGDIFontDevice.dll"},
    {L"FreeTypeFontDevice", L"VyrFreeTypeFontDevice.dll"},
    {L"MultiLanguageHandlerWin", L"VyrLangHandlerWin.dll"},
    {L"VRSystemOpenVR", L"VyrOpenVRSystem.dll"},
};

/// False when the plug-in does not export it.
bool CallEntryPoint(PluginHandler::Handle plugin, const char* symbol) {
    // The cast adds no check: the exported function must take no arguments and return nothing.
    const auto entryPoint = reinterpret_cast<void (*)()>(PluginHandler::GetProcAddress(plugin, symbol));
    if (entryPoint) {
        entryPoint();
    }
    return entryPoint != nullptr;
}

/// With its closing slash; empty when the plug-in cannot be found.
std::wstring FolderOfPlugin(const KString& fileName) {
    IFileHandler* files = Sys::FileHandler();
    // The found name belongs to this function, hence the owning pointer. Without a file handler
    // the result is an empty folder.
    const std::unique_ptr<KString> found(files ? files->FindFile(fileName, EFileSearch::Plugin) : nullptr);
    std::wstring path(found ? found->View() : std::wstring_view());
    // With one kind of slash a single search is enough: `C:\app\VyrDeviceDx11.dll` gives
    // `C:/app/`. A path without a slash gives an empty string.
    std::ranges::replace(path, L'\\', L'/');
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

/// Loads the HLSL compiler that ships beside a Direct3D plug-in, so that the plug-in binds to that one.
void LoadShaderCompiler(const KString& pluginFile) {
    constexpr int kFirstWindowsForV2 = 10;

    const std::wstring folder = FolderOfPlugin(pluginFile);
    if (folder.empty()) {
        return;
    }
    Platform::Machine& machine = Platform::Machine::Current();
    const auto version = machine.QueryWindowsVersion();
    // An unknown Windows version counts as an old one. Major version 10 picks `d3dcompiler_v2/`,
    // while 6 or no answer picks `d3dcompiler_v1/`.
    const wchar_t* subfolder =
        version && version->major >= kFirstWindowsForV2 ? L"d3dcompiler_v2/" : L"d3dcompiler_v1/";
    // Has to happen before the plug-in is loaded, since Windows resolves an import by module name
    // to a module that is already in the process. A failure just warns, and the plug-in is still
    // tried.
    if (!machine.LoadResidentLibrary(folder + subfolder + L"d3dcompiler_47.dll")) {
        ObjModel::Warning(L"fail to load d3dcompiler_47.dll and please check if it's already loaded");
    }
}

/// For the classes of the layers above this library, which it knows by name only. Each must have `IClone`
/// as its first base.
template <class Foreign>
Foreign* CreateForeign(UString* className) {
    // `reinterpret_cast` does not adjust the address, so the result is right only while the
    // `IClone` part sits at the start of the object. A null from the factory stays null.
    return reinterpret_cast<Foreign*>(ObjModel::Factory().Create(className));
}

} // namespace

// Attaches the module, runs its entry point if asked to, and records the handle for
// `UnloadPlugins`. Failures are reported as warnings and not returned, so callers that need a
// class ask the factory afterwards.
void Sys::LoadPlugin(UString* library, bool alreadyInitialized) {
    const PluginHandler::Handle plugin = PluginHandler::AttachPlugin(library);
    const wchar_t* name = library ? library->Text() : nullptr;
    if (!plugin) {
        // Where it was looked for goes with it: a bare name is looked for in the plug-in folder only.
        const KString where =
            library ? KString().Add(L"(looked for ", PluginHandler::PathOf(*library), L")") : KString();
        ObjModel::Warning(L"Can't load plugin: ", name, library ? where.Text() : nullptr);
        return;
    }
    // A missing entry point does not stop the load: the module is attached by now, and its handle
    // must still be recorded to be freed.
    if (!alreadyInitialized && !CallEntryPoint(plugin, "VyrInitialize")) {
        ObjModel::Warning(L"Fail to initialize plugin. Cannot find VyrInitialize symbol.", name);
    }
    // The handle list may not exist yet, because `FileHandler` and `ImageHandler` can load a
    // plug-in before `InternalInitialize` has run.
    CreateIfMissing(SysState::Get().mPluginHandleList).Add(plugin);
}

// Goes backwards, so that a plug-in attached later, perhaps at the request of an earlier one, is
// shut down first. Both lists must exist.
void Sys::UnloadPlugins() {
    SysState& state = SysState::Get();
    const UStringList& names = *state.mPluginList;
    const HandleList& plugins = *state.mPluginHandleList;
    for (int i = plugins.Count() - 1; i >= 0; --i) {
        // The shutdown function lives in the module, so it has to run before `FreePlugin`.
        if (!CallEntryPoint(plugins[i], "VyrShutdown")) {
            ObjModel::Warning(L"Fail to tear down plugin. Cannot find VyrShutdown symbol. ",
                              i < names.Count() && names[i] ? names[i]->Text() : nullptr);
        }
        if (!PluginHandler::FreePlugin(plugins[i])) {
            ObjModel::Warning(L"fail to free the module");
        }
    }
    state.mPluginHandleList.reset();
    state.mPluginList.reset();
}

// Makes sure that a class can be created, loading its module on demand. `VirtualDeviceGLCore`, for
// instance, leads to `VyrDeviceOGL4.dll`. A name that is neither registered nor in the table gives
// false.
bool Sys::LibraryLoaded(UString* className) {
    const ClassFactory& factory = ObjModel::Factory();
    if (factory.Contains(className)) {
        return true;
    }
    const auto* row = std::ranges::find(PluginLibraryTable, ViewOf(className), &PluginLibrary::className);
    if (row == std::end(PluginLibraryTable)) {
        return false;
    }
    // These names are compared by address, whereas the table search above compares text, so the
    // class name has to be an interned one to get the compiler loaded.
    if (className == DeviceNames::Dx11() || className == DeviceNames::Dx12()) {
        LoadShaderCompiler(KString(row->fileName));
    }
    // False makes `LoadPlugin` run the entry point even when `Sys` is already initialized.
    LoadPlugin(Intern(row->fileName), false);
    // The factory is asked again because loading reports no result; what counts is whether the
    // class is registered now.
    return factory.Contains(className);
}

// Made on first use. If the plug-in or its class is not there, the pointer stays null and the next
// call tries again.
IFileHandler* Sys::FileHandler() {
    SysState& state = SysState::Get();
    if (!state.mFileHandler) {
        LoadPlugin(VYR_NAME(L"VyrIOIntegration.dll"), false);
        state.mFileHandler = ObjModel::Factory().CreateAs<IFileHandler>(VYR_NAME(L"FileHandler"));
    }
    return state.mFileHandler;
}

IImageHandler* Sys::ImageHandler() {
    SysState& state = SysState::Get();
    // The lock is held while the plug-in's entry point runs. The mutex is not recursive, so that
    // entry point must not ask for the image handler itself.
    const std::lock_guard lock(state.mPluginLoaderLock);
    if (!state.mImageHandler) {
        LoadPlugin(VYR_NAME(L"VyrKiboIntegration.dll"), false);
        state.mImageHandler = ObjModel::Factory().CreateAs<IImageHandler>(VYR_NAME(L"ImageHandler"));
        // Decides who owns the handler: `DeleteHandlers` deletes it only when this flag is false,
        // and the setter below refuses to replace it when the flag is true.
        state.mImageHandlerIsPlugin = state.mImageHandler != nullptr;
    }
    return state.mImageHandler;
}

// Silently ignored once the plug-in's handler is in place, so a host must set its own before the
// first use. Passing null makes the next getter call load the plug-in.
void Sys::ImageHandler(IImageHandler* handler) {
    SysState& state = SysState::Get();
    if (!state.mImageHandlerIsPlugin) {
        state.mImageHandler = handler;
    }
}

ImageCodecList* Sys::ImageHandlerParams() {
    return SysState::Get().mImageCodeList.get();
}

void Sys::ImageHandlerParams(const ImageCodecList* codecs) {
    // Keeps a copy, so the caller's list may go away. A pointer taken earlier from the getter
    // becomes invalid here, and null removes the list.
    SysState::Get().mImageCodeList.reset(codecs ? new ImageCodecList(*codecs) : nullptr);
}

AVRSystem* Sys::CreateVRSystem(UString* className) {
    // A null name means the OpenVR system. The result is null when its module or class cannot be
    // had.
    UString* name = className ? className : VYR_NAME(L"VRSystemOpenVR");
    return LibraryLoaded(name) ? ObjModel::Factory().CreateAs<AVRSystem>(name) : nullptr;
}

// The API name in the parameters doubles as the class name, so the parameters must not be null.
Text::IFontDevice* Sys::CreateFontDevice(ACreationParameters* parameters) {
    return LibraryLoaded(parameters->API()) ? CreateForeign<Text::IFontDevice>(parameters->API()) : nullptr;
}

Text::IMultiLanguageHandlerImpl* Sys::CreateMultilanguageHandler(ACreationParameters* parameters) {
    return LibraryLoaded(parameters->API())
               ? CreateForeign<Text::IMultiLanguageHandlerImpl>(parameters->API())
               : nullptr;
}

Graphics::FragmentManager* Sys::DefaultFragmentManager() {
    // A reference to the field, so that the assignment below is remembered. No module is loaded
    // here: the class must be registered already, and until it is, the result is null and later
    // calls try again.
    Graphics::FragmentManager*& manager = SysState::Get().mFragmentManager;
    if (!manager) {
        manager = CreateForeign<Graphics::FragmentManager>(VYR_NAME(L"SystemFragmentManager"));
    }
    return manager;
}

Graphics::StylizationEngine* Sys::StyleEngine() {
    Graphics::StylizationEngine*& engine = SysState::Get().mStyleEngine;
    if (!engine) {
        engine = CreateForeign<Graphics::StylizationEngine>(VYR_NAME(L"StylizationEngine"));
    }
    return engine;
}

// Forgets the engine without deleting it; the next `StyleEngine` call creates another.
void Sys::ClearStyleEngine() {
    SysState::Get().mStyleEngine = nullptr;
}

} // namespace Vyr::Devices
