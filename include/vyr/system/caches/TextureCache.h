#pragma once

#include "vyr/objects/KString.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/system/caches/ResourceCache.h"

#include <cstdint>

namespace Vyr::Devices {

class ASimpleTexture;
class LODTexture;
struct SystemImageData;

/// Makes the textures of a device from image files and from pixels, and answers the same request with the
/// same texture for as long as somebody holds it.
///
/// A texture's name is its key. The key of a file includes the file's time stamp, so a changed file is loaded
/// anew. Any thread may acquire; files are loaded outside the lock. In every operation a null `device` means
/// the cache's own, and any result but `Success` leaves `texture` empty unless it says otherwise.
class VYR_DEVICES_API TextureCache : public ResourceHashCache<ResourceListWithoutOwning>,
                                     public NetObjectCountImpl<TextureCache> {
public:
    VYR_COUNTED(TextureCache)

    /// Sees each image that is loaded from a file and may answer true to have `replacement` bound instead.
    /// The replacement's pixels stay the callback's, and must last until the acquire returns.
    using PrebindingCallback = bool (*)(const SystemImageData& loaded, SystemImageData& replacement);

    /// A size exponent that keeps the image's own size.
    static constexpr int kNativeSize = -1;

    /// The layout that an image's proportions suggest, within one percent.
    static EEnvMapType GetEnvMapType(int width, int height, ETextureType type);

    /// Creates a private folder for page files in the file handler's temporary folder.
    explicit TextureCache(AVirtualDevice* device);
    ~TextureCache() override;

    virtual bool Add(IDeviceResource* resource);

    /// An image file at a given size and format. A side of 0 or `EFORMAT_UNKNOWN` is the file's own.
    ETextureResult Acquire(const KString& fileName, int width, int height, int depth, EFormat format,
                           int mipLevels, EResizeMethod resize, EResourceUsage usage, EAccessFlags access,
                           AutoPtr<ASimpleTexture>& texture, LODTexture* parent = nullptr,
                           AVirtualDevice* device = nullptr,
                           ETextureCacheFlags flags = ETextureCacheFlags::CreateOnMiss);

    /// An image file in the device's closest format, with both sides 2^`sizeExponent`. `imageIndex` only
    /// tells keys apart.
    ETextureResult Acquire(AutoPtr<ASimpleTexture>& texture, UString* name,
                           EResizeMethod resize = EResizeMethod::Default, int sizeExponent = kNativeSize,
                           int imageIndex = 0, int mipLevels = 1, AVirtualDevice* device = nullptr,
                           ETextureCacheFlags flags = ETextureCacheFlags::CreateOnMiss);

    /// A named texture, which on a miss is made from `data`. The data may be null.
    ETextureResult Acquire(const KString& name, const TextureAttribute& attribute, const void* data,
                           EResizeMethod resize, AutoPtr<ASimpleTexture>& texture,
                           LODTexture* parent = nullptr, AVirtualDevice* device = nullptr,
                           ETextureCacheFlags flags = ETextureCacheFlags::CreateOnMiss);

    /// A new texture without a name. A failure leaves `texture` as it was.
    ETextureResult Acquire(const TextureAttribute& attribute, const void* data, EResizeMethod resize,
                           AutoPtr<ASimpleTexture>& texture, LODTexture* parent = nullptr,
                           AVirtualDevice* device = nullptr);

    /// A named environment map made from pixels; an exact cross becomes a cube texture. `mipLevels` holds
    /// over the attribute's, and `reorderFaces` chooses the second of the two face conventions.
    ETextureResult AcquireEnvironmentMap(AutoPtr<ASimpleTexture>& texture, UString* name,
                                         const TextureAttribute& attribute, const void* data,
                                         EResizeMethod resize, int mipLevels, bool reorderFaces,
                                         AVirtualDevice* device = nullptr,
                                         ETextureCacheFlags flags = ETextureCacheFlags::CreateOnMiss);
    /// The same from an image file. Its key holds no time stamp.
    ETextureResult AcquireEnvironmentMap(AutoPtr<ASimpleTexture>& texture, UString* name,
                                         EResizeMethod resize, int mipLevels, bool reorderFaces,
                                         AVirtualDevice* device = nullptr,
                                         ETextureCacheFlags flags = ETextureCacheFlags::CreateOnMiss);

    /// Forgets the texture of that key; its users keep it.
    ETextureResult RemoveByName(UString* key, AVirtualDevice* device = nullptr);

    /// The image handler's average colour of a file; zero without an image handler.
    vec4<float> AcquireAverageColor(const KString& fileName);

    /// The folder of the page files, with a separator at its end; empty without a file handler.
    const KString& TextureCachePath() const { return mCachePath; }
    /// Moves that folder into an existing one, whose name ends in a separator. Only the first move counts,
    /// and it should come before the first texture.
    void TextureCachePath(const KString* parentFolder);
    /// The extension of the page files.
    const KString& TextureCacheFileType() const { return mCacheFileType; }
    void TextureCacheFileType(const KString& extension) { mCacheFileType = extension; }
    /// A setting for back-ends that keep converted images in the folder.
    bool CachedFilesEnable() const { return mCachedFilesEnabled; }
    void CachedFilesEnable(bool enabled) { mCachedFilesEnabled = enabled; }

    /// Files that were loaded under an earlier callback are loaded again.
    void SetTexturePrebindingCB(PrebindingCallback callback);

protected:
    ETextureResult FindInCache(AutoPtr<ASimpleTexture>& texture, UString* key, AVirtualDevice* device);

private:
    struct Request;

    static UString* DeviceKey(const KString& name, const AVirtualDevice* device);
    AVirtualDevice* DeviceOrOwn(AVirtualDevice* device) const;
    void CreateCacheFolder(const KString& parentFolder);
    void RemoveCacheFolder();
    ETextureResult AppendFileVersion(const KString& path, KString& key) const;

    template <class Create>
    ETextureResult FindOrCreate(const Request& request, const KString& name, Create create);
    void Publish(const Request& request, UString* key);

    ETextureResult LoadNamedFile(const Request& request, int sizeExponent, int mipLevels) const;
    ETextureResult CreateFromImage(const Request& request, TextureAttribute attribute) const;
    static ETextureResult LoadEnvironmentMap(const Request& request, int mipLevels, bool reorderFaces);
    static ETextureResult CreateEnvironmentMap(const Request& request, TextureAttribute attribute,
                                               const void* data, bool reorderFaces);

    bool mCachedFilesEnabled = true;
    bool mIsCachePathChosen = false;
    std::uint32_t mPrebindingGeneration = 0;
    KString mCachePath;
    KString mCacheFileType = L".dds";
    PrebindingCallback mPrebindingCallback = nullptr;
};

} // namespace Vyr::Devices
