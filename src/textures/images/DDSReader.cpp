/*
 * Reads DDS files: the headers first, then the pixels one mip level at a time. Load with a file
 * name checks the headers, works out the format and the size of a face, and leaves the file open
 * only if all of that succeeds. The second Load then reads the level at mPosition for each face
 * and moves on, while SkipMipLevel moves on without reading. Levels therefore have to be taken in
 * file order, largest first. Sizes are calculated from the headers and checked against the file
 * size before memory is allocated.
 */
#include "vyr/textures/images/DDSReader.h"

#include "textures/images/DXGIFormats.h"
#include "textures/images/FileAccess.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/textures/FormatConvertor.h"

#include <algorithm>
#include <climits>

namespace Vyr::Devices {
namespace {

using enum DDSPixelFormat::Flags;

// Sides are positive ints, so a full chain has at most 31 levels. The limit also bounds the sum in
// CalculateFaceSize.
constexpr std::uint32_t kMaxLevels = 32;
/// No face is taken to be larger, which keeps every sum of sizes and offsets far from overflow.
constexpr std::uint64_t kMaxFaceSize = std::uint64_t{1} << 56;

/// A pixel format of the classic header.
struct LegacyFormat {
    bool Matches(const DDSPixelFormat& stored) const {
        // One shared flag is enough here; the exact comparison of bits and masks below separates
        // layouts with and without alpha.
        if (!(flags & stored.flags)) {
            return false;
        }
        if (flags & kFourCC) {
            return stored.fourCC == code;
        }
        // Paletted pixels have no channel masks, so the bit count alone decides for them.
        return stored.bitCount == code && ((flags & kPalette) || std::ranges::equal(stored.masks, masks));
    }

