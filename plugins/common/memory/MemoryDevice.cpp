/*
 * Installs one new object both as the device's capabilities and as its format description, so the
 * two answer alike.
 */
#include "common/memory/MemoryDevice.h"

#include "common/memory/MemoryDeviceCaps.h"

namespace Vyr::Devices {

MemoryDevice::~MemoryDevice() = default;

void MemoryDevice::Simulate(const SimulatedCaps& answers) {
    auto* caps = new MemoryDeviceCaps(answers);
    mCaps = caps;
    mFormatDesc = caps;
    mSupportMultiDrawIndirect = answers.multiDrawIndirect;
}

} // namespace Vyr::Devices
