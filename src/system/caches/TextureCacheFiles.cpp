// The texture cache's acquires that read an image file or make an environment map. They ask the textures
// above about formats and the image readers, and so reach up to them.

#include "system/caches/CubeCross.h"
#include "system/caches/TextureRequest.h"
#include "vyr/objects/OS.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/images/DDSReader.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vyr::Devices {
namespace {

using enum ETextureResult;
using Pixels = AutoPtr<IMemoryWrapper<void>>;

constexpr const wchar_t* kLoadFailed = L"Failed to load image";
constexpr const wchar_t* kNotSupported = L"Format is not supported.";

/// The full path of an image file; empty, with a warning that names it, when it is not found.
KString ResolveImageFile(const KString& name) {
    IFileHandler* files = Sys::FileHandler();
    // FindFile hands over a heap string that this function must free. A missing handler gives null
    // and so takes the same path as a missing file.
    const std::unique_ptr<KString> path(files ? files->FindFile(name, EFileSearch::Image) : nullptr);
    if (!path) {
        ObjModel::Warning(kLoadFailed, name.Text(), L"There is no such file.");
        return KString();
    }
    return *path;
}

/// Null, with a warning that names the file, when it cannot be described.
AutoPtr<ImageInfo> DescribeImage(const KString& path) {
    // Declared outside the try, so a throw leaves it null and ends in the same warning as a
    // missing handler or a file that cannot be read.
    AutoPtr<ImageInfo> info;
    try {
        IImageHandler* images = Sys::ImageHandler();
        info = images ? images->QueryImageInfo(path) : nullptr;
    } catch (...) { // A host's handler may throw anything.
    }
    if (!info) {
        ObjModel::Warning(kNotSupported, path.Text());
    }
    return info;
}

// Tells GetCompatibleFormat for which kind of texture to seek a format; 1D textures share the
// answer for 2D ones. An unlisted type is reported, but still gets a usable value, so the caller
// goes on.
ERasterUsage RasterUsage(ETextureType type) {
    switch (type) {
        case ETextureType::Texture1D:
        case ETextureType::Texture2D: return ERasterUsage::Texture;
        case ETextureType::Cube: return ERasterUsage::CubeTexture;
        case ETextureType::Volume: return ERasterUsage::VolumeTexture;
        default: ObjModel::Error(L"It should not be here"); return ERasterUsage::Texture;
    }
}

/// The texture that holds an image at its own size, in the device's closest format.
TextureAttribute AttributeFor(const ImageInfo& image, const AVirtualDevice& device, ERasterUsage usage,
                              int mipLevels) {
    // The format may come back as EFORMAT_UNKNOWN when the device offers no substitute, so callers
    // must test it before they decode the file with it. The row pitch is not known yet and comes
    // later from TakeLayout.
    return {.width = image.width,
            .height = image.height,
            .depth = image.depth,
            .format = device.Caps()->GetCompatibleFormat(image.format, usage),
            .mipLevels = mipLevels,
            .type = image.textureType};
}

ETextureResult RefuseFormat() {
    ObjModel::Warning(L"Unsupported format encoding!");
    return UnsupportedFormat;
}

/// Loads a file as `attribute` asks. Warns and answers null on failure.
Pixels LoadPixels(const KString& path, const TextureAttribute& attribute, EResizeMethod resize,
                  AVirtualDevice* device, SystemImageData& image) {
    // Passed on only when the format is EFORMAT_UNKNOWN. That can happen just for the Acquire that
    // takes a format from its caller, because LoadNamedFile and LoadEnvironmentMap refuse an
    // unknown format before they come here.
    ImageFormatHandler formats(device);
    // The image handler is not tested here, so callers must know that there is one. Acquire tests
    // it, and the other two hold an ImageInfo that only an existing handler can have given.
    Pixels pixels = Sys::ImageHandler()->LoadTextureImage(
        image, path, attribute.width, attribute.height, attribute.depth, attribute.format,
        resize == EResizeMethod::ScaleOnLoad, attribute.format == EFORMAT_UNKNOWN ? &formats : nullptr);
    // A plain pointer into the returned wrapper: the caller must keep that wrapper alive for as
    // long as it reads image.pixels. A wrapper without data counts as a failure.
    image.pixels = pixels ? pixels->Data() : nullptr;
    if (image.pixels) {
        return pixels;
    }
    ObjModel::Warning(kLoadFailed, path.Text());
    return nullptr;
}

// Replaces what was asked for by what was really loaded, since the size, pitch and format must
// describe the pixels that go to CreateTexture. A depth of 0 becomes 1. The mip levels, type,
// usage and access stay as requested.
void TakeLayout(const ImageDescription& image, TextureAttribute& attribute) {
    attribute.width = image.width;
    attribute.height = image.height;
    attribute.depth = std::max(image.depth, 1);
    attribute.rowPitch = image.bytesPerRow;
    attribute.format = image.format;
}

void RecordContents(const ImageDescription& image, ASimpleTexture& texture) {
    texture.HasAlpha(image.hasAlpha);
    texture.HasTransparentAlpha(image.hasTransparentAlpha);
    texture.HasZeroAlpha(image.hasZeroAlpha);
    texture.FirstRowIsTopOfImage(image.firstRowIsTop);
}

bool IsCross(EEnvMapType layout) {
    return layout == EEnvMapType::VerticalCross || layout == EEnvMapType::HorizontalCross;
}

} // namespace

