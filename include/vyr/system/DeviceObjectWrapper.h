#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// Lets a back-end hang a native object on a device-independent one (a state, a vertex format).
class VYR_DEVICES_API DeviceObjectWrapper {
public:
    explicit DeviceObjectWrapper(void* native) : mNative(native) {}
    DeviceObjectWrapper(const DeviceObjectWrapper&) = default;
    DeviceObjectWrapper& operator=(const DeviceObjectWrapper&) = default;

    /// Called once by the holder: the back-end frees the native object and destroys this wrapper.
    virtual void Release() = 0;

    void* Native() const { return mNative; }

protected:
    virtual ~DeviceObjectWrapper() = default;

private:
    void* mNative;
};

} // namespace Vyr::Devices
