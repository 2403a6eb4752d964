#pragma once

#include "vyr/textures/Texture.h"

#include <array>

namespace Vyr::Devices {

/// One image in up to sixteen resolutions, each a texture tagged with its `LODValue`.
///
/// It has no device object of its own. Not thread-safe.
class VYR_DEVICES_API LODTexture : public ARenderTexture, public NetObjectCountImpl<LODTexture> {
public:
    VYR_OBJECT(LODTexture, ARenderTexture, L"Vyr.Devices.LODTexture")

    explicit LODTexture(AVirtualDevice* device);
    /// `name` is what `CreateTextureLOD` asks the texture cache for.
    LODTexture(AVirtualDevice* device, const KString& fileName, UString* name);
    LODTexture(const LODTexture& other) = default;
    LODTexture& operator=(const LODTexture& other) = default;
    ~LODTexture() override;

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    /// Removes the levels that are over age; the texture itself stays.
    bool DisposeOld(int frame, int maxAge, float systemPressure, float devicePressure) override;
    void DisposeResource() override;
    bool OnDeviceLost() override { return false; }
    bool OnDeviceDispose() override { return false; }
    bool OnDeviceRestored() override { return false; }

    EBitmapType BitmapType() const override { return EBitmapType::Texture; }
    LODTexture* AsLODTexture() override { return this; }
    void ReleaseToCache() override {}
    using ARenderTexture::DeviceObject;
    void* DeviceObject(bool, bool, bool) override { return nullptr; }

    /// Kept apart from the raster's semantic.
    virtual void Semantic(UString* semantic) { mLODSemantic = semantic; }
    virtual UString* Semantic() const { return mLODSemantic; }
    KString GetFileName() const { return mFileName; }

    /// The level of exactly this LOD value, or -1. A bad value, or having no level, is an error.
    virtual int IndexOfLOD(int lod) const;
    /// The level nearest to `lod`, the earliest added among equals; -1 for a bad value or no level.
    virtual int IndexOfClosest(int lod) const;
    virtual int IndexOfBest() const;
    virtual int ClosestLODValue(int lod) const;
    virtual int LODCount() const { return mCount; }

    virtual ARenderTexture* TextureByLOD(int lod) const;
    virtual ARenderTexture* BestTexture() const;
    /// Null outside the levels.
    virtual ARenderTexture* TextureByIndex(int index) const;
    virtual ARenderTexture* operator[](int index) const;

    /// False for null and when sixteen levels are held.
    virtual bool AddLOD(ARenderTexture* texture);
    /// The level of this LOD value, loaded through the texture cache if it is missing.
    virtual ReturnPtr<ARenderTexture> CreateTextureLOD(int lod);
    virtual bool RemoveLOD(ARenderTexture* texture);
    virtual bool RemoveLODAt(int index);
    virtual void ClearLODs();
    /// Stamps this texture and the level nearest to `lod` with the frame.
    virtual void StampLOD(int lod, int frame);

    virtual int RawWidth() const { return 0; }
    virtual int RawHeight() const { return 0; }
    virtual int RawDepth() const { return 0; }
    virtual EFormat RawFormat() const { return EFORMAT_UNKNOWN; }

private:
    static constexpr int kLODCount = kMaxLOD + 1;

    int FindClosest(int lod) const;

    std::array<AutoPtr<ARenderTexture>, kLODCount> mLevels;
    int mCount = 0;
    UString* mLODSemantic = nullptr;
    mutable std::array<int, kLODCount> mClosest{};
    mutable bool mClosestIsValid = false;
    KString mFileName;
};

} // namespace Vyr::Devices
