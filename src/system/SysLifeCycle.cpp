/*
 * Brings the library's process-wide state up and down behind a use count kept in `SysState`. The
 * first `Sys::Initialize` sets the memory limits, starts the object library, makes the shared
 * lists and caches and loads the listed plug-ins; later calls just raise the count, and `Shutdown`
 * takes things down when the count is exactly 1. `Reset` releases caches, drawing and devices,
 * then runs `Initialize` again with `mResetting` set, leaving plug-ins attached and the count as
 * it was. The teardown order matters, because later steps remove what earlier ones may still call.
 */
#include "system/SysState.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/MemoryQuery.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices {

std::atomic<int> Sys::mFrameStamp = 0;
// True from the start of `Reset` or `Shutdown` until the next `InternalInitialize`.
bool Sys::mResetting = false;
ACacheManager* Sys::mCacheMgr = nullptr;
DrawManager* Sys::mDrawManager = nullptr;
SystemShaderParameters* Sys::mSystemShaderParameters = nullptr;
Statistics* Sys::mStats = nullptr;
IImmediateDrawHandler* Sys::mImmediateDrawHandler = nullptr;

namespace {

std::uint64_t MemoryLimit(std::int64_t total, float share) {
    // The floor of 0 matters because converting a negative float to an unsigned type is undefined.
    // With the default 2^30 bytes and share 0.95f this gives 1020054720.
    return static_cast<std::uint64_t>(std::max(static_cast<float>(total) * share, 0.0f));
}

void ApplyMemoryLimits(SysState& state) {
    if (IMemoryQueryHandler* query = state.mMemoryQueryHandler) {
        // A handler answers 0 for what it could not measure.
        if (const std::int64_t measured = query->DeviceMemorySize(0); measured > 0) {
            // The measurement is kept in the state, so a later query that answers 0 falls back on
            // the last good value and not on the default.
            state.mTotalDeviceMemory = measured;
        }
        if (const std::int64_t measured = query->SysMemorySize(); measured > 0) {
            state.mTotalSystemMemory = measured;
        }
    }
    const std::uint64_t deviceLimit = MemoryLimit(state.mTotalDeviceMemory, state.mGPULimitPercent);
    ObjModel::GPUMemoryLimit(deviceLimit);
    ObjModel::mMemoryMonitor->DeviceMemoryLimit(deviceLimit);

    const std::uint64_t systemLimit = MemoryLimit(state.mTotalSystemMemory, state.mCPULimitPercent);
    ObjModel::CPUMemoryLimit(systemLimit);
    ObjModel::mMemoryMonitor->SystemMemoryLimit(systemLimit);
}

bool InitializeObjectLibrary() {
    if (!Objects::Toolkit::CheckCompatibleVersion(16, 0, 2, 0)) {
        ObjModel::Error(L"Dll version conflict!");
        return false;
    }
    return ObjModel::Initialize();
}

void RunShutdownCallbacks(ShutdownCBSet& callbacks) {
    // By index: a callback may add another.
    for (int i = 0; i < callbacks.Count(); ++i) {
        callbacks[i]();
    }
    callbacks.Clear();
}

} // namespace

SysState& SysState::Get() {
    // The language makes this initialization happen once, even when several threads call first.
    static SysState& state = *new (std::nothrow) SysState;
    return state;
}

// Empties the list but keeps it, so that it can be filled again; the entries are raw pointers and
// are deleted before they are dropped.
void SysState::ClearDeviceSettings() {
    if (mAvailableDeviceSettings) {
        for (const DeviceSettingsDesc* setting : *mAvailableDeviceSettings) {
            delete setting;
        }
        mAvailableDeviceSettings->Clear();
    }
}

// Two calls give a count of 2, and it then takes two `Shutdown` calls to tear down. A failure
// leaves the count as it was.
bool Sys::Initialize() {
    SysState& state = SysState::Get();
    if (state.mInitializeCount > 0 && !mResetting) {
        ++state.mInitializeCount;
        return true;
    }

    ApplyMemoryLimits(state);
    // `mInitialized` stays true through a `Reset`, so the object library is not started a second
    // time.
    if (!state.mInitialized && !InitializeObjectLibrary()) {
        return false;
    }
    InternalInitialize();
    // Defaults go in once for each cache manager: releasing the manager clears the flag, so the
    // replacement made by `Reset` gets its own here.
    if (!std::exchange(state.mCacheManagerInitialized, true)) {
        mCacheMgr->AddDefaults();
    }
    state.ClearDeviceSettings();

    // By index: a plug-in may name further plug-ins.
    for (int i = 0; i < state.mPluginList->Count(); ++i) {
        // `mInitialized` is still false on the first run, which makes `LoadPlugin` call the
        // plug-in's entry point; during a `Reset` it is true and that call is skipped.
        LoadPlugin((*state.mPluginList)[i], state.mInitialized);
    }
    InitializeLights();
    RegisterBuiltInClasses();
    if (IFileHandler* files = FileHandler()) {
        files->Initialize();
    }

    state.mInitialized = true;
    ++state.mInitializeCount;
    return true;
}

