/*
 * Saves a texture as a DDS file: magic number, header, a DX10 header where the format needs one,
 * then the caller's data unchanged. A table pairs an `EFormat` with its pixel description; a
 * format outside the table is told by its DXGI number in the DX10 header. `Construct` fills both
 * headers in memory and must succeed before `Write`, which puts them on disk. The data size given
 * to `Construct` decides how many bytes `Write` later takes from its pointer.
 */
#include "vyr/textures/images/DDSWriter.h"

#include "textures/images/DXGIFormats.h"
#include "textures/images/FileAccess.h"
#include "vyr/objects/OS.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/textures/FormatConvertor.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

using enum DDSPixelFormat::Flags;

// A code of `DX10` means that the file needs the second header, even when `pixelFormat` also has
// masks, as for `EFORMAT_R8_UNORM`.
struct Encoding {
    EFormat format;
    ImgFormat code;
    DDSPixelFormat pixelFormat;
};

// Leaves the bit count and masks at 0, as the number alone tells the format.
constexpr DDSPixelFormat Numbered(std::uint32_t fourCC) {
    return {sizeof(DDSPixelFormat), kFourCC, fourCC, 0, {}};
}

// An alpha mask of 0 also drops the alpha flag, which is all that sets `EFORMAT_B8G8R8X8` apart
// from `EFORMAT_B8G8R8A8` here.
constexpr DDSPixelFormat Masked(std::uint32_t bits, std::uint32_t red, std::uint32_t green,
                                std::uint32_t blue, std::uint32_t alpha) {
    return {sizeof(DDSPixelFormat), alpha ? kRGB | kAlphaPixels : kRGB, 0, bits, {red, green, blue, alpha}};
}

constexpr DDSPixelFormat Luminance8(std::uint32_t fourCC) {
    return {sizeof(DDSPixelFormat), fourCC ? kLuminance | kFourCC : kLuminance, fourCC, 8, {0xFF, 0, 0, 0}};
}

// Suits only codes whose own bits are the FourCC to store.
constexpr Encoding Blocks(EFormat format, ImgFormat code) {
    return {format, code, Numbered(ToBits(code))};
}

constexpr Encoding kEncodings[] = {
    Blocks(EFORMAT_X1_UNORM, ImgFormat::DXT1),
    Blocks(EFORMAT_X2_UNORM, ImgFormat::DXT3),
    Blocks(EFORMAT_X2_UNORM_PREALPHA, ImgFormat::DXT2),
    Blocks(EFORMAT_X3_UNORM, ImgFormat::DXT5),
    Blocks(EFORMAT_X3_UNORM_PREALPHA, ImgFormat::DXT4),
    {EFORMAT_L8, ImgFormat::L8, Luminance8(0)},
    {EFORMAT_R8_UNORM, ImgFormat::DX10, Luminance8(DDSHeaderDX10::kFourCC)},
    {EFORMAT_B5G5R5A1, ImgFormat::A1R5G5B5, Masked(16, 0x7C00, 0x03E0, 0x001F, 0x8000)},
    {EFORMAT_B5G6R5, ImgFormat::R5G6B5, Masked(16, 0xF800, 0x07E0, 0x001F, 0)},
    {EFORMAT_R16G16_UNORM, ImgFormat::G16R16, Masked(32, 0x0000FFFF, 0xFFFF0000, 0, 0)},
    {EFORMAT_R8G8B8A8_UNORM, ImgFormat::A8B8G8R8, Masked(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000)},
    {EFORMAT_R8G8B8X8, ImgFormat::X8B8G8R8, Masked(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0)},
    {EFORMAT_B8G8R8A8, ImgFormat::A8R8G8B8, Masked(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)},
    {EFORMAT_B8G8R8X8, ImgFormat::X8R8G8B8, Masked(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0)},
    // Red and blue are swapped in these masks, as readers of this format have come to expect.
    {EFORMAT_R10G10B10A2_UNORM, ImgFormat::A2R10G10B10,
     Masked(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000)},
    // In place of a FourCC, these have the number of a Direct3D 9 format.
    {EFORMAT_R16G16B16A16_UNORM, ImgFormat::A16B16G16R16, Numbered(36)},
    {EFORMAT_R16_FLOAT, ImgFormat::R16F, Numbered(111)},
    {EFORMAT_R16G16_FLOAT, ImgFormat::G16R16F, Numbered(112)},
    {EFORMAT_R16G16B16A16_FLOAT, ImgFormat::A16B16G16R16F, Numbered(113)},
    {EFORMAT_R32_FLOAT, ImgFormat::R32F, Numbered(114)},
    {EFORMAT_R32G32_FLOAT, ImgFormat::G32R32F, Numbered(115)},
    {EFORMAT_R32G32B32A32_FLOAT, ImgFormat::A32B32G32R32F, Numbered(116)},
};

// `EFORMAT_X4_UNORM`, for example, has no row, so it gets the DX10 code, and its DXGI number 80
// goes into the second header.
Encoding EncodingOf(EFormat format) {
    const auto* found = std::ranges::find(kEncodings, format, &Encoding::format);
    return found != std::end(kEncodings)
               ? *found
               : Encoding{format, ImgFormat::DX10, Numbered(DDSHeaderDX10::kFourCC)};
}

} // namespace

