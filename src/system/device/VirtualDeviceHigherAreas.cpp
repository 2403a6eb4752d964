// What a device owns on behalf of the draw manager.

#include "geometry/DeviceDrawables.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

bool AVirtualDevice::CreateDynamicBufferManager() {
    if (!mDynamicBufferManager) {
        auto* const made = new (std::nothrow) Devices::DynamicBufferManager(this);
        // Threads may arrive here together: the first exchange installs its manager and a loser
        // deletes its own. If the allocation fails, null is exchanged for null and the method
        // returns false.
        if (Devices::DynamicBufferManager* none = nullptr;
            !mDynamicBufferManager.compare_exchange_strong(none, made)) {
            delete made;
        }
    }
    return mDynamicBufferManager != nullptr;
}

DeviceDrawables& AVirtualDevice::Drawables() {
    if (!mDrawables) {
        mDrawables = new (std::nothrow) DeviceDrawables;
    }
    return *mDrawables;
}

/// All of these hold references on the device.
void AVirtualDevice::ReleaseDrawingResources() {
    // Empties the manager but keeps it, whereas the drawables are deleted and made anew by the
    // next call of Drawables().
    if (Devices::DynamicBufferManager* const buffers = mDynamicBufferManager) {
        buffers->RemoveAllDynamicBufferSets();
    }
    delete std::exchange(mDrawables, nullptr);
}

void AVirtualDevice::DestroyDrawingObjects() {
    ReleaseDrawingResources();
    // The exchange leaves null behind, so a second call does nothing and
    // CreateDynamicBufferManager can start again.
    delete mDynamicBufferManager.exchange(nullptr);
}

} // namespace Vyr::Devices
