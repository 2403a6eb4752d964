/*
 * Turns image files into pixel blocks with a description. A load runs in a fixed order: decode,
 * cut down to one plane if asked, resample, convert, describe, and hand the pixels over in a
 * wrapper. A failure on the way returns null and leaves the caller's description as it was. The
 * handlers also enter themselves in a shared list, from which the plug-in deletes those that are
 * left.
 */
#include "images/ImageHandler.h"

#include "common/LiveObjects.h"
#include "images/Decoders.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/images/ImageHandlerHelper.h"

namespace Vyr::Devices {
namespace {

using Utilities::ImageHandlerHelper;

// Initialised at compile time, so it is ready for a handler that is constructed during the start
// of the program.
constinit LiveObjects<ImageHandler> sHandlers;

// Goes by the red channel alone: 8 bits give Bits8, 11 or 16 give Bits16, and 32 give Bits32.
EImageDataKind DataKind(EFormat format) {
    const int bits = AFormatConvertor::GetFormatDesc(format).mRedBits;
    return bits > 16 ? EImageDataKind::Bits32 : bits > 8 ? EImageDataKind::Bits16 : EImageDataKind::Bits8;
}

// Needs the pixels in place if the picture has alpha, since they are then examined.
ImageDescription Describe(const Picture& picture) {
    const TextureLayout& layout = picture.layout;
    ImageDescription description;
    description.width = layout.size.x;
    description.height = layout.size.y;
    description.depth = layout.size.z;
    description.format = layout.format;
    description.bytesPerRow = static_cast<int>(layout.RowPitch(0));
    description.dataSize = layout.TotalBytes();
    description.textureType = picture.type;
    description.hasAlpha =
        picture.hasAlpha && (AFormatConvertor::IsAlphaFormat(layout.format) || layout.BlockSide() > 1);

    // Where the pixels cannot be examined, any alpha is taken to be of both kinds.
    description.hasZeroAlpha = description.hasTransparentAlpha = description.hasAlpha;
    // The faces or slices are passed as one tall image, as they lie without gaps: six faces of 256
    // x 256 become 256 x 1536.
    if (description.hasAlpha) {
        ImageDescription everyRow = description;
        everyRow.height *= layout.size.z * layout.slices;
        ImageHandlerHelper::GetAlphaInfor(everyRow, picture.pixels.get(), description.hasZeroAlpha,
                                          description.hasTransparentAlpha);
    }
    return description;
}

} // namespace

ImageHandler::ImageHandler() {
    sHandlers.Add(this);
}

ImageHandler::~ImageHandler() {
    sHandlers.Remove(this);
}

void ImageHandler::DeleteAll() {
    sHandlers.DeleteAll();
}

ImageInfo* ImageHandler::QueryImageInfo(const KString& file) {
    Picture picture;
    if (!DecodeImageFile(file, EDecode::Header, picture)) {
        return nullptr;
    }
    auto* info = new ImageInfo;
    info->width = picture.layout.size.x;
    info->height = picture.layout.size.y;
    info->depth = picture.layout.size.z;
    info->format = picture.layout.format;
    info->dataKind = DataKind(picture.layout.format);
    info->textureType = picture.type;
    return info;
}

IMemoryWrapper<void>* ImageHandler::LoadImage(ImageDescription& description, const KString& file, int width,
                                              int height, int depth, EFormat format) {
    return LoadTextureImage(description, file, width, height, depth, format, false, nullptr);
}

// The depth is ignored.
IMemoryWrapper<void>* ImageHandler::LoadTextureImage(ImageDescription& description, const KString& file,
                                                     int width, int height, int, EFormat format,
                                                     bool twoDimensional,
                                                     IImageFormatHandler* formatHandler) {
    Picture picture;
    // The wanted size helps to choose the mip level, which can spare the resampling.
    if (!DecodeImageFile(file, EDecode::Pixels, picture, {width, height})) {
        return nullptr;
    }
    TextureLayout& layout = picture.layout;
    if (twoDimensional) {
        // The first plane lies at the start of the pixels, so a smaller layout is enough to drop
        // the others; the later steps then work on that plane only.
        layout.size.z = layout.slices = 1;
        picture.type = ETextureType::Texture2D;
    }

    if (format == EFORMAT_UNKNOWN) {
        format = formatHandler ? formatHandler->CompatibleFormat(layout.format, RasterUsageOf(picture.type))
                               : layout.format;
    }
    // A width or height of 0 or less keeps the file's own, without regard to proportions: 512 x 0
    // asked of a 1024 x 256 file gives 512 x 256.
    const vec2<int> size(width > 0 ? width : layout.size.x, height > 0 ? height : layout.size.y);
    // Resample may leave a float format behind, so Convert has to come second.
    if (!Resample(picture, size) || !Convert(picture, format)) {
        return nullptr;
    }

    // Describe reads the pixels, so it must run before release() empties the picture.
    description = Describe(picture);
    return new MemoryArrayWrapper<void, std::byte>(picture.pixels.release());
}

vec4<float> ImageHandler::AverageColor(const ImageDescription& description, const void* pixels, bool srgb) {
    return ImageHandlerHelper::GetAverageColor2D(description, pixels, srgb);
}

vec3<float> ImageHandler::ComputeIBLIntensity(const ImageDescription&, const void*, bool, vec3<float>*) {
    return vec3<float>(ASimpleTexture::kNotComputed);
}

unsigned ImageHandler::ComputeIBLLightDirections(const ImageDescription&, const void*, vec3<float>*,
                                                 vec3<float>*, unsigned) {
    return 0;
}

} // namespace Vyr::Devices
