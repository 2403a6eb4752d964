#pragma once

#include "vyr/objects/KString.h"
#include "vyr/objects/Threads.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/textures/Raster.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace Vyr::Devices {

class AAtlas;
class AMappableRaster;
class ATextureDesc;
enum class EFileSearch;

/// A raster that shaders sample, with a record of how it was made.
class VYR_DEVICES_API ARenderTexture : public IBaseRaster, public NetObjectCountImpl<ARenderTexture> {
public:
    VYR_OBJECT(ARenderTexture, IBaseRaster, L"Vyr.Devices.ARenderTexture")

    /// A level of detail is the power of two of a texture's size, up to this one.
    static constexpr int kMaxLOD = 15;

    /// The largest level of detail whose size does not exceed `size`; 0 for sizes below 2.
    static int SizeToLOD(int size);
    static int LODToSize(int lod) { return 1 << lod; }

    ~ARenderTexture() override;

    /// The device's texture cache; null without one and while the system resets.
    AResourceCache* Owner() const override;
    /// Ignored while the texture is in a cache, where its name is its key.
    void Name(UString* name) override;
    UString* Name() const override { return mName; }

    using IBaseRaster::DeviceObject;
    void* DeviceObject() override { return DeviceObject(true, false, false); }

    /// Lends the texture to another device and queues the present one.
    virtual void PushDevice(AVirtualDevice* device);
    /// Gives the texture back to the oldest queued device, if any, and answers the device that it had.
    virtual AVirtualDevice* PopDevice();

    virtual void FirstRowIsTopOfImage(bool top) { mFirstRowIsTopOfImage = top; }
    virtual bool FirstRowIsTopOfImage() const { return mFirstRowIsTopOfImage; }

    float PhysicalScale() const { return mPhysicalScale; }
    void PhysicalScale(float scale) { mPhysicalScale = scale; }
    ETextureType TextureType() const { return mTextureType; }
    void TextureType(ETextureType type) { mTextureType = type; }
    EResizeMethod ResizeMethod() const { return mResizeMethod; }
    void ResizeMethod(EResizeMethod method) { mResizeMethod = method; }
    EResizeState ResizeState() const { return mResizeState; }
    /// The level of detail that the texture stands for in a `LODTexture`, or -1.
    int LODValue() const { return mLODValue; }
    void LODValue(int lod) { mLODValue = lod; }

    /// The size before the device fitted the texture; -1 when unknown.
    int OriginalWidth() const { return mOriginalWidth; }
    void OriginalWidth(int width) { mOriginalWidth = width; }
    int OriginalHeight() const { return mOriginalHeight; }
    void OriginalHeight(int height) { mOriginalHeight = height; }

    ATextureDesc* TextureDesc() const { return mTextureDesc.get(); }
    /// Takes ownership.
    void TextureDesc(ATextureDesc* desc);
    AAtlas* Atlas() const;
    void Atlas(AAtlas* atlas);

    bool HasAlpha() const { return mHasAlpha; }
    void HasAlpha(bool hasAlpha) { mHasAlpha = hasAlpha; }
    /// Whether any texel is partly transparent; `HasAlpha` until that is known.
    bool HasTransparentAlpha() const { return mHasTransparentAlpha.value_or(mHasAlpha); }
    void HasTransparentAlpha(bool has) { mHasTransparentAlpha = has; }
    /// Whether any texel is wholly transparent; `HasAlpha` until that is known.
    bool HasZeroAlpha() const { return mHasZeroAlpha.value_or(mHasAlpha); }
    void HasZeroAlpha(bool has) { mHasZeroAlpha = has; }
    bool IsCompressible() const { return mIsCompressible; }
    void IsCompressible(bool compressible) { mIsCompressible = compressible; }

protected:
    explicit ARenderTexture(AVirtualDevice* device);
    /// The copy starts with no queued devices.
    ARenderTexture(const ARenderTexture& other);
    ARenderTexture& operator=(const ARenderTexture& other);

    EResizeState mResizeState = EResizeState::Unchanged;

private:
    void CopyDescription(const ARenderTexture& other);

    float mPhysicalScale = 0.0f;
    ETextureType mTextureType = ETextureType::Unknown;
    EResizeMethod mResizeMethod = EResizeMethod::Default;
    int mLODValue = -1;
    int mOriginalWidth = -1;
    int mOriginalHeight = -1;
    std::unique_ptr<ATextureDesc> mTextureDesc;
    UString* mName = nullptr;
    AutoPtr<AAtlas> mAtlas;
    Threads::SpinMutex mDeviceQueueLock;
    std::vector<AutoPtr<AVirtualDevice>> mDeviceQueue;
    AutoPtr<AVirtualDevice, Atomic> mLender; ///< The device in whose cache a lent texture stays.
    bool mHasAlpha = true;
    bool mIsCompressible = true;
    std::optional<bool> mHasTransparentAlpha;
    std::optional<bool> mHasZeroAlpha;
    bool mFirstRowIsTopOfImage = true;
};

/// The ordinary texture, with mip levels and array slices. A back-end derives from it.
///
/// When device memory runs short the texture is written to a page file and gives up its device object; the
/// back-end reads it back on its next use. Several threads may page and activate one texture.
class VYR_DEVICES_API ASimpleTexture : public ARenderTexture, public NetObjectCountImpl<ASimpleTexture> {
public:
    VYR_OBJECT(ASimpleTexture, ARenderTexture, L"Vyr.Devices.ASimpleTexture")

