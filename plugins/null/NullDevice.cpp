// "VirtualDeviceNull": takes everything and draws nothing, at the least possible cost.

#include "common/memory/MemoryDevice.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Plugin.h"

namespace Vyr::Devices {

// Supplies a device that rests wholly on MemoryDevice: creating it just calls Simulate with an
// empty list of missing formats and reports success. VyrInitialize puts one such object into the
// factory. VyrShutdown takes it out by DeviceNames::Null(), the name that the constructor gives to
// MemoryDevice, so the two must agree.
class VirtualDeviceNull final : public MemoryDevice, public NetObjectCountImpl<VirtualDeviceNull> {
public:
    VYR_COUNTED_OBJECT(VirtualDeviceNull)

    VirtualDeviceNull() : MemoryDevice(DeviceNames::Null()) {}

    IClone* Clone() const override { return new VirtualDeviceNull(*this); }

private:
    bool CreateNativeDevice() override {
        Simulate({.missingFormats = {}, .deviceName = L"Null device"});
        return true;
    }
};

} // namespace Vyr::Devices

void VyrInitialize() {
    using namespace Vyr::Devices;
    ObjModel::Factory().AddObject(new VirtualDeviceNull);
}

void VyrShutdown() {
    using namespace Vyr::Devices;
    ObjModel::Factory().RemoveObject(DeviceNames::Null());
}
