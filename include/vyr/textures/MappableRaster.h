#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/TextureTypes.h"

#include <cstddef>

namespace Vyr::Devices {

class ASimpleTexture;
class ATextureFunction;

/// One mip level of one slice of a texture, opened to the processor. Row 0 is the top.
class VYR_DEVICES_API IMappableRaster : public IDelete, public NetObjectCountImpl<IMappableRaster> {
public:
    VYR_COUNTED(IMappableRaster)

    virtual ASimpleTexture* ParentTexture() const = 0;
    virtual int SubTextureIndex() const = 0;

    /// The first texel, or null. The pitches are in bytes; either pointer may be null.
    virtual void* Map(EAccessFlags access, int* rowPitch, int* slicePitch) = 0;
    virtual void Unmap() = 0;

    /// Evaluates a plane or solid function at the texel centres of a box, the top row at its greatest y.
    /// The function is called from several threads at once.
    virtual bool Fill(ATextureFunction* function, const vec3<float>& minimum, const vec3<float>& maximum) = 0;
    /// Evaluates a cube function over one face: +X, -X, +Y, -Y, +Z or -Z.
    virtual bool FillCube(ATextureFunction* function, int face) = 0;

    virtual void DeviceObject(void* object) = 0;
    virtual void* DeviceObject() const = 0;
    virtual EBitmapType BitmapType() const { return EBitmapType::Texture; }
};

/// A mappable raster that holds its texture. A back-end adds `Map` and `Unmap`.
class VYR_DEVICES_API AMappableRaster : public IMappableRaster {
public:
    ~AMappableRaster() override;

    ASimpleTexture* ParentTexture() const override { return mParent.Get(); }
    virtual void ParentTexture(ASimpleTexture* texture);
    int SubTextureIndex() const override { return mSubTextureIndex; }
    virtual void SubTextureIndex(int index) { mSubTextureIndex = index; }

    void DeviceObject(void* object) override { mDeviceObject = object; }
    void* DeviceObject() const override { return mDeviceObject; }
    virtual void* DeviceObjectUAV() { return nullptr; }

    bool Fill(ATextureFunction* function, const vec3<float>& minimum, const vec3<float>& maximum) override;
    bool FillCube(ATextureFunction* function, int face) override;

protected:
    AMappableRaster(ASimpleTexture* texture, int subTextureIndex, void* deviceObject);
    AMappableRaster(const AMappableRaster& other);
    AMappableRaster& operator=(const AMappableRaster& other);

private:
    AutoPtr<ASimpleTexture, Atomic> mParent;
    int mSubTextureIndex;
    void* mDeviceObject;
};

/// Keeps a raster mapped for a scope. False when the map failed.
class MappedRaster {
public:
    MappedRaster(IMappableRaster& raster, EAccessFlags access)
        : mRaster(raster), mData(static_cast<std::byte*>(raster.Map(access, &mRowPitch, &mSlicePitch))) {}
    MappedRaster(const MappedRaster&) = delete;
    MappedRaster& operator=(const MappedRaster&) = delete;
    ~MappedRaster() {
        if (mData) {
            mRaster.Unmap();
        }
    }

    explicit operator bool() const { return mData != nullptr; }
    int RowPitch() const { return mRowPitch; }
    std::byte* Row(int y, int z = 0) const {
        return mData + std::ptrdiff_t{y} * mRowPitch + std::ptrdiff_t{z} * mSlicePitch;
    }

private:
    IMappableRaster& mRaster;
    int mRowPitch = 0;
    int mSlicePitch = 0;
    std::byte* mData;
};

} // namespace Vyr::Devices
