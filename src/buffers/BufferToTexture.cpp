// A vertex buffer's view as a raster is declared with the rasters, and counts its references on the buffer.

#include "vyr/buffers/VertexBuffer.h"
#include "vyr/textures/Raster.h"

namespace Vyr::Devices {
namespace {

// Component counts outside 1 to 4 give EFORMAT_UNKNOWN.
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

// The raster is one row with a texel per vertex. Without a buffer it gets a null device and falls
// back to its own reference count.
BufferToTexture::BufferToTexture(AVertexBuffer* buffer, int vertexCount, int componentCount)
    : AStatelessRaster(buffer ? buffer->VirtualDevice() : nullptr, vertexCount, 1), mBuffer(buffer) {
    mFormat = FloatFormat(componentCount);
    IsFree(false);
}

// ReleaseRef and RefCount choose between the two counters by the same test. All three must agree,
// or a reference taken on one counter would be given up on the other.
int BufferToTexture::AddRef() {
    return mBuffer ? mBuffer->AddRef() : AStatelessRaster::AddRef();
}

int BufferToTexture::ReleaseRef() {
    return mBuffer ? mBuffer->ReleaseRef() : AStatelessRaster::ReleaseRef();
}

int BufferToTexture::RefCount() const {
    return mBuffer ? mBuffer->RefCount() : AStatelessRaster::RefCount();
}

// The flags are ignored, and the buffer is asked anew on each call.
void* BufferToTexture::DeviceObject(bool, bool, bool) {
    return mBuffer ? mBuffer->AsDeviceTexture(0) : nullptr;
}

} // namespace Vyr::Devices