// Adds the file's modification time to the key, so that a file saved again gets a new key and is
// loaded anew instead of being found under its old one. With a prebinding callback the generation
// goes in as well, which keeps apart textures made under different generations; without one it is
// 0. On failure the key is left as it was.
ETextureResult TextureCache::AppendFileVersion(const KString& path, KString& key) const {
    OS::FileStatus status;
    if (!OS::wstat(path, status)) {
        ObjModel::Warning(L"fail to retrieve the file info");
        return Failed;
    }
    const std::wstring time = OS::wctime(status.modificationTime);
    if (time.empty()) {
        ObjModel::Warning(L"fail to retrieve the time stamp of the file");
        return Failed;
    }
    key.Add(time, mPrebindingCallback ? mPrebindingGeneration : 0);
    return Success;
}

// Decodes the file, lets the prebinding callback swap the image, then creates the texture from
// whichever image won. The attribute is taken by value because TakeLayout overwrites it with the
// layout of that image.
ETextureResult TextureCache::CreateFromImage(const Request& request, TextureAttribute attribute) const {
    SystemImageData loaded;
    // Must live until CreateTexture has returned, as loaded.pixels points into it.
    const Pixels pixels = LoadPixels(request.path, attribute, request.resize, request.device, loaded);
    if (!pixels) {
        return LoadFailed;
    }
    SystemImageData replacement;
    // When the callback answers true, its replacement supplies the layout, the pixels and the
    // alpha flags together; mixing them with those of the loaded image would describe the wrong
    // pixels.
    const bool isReplaced = mPrebindingCallback && mPrebindingCallback(loaded, replacement);
    const SystemImageData& image = isReplaced ? replacement : loaded;

    TakeLayout(image, attribute);
    if (attribute.type != ETextureType::Texture2D) {
        attribute.type = image.textureType; // The handler may have loaded only one face.
    }
    const ETextureResult result =
        request.device->CreateTexture(attribute, image.pixels, request.resize, request.texture);
    if (result == Success) {
        RecordContents(image, *request.texture);
    }
    return result;
}

