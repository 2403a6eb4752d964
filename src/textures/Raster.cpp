/*
 * Gives rasters their comparison by size, format and flags, and default answers for abilities a
 * raster may lack: null for objects, false or -1 for the resource state.
 */
#include "vyr/textures/Raster.h"

namespace Vyr::Devices {

IBaseRaster::IBaseRaster(AVirtualDevice* device) : IDeviceResource(device) {}

bool IBaseRaster::Matches(int width, int height, EFormat format, EFlags flags) const {
    return mFormat == format && mFlags == flags && mWidth == width && mHeight == height;
}

bool IBaseRaster::Matches(const IBaseRaster& other) const {
    // The InUse bit is masked out of the other raster's flags only, since it marks a passing state
    // and not a kind of raster.
    return IBaseRaster::Matches(other.mWidth, other.mHeight, other.mFormat, other.mFlags & ~EFlags::InUse);
}

LODTexture* IBaseRaster::AsLODTexture() {
    return nullptr;
}

void* IBaseRaster::DeviceObjectUAV() {
    return nullptr;
}

void* IBaseRaster::GetD3DResource() {
    return nullptr;
}

bool IBaseRaster::ResourceState(int) {
    return false;
}

int IBaseRaster::ResourceState() const {
    return -1;
}

AStatelessRaster::AStatelessRaster(AVirtualDevice* device, int width, int height) : IBaseRaster(device) {
    mWidth = width;
    mHeight = height;
}

DummyOwner::DummyOwner(int width, int height) : AStatelessRaster(nullptr, width, height) {}

} // namespace Vyr::Devices
