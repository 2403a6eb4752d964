#pragma once

#include "foundation/NewOrNull.h"
#include "vyr/foundation/DelegateSet.h"
#include "vyr/system/DeviceEnumerator.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

#include <memory>
#include <mutex>

namespace Vyr::Devices {

/// The module handle of every attach, in order. A plug-in that was attached twice is listed twice.
class HandleList : public _ArrayList<void*> {};

/// What `Sys` keeps beside the few members that its inline accessors read.
struct SysState {
    /// Never destroyed: a host that exits without `Sys::Shutdown` must not have its devices torn down among
    /// the static destructors.
    static SysState& Get();

    /// Deletes the entries of `mAvailableDeviceSettings`, if it exists.
    void ClearDeviceSettings();

    int mInitializeCount = 0;
    bool mInitialized = false;
    bool mCacheManagerInitialized = false;

    // These four exist from the first need until the last shutdown.
    std::unique_ptr<VirtualDeviceList> mVirtualDevices;
    std::unique_ptr<DeviceSettingsList> mAvailableDeviceSettings;
    std::unique_ptr<UStringList> mPluginList;
    std::unique_ptr<HandleList> mPluginHandleList;

    ShutdownCBSet mShutdownCallbacks;

    std::mutex mPluginLoaderLock; ///< Guards the making of the image handler.
    IImageHandler* mImageHandler = nullptr;
    bool mImageHandlerIsPlugin = false;
    std::unique_ptr<ImageCodecList> mImageCodeList;
    IFileHandler* mFileHandler = nullptr;
    IMemoryQueryHandler* mMemoryQueryHandler = nullptr;
    IQualifyDeviceHandler* mQualifyDeviceHandler = nullptr;
    Graphics::FragmentManager* mFragmentManager = nullptr;
    Graphics::StylizationEngine* mStyleEngine = nullptr;

    float mGPULimitPercent = 0.95f;
    float mCPULimitPercent = 0.95f;
    std::int64_t mTotalDeviceMemory = std::int64_t{1} << 30;
    std::int64_t mTotalSystemMemory = std::int64_t{2} << 30;
    EFragmentCompilerVersion mfragmentCompilerVersion = EFragmentCompilerVersion::StageCompiler;
    bool mEnableStateSorting = true;
    bool mEnableNextGenCopyContext = false;
    bool mEnableDualBufferMode = false;
    bool mEnableUberSorbelMaterial = false;
    int mMaxPipelineThreads = 0;
    DynamicBufferSetDesc mDynamicBufferSetDesc;
};

/// The object that a pointer owns, made first when there is none.
template <class T>
T& CreateIfMissing(std::unique_ptr<T>& object) {
    if (!object) {
        object = MakeUnique<T>();
    }
    return *object;
}

} // namespace Vyr::Devices