ETextureResult TextureCache::Acquire(const KString& fileName, int width, int height, int depth,
                                     EFormat format, int mipLevels, EResizeMethod resize,
                                     EResourceUsage usage, EAccessFlags access,
                                     AutoPtr<ASimpleTexture>& texture, LODTexture* parent,
                                     AVirtualDevice* device, ETextureCacheFlags flags) {
    // Cleared before the first check, so an early return leaves the caller with null and not with
    // an earlier texture.
    texture.Reset();
    if (!VirtualDevice()) {
        return InvalidArgument;
    }
    // The request refers to the caller's texture pointer, so whatever the creation below stores in
    // it reaches the caller directly.
    const Request request{texture, DeviceOrOwn(device), flags, resize, parent, ResolveImageFile(fileName)};
    if (request.path.IsEmpty()) {
        return NotFound;
    }

    // Hosts build these keys to remove textures by name, so even the missing separators must stay.
    KString key = request.path;
    // A 256 by 128 texture of depth 1 makes the key start with the path and "_256_128_1_". The
    // file time then follows the last number directly. The unary plus promotes the last two values
    // to int, because a braced list in a range-for needs a single element type.
    for (int part :
         {width, height, depth, ToBits(format), mipLevels, ToBits(resize), +ToBits(usage), +ToBits(access)}) {
        key.Add(L'_', part);
    }
    if (const ETextureResult result = AppendFileVersion(request.path, key); result != Success) {
        return result;
    }

    // The lambda captures locals by reference, which holds because FindOrCreate calls it before it
    // returns, and only on a miss with CreateOnMiss set.
    return FindOrCreate(request, key, [&] {
        const TextureAttribute attribute{.width = width,
                                         .height = height,
                                         .depth = depth,
                                         .format = format,
                                         .mipLevels = mipLevels,
                                         .usage = usage,
                                         .access = access};
        // A DDS file goes to the device first, which reads it without the image handler. Other
        // files start out as Failed, which sends them on to CreateFromImage.
        const ETextureResult result =
            DDSReader::IsDdsFile(request.path)
                ? request.device->CreateTextureFromFile(request.path, attribute, resize, texture)
                : Failed;
        // Without an image handler there is nothing to fall back on, so the first result stands:
        // the device's own error for a DDS file, Failed for the others.
        return result == Success || !Sys::ImageHandler() ? result : CreateFromImage(request, attribute);
    });
}

ETextureResult TextureCache::Acquire(AutoPtr<ASimpleTexture>& texture, UString* name, EResizeMethod resize,
                                     int sizeExponent, int imageIndex, int mipLevels, AVirtualDevice* device,
                                     ETextureCacheFlags flags) {
    texture.Reset();
    if (!VirtualDevice()) {
        return NoDevice;
    }
    // The exponent is either kNativeSize, which keeps the image's own size, or a level up to
    // kMaxLOD. The name is tested here because it is turned into a KString just below.
    if (!name || sizeExponent < kNativeSize || sizeExponent > ARenderTexture::kMaxLOD) {
        return InvalidArgument;
    }
    const Request request{
        texture, DeviceOrOwn(device), flags, resize, nullptr, ResolveImageFile(KString(name))};
    if (request.path.IsEmpty()) {
        return NotFound;
    }

    KString key = request.path;
    // With resize bits 1, 5 mip levels and image index 0, the path is followed by "15_0_" and the
    // file time; a size exponent of 8 makes that "15_8_0_". The order differs from the other
    // Acquire, so the two build separate keys.
    key.Add(ToBits(resize), mipLevels, L'_');
    if (sizeExponent != kNativeSize) {
        key.Add(sizeExponent, L'_');
    }
    key.Add(imageIndex, L'_');
    if (const ETextureResult result = AppendFileVersion(request.path, key); result != Success) {
        return result;
    }

    const ETextureResult result =
        FindOrCreate(request, key, [&] { return LoadNamedFile(request, sizeExponent, mipLevels); });
    // Runs after a cache hit too, but not for a pure lookup, which leaves the texture's level
    // alone. The texture is already published by now and other threads can reach it, hence the
    // lock.
    if (result == Success && HasAny(flags, ETextureCacheFlags::CreateOnMiss)) {
        const Threads::Lock lock(SyncRoot());
        texture->LODValue(sizeExponent);
    }
    return result;
}

ETextureResult TextureCache::LoadNamedFile(const Request& request, int sizeExponent, int mipLevels) const {
    const AutoPtr<ImageInfo> image = DescribeImage(request.path);
    if (!image) {
        return UnsupportedFormat;
    }
    TextureAttribute attribute =
        AttributeFor(*image, *request.device, RasterUsage(image->textureType), mipLevels);
    // A requested exponent replaces both sides, so the result is square whatever the image's
    // proportions; the depth stays that of the image.
    if (sizeExponent != kNativeSize) {
        attribute.width = attribute.height = ARenderTexture::LODToSize(sizeExponent);
    }

    // Tried before the format is judged, so a DDS file still has its chance when no compatible
    // format was found. If the device fails, the file goes through the image handler like the
    // others.
    if (DDSReader::IsDdsFile(request.path) &&
        request.device->CreateTextureFromFile(request.path, attribute, request.resize, request.texture) ==
            Success) {
        return Success;
    }
    return attribute.format == EFORMAT_UNKNOWN ? RefuseFormat() : CreateFromImage(request, attribute);
}

