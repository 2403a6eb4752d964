#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/system/Lists.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Vyr::Graphics {
class FragmentManager;
class StylizationEngine;
} // namespace Vyr::Graphics

namespace Vyr::Text {
class IFontDevice;
class IMultiLanguageHandlerImpl;
} // namespace Vyr::Text

namespace Vyr::Devices {

class ACacheManager;
class ACreationParameters;
class ADeviceEnumerator;
class AVirtualDevice;
class AVRSystem;
class DeviceSettingsList;
class DrawManager;
class IFileHandler;
class IImageHandler;
class IImmediateDrawHandler;
class ImageCodecList;
class IMemoryQueryHandler;
class IQualifyDeviceHandler;
class Statistics;
class SystemShaderParameters;
class VirtualDeviceList;
struct SDeviceConfig;

enum class EFragmentCompilerVersion { FragmentCompiler = 0, StageCompiler = 1 };

/// The dynamic buffers that a device gets for immediate drawing, by kind of buffer. A kind without a
/// positive count and positive sizes gets the draw manager's defaults.
struct DynamicBufferSetDesc {
    enum EKind {
        kSmall,
        kLarge,
        kShared,      ///< One pool for all devices, made for the first that draws.
        kMultiStream, ///< Only while `DrawManager::UseMultiStreamBuffers` is on.
        kKindCount
    };

    std::array<int, kKindCount> mCount = {};
    std::array<int, kKindCount> mVertexBytes = {};
    std::array<int, kKindCount> mIndexBytes = {};
    std::array<bool, kKindCount> mPerFrame = {}; ///< Discard the buffers with each command list.
};

/// The host's entry to the library, and the owner of everything that exists once in a process.
///
/// The life cycle, device creation and the setters are for one thread, while no other uses the library.
class VYR_DEVICES_API Sys {
public:
    Sys() = delete;

    /// \name Life cycle
    ///@{

    /// Calls are counted: only the first does anything, and each needs its `Shutdown`.
    static bool Initialize();

    /// Tears down every device and the system's caches and initialises again. Plug-ins, handlers and
    /// settings stay.
    static bool Reset();

    static void Shutdown();

    /// True while `Reset` or the last `Shutdown` tears down, and from then until the next initialisation.
    static bool Resetting() { return mResetting; }

    /// The libraries that `Initialize` attaches. A complete shutdown empties the list.
    static UStringList& Plugins();

    /// The last `Shutdown` calls these in order, after the devices and before the plug-ins are gone.
    static void AddShutdownCallback(void (*callback)());
    ///@}

    /// \name Devices
    ///@{

    /// Loads the back-end if need be. The device list holds the device until `Reset` or `Shutdown`. Null
    /// when there is no such back-end, it fails, or it is below feature level 2_0; null with an error when
    /// there are no parameters.
    static AVirtualDevice* CreateVirtualDevice(ACreationParameters* parameters);

    /// Tries Direct3D 12, 11, 10, 9 and OpenGL in a cycle from the preferred one, then the software devices.
    static AVirtualDevice* DefaultVirtualDevice(void* window, UString* preferredClass = nullptr,
                                                bool diagnostic = false);

    /// The first device of that class, or with null the first of all.
    static AVirtualDevice* FindVirtualDevice(UString* className);
    static VirtualDeviceList& VirtualDevices();

    /// Refills `AvailableDeviceSettings` from every back-end that is loaded.
    static void EnumerateDeviceSettings();
    static DeviceSettingsList& AvailableDeviceSettings();
    static const ADeviceEnumerator* GetEnumerator(UString* className);

    /// Whether the back-end accepts the configuration. If so the parameters, when given, are set up for it.
    static bool ValidateDevice(UString* className, const SDeviceConfig& config,
                               ACreationParameters* parameters = nullptr, void* window = nullptr);

    /// Drops the per-thread devices and what is kept for them. No other thread may be drawing.
    static void ClearThreadCaches();
    ///@}

    /// \name Shared objects
    /// They exist while the system is initialised.
    ///@{

    /// The caches that belong to no device.
    static ACacheManager& Caches() { return *mCacheMgr; }
    static bool HasCaches() { return mCacheMgr != nullptr; }
    static DrawManager& Drawing() { return *mDrawManager; }
    static SystemShaderParameters& ShaderParameters() { return *mSystemShaderParameters; }
    static Statistics& Stats() { return *mStats; }
    ///@}

    /// \name Services of plug-ins
    /// Each is null when its plug-in is missing. Ask only after `Initialize`.
    ///@{
    static IFileHandler* FileHandler();

    /// The host's handler, or else the image plug-in's. Any thread may ask.
    static IImageHandler* ImageHandler();

    /// Ignored while the plug-in's handler is installed. `Shutdown` deletes the handler.
    static void ImageHandler(IImageHandler* handler);

    /// Null until set; the setter keeps a copy.
    static ImageCodecList* ImageHandlerParams();
    static void ImageHandlerParams(const ImageCodecList* codecs);

    /// With null, the first VR system that can be had.
    static AVRSystem* CreateVRSystem(UString* className);