std::uint32_t DDSWriter::VyrFormatToDXGIFormat(EFormat format) {
    return ToDXGIFormat(format);
}

// Shares the lookup with `Construct`, so both agree on the header. It does not check that a DXGI
// number exists; `Construct` does.
ImgFormat DDSWriter::VyrFormatToDDSFormat(EFormat format, bool& needsDX10Header) {
    const ImgFormat code = EncodingOf(format).code;
    needsDX10Header = code == ImgFormat::DX10;
    return code;
}

// Starts from a fresh object, so no flag or size of an earlier call lives on. `mIsConstructed` is
// set last, and `Write` refuses to run without it.
bool DDSWriter::Construct(ETextureType type, EFormat format, int width, int height, int depth, int mipCount,
                          int dataSize, int pitch) {
    using enum DDSHeader::Flags;
    *this = DDSWriter();
    const Encoding encoding = EncodingOf(format);
    mNeedsDX10Header = encoding.code == ImgFormat::DX10;
    mHeaderDX10.dxgiFormat = ToDXGIFormat(format);
    mHeaderDX10.arraySize = 1;
    // A missing DXGI number matters only if the DX10 header is written: `EFORMAT_L8` has none and
    // still passes, since its masks describe it.
    if ((mNeedsDX10Header && mHeaderDX10.dxgiFormat == kDXGIUnknown) || dataSize < 0) {
        return false;
    }
    mDataSize = dataSize;

    mHeader.size = sizeof mHeader;
    mHeader.flags = kHasCaps | kHasHeight | kHasWidth | kHasPixelFormat;
    mHeader.width = width;
    mHeader.height = height;
    mHeader.pixelFormat = encoding.pixelFormat;
    mHeader.caps = DDSHeader::kTexture;
    // Size and pitch share one field, and the flag tells readers which it holds. Block-compressed
    // formats that need the DX10 header take the pitch branch; a pitch of 0 sets neither flag.
    if (!mNeedsDX10Header && AFormatConvertor::IsBlockCompressedFormat(format)) {
        mHeader.flags |= kHasLinearSize;
        mHeader.pitchOrLinearSize = dataSize;
    } else if (pitch != 0) {
        mHeader.flags |= kHasPitch;
        mHeader.pitchOrLinearSize = pitch;
    }
    if (depth != 1) {
        mHeader.flags |= kHasDepth;
        mHeader.depth = depth;
    }
    if (mipCount != 1) {
        mHeader.flags |= kHasMipCount;
        mHeader.mipCount = mipCount;
        mHeader.caps |= DDSHeader::kMipMap | DDSHeader::kComplex; // Some readers see no levels without both.
    }
    // Has to follow the assignment to `caps` above, because it adds its own bits to that field.
    DescribeType(type);
    mIsConstructed = true;
    return true;
}

// A cube is a 2D texture with a flag, and its array size stays 1 because the six faces count as
// one element. The older header states the same through `caps2`.
void DDSWriter::DescribeType(ETextureType type) {
    switch (type) {
        case ETextureType::Texture1D: mHeaderDX10.dimension = DDSHeaderDX10::k1D; break;
        case ETextureType::Texture2D: mHeaderDX10.dimension = DDSHeaderDX10::k2D; break;
        case ETextureType::Cube:
            mHeaderDX10.dimension = DDSHeaderDX10::k2D;
            mHeaderDX10.miscFlag = DDSHeaderDX10::kCube;
            mHeader.caps |= DDSHeader::kComplex;
            mHeader.caps2 = DDSHeader::kCubeWithAllFaces;
            break;
        case ETextureType::Volume:
            mHeaderDX10.dimension = DDSHeaderDX10::k3D;
            mHeader.caps |= DDSHeader::kComplex;
            mHeader.caps2 = DDSHeader::kVolume;
            break;
        default: break;
    }
}

// Null data is accepted only for a size of 0; otherwise `data` must hold at least `mDataSize`
// bytes.
bool DDSWriter::Write(const KString& fileName, const void* data) const {
    if (!mIsConstructed || (!data && mDataSize != 0)) {
        return false;
    }
    if (IFileHandler* files = Sys::FileHandler()) {
        files->DeleteFile(fileName);
    }

    OS::File file = OS::ufopen(fileName, "wb");
    // The chain fixes the order of the parts and stops at the first failure. Closing counts too,
    // since buffered bytes may reach the disk only then.
    return file && WriteBytes(file.get(), &DDSHeader::kMagic, sizeof DDSHeader::kMagic) &&
           WriteBytes(file.get(), &mHeader, sizeof mHeader) &&
           (!mNeedsDX10Header || WriteBytes(file.get(), &mHeaderDX10, sizeof mHeaderDX10)) &&
           WriteBytes(file.get(), data, mDataSize) && OS::CloseFile(std::move(file));
}

} // namespace Vyr::Devices