// Passes the name on as given, without ResolveImageFile and without the cache, so each call asks
// the handler again. Without a handler the answer is a default vector.
vec4<float> TextureCache::AcquireAverageColor(const KString& fileName) {
    IImageHandler* images = Sys::ImageHandler();
    return images ? images->GetAverageColor(fileName, false) : vec4<float>();
}

// Guesses the layout from width over height. Each tolerance is one percent of its ratio and the
// bands do not overlap, so the table's order does not matter. 1024 by 512 gives 2.0 and
// LatitudeLongitude; 1000 by 1024 gives about 0.977, too far from 1.0 for Sphere, and so None. A
// height of 0 gives infinity or NaN, which fails each comparison and also ends in None.
EEnvMapType TextureCache::GetEnvMapType(int width, int height, ETextureType type) {
    struct Proportion {
        float ratio;
        float tolerance;
        EEnvMapType layout;
    };
    static constexpr Proportion kProportions[] = {{0.75f, 0.0075f, EEnvMapType::VerticalCross},
                                                  {4.0f / 3.0f, 0.013333334f, EEnvMapType::HorizontalCross},
                                                  {2.0f, 0.02f, EEnvMapType::LatitudeLongitude},
                                                  {4.0f, 0.04f, EEnvMapType::Strip},
                                                  {1.0f, 0.01f, EEnvMapType::Sphere}};
    if (type != ETextureType::Texture2D) {
        return type == ETextureType::Cube ? EEnvMapType::Cube : EEnvMapType::None;
    }
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    for (const Proportion& proportion : kProportions) {
        if (std::fabs(ratio - proportion.ratio) < proportion.tolerance) {
            return proportion.layout;
        }
    }
    return EEnvMapType::None;
}

// Cuts a cross into six faces and makes a cube texture of them; other layouts are created as they
// are and only labelled. The layout is judged anew from the attribute, as the loaded size may
// differ from the one in the file.
ETextureResult TextureCache::CreateEnvironmentMap(const Request& request, TextureAttribute attribute,
                                                  const void* data, bool reorderFaces) {
    EEnvMapType layout = GetEnvMapType(attribute.width, attribute.height, attribute.type);
    const vec2<int> size(attribute.width, attribute.height);
    // Zero means that nothing is to be cut: no cross, no pixels, or a size for which CrossFaceSize
    // finds no face.
    const int faceSize = IsCross(layout) && data ? CrossFaceSize(size) : 0;

    std::unique_ptr<std::byte, VyrDeleter> faces;
    if (faceSize > 0) {
        const int bytesPerPixel = AFormatConvertor::BytesPerPixel(attribute.format);
        // Cutting moves whole pixels and converts nothing. That rules out block-compressed formats
        // and those without a byte size, and the device must take this very format for cube
        // textures, not a substitute.
        if (bytesPerPixel <= 0 || AFormatConvertor::IsBlockCompressedFormat(attribute.format) ||
            request.device->Caps()->GetCompatibleFormat(attribute.format, ERasterUsage::CubeTexture) !=
                attribute.format) {
            return RefuseFormat();
        }
        // Six square faces without padding: with a face size of 256 and 4 bytes per pixel that is
        // 1,572,864 bytes. The leading size_t keeps the product from being computed in int.
        faces.reset(VyrAllocateArray<std::byte>(std::size_t{6} * faceSize * faceSize * bytesPerPixel));
        if (!faces) {
            return OutOfMemory;
        }
        // A row pitch of 0 stands for tightly packed rows.
        const std::ptrdiff_t pitch =
            attribute.rowPitch ? attribute.rowPitch : std::ptrdiff_t{size.x} * bytesPerPixel;
        ConvertCrossToCubeFaces(data, bytesPerPixel, size, pitch, reorderFaces, faces.get());

        // From here on the attribute must describe the faces and not the cross. The old pitch
        // would be wrong for the narrower rows, so it goes back to 0. The buffer is declared
        // outside this block because CreateTexture reads it below.
        data = faces.get();
        attribute.width = attribute.height = faceSize;
        attribute.depth = 1;
        attribute.rowPitch = 0;
        attribute.type = ETextureType::Cube;
        layout = EEnvMapType::Cube;
    } else if (IsCross(layout)) {
        // A cross that could not be cut stays an ordinary texture, and must not be labelled as a
        // layout that was never unfolded.
        layout = EEnvMapType::None;
    }

    const ETextureResult result =
        request.device->CreateTexture(attribute, data, request.resize, request.texture);
    if (result == Success) {
        request.texture->EnvMapType(layout);
    }
    return result;
}