    /// The class is the parameters' `API`. The caller owns the result.
    static Text::IFontDevice* CreateFontDevice(ACreationParameters* parameters);
    static Text::IMultiLanguageHandlerImpl* CreateMultilanguageHandler(ACreationParameters* parameters);

    /// Made once the graphics layer has registered the class, and never destroyed here.
    static Graphics::FragmentManager* DefaultFragmentManager();
    static Graphics::StylizationEngine* StyleEngine();
    static void ClearStyleEngine();
    ///@}

    /// \name The host's handlers
    /// A setter does not delete the handler that it replaces.
    ///@{

    /// `Shutdown` deletes it. Creating a device installs the built-in one when there is none.
    static IMemoryQueryHandler* MemoryQueryHandler();
    static void MemoryQueryHandler(IMemoryQueryHandler* handler);

    /// `Shutdown` deletes it.
    static IImmediateDrawHandler* ImmediateDrawHandler() { return mImmediateDrawHandler; }
    static void ImmediateDrawHandler(IImmediateDrawHandler* handler) { mImmediateDrawHandler = handler; }

    /// Stays the host's.
    static IQualifyDeviceHandler* QualifyDeviceHandler();
    static void QualifyDeviceHandler(IQualifyDeviceHandler* handler);
    ///@}

    /// \name Settings
    /// They survive `Reset` and `Shutdown`.
    ///@{

    /// The share (0 to 1) of the machine's memory that the next initialisation lets the library use.
    static void GPUMemoryLimitPercent(float share);
    static void CPUMemoryLimitPercent(float share);

    /// Unless a positive number is set, the number of hardware threads.
    static int MaxPipelineThreads();
    static void MaxPipelineThreads(int count);

    static bool EnableStateSorting();
    static void EnableStateSorting(bool enable);
    static bool EnableNextGenCopyContext();
    static void EnableNextGenCopyContext(bool enable);
    static bool EnableDualBufferMode();
    static void EnableDualBufferMode(bool enable);
    static bool EnableUberSorbelMaterial();
    static void EnableUberSorbelMaterial(bool enable);
    static EFragmentCompilerVersion FragmentCompilerVersion();
    static void FragmentCompilerVersion(EFragmentCompilerVersion version);

    /// Applies to the dynamic buffers that are made afterwards.
    static DynamicBufferSetDesc& DynamicBufferSetDescription();
    static void DynamicBufferSetDescription(DynamicBufferSetDesc description);

    static const KString& PluginDirectory();
    static void PluginDirectory(const KString& directory);
    static const KString& ApplicationTempDirectory();
    static void ApplicationTempDirectory(const KString& directory);

    /// The predefined states depend on it, so the setter is ignored while the system is initialised.
    static bool FrontIsCounterClockwise();
    static void FrontIsCounterClockwise(bool counterClockwise);

    /// Does nothing. Hosts use this spelling.
    static void CheckDeviceMemoryCaculationAccuracy() {}
    ///@}

    /// \name The frame counter
    /// Resources age by it; every `AVirtualDevice::EndFrame` advances it. For any thread.
    ///@{
    static int FrameStamp() { return mFrameStamp.load(std::memory_order_relaxed); }
    static void FrameStamp(int stamp) { mFrameStamp.store(stamp, std::memory_order_relaxed); }
    static int NextFrameStamp() { return ++mFrameStamp; }
    ///@}

    /// \name Reports
    /// Shorthand for `ObjModel::Error` and `ObjModel::Warning`.
    ///@{
    [[gnu::cold]] static void Error(const wchar_t* message, const wchar_t* argument = nullptr);
    [[gnu::cold]] static void Error(const KString* message, const KString* argument = nullptr);
    [[gnu::cold]] static void Warning(const wchar_t* message, const wchar_t* argument = nullptr);
    [[gnu::cold]] static void Warning(const KString* message, const KString* argument = nullptr);
    ///@}

private:
    static bool InternalInitialize();
    static void CreateSystemCaches();
    static void ReleaseSystemCaches();

    static void LoadPlugin(UString* library, bool alreadyInitialized);
    static bool LibraryLoaded(UString* className);
    static void UnloadPlugins();
    static void DeleteHandlers();
    static AutoPtr<AVirtualDevice> NewBackEnd(UString* className);
    static void TearDownDevices();

    // The steps that reach into the areas above this one; see SysHigherAreas.cpp.
    static void CreateSharedObjects();
    static void InitializeLights();
    static void RegisterBuiltInClasses();
    static void ReportStatistics();
    static void EmptyStageInputs();
    static void ReleaseSchemes();
    static void ReleaseWoodTextures();
    static void ReleaseDrawing();
    static void ReleaseFragmentTables();
    static void DestroySharedObjects();
    static void DestroyVoxelHistogram();

    static std::atomic<int> mFrameStamp;
    static bool mResetting;
    static ACacheManager* mCacheMgr;
    static DrawManager* mDrawManager;
    static SystemShaderParameters* mSystemShaderParameters;
    static Statistics* mStats;
    static IImmediateDrawHandler* mImmediateDrawHandler;
};

} // namespace Vyr::Devices
