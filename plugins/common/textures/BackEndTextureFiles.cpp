// A back-end texture's dealings with files: DDS images and its own page file.

#include "common/textures/BackEndTexture.h"
#include "vyr/objects/OS.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/images/DDSReader.h"
#include "vyr/textures/images/DDSWriter.h"

#include <algorithm>
#include <climits>

namespace Vyr::Devices {
namespace {

using enum ETextureResult;

/// Describes a texture as a DDS file. What DDS cannot name is described as one row of bytes instead.
DDSWriter MakeWriter(const TextureLayout& layout, ETextureType type) {
    // The narrowing holds because `WriteToFile`, the one caller, refuses a total above `INT_MAX`
    // before it gets here.
    const int bytes = static_cast<int>(layout.TotalBytes());
    DDSWriter writer;
    // Which description is chosen makes no difference to `ReloadFromFile`, which checks the byte
    // count of the surfaces and not what the header says of them. A 2D array of 84 bytes becomes a
    // one-dimensional image 84 texels wide.
    if (type == ETextureType::Texture2DArray ||
        !writer.Construct(type, layout.format, layout.size.x, layout.size.y, layout.size.z, layout.mipLevels,
                          bytes, static_cast<int>(layout.RowPitch(0)))) {
        writer.Construct(ETextureType::Texture1D, EFORMAT_R8_UINT, bytes, 1, 1, 1, bytes, bytes);
    }
    return writer;
}

/// Opens a file of `WriteToFile` at its first surface; null unless it holds exactly `dataSize` bytes of them.
OS::File OpenAtSurfaces(const KString& path, std::size_t dataSize) {
    struct {
        std::uint32_t magic;
        DDSHeader header;
    } start;
    OS::FileStatus status;
    OS::File file = OS::ufopen(path, "rb");
    if (!file || !OS::wstat(path, status) || std::fread(&start, sizeof start, 1, file.get()) != 1 ||
        start.magic != DDSHeader::kMagic) {
        return nullptr;
    }
    const bool isExtended = start.header.pixelFormat.fourCC == DDSHeaderDX10::kFourCC;
    const long offset = sizeof start + (isExtended ? sizeof(DDSHeaderDX10) : 0);
    // The start takes 4 + 124 = 128 bytes, or 148 with the DX10 extension, and the rest must match
    // `dataSize` to the byte. A truncated file is thus refused before the caller makes storage for
    // it.
    if (status.size - offset != static_cast<std::int64_t>(dataSize) ||
        std::fseek(file.get(), offset, SEEK_SET) != 0) {
        return nullptr;
    }
    return file;
}

} // namespace

ETextureResult BackEndTexture::InitializeFromFile(const KString& path, const TextureAttribute& request) {
    DDSReader reader;
    if (!reader.Load(path)) {
        return LoadFailed;
    }
    const EFormat format = request.format == EFORMAT_UNKNOWN ? reader.Format() : request.format;
    if (!reader.IsCompatibleWithFormat(format)) {
        return UnsupportedFormat;
    }
    // Slices stay at 1, since this layout serves only to find and measure single levels.
    const TextureLayout file{format, {reader.Width(), reader.Height(), reader.Depth()}, reader.Mipmaps()};
    const int firstLevel = file.FindLevel({request.width, request.height});
    if (firstLevel < 0) {
        return InvalidArgument;
    }
    // `Load` takes no level number, so the reader has to be moved past the larger levels first.
    // For a 256 x 256 file and a request of 64 x 64, `firstLevel` is 2 and levels 0 and 1 are
    // skipped.
    for (int level = 0; level < firstLevel; ++level) {
        reader.SkipMipLevel(level);
    }

    const vec3<int> size = file.SurfaceSize(firstLevel);
    TextureAttribute attribute = request;
    attribute.width = size.x;
    attribute.height = size.y;
    attribute.depth = size.z;
    attribute.format = format;
    attribute.type = reader.TextureType();
    if (const ETextureResult result = Describe(attribute); result != Success) {
        return result;
    }

    // A file's own levels are never replaced; only where it has just one are the others derived.
    const int storedLevels = std::min(file.mipLevels - firstLevel, MipLevels());
    // Lowering the count also keeps `GenerateMipMaps` from running below. With 3 levels stored and
    // 7 wanted the texture ends up with 3; with 1 stored it keeps all 7 and derives the rest,
    // unless the format is block-compressed, when it keeps 1. The count must be settled before
    // `ReadLevels` takes the layout.
    if (storedLevels > 1 || AFormatConvertor::IsBlockCompressedFormat(format)) {
        MipLevels(storedLevels);
    }
    return ReadLevels(reader, storedLevels) && (storedLevels == MipLevels() || GenerateMipMaps())
               ? Success
               : LoadFailed;
}

bool BackEndTexture::ReadLevels(DDSReader& reader, int levelCount) {
    const TextureLayout layout = Layout();
    for (int level = 0; level < levelCount; ++level) {
        const vec3<int> size = layout.SurfaceSize(level);
        ImageDescription description;
        // One call yields a level for all faces, back to back, with `dataSize` bytes to each face.
        const AutoPtr<IMemoryWrapper<void>> faces = reader.Load(description, size.x, size.y, size.z);
        // The storage is made only once the file has proved to hold the largest level.
        if (!faces || description.dataSize != layout.SurfaceBytes(level) || (level == 0 && !Allocate())) {
            return false;
        }
        for (int face = 0; face < layout.slices; ++face) {
            const std::byte* pixels =
                static_cast<const std::byte*>(faces->Data()) + face * description.dataSize;
            // Level 1 of face 2 in a texture of 5 levels is sub-texture 1 + 2 x 5 = 11.
            if (!WriteSubTexture(SubTextureIndex(level, face, layout.mipLevels), pixels)) {
                return false;
            }
        }
    }
    return true;
}

bool BackEndTexture::WriteToFile(const KString& path) {
    const TextureLayout layout = Layout();
    // The size limit is tested before anything is allocated, and a null `DeviceObject()` ends the
    // write because `ReadSubTexture` needs storage to read from.
    const Bytes data =
        layout.TotalBytes() <= INT_MAX && DeviceObject() ? AllocateBytes(layout.TotalBytes()) : nullptr;
    if (!data) {
        return false;
    }
    // The order of the sub-textures is also the order of a DDS file.
    std::byte* surface = data.get();
    // The pointer moves on by the size of the surface just read, and only then does `index` grow.
    // A 4 x 4 image of 4-byte texels with 3 levels puts its surfaces at offsets 0, 64 and 80.
    for (int index = 0; index < layout.SurfaceCount(); surface += layout.SurfaceBytes(index++)) {
        if (!ReadSubTexture(index, surface)) {
            return false;
        }
    }
    return MakeWriter(layout, TextureType()).Write(path, data.get());
}

bool BackEndTexture::ReloadFromFile(const KString& path, int width, int height, int depth, EFormat format,
                                    int mipLevels) {
    const TextureLayout layout = Layout();
    if (layout.size != vec3<int>(width, height, depth) || layout.format != format ||
        layout.mipLevels != mipLevels) {
        return false;
    }
    const OS::File file = OpenAtSurfaces(path, layout.TotalBytes());
    // Surface 0 is as large as any other, so one buffer of its size serves them all.
    const Bytes surface = file ? AllocateBytes(layout.SurfaceBytes(0)) : nullptr;
    if (!surface || !Allocate()) {
        return false;
    }

    for (int index = 0; index < layout.SurfaceCount(); ++index) {
        // Asking for one item of the full size makes a short read count as a failure.
        if (std::fread(surface.get(), layout.SurfaceBytes(index), 1, file.get()) != 1 ||
            !WriteSubTexture(index, surface.get())) {
            // Some surfaces may be filled by now, so the texture is disposed of rather than left
            // with a mixture.
            DisposeResource();
            return false;
        }
    }
    mIsActivated = true;
    return true;
}

} // namespace Vyr::Devices
