#pragma once

#include "vyr/system/caches/ResourceCache.h"

#include <atomic>
#include <map>
#include <memory>

namespace Vyr::Devices {

class ThreadSpecificContextPool;

/// Gives each thread that draws a device of its own, on the back-ends that can record on several threads.
/// On the thread that made the cache that is the root device itself.
class VYR_DEVICES_API DeviceContextCache : public ACache, public NetObjectCountImpl<DeviceContextCache> {
public:
    VYR_COUNTED(DeviceContextCache)

    explicit DeviceContextCache(AVirtualDevice* device);
    ~DeviceContextCache() override;

    /// The calling thread's device, made on its first call and kept by the cache. Null unless the device is
    /// the Direct3D 11 one or a next-generation one. For any thread.
    AVirtualDevice* Acquire();

    /// Has every per-thread device close its command list, and with `Wait` also submit it. No other thread
    /// may be recording.
    void FlushAll(EFinishCommandOptions options);

    /// Releases the per-thread devices of a Direct3D 11 device. No other thread may be recording.
    void ClearAll();

    /// Releases the per-thread devices of any device, as its tear-down begins.
    void ReleaseContexts();

    /// The per-thread devices asked for since construction or `ClearAll`.
    int Count() const override { return mContextCount; }

    bool NotifyDeviceLost() override { return true; }
    bool NotifyDeviceDispose() override { return true; }
    bool NotifyDeviceRestored() override { return true; }
    void FreeCrawl(int) override {}

private:
    AutoPtr<AVirtualDevice> mDevice;
    std::unique_ptr<ThreadSpecificContextPool> mPool;
    std::atomic<int> mContextCount = 0;
};

/// Keeps one command-list manager for each native Direct3D 12 device. For one thread at a time.
class VYR_DEVICES_API CommandListManagerCache {
public:
    CommandListManagerCache(const CommandListManagerCache&) = delete;
    CommandListManagerCache& operator=(const CommandListManagerCache&) = delete;

    static CommandListManagerCache& GetInstance();

    /// Destroys the instance; the managers are not released.
    static void Shutdown();

    /// The native device's manager, which `device` makes when there is none. Null for another back-end.
    void* AcquireCommandListManager(const void* nativeDevice, AVirtualDevice* device);

    /// Forgets the manager if `device` agrees to release it.
    void ReleaseCommandListManager(const void* nativeDevice, AVirtualDevice* device);

protected:
    CommandListManagerCache() = default;
    ~CommandListManagerCache() = default;

private:
    static CommandListManagerCache* mInstance;

    std::map<const void*, void*> mManagers;
};

} // namespace Vyr::Devices