// Can be repeated, since it makes just what is missing. `Plugins` relies on that to reach the list
// before `Initialize` has run.
bool Sys::InternalInitialize() {
    SysState& state = SysState::Get();
    CreateIfMissing(state.mVirtualDevices);
    CreateIfMissing(state.mAvailableDeviceSettings);
    CreateIfMissing(state.mPluginList);
    CreateIfMissing(state.mPluginHandleList);
    CreateSharedObjects();
    if (!mCacheMgr) {
        CreateSystemCaches();
    }
    mResetting = false;
    return true;
}

bool Sys::Reset() {
    SysState& state = SysState::Get();
    // Without this `Initialize` would take its early return, because the count is normally above 0
    // here.
    mResetting = true;
    ReleaseSchemes();
    ObjModel::mMemoryScheduler->Reset();
    ReleaseWoodTextures();

    // Replaced at once: what the devices release below may still ask for the system's caches.
    if (mCacheMgr) {
        ReleaseSystemCaches();
        CreateSystemCaches();
    }
    ReleaseDrawing();
    TearDownDevices();

    if (!Initialize()) {
        return false;
    }
    // Takes back the increment of `Initialize`: a count of 2 goes to 3 and returns to 2.
    --state.mInitializeCount;
    return true;
}

void Sys::Shutdown() {
    SysState& state = SysState::Get();
    // A count of 3 becomes 2 and nothing is released; a surplus call at 0 stays at 0.
    if (state.mInitializeCount != 1) {
        state.mInitializeCount = std::max(state.mInitializeCount - 1, 0);
        return;
    }

    ReportStatistics();
    mResetting = true;

    EmptyStageInputs();
    ReleaseSchemes();
    ReleaseFragmentTables();
    ReleaseWoodTextures();
    ReleaseDrawing();
    TearDownDevices();
    state.mVirtualDevices.reset();
    CommandListManagerCache::Shutdown();
    if (mCacheMgr) {
        // Taken off the scheduler, which is then emptied, before its last reference goes.
        ObjModel::mMemoryScheduler->Remove(nullptr, mCacheMgr);
        ObjModel::mMemoryScheduler->Reset();
        std::exchange(mCacheMgr, nullptr)->ReleaseRef();
        state.mCacheManagerInitialized = false;
    }
    DestroySharedObjects();
    ADevMatrix::ClearStaticMatrices();

    // Must come before `UnloadPlugins`, as a callback may point to code inside a plug-in module.
    RunShutdownCallbacks(state.mShutdownCallbacks);
    state.ClearDeviceSettings();
    state.mAvailableDeviceSettings.reset();
    UnloadPlugins();
    DeleteHandlers();
    // Last of all: a shutdown callback or a plug-in's shutdown may still have used it.
    DestroyVoxelHistogram();
    ObjModel::Release();

    state.mInitialized = false;
    state.mInitializeCount = 0;
}

void Sys::CreateSystemCaches() {
    mCacheMgr = new ACacheManager(nullptr);
    // This is the reference that `ReleaseSystemCaches` or `Shutdown` gives back.
    mCacheMgr->AddRef();
    ObjModel::mMemoryScheduler->Add(nullptr, mCacheMgr);
}

// Needs an existing manager. The static is nulled before the release, so code that runs during
// destruction does not find the dying manager through it.
void Sys::ReleaseSystemCaches() {
    ObjModel::mMemoryScheduler->Remove(nullptr, mCacheMgr);
    std::exchange(mCacheMgr, nullptr)->ReleaseRef();
    SysState::Get().mCacheManagerInitialized = false;
}

void Sys::DeleteHandlers() {
    SysState& state = SysState::Get();
    IImageHandler* images = std::exchange(state.mImageHandler, nullptr);
    // An image handler that a plug-in made is dropped without a call, because `UnloadPlugins` has
    // already run. The flag is cleared even when there is no handler.
    if (const bool isHosts = !std::exchange(state.mImageHandlerIsPlugin, false); images && isHosts) {
        images->Delete();
    }
    if (IMemoryQueryHandler* query = std::exchange(state.mMemoryQueryHandler, nullptr)) {
        query->Delete();
    }

    // These belong to the modules that made them.
    state.mFileHandler = nullptr;
    state.mFragmentManager = nullptr;
    state.mStyleEngine = nullptr;
}

// The reference is valid until `UnloadPlugins` destroys the list.
UStringList& Sys::Plugins() {
    SysState& state = SysState::Get();
    if (!state.mPluginList) {
        InternalInitialize();
    }
    return *state.mPluginList;
}

void Sys::AddShutdownCallback(void (*callback)()) {
    SysState::Get().mShutdownCallbacks.Add(callback);
}

} // namespace Vyr::Devices