    std::uint32_t flags;
    std::uint32_t code; ///< The FourCC, or else the bits of a pixel.
    std::uint32_t masks[4];
    EFormat format;
};

constexpr LegacyFormat FourCC(std::uint32_t code, EFormat format) {
    return {kFourCC, code, {}, format};
}

/// Marks a layout that is recognised, but whose pixels would have to be converted.
constexpr EFormat kNeedsConversion = EFORMAT_DONTCARE;
constexpr std::uint32_t kRGBA = kRGB | kAlphaPixels;

// The first match holds. Of the two 10-10-10-2 layouts, the one with red in the high bits is taken as
// R10G10B10A2: many programs write that format with these masks, and so does DDSWriter.
constexpr LegacyFormat kLegacyFormats[] = {
    FourCC(MakeFourCC("DXT1"), EFORMAT_X1_UNORM),
    FourCC(MakeFourCC("DXT3"), EFORMAT_X2_UNORM),
    FourCC(MakeFourCC("DXT5"), EFORMAT_X3_UNORM),
    FourCC(MakeFourCC("DXT2"), EFORMAT_X2_UNORM),
    FourCC(MakeFourCC("DXT4"), EFORMAT_X3_UNORM),
    FourCC(MakeFourCC("BC4U"), EFORMAT_X4_UNORM),
    FourCC(MakeFourCC("BC4S"), EFORMAT_X4_SNORM),
    FourCC(MakeFourCC("BC5U"), EFORMAT_X5_UNORM),
    FourCC(MakeFourCC("BC5S"), EFORMAT_X5_SNORM),
    FourCC(MakeFourCC("ATI1"), EFORMAT_X4_UNORM),
    FourCC(MakeFourCC("ATI2"), EFORMAT_X5_UNORM),
    FourCC(MakeFourCC("RGBG"), EFORMAT_UNKNOWN),
    FourCC(MakeFourCC("GRGB"), EFORMAT_UNKNOWN),
    {kRGBA, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, EFORMAT_B8G8R8A8},
    {kRGB, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, EFORMAT_B8G8R8X8},
    {kRGBA, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, EFORMAT_R8G8B8A8_UNORM},
    {kRGB, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, kNeedsConversion},
    {kRGB, 32, {0x0000FFFF, 0xFFFF0000, 0, 0}, EFORMAT_R16G16_UNORM},
    {kRGB, 32, {0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000}, kNeedsConversion},
    {kRGB, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, EFORMAT_R10G10B10A2_UNORM},
    {kRGB, 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, kNeedsConversion},
    {kRGB, 16, {0xF800, 0x07E0, 0x001F, 0}, kNeedsConversion},
    {kRGBA, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, kNeedsConversion},
    {kRGB, 16, {0x7C00, 0x03E0, 0x001F, 0}, kNeedsConversion},
    {kRGB, 16, {0xE0, 0x1C, 0x03, 0xFF00}, kNeedsConversion},
    {kRGB, 8, {0xE0, 0x1C, 0x03, 0}, kNeedsConversion},
    {kLuminance, 8, {0xFF, 0, 0, 0}, EFORMAT_R8_UNORM},
    {kLuminance, 16, {0xFFFF, 0, 0, 0}, EFORMAT_R16_UNORM},
    {kLuminance | kAlphaPixels, 16, {0xFF, 0, 0, 0xFF00}, EFORMAT_R8G8_UNORM},
    {kAlphaOnly, 8, {0, 0, 0, 0xFF}, EFORMAT_A8},
    // In place of a FourCC, these have the number of a Direct3D 9 format.
    FourCC(36, EFORMAT_R16G16B16A16_UNORM),
    FourCC(110, EFORMAT_R16G16B16A16_SNORM),
    FourCC(111, EFORMAT_R16_FLOAT),
    FourCC(112, EFORMAT_R16G16_FLOAT),
    FourCC(113, EFORMAT_R16G16B16A16_FLOAT),
    FourCC(114, EFORMAT_R32_FLOAT),
    FourCC(115, EFORMAT_R32G32_FLOAT),
    FourCC(116, EFORMAT_R32G32B32A32_FLOAT),
    {kRGB, 32, {0xFFFFFFFF, 0, 0, 0}, EFORMAT_R32_FLOAT},
    {kPalette, 16, {}, kNeedsConversion},
    {kPalette, 8, {}, kNeedsConversion},
    {kRGBA, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, kNeedsConversion},
    {kRGB, 16, {0x0F00, 0x00F0, 0x000F, 0}, kNeedsConversion},
    {kLuminance, 8, {0x0F, 0, 0, 0xF0}, kNeedsConversion},
};

EFormat FindLegacyFormat(const DDSPixelFormat& stored) {
    for (const LegacyFormat& legacy : kLegacyFormats) {
        if (legacy.Matches(stored)) {
            return legacy.format;
        }
    }
    // An unlisted layout ends up like the entries that are listed as unknown.
    return EFORMAT_UNKNOWN;
}

/// Bytes in a row of pixels, or of 4 x 4 blocks.
std::uint64_t RowPitch(EFormat format, std::uint64_t width) {
    if (const int blockBytes = AFormatConvertor::BytesPerBlock(format); blockBytes > 0) {
        // Partial blocks are stored whole: a width of 10 takes 3 blocks, which is 24 bytes at 8
        // bytes per block.
        return (width + 3) / 4 * blockBytes;
    }
    const int bits = format == EFORMAT_R1_UNORM ? 1 : AFormatConvertor::GetFormatDesc(format).mBitsPerPixel;
    // Rows are rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes, and 5 pixels of 24 bits
    // take 15.
    return (width * bits + 7) / 8;
}

/// Bytes in one level of one face; nothing for a size that no file can have.
std::optional<std::uint64_t> SurfaceSize(EFormat format, int width, int height, int depth) {
    if (width <= 0 || height <= 0 || depth <= 0) {
        return std::nullopt;
    }
    const std::uint64_t pitch = RowPitch(format, width);
    const std::uint64_t rows = AFormatConvertor::BytesPerBlock(format) > 0 ? (height + 3ull) / 4 : height;
    // The pitch has to fit the int in ImageDescription. With pitch and rows both below 2^31 their
    // product fits 64 bits, and dividing the limit by the depth avoids a multiplication that could
    // overflow.
    if (pitch > INT_MAX || pitch * rows > kMaxFaceSize / depth) {
        return std::nullopt;
    }
    return pitch * rows * depth;
}

bool ReadMagic(std::FILE* file) {
    std::uint32_t magic = 0;
    // On success the file stands just behind the magic number, where ReadHeaders goes on reading.
    // A file that could not be opened gives false.
    return file && ReadBytes(file, &magic, sizeof magic) && magic == DDSHeader::kMagic;
}

} // namespace

bool DDSReader::IsDdsFile(const KString& fileName) {
    // The temporary file handle lives until the end of this statement, so nothing stays open.
    return ReadMagic(OS::ufopen(fileName, "rb").get());
}

bool DDSReader::Load(const KString& fileName) {
    *this = DDSReader();
    mFile = OS::ufopen(fileName, "rb");
    // The order matters: the format and the face size are derived from headers that must have been
    // read. The reader was reset beforehand, so the face size adds up from 0 when a reader is used
    // again.
    if (!ReadHeaders() || Format() == EFORMAT_UNKNOWN || !CalculateFaceSize()) {
        mFile.reset();
    }
    return mFile != nullptr;
}

bool DDSReader::ReadHeaders() {
    std::FILE* file = mFile.get();
    if (!ReadMagic(file) || !ReadBytes(file, &mHeader, sizeof mHeader)) {
        return false;
    }
    // The extended header is present only when the FourCC announces it; otherwise pixels start
    // right here and must not be consumed as a header.
    if (mHeader.pixelFormat.fourCC == DDSHeaderDX10::kFourCC &&
        !ReadBytes(file, &mHeaderDX10.emplace(), sizeof(DDSHeaderDX10))) {
        return false;
    }
    // Both headers have been read, so this is where level 0 of the first face begins.
    mPosition = std::ftell(file);
    mFileSize = mPosition + BytesRemaining(file);
    // Header fields are unsigned, so a huge count can turn negative as an int. Casting the level
    // count back to unsigned makes it fail the limit instead of passing as a small number.
    return Width() > 0 && Height() > 0 && Depth() > 0 &&
           static_cast<std::uint32_t>(Mipmaps()) <= kMaxLevels && HasKnownDimension();
}

bool DDSReader::HasKnownDimension() const {
    if (!mHeaderDX10) {
        // The classic header has no dimension field that could be wrong.
        return true;
    }
    // A one-dimensional texture made of a taller image would lose all of its rows but the first.
    switch (mHeaderDX10->dimension) {
        case DDSHeaderDX10::k1D: return Height() == 1;
        case DDSHeaderDX10::k2D:
        case DDSHeaderDX10::k3D: return true;
        default: return false;
    }
}

std::optional<std::uint64_t> DDSReader::LevelSize(int level) const {
    // Sides halve per level but stay at least 1: 256 x 64 becomes 2 x 1 at level 7. The clamp
    // avoids an undefined shift.
    const auto shrink = [level](int side) { return std::max(side >> std::clamp(level, 0, 31), 1); };
    return SurfaceSize(Format(), shrink(Width()), shrink(Height()), shrink(Depth()));
}

bool DDSReader::CalculateFaceSize() {
    for (int level = 0; level < Mipmaps(); ++level) {
        const std::optional<std::uint64_t> size = LevelSize(level);
        if (!size) {
            return false;
        }
        // The sum over the levels is the distance from one face to the next. A 4 x 4 face with 32
        // bits per pixel and 3 levels takes 64 + 16 + 4 = 84 bytes. At most 32 levels of up to
        // 2^56 bytes add up to 2^61, so the sum cannot overflow before it is checked.
        mFaceSize += *size;
    }
    return mFaceSize <= kMaxFaceSize;
}

std::uint32_t DDSReader::DXGIFormat() const {
    // Classic layouts are translated to the numbering of the extended header, so Format treats
    // both kinds of file alike.
    return mHeaderDX10 ? mHeaderDX10->dxgiFormat : ToDXGIFormat(FindLegacyFormat(mHeader.pixelFormat));
}

EFormat DDSReader::Format() const {
    return FromDXGIFormat(DXGIFormat());
}

bool DDSReader::IsCompatibleWithFormat(EFormat format) const {
    // Pixels that need conversion cannot be used directly in whatever format is asked for, so they
    // are ruled out before formats are compared.
    if (!mHeaderDX10 && FindLegacyFormat(mHeader.pixelFormat) == kNeedsConversion) {
        return false;
    }
    // Formats that share a DXGI number count as compatible, even if the engine tells them apart.
    return Format() == format || DXGIFormat() == ToDXGIFormat(format);
}

bool DDSReader::IsThreeDimensional() const {
    return mHeaderDX10 ? mHeaderDX10->dimension == DDSHeaderDX10::k3D : mHeader.flags & DDSHeader::kHasDepth;
}

ETextureType DDSReader::TextureType() const {
    // Depth is tested first, so a file with several slices is a volume even if its cube flag is
    // set.
    if (Depth() > 1) {
        return ETextureType::Volume;
    }
    if (mHeader.caps2 & DDSHeader::kCube) {
        return ETextureType::Cube;
    }
    if (!mHeaderDX10) {
        // A single row counts as one-dimensional from a width of 2 on; a 1 x 1 image stays
        // two-dimensional.
        return Width() >= 2 && Height() == 1 ? ETextureType::Texture1D : ETextureType::Texture2D;
    }
    switch (mHeaderDX10->dimension) {
        case DDSHeaderDX10::k2D: return ETextureType::Texture2D;
        // This covers a volume with one slice, which the depth test above lets through.
        case DDSHeaderDX10::k3D: return ETextureType::Volume;
        default: return ETextureType::Texture1D;
    }
}

int DDSReader::Depth() const {
    // A volume of one slice is written without a depth.
    return IsThreeDimensional() && mHeader.depth != 0 ? static_cast<int>(mHeader.depth) : 1;
}

int DDSReader::Mipmaps() const {
    // The count is used only if its flag is set and it is not 0; otherwise the file has just the
    // top level.
    const bool hasCount = (mHeader.flags & DDSHeader::kHasMipCount) && mHeader.mipCount != 0;
    return hasCount ? static_cast<int>(mHeader.mipCount) : 1;
}

IMemoryWrapper<void>* DDSReader::Load(ImageDescription& description, int width, int height, int depth) {
    // Width, height and depth must be those of the level at mPosition, because the amount to read
    // and the next position are calculated from them.
    const std::optional<std::uint64_t> size = SurfaceSize(Format(), width, height, depth);
    if (!mFile || !size) {
        return nullptr;
    }
    description.width = width;
    description.height = height;
    description.depth = depth;
    description.textureType = TextureType();
    // A format that the caller has already set is kept, but pitch and size follow the format of
    // the file.
    if (description.format == EFORMAT_UNKNOWN) {
        description.format = Format();
    }
    description.bytesPerRow = static_cast<int>(RowPitch(Format(), width));
    description.dataSize = *size;

    const int faces = FacesOf(TextureType());
    // The last face ends furthest into the file, so checking it covers the others. This comes
    // before the allocation, so headers that claim more than the file holds do not cost memory.
    if (mPosition + (faces - 1) * mFaceSize + *size > mFileSize) {
        return nullptr;
    }
    std::unique_ptr<std::byte, VyrDeleter> pixels(VyrAllocateArray<std::byte>(faces * *size));
    if (!pixels) {
        return nullptr;
    }
    for (int face = 0; face < faces; ++face) {
        // The file stores a full mip chain per face, while the buffer packs the faces of one level
        // together. With a face size of 84 and a 16-byte level at mPosition, face 2 is read from
        // mPosition + 168 and goes to byte 32.
        if (!SeekTo(mFile.get(), mPosition + face * mFaceSize) ||
            !ReadBytes(mFile.get(), pixels.get() + face * *size, *size)) {
            return nullptr;
        }
    }
    // One level within the first face is done, so the next call finds the following level. A
    // failed call returns earlier and leaves the position alone.
    mPosition += *size;
    return new MemoryArrayWrapper<void, std::byte>(pixels.release());
}

bool DDSReader::SkipMipLevel(int level) {
    // The position must be at the given level, since its size is simply added. Past the end it
    // stops at the file size, and a later Load then fails its size check.
    mPosition = std::min(mPosition + LevelSize(level).value_or(0), mFileSize);
    return true;
}

} // namespace Vyr::Devices
