#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Formats.h"
#include "vyr/objects/Interfaces.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/List.h"
#include "vyr/objects/RefCounted.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/Types.h"

#include <cstdint>

namespace Vyr::Devices {

class AVirtualDevice;

/// Describes pixels in memory.
struct ImageDescription {
    int width = 0;
    int height = 0;
    int depth = 0;
    EFormat format = EFormat::EFORMAT_UNKNOWN;
    int bytesPerRow = 0;
    std::uint64_t dataSize = 0; ///< In bytes.
    ETextureType textureType = ETextureType::Texture2D;
    bool hasAlpha = false;
    bool hasTransparentAlpha = false; ///< Some pixel is partly transparent.
    bool hasZeroAlpha = false;        ///< Some pixel is wholly transparent.
    bool firstRowIsTop = true;

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    EFormat GetFormat() const { return format; }
    int GetBytesPerRow() const { return bytesPerRow; }
};

/// An image together with its pixels, which it does not own.
struct SystemImageData : ImageDescription {
    void* pixels = nullptr;
};

/// How the channels of an image file are stored.
enum class EImageDataKind { Unknown = 0, Indexed8 = 1, Bits8 = 3, Bits16 = 5, Bits32 = 6 };

/// What can be told of an image file without loading its pixels.
struct ImageInfo : IDelete {
    int width = 0;
    int height = 0;
    int depth = 1;
    EFormat format = EFormat::EFORMAT_UNKNOWN;
    EImageDataKind dataKind = EImageDataKind::Unknown;
    ETextureType textureType = ETextureType::Texture2D;
};

enum class AvailableCodecs { BMP, PNG, JPEG, TGA, TIFF, GIF, DDS, EXR, HDR };

/// The codecs that a host wants the image handler to use; see `Sys::ImageHandlerParams`.
class ImageCodecList : public _ArrayList<AvailableCodecs, NoLifetime> {
public:
    using _ArrayList::_ArrayList;
};

enum class ImageHandlerStatus { Unknown = 0, Supported, NotSupported };

/// Tells a loader which format to load an image into.
class VYR_DEVICES_API IImageFormatHandler : public IDelete {
public:
    virtual EFormat CompatibleFormat(EFormat wanted, ERasterUsage usage) = 0;
};

/// Chooses formats by the capabilities of a device, which must outlive it.
class VYR_DEVICES_API ImageFormatHandler : public IImageFormatHandler {
public:
    explicit ImageFormatHandler(AVirtualDevice* device) : mDevice(device) {}

    EFormat CompatibleFormat(EFormat wanted, ERasterUsage usage) override;

private:
    AVirtualDevice* mDevice;
};

/// Feeds a writer that saves an image line by line.
class VYR_DEVICES_API IWriteImageLineProvider {
public:
    virtual ~IWriteImageLineProvider() = default;

    /// The pixels of the next line, valid until the next call; null to give up.
    virtual const void* NextLine() = 0;
};

/// The base of image objects that a plug-in hands out.
class VYR_DEVICES_API IImage : public ARefCounted {};

/// Reads and analyses image files. A plug-in registers an implementation as "ImageHandler", or the host
/// installs its own. Whatever it hands out, the caller frees with `Delete`.
class VYR_DEVICES_API IImageHandler : public IDelete, public IClone {
public:
    /// Null when the file cannot be examined.
    [[nodiscard]] virtual ImageInfo* QueryImageInfo(const KString& file) = 0;

    /// Loads the pixels, resampled to the given size and converted to `format`, and describes them. A side
    /// that is not positive and an unknown format stand for the file's own. Null on failure.
    [[nodiscard]] virtual IMemoryWrapper<void>* LoadImage(ImageDescription& description, const KString& file,
                                                          int width, int height, int depth,
                                                          EFormat format) = 0;
    /// As `LoadImage`, for a texture: where `format` is unknown, `formatHandler` (if any) chooses one.
    [[nodiscard]] virtual IMemoryWrapper<void>* LoadTextureImage(ImageDescription& description,
                                                                 const KString& file, int width, int height,
                                                                 int depth, EFormat format,
                                                                 bool twoDimensional,
                                                                 IImageFormatHandler* formatHandler) = 0;

    /// With `srgb`, the pixels are averaged in linear light.
    virtual vec4<float> AverageColor(const ImageDescription& description, const void* pixels, bool srgb) = 0;
    /// All components are 2 for a file that cannot be examined, and 0 for one that cannot be loaded.
    virtual vec4<float> GetAverageColor(const KString& file, bool srgb);

    /// The intensity of an environment image; `direction`, if given, receives where its light comes from.
    virtual vec3<float> ComputeIBLIntensity(const ImageDescription& description, const void* pixels,
                                            bool srgb, vec3<float>* direction) = 0;
    /// Finds up to `count` lights that stand for an environment image, and answers how many.
    virtual unsigned ComputeIBLLightDirections(const ImageDescription& description, const void* pixels,
                                               vec3<float>* directions, vec3<float>* colors,
                                               unsigned count) = 0;

    virtual ImageHandlerStatus SupportLoad(const KString& file, int width, int height, int depth,
                                           EFormat format);
    virtual ImageHandlerStatus SupportSave(const KString& file, int width, int height, int depth,
                                           EFormat format);
    /// False where the handler cannot write that way.
    virtual bool writeImageOneLineAtATime(const KString& file, double resolution,
                                          IWriteImageLineProvider* lines, int width, int height,
                                          int channels) const;
};

} // namespace Vyr::Devices
