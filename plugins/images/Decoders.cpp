/*
 * Finds out the kind of an image file and fills a Picture from it. DecodeImageFile asks the DDS
 * reader and then the OpenEXR handler about the path; a file that neither claims is opened here,
 * and its first byte picks PNG or JPEG. Each way sets the layout first, returns there for
 * EDecode::Header, and otherwise allocates the pixels from that layout and fills them.
 */
#include "images/Decoders.h"

#include "vyr/objects/OS.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/images/DDSReader.h"
#include "vyr/textures/images/EXRHandler.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Devices {
namespace {

bool DecodeHighDynamicRange(const KString& path, EDecode what, Picture& picture) {
    TextureLayout& layout = picture.layout;
    layout.format = EFORMAT_R32G32B32A32_FLOAT;
    if (what == EDecode::Header) {
        return EXRHandler::ReadSizeFromFile(path.Text(), layout.size.x, layout.size.y);
    }

    EXRHandler reader;
    if (!reader.ReadFromFile(path.Text())) {
        return false;
    }
    layout.size = {reader.width(), reader.height(), 1};
    if (!picture.Allocate()) {
        return false;
    }
    std::memcpy(picture.pixels.get(), reader.internalBuffer(), layout.TotalBytes());
    // Alpha is every fourth float, from index 3: 3, 7, 11 and so on. The first value other than 1
    // settles it, so an image that is opaque throughout counts as having no alpha.
    for (std::size_t alpha = 3; alpha < layout.TotalBytes() / sizeof(float) && !picture.hasAlpha;
         alpha += 4) {
        picture.hasAlpha = reader.internalBuffer()[alpha] != 1.0f;
    }
    return true;
}

bool DecodeDDS(const KString& path, EDecode what, Picture& picture, const vec2<int>& preferredSize) {
    DDSReader reader;
    if (!reader.Load(path)) {
        return false;
    }
    const TextureLayout file{
        reader.Format(), {reader.Width(), reader.Height(), reader.Depth()}, reader.Mipmaps()};
    // A negative answer from FindLevel becomes 0, the largest level.
    const int level = std::max(file.FindLevel(preferredSize), 0);
    picture.type = reader.TextureType();
    picture.layout = {file.format, file.SurfaceSize(level), 1, FacesOf(picture.type)};
    picture.hasAlpha = AFormatConvertor::IsAlphaFormat(file.format) || file.BlockSide() > 1;
    if (what == EDecode::Header) {
        return true;
    }

    // The levels before the wanted one are passed over in order; for level 2 that is level 0, then
    // level 1.
    for (int skipped = 0; skipped < level; ++skipped) {
        reader.SkipMipLevel(skipped);
    }
    const vec3<int>& size = picture.layout.size;
    ImageDescription description;
    const AutoPtr<IMemoryWrapper<void>> faces = reader.Load(description, size.x, size.y, size.z);
    if (!faces || description.dataSize != picture.layout.SurfaceBytes(0) || !picture.Allocate()) {
        return false;
    }
    std::memcpy(picture.pixels.get(), faces->Data(), picture.layout.TotalBytes());
    return true;
}

} // namespace

bool DecodeImageFile(const KString& path, EDecode what, Picture& picture, const vec2<int>& preferredSize) {
    constexpr int kPNGFirstByte = 0x89, kJPEGFirstByte = 0xFF;
    if (DDSReader::IsDdsFile(path)) {
        return DecodeDDS(path, what, picture, preferredSize);
    }
    if (EXRHandler::IsPreferedHandler(path.Text())) {
        return DecodeHighDynamicRange(path, what, picture);
    }

    OS::FileStatus status;
    const OS::File file = OS::ufopen(path, "rb");
    if (!file || !OS::wstat(path, status)) {
        return false;
    }
    // The byte is pushed back, so the decoder still sees the file from its start. An empty file
    // gives EOF, which matches no case and fails.
    switch (std::ungetc(std::getc(file.get()), file.get())) {
        case kPNGFirstByte: return DecodePNG(file.get(), status.size, what, picture);
        case kJPEGFirstByte: return DecodeJPEG(file.get(), status.size, what, picture);
        default: return false;
    }
}

} // namespace Vyr::Devices
