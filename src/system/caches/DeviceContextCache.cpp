/*
 * Keeps one device context for each thread in a thread-local slot of a pool, and one command list
 * manager for each native Direct3D 12 device. Acquire fills the calling thread's slot on its first
 * request and returns the same context from then on; FlushAll later walks the slots of all threads
 * to finish their commands. The managers live in a single instance for the process, which is made
 * on first use and lasts until Shutdown.
 */
#include "vyr/system/caches/DeviceContextCache.h"

#include "foundation/NewOrNull.h"
#include "system/caches/ThreadSpecificContextPool.h"
#include "vyr/system/DeviceNames.h"

#include <utility>

namespace Vyr::Devices {

DeviceContextCache::DeviceContextCache(AVirtualDevice* device)
    : mDevice(device), mPool(MakeUnique<ThreadSpecificContextPool>()) {
    Name(VYR_NAME(L"DeviceContextCache"));
    // The thread that builds the cache gets the device itself, so Acquire on that thread makes no
    // context.
    mPool->local() = device;
}

DeviceContextCache::~DeviceContextCache() = default;

AVirtualDevice* DeviceContextCache::Acquire() {
    if (!mDevice || (mDevice->Name() != DeviceNames::Dx11() && !mDevice->IsNextGen())) {
        return nullptr;
    }
    // A reference to the slot, so that the assignment below fills it. If no context could be made
    // the slot stays null, and the thread's next call tries again.
    AVirtualDevice*& context = mPool->local();
    if (!context) {
        context = mDevice->NewDeviceContext(++mContextCount);
        if (context) {
            context->AddRef();
        }
    }
    return context;
}

void DeviceContextCache::FlushAll(EFinishCommandOptions options) {
    using enum EFinishCommandOptions;
    for (AVirtualDevice* context : *mPool) {
        if (ThreadSpecificContextPool::IsPerThread(context)) {
            context->FinishCommands(options == Wait ? Execute : Close);
        }
    }
}

void DeviceContextCache::ClearAll() {
    if (mDevice && mDevice->Name() == DeviceNames::Dx11()) {
        mPool->Clear();
        mContextCount = 0;
    }
}

void DeviceContextCache::ReleaseContexts() {
    mPool->ReleasePerThreadDevices();
}

CommandListManagerCache* CommandListManagerCache::mInstance = nullptr;

CommandListManagerCache& CommandListManagerCache::GetInstance() {
    if (!mInstance) {
        mInstance = new (std::nothrow) CommandListManagerCache;
    }
    return *mInstance;
}

void CommandListManagerCache::Shutdown() {
    // The pointer is null before the destructor runs, and a later GetInstance starts a new
    // instance.
    delete std::exchange(mInstance, nullptr);
}

void* CommandListManagerCache::AcquireCommandListManager(const void* nativeDevice, AVirtualDevice* device) {
    if (device->Name() != DeviceNames::Dx12()) {
        return nullptr;
    }
    void*& manager = mManagers[nativeDevice];
    if (!manager) {
        manager = device->CreateCommandListManager();
    }
    return manager;
}

void CommandListManagerCache::ReleaseCommandListManager(const void* nativeDevice, AVirtualDevice* device) {
    if (device->Name() != DeviceNames::Dx12()) {
        return;
    }
    const auto entry = mManagers.find(nativeDevice);
    // The entry goes only when the device reports the manager as released; until then later calls
    // of AcquireCommandListManager keep returning it.
    if (entry != mManagers.end() && entry->second && device->ReleaseCommandListManager()) {
        mManagers.erase(entry);
    }
}

} // namespace Vyr::Devices
