#include "vyr/textures/Raster.h"

#include "vyr/buffers/VertexBuffer.h"

namespace Vyr::Devices {
namespace {

EFormat FloatFormat(int componentCount) {
    switch (componentCount) {
        case 1: return EFORMAT_R32_FLOAT;
        case 2: return EFORMAT_R32G32_FLOAT;
        case 3: return EFORMAT_R32G32B32_FLOAT;
        case 4: return EFORMAT_R32G32B32A32_FLOAT;
        default: return EFORMAT_UNKNOWN;
    }
}

} // namespace

IBaseRaster::IBaseRaster(AVirtualDevice* device) : IDeviceResource(device) {}

bool IBaseRaster::Matches(int width, int height, EFormat format, EFlags flags) const {
    return mFormat == format && mFlags == flags && mWidth == width && mHeight == height;
}

bool IBaseRaster::Matches(const IBaseRaster& other) const {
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

BufferToTexture::BufferToTexture(AVertexBuffer* buffer, int vertexCount, int componentCount)
    : AStatelessRaster(buffer ? buffer->VirtualDevice() : nullptr, vertexCount, 1), mBuffer(buffer) {
    mFormat = FloatFormat(componentCount);
    IsFree(false);
}

int BufferToTexture::AddRef() {
    return mBuffer ? mBuffer->AddRef() : AStatelessRaster::AddRef();
}

int BufferToTexture::ReleaseRef() {
    return mBuffer ? mBuffer->ReleaseRef() : AStatelessRaster::ReleaseRef();
}

int BufferToTexture::RefCount() const {
    return mBuffer ? mBuffer->RefCount() : AStatelessRaster::RefCount();
}

void* BufferToTexture::DeviceObject(bool, bool, bool) {
    return mBuffer ? mBuffer->AsDeviceTexture(0) : nullptr;
}

} // namespace Vyr::Devices
