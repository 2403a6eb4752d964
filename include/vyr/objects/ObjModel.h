#pragma once

#include "vyr/objects/Fwd.h"

#include <atomic>

namespace Vyr::Objects {

enum class ESeverity { Warning, Error };

/// Receives the system's errors and warnings, on whichever thread they arise.
class VYR_OBJECTS_API IMessageHandler {
public:
    struct Message {
        ESeverity severity;
        const wchar_t* text;         ///< Never null.
        const wchar_t* arguments[3]; ///< Details such as a file name; each may be null.
        int code;
        bool mayShowDialog; ///< False for reports that must not interrupt a user.
    };

    virtual ~IMessageHandler() = default;
    virtual void OnMessage(const Message& message) = 0;

    /// The text followed by its arguments, on one line.
    static KString Describe(const Message& message);
};

/// The process-wide state of the object library. Change its settings only while no other thread uses it.
class VYR_OBJECTS_API ObjModel {
public:
    ObjModel() = delete;

    /// Counted. The last `Release` empties the class factory and the memory scheduler.
    static bool Initialize();
    static void Release();

    static ClassFactory& Factory();

    /// Both report and return. Reports are rare: a caller's branch to one is laid out away from its usual
    /// path.
    [[gnu::cold]] static void Error(const wchar_t* text, const wchar_t* argument1 = nullptr,
                                    const wchar_t* argument2 = nullptr, const wchar_t* argument3 = nullptr,
                                    int code = 0);
    [[gnu::cold]] static void Warning(const wchar_t* text, const wchar_t* argument1 = nullptr,
                                      const wchar_t* argument2 = nullptr, const wchar_t* argument3 = nullptr,
                                      int code = 0);
    [[gnu::cold]] static void Error(const KString* text, const KString* detail);
    [[gnu::cold]] static void Warning(const KString* text, const KString* detail);

    /// Reports that an allocation failed.
    [[gnu::cold]] static void HandleOutOfMemory();

    /// The handler stays the caller's. With none, messages go to standard error.
    static IMessageHandler* MessageHandler();
    static void MessageHandler(IMessageHandler* handler);

    static bool ErrorDialogEnabled();
    static void ErrorDialogEnabled(bool enabled);
    static bool WarningDialogEnabled();
    static void WarningDialogEnabled(bool enabled);

    /// Where plug-ins are looked for; by default the folder of this library.
    static const KString& PluginDirectory();
    static void PluginDirectory(const KString& directory);

    /// Where temporary files go; empty, the default, leaves the choice to the file handler.
    static const KString& ApplicationTempDirectory();
    static void ApplicationTempDirectory(const KString& directory);

    /// The configured limits in bytes, which the memory monitor's current limits return to.
    static void GPUMemoryLimit(std::uint64_t bytes) { mDeviceMemoryLimit = bytes; }
    static void CPUMemoryLimit(std::uint64_t bytes) { mSysMemoryLimit = bytes; }

    /// A new number at each call, from any thread; from 1, since 0 stands for no object.
    static int NextUID();

    /// Read at every allocation. None of the three is ever null.
    static IMemoryAllocator* mDefaultAllocator;
    static AMemoryMonitor* mMemoryMonitor;
    static AMemoryScheduler* mMemoryScheduler;
    /// Makes the pools of equal blocks; never null.
    static IFixedBlockAllocatorCreator* mConcurrentFixedBlockAllocatorCreator;

    /// Rises by one at each last `Release`, so that a holder of something made earlier knows to make it
    /// again.
    static std::atomic<int> mReleaseCount;

    static std::uint64_t mDeviceMemoryLimit;
    static std::uint64_t mSysMemoryLimit;

    // Pressures (memory in use over its limit) at which the caches change their behaviour.
    static float mThresholdForCPUMemoryPaging;       ///< 0.75: old system copies go to disk.
    static float mThresholdForHighCPUMemoryPressure; ///< 0.9: younger ones too.
    static float mThresholdForGPUMemoryPaging;       ///< 0.75: old resources leave the device.
    static float mThresholdForHighGPUMemoryPressure; ///< 0.9: younger ones too, and meshes stay off it.
    static float mLowMemoryThreshold;                ///< 0.8: the crawl at the end of a frame works harder.

    // How much of each cache the crawl at the end of a frame examines.
    static float mPercentageForFreeCrawl;          ///< 5, so a cache is seen whole every 20 frames.
    static float mPercentageForLowMemoryFreeCrawl; ///< 50.
    static int mMinimumItemCheckWhenFreeCrawl;     ///< 16 entries.

    /// Whether front faces are wound counter-clockwise; false at first. Set it before the system starts.
    static bool mFrontIsCCW;
    /// Whether a fragment graph gives its intermediate targets back as early as it can; false at first.
    static bool mAggressivelyFreeTargets;
};

namespace Toolkit {

/// Whether this library can serve a client that was built against that version.
VYR_OBJECTS_API bool CheckCompatibleVersion(int major, int minor, int patch, int build);

} // namespace Toolkit

} // namespace Vyr::Objects
