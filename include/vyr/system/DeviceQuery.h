#pragma once

#include "vyr/system/DeviceResource.h"

namespace Vyr::Devices {

/// Measures the draws between `Begin` and `End`. Back-ends derive from it; the query cache pools them.
class VYR_DEVICES_API ADeviceQuery : public IDeviceResource, public NetObjectCountImpl<ADeviceQuery> {
public:
    VYR_OBJECT(ADeviceQuery, IDeviceResource, L"DeviceQuery")

    explicit ADeviceQuery(AVirtualDevice* device) : IDeviceResource(device) {}

    AResourceCache* Owner() const override;
    UString* Name() const override { return InterfaceID(); }
    void Name(UString*) override {}
    std::uint64_t SizeInMemory(EMemoryScope) const override { return kNominalSize; }

    virtual bool Begin() = 0;
    virtual bool End() = 0;

    /// Writes the result (for an occlusion query 4 bytes, the samples that passed) and answers true once the
    /// device has it. With `flush` the device first executes the commands that the result depends on.
    virtual bool Result(void* result, int size, bool flush) = 0;

    /// Hands the query back to its device's query cache.
    virtual void ReleaseToCache();

private:
    static constexpr std::uint64_t kNominalSize = 128;
};

} // namespace Vyr::Devices
