/*
 * Passes requests for shared render and sampler states on to the caches of the given device, found
 * by equal values, by name or, for samplers, by filter and address mode. The device is used
 * untested, so it must not be null.
 */
#include "states/SharedStates.h"
#include "vyr/system/caches/CacheAccess.h"

namespace Vyr::Devices {

IDeviceState* AcquireRenderState(AVirtualDevice* device, IDeviceState* state) {
    return device->Caches().RenderStates().Acquire(state);
}

IDeviceState* AcquireRenderState(AVirtualDevice* device, UString* name) {
    return device->Caches().RenderStates().Acquire(name);
}

ASamplerState* AcquireSamplerState(AVirtualDevice* device, ASamplerState* state) {
    return device->Caches().SamplerStates().Acquire(state);
}

ASamplerState* AcquireSamplerState(AVirtualDevice* device, UString* name) {
    return device->Caches().SamplerStates().Acquire(name);
}

ASamplerState* AcquireSamplerState(AVirtualDevice* device, ETextureFilter filter, ETextureAddress address) {
    return device->Caches().SamplerStates().Acquire(filter, address);
}

} // namespace Vyr::Devices