ETextureResult TextureCache::LoadEnvironmentMap(const Request& request, int mipLevels, bool reorderFaces) {
    const AutoPtr<ImageInfo> info = DescribeImage(request.path);
    if (!info) {
        return UnsupportedFormat;
    }
    const EEnvMapType layout = GetEnvMapType(info->width, info->height, info->textureType);
    // A cross ends up as a cube texture, so its format is sought for that use.
    // CreateEnvironmentMap would refuse a format that suits only flat textures.
    const ERasterUsage usage = IsCross(layout) ? ERasterUsage::CubeTexture : RasterUsage(info->textureType);
    TextureAttribute attribute = AttributeFor(*info, *request.device, usage, mipLevels);

    // A cross is kept off this path even in a DDS file, since cutting it needs the pixels in
    // memory. Unlike in LoadNamedFile, a failure of the device is final here.
    if (!IsCross(layout) && DDSReader::IsDdsFile(request.path)) {
        const ETextureResult result =
            request.device->CreateTextureFromFile(request.path, attribute, request.resize, request.texture);
        if (result == Success) {
            request.texture->EnvMapType(layout);
        }
        return result;
    }

    if (attribute.format == EFORMAT_UNKNOWN) {
        return RefuseFormat();
    }
    SystemImageData image;
    // Keeps the pixels alive until CreateEnvironmentMap has used them.
    const Pixels pixels = LoadPixels(request.path, attribute, request.resize, request.device, image);
    if (!pixels) {
        return LoadFailed;
    }
    TakeLayout(image, attribute);
    attribute.type = image.textureType;
    const ETextureResult result = CreateEnvironmentMap(request, attribute, image.pixels, reorderFaces);
    if (result == Success) {
        RecordContents(image, *request.texture);
    }
    return result;
}

// The name alone identifies the map: when it is found, the attribute, the pixels and the options
// are not looked at. The pixels are read only during this call.
ETextureResult TextureCache::AcquireEnvironmentMap(AutoPtr<ASimpleTexture>& texture, UString* name,
                                                   const TextureAttribute& attribute, const void* data,
                                                   EResizeMethod resize, int mipLevels, bool reorderFaces,
                                                   AVirtualDevice* device, ETextureCacheFlags flags) {
    texture.Reset();
    if (!VirtualDevice()) {
        return NoDevice;
    }
    const Request request{texture, DeviceOrOwn(device), flags, resize};
    TextureAttribute wanted = attribute;
    wanted.mipLevels = mipLevels;
    return FindOrCreate(request, KString(name),
                        [&] { return CreateEnvironmentMap(request, wanted, data, reorderFaces); });
}

ETextureResult TextureCache::AcquireEnvironmentMap(AutoPtr<ASimpleTexture>& texture, UString* name,
                                                   EResizeMethod resize, int mipLevels, bool reorderFaces,
                                                   AVirtualDevice* device, ETextureCacheFlags flags) {
    texture.Reset();
    if (!VirtualDevice()) {
        return NoDevice;
    }
    // A null name and a file that is not found both end as InvalidArgument, where Acquire answers
    // NotFound for a missing file.
    const KString path = name ? ResolveImageFile(KString(name)) : KString();
    if (path.IsEmpty()) {
        return InvalidArgument;
    }
    const Request request{texture, DeviceOrOwn(device), flags, resize, nullptr, path};
    // The resolved path is the whole name, with neither options nor file time, so resize,
    // mipLevels and reorderFaces take effect only when the map is first loaded.
    return FindOrCreate(request, path, [&] { return LoadEnvironmentMap(request, mipLevels, reorderFaces); });
}

} // namespace Vyr::Devices
