#pragma once

#include "vyr/system/DeviceResource.h"
#include "vyr/system/TextureTypes.h"

#include <cstdint>

namespace Vyr::Devices {

class AVertexBuffer;
class LODTexture;

/// The bits by which the caches match a pooled raster to a request. A back-end may add bits of its own.
enum class ERasterFlags : std::uint32_t {
    None = 0,
    InUse = 0x100,
    SurfaceOnly = 0x400,
    Presentable = 0x800,
    Tile = 0x1000,
    Reusable = 0x2000
};
VYR_FLAGS(ERasterFlags)

/// The base of everything that holds pixels on a device: textures, targets, swap chains, buffer views.
class VYR_DEVICES_API IBaseRaster : public IDeviceResource, public NetObjectCountImpl<IBaseRaster> {
public:
    VYR_OBJECT(IBaseRaster, IDeviceResource, L"Vyr.Devices.IBaseRaster")

    using EFlags = ERasterFlags;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Depth() const { return mDepth; }
    EFormat Format() const { return mFormat; }
    /// The value is the number of samples.
    EMultiSampleType MultiSampleType() const { return mMultiSampleType; }
    int MultiSampleQuality() const { return mMultiSampleQuality; }

    UString* Semantic() const { return mSemantic; }
    void Semantic(UString* semantic) { mSemantic = semantic; }

    /// False while a cache has handed the raster out.
    bool IsFree() const { return !HasAny(mFlags, EFlags::InUse); }
    void IsFree(bool free) { SetBits(mFlags, EFlags::InUse, !free); }
    bool CanBeReused() const { return HasAny(mFlags, EFlags::Reusable); }
    void CanBeReused(bool reusable) { SetBits(mFlags, EFlags::Reusable, reusable); }
    bool IsTile() const { return HasAny(mFlags, EFlags::Tile); }
    void IsTile(bool tile) { SetBits(mFlags, EFlags::Tile, tile); }
    bool IsPresentable() const { return HasAny(mFlags, EFlags::Presentable); }
    bool IsSurfaceOnly() const { return HasAny(mFlags, EFlags::SurfaceOnly); }

    virtual bool Matches(int width, int height, EFormat format, EFlags flags) const;
    /// Ignores the in-use bit of `other`, but not this raster's: only a free raster can match.
    virtual bool Matches(const IBaseRaster& other) const;

    virtual EBitmapType BitmapType() const = 0;
    virtual LODTexture* AsLODTexture();
    /// Hands a pooled raster back to the cache that lent it.
    virtual void ReleaseToCache() = 0;

    /// The back-end's object, or null while there is none.
    /// @param activate  First bring paged or evicted contents back to the device.
    /// @param srgb      Ask for a view that decodes sRGB, where the back-end has one.
    /// @param resolve   Ask for the resolved form of a multisampled raster.
    virtual void* DeviceObject(bool activate, bool srgb, bool resolve) = 0;
    virtual void* DeviceObject() = 0;
    virtual void* DeviceObjectUAV();
    virtual void* GetD3DResource();

    /// The transition state of the device object, on back-ends that track one; else false and -1.
    virtual bool ResourceState(int state);
    virtual int ResourceState() const;

protected:
    explicit IBaseRaster(AVirtualDevice* device);

    EFlags mFlags = EFlags::None;
    UString* mSemantic = nullptr;
    EFormat mFormat = EFORMAT_UNKNOWN;
    EMultiSampleType mMultiSampleType = EMultiSampleType::SampleNone;
    int mMultiSampleQuality = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mDepth = 1;
};

/// A raster with no pixels of its own: it has no name, is in no cache and takes no memory.
class VYR_DEVICES_API AStatelessRaster : public IBaseRaster {
public:
    AResourceCache* Owner() const override { return nullptr; }
    void Name(UString*) override {}
    UString* Name() const override { return nullptr; }
    std::uint64_t SizeInMemory(EMemoryScope) const override { return 0; }
    bool OnDeviceLost() override { return true; }
    bool OnDeviceDispose() override { return true; }
    bool OnDeviceRestored() override { return true; }
    void DisposeResource() override {}

    EBitmapType BitmapType() const override { return EBitmapType::Texture; }
    void ReleaseToCache() override {}
    void* DeviceObject() override { return DeviceObject(true, false, false); }
    void* DeviceObject(bool, bool, bool) override { return nullptr; }

protected:
    AStatelessRaster(AVirtualDevice* device, int width, int height);
};

/// Gives an atlas an owner with a size, where there is no real raster yet.
class VYR_DEVICES_API DummyOwner : public AStatelessRaster, public NetObjectCountImpl<DummyOwner> {
public:
    VYR_OBJECT(DummyOwner, IBaseRaster, L"DummyOwner")

    DummyOwner(int width, int height);
};

/// A vertex buffer seen as one row of float texels. The buffer owns its view, and the view's references
/// are counted on the buffer.
class VYR_DEVICES_API BufferToTexture : public AStatelessRaster, public NetObjectCountImpl<BufferToTexture> {
public:
    VYR_COUNTED_OBJECT(BufferToTexture)

    /// `componentCount` is the number of floats in a texel, 1 to 4.
    BufferToTexture(AVertexBuffer* buffer, int vertexCount, int componentCount);

    AVertexBuffer* Buffer() const { return mBuffer; }

    int AddRef() override;
    int ReleaseRef() override;
    using ARefCounted::RefCount;
    int RefCount() const override;

    using AStatelessRaster::DeviceObject;
    void* DeviceObject(bool activate, bool srgb, bool resolve) override;

private:
    AVertexBuffer* mBuffer;
};

} // namespace Vyr::Devices
