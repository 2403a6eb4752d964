#pragma once

#include "common/DeviceMemoryShare.h"
#include "common/textures/TextureLayout.h"
#include "vyr/objects/Memory.h"
#include "vyr/textures/Texture.h"

#include <cstddef>
#include <memory>

namespace Vyr::Devices {

class DDSReader;

/// All of a texture that does not depend on the graphics interface: creation from pixels and from DDS files,
/// fitting to the device, mapping, page files and device loss.
///
/// A back-end adds the storage, which its own destructor frees, and `GenerateMipMaps`.
class BackEndTexture : public ASimpleTexture {
public:
    /// The bodies of a device's `CreateTexture` and `CreateTextureFromFile`, for a new `Texture(&device)`.
    template <class Texture, class Device>
    static ETextureResult Create(Device& device, const TextureAttribute& attribute, const void* data,
                                 EResizeMethod resize, AutoPtr<ASimpleTexture>& result) {
        const AutoPtr<BackEndTexture> texture = new Texture(&device);
        return HandOver(texture ? texture->Initialize(attribute, data, resize) : ETextureResult::OutOfMemory,
                        texture, result);
    }
    template <class Texture, class Device>
    static ETextureResult CreateFromFile(Device& device, const KString& path, const TextureAttribute& request,
                                         AutoPtr<ASimpleTexture>& result) {
        const AutoPtr<BackEndTexture> texture = new Texture(&device);
        return HandOver(texture ? texture->InitializeFromFile(path, request) : ETextureResult::OutOfMemory,
                        texture, result);
    }

    /// `data` may be null. An image that the device cannot hold as it is gets scaled or padded.
    ETextureResult Initialize(const TextureAttribute& attribute, const void* data, EResizeMethod resize);
    /// Takes the levels of a DDS file as they are, from the one of the requested size down. It fails for a
    /// size or a format that the file does not hold; a side of 0 and `EFORMAT_UNKNOWN` are the file's own.
    ETextureResult InitializeFromFile(const KString& path, const TextureAttribute& request);

    TextureLayout Layout() const;

    using ASimpleTexture::DeviceObject;
    void* DeviceObject(bool activate, bool srgb, bool resolve) override;
    AMappableRaster* FaceRaster(int subTextureIndex) override;
    void ReleaseToCache() override {}

    bool WriteToFile(const KString& path) override;
    bool ReloadFromFile(const KString& path, int width, int height, int depth, EFormat format,
                        int mipLevels) override;

    /// Only a texture that can be filled again, through its `DeviceRestoredCallback`, gives up its storage.
    bool OnDeviceLost() override;
    bool OnDeviceRestored() override;
    bool OnDeviceDispose() override;
    void DisposeResource() override;

    /// Copy one surface, tightly packed and with its top row first. They are called while there is storage.
    virtual bool ReadSubTexture(int index, void* data) = 0;
    virtual bool WriteSubTexture(int index, const void* data) = 0;

protected:
    using Bytes = std::unique_ptr<std::byte[], VyrDeleter>;

    explicit BackEndTexture(AVirtualDevice* device) : ASimpleTexture(device) {}

    /// Makes storage for `Layout()` and `TextureType()`. False when the device cannot.
    virtual bool CreateStorage() = 0;
    virtual void ReleaseStorage() = 0;
    /// What `DeviceObject` answers while there is storage.
    virtual void* NativeObject() = 0;
    /// Stores a surface that was mapped. Storage in system memory can keep the block instead of copying it.
    virtual void WriteBack(int index, Bytes texels) { WriteSubTexture(index, texels.get()); }

private:
    class Mapping;

    static Bytes AllocateBytes(std::size_t count) { return Bytes(VyrAllocateArray<std::byte>(count)); }
    static ETextureResult HandOver(ETextureResult result, BackEndTexture* texture,
                                   AutoPtr<ASimpleTexture>& out);

    vec2<int> FitToDevice(const TextureAttribute& attribute) const;
    ETextureResult Describe(const TextureAttribute& attribute);
    bool Allocate();
    bool WriteInitialData(const std::byte* data, const vec2<int>& imageSize, std::size_t rowPitch);
    bool FitImage(const std::byte* image, const vec2<int>& imageSize, std::size_t rowPitch,
                  std::byte* fitted) const;
    bool ReadLevels(DDSReader& reader, int levelCount);

    bool mHasStorage = false;
    DeviceMemoryShare mMemoryShare;
};

} // namespace Vyr::Devices
