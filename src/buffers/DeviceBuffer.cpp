/*
 * Keeps the device of a device buffer and supplies plain default behaviour: both Initialize
 * overloads ignore their data, and SetClientObject only logs a warning.
 */
#include "vyr/buffers/DeviceBuffer.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

ADeviceBuffer::ADeviceBuffer(AVirtualDevice* device) : mDevice(device) {}
ADeviceBuffer::ADeviceBuffer(const ADeviceBuffer& other) = default;
ADeviceBuffer& ADeviceBuffer::operator=(const ADeviceBuffer& other) = default;
ADeviceBuffer::~ADeviceBuffer() = default;

AVirtualDevice* ADeviceBuffer::VirtualDevice() const {
    return mDevice;
}

void ADeviceBuffer::VirtualDevice(AVirtualDevice* device) {
    mDevice = device;
}

void ADeviceBuffer::Initialize(bool, const void*) {}

void ADeviceBuffer::Initialize(const void*) {}

// The pointer is dropped after the warning, so the caller gets no other sign that it was not
// taken.
void ADeviceBuffer::SetClientObject(const void*) {
    ObjModel::Warning(L"SetClientObject() can only be called on client buffers.");
}

} // namespace Vyr::Devices