    /// Fills `data` with the texture's `byteCount` bytes of initial data again, after a device was lost.
    using RestoreCallback = bool (*)(ASimpleTexture* texture, std::uint64_t byteCount, void* data);

    /// Every component of an average colour or an intensity that could not be computed.
    static constexpr float kNotComputed = -999.0f;

    static int SubTextureIndex(int mip, int slice, int mipLevels) { return mip + slice * mipLevels; }
    static int MipSliceFromIndex(int index, int mipLevels) { return index % mipLevels; }
    static int ArraySliceFromIndex(int index, int mipLevels) { return index / mipLevels; }

    ~ASimpleTexture() override;

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    /// Pages the texture out under pressure. It is never dropped, so the answer is always false.
    bool DisposeOld(int frame, int maxAge, float systemPressure, float devicePressure) override;
    EBitmapType BitmapType() const override { return EBitmapType::Texture; }

    virtual void Priority(int priority) { mPriority = priority; }
    virtual int Priority() const { return mPriority; }
    virtual void MipLevels(int levels) { mMipLevels = levels; }
    virtual int MipLevels() const { return mMipLevels; }
    /// A cube has six slices.
    virtual void ArraySlices(int slices) { mArraySlices = slices; }
    virtual int ArraySlices() const { return mArraySlices; }
    virtual void MaxAvailableLevel(int level) { mMaxAvailableLevel = level; }
    virtual int MaxAvailableLevel() const { return mMaxAvailableLevel; }
    virtual void EnvMapType(EEnvMapType type) { mEnvMapType = type; }
    virtual EEnvMapType EnvMapType() const { return mEnvMapType; }

    /// The width, height and depth of a mip level.
    vec3<int> LevelSize(int mip) const;

    /// One level of one slice (see `SubTextureIndex`), or null. The caller deletes the raster.
    virtual AMappableRaster* FaceRaster(int subTextureIndex) = 0;
    /// Fills every lower level from level 0.
    virtual bool GenerateMipMaps() = 0;
    /// Writes every level and slice, so that `ReloadFromFile` can restore them bit for bit.
    virtual bool WriteToFile(const KString& path) = 0;
    /// Makes the device object again from what `WriteToFile` wrote, and marks the texture activated.
    virtual bool ReloadFromFile(const KString& path, int width, int height, int depth, EFormat format,
                                int mipLevels) = 0;
    /// True when the back-end has released the device object and keeps the contents by its own means.
    virtual bool Evict();
    /// True when the back-end has undone an `Evict`.
    virtual bool MakeResident();

    /// Not referenced.
    LODTexture* Parent() const { return mParent; }
    void Parent(LODTexture* parent) { mParent = parent; }
    /// The image file that the texture was loaded from, or null.
    UString* GetFileName() const { return mFileName; }
    void SetFileName(UString* name) { mFileName = name; }
    /// Whether the device object holds the contents.
    bool IsActivated() const { return mIsActivated; }
    /// Rises whenever the device object is made anew, which tells effects to bind it again.
    int GetLoadStamp() const { return mLoadStamp; }
    RestoreCallback DeviceRestoredCallback() const { return mRestoreCallback; }
    void DeviceRestoredCallback(RestoreCallback callback) { mRestoreCallback = callback; }

    /// @name Analysis of a two-dimensional texture by the image handler.
    /// @{
    /// Answers how many of the `count` directions and colours were filled.
    unsigned FindIBLLightDirections(AVirtualDevice& device, vec3<float>* directions, vec3<float>* colors,
                                    unsigned count);
    /// `kNotComputed` when the analysis is not available.
    vec3<float> IBLIntensity(AVirtualDevice& device, bool srgb, vec3<float>* direction = nullptr);
    /// Computed once and kept; `kNotComputed` when the texels cannot be read.
    vec4<float> AverageColor(AVirtualDevice& device, bool srgb);
    /// @}

protected:
    friend class ATarget;

    explicit ASimpleTexture(AVirtualDevice* device);
    /// A copy gets a page file name of its own.
    ASimpleTexture(const ASimpleTexture& other);
    ASimpleTexture& operator=(const ASimpleTexture& other);

    /// The length of a full mip chain.
    static int CalcMipLevels(int width, int height, int depth);
    /// Bytes of all levels and slices. Levels are not rounded up to whole compressed blocks.
    std::uint64_t ComputeSize() const;

    virtual bool PageToDisk();
    virtual bool Activate();

    std::atomic<bool> mIsActivated = true;
    std::atomic<int> mLoadStamp = 0;

private:
    KString NewPageFileName() const;
    bool HasPageFile(EFileSearch purpose) const;
    void DeletePageFile();
    void CopyLevelDescription(const ASimpleTexture& other);

    static std::atomic<std::uint64_t> mUniqueID; ///< Numbers the page files.

    LODTexture* mParent = nullptr;
    int mPriority = 0;
    int mMipLevels = 0;
    int mMaxAvailableLevel = 0;
    int mArraySlices = 0;
    EEnvMapType mEnvMapType = EEnvMapType::Unknown;
    UString* mFileName = nullptr;
    KString mPageFileName; ///< Empty while the texture is evicted.
    bool mOwnsPageFile = false;
    vec4<float> mAverageColor{kNotComputed};
    RestoreCallback mRestoreCallback = nullptr;
};

/// A new texture that the processor can map, with the first surface of `source`; null on failure.
VYR_DEVICES_API AutoPtr<ASimpleTexture> MakeReadableCopy(AVirtualDevice& device, IBaseRaster& source);

} // namespace Vyr::Devices
