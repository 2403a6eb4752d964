#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/KString.h"
#include "vyr/textures/images/DDSFormat.h"

#include <cstdint>

namespace Vyr::Devices {

/// How the header of a DDS file names a pixel format: one of these classic layouts, or a FourCC.
enum class ImgFormat : std::uint32_t {
    A1R5G5B5 = 0,
    A8R8G8B8 = 6,
    R5G6B5 = 8,
    X8B8G8R8 = 11,
    X8R8G8B8 = 12,
    L8 = 13,
    A8B8G8R8 = 15,
    A2R10G10B10 = 16,
    R16F = 18,
    R32F = 19,
    G16R16 = 20,
    A16B16G16R16 = 21,
    A16B16G16R16F = 22,
    A32B32G32R32F = 23,
    G32R32F = 24,
    G16R16F = 28,
    DXT1 = MakeFourCC("DXT1"),
    DXT2 = MakeFourCC("DXT2"),
    DXT3 = MakeFourCC("DXT3"),
    DXT4 = MakeFourCC("DXT4"),
    DXT5 = MakeFourCC("DXT5"),
    DX10 = DDSHeaderDX10::kFourCC
};

/// Writes the caller's pixels as a DDS file, with a classic header wherever one can name the format.
class VYR_DEVICES_API DDSWriter {
public:
    /// 0 for a format that DXGI does not have.
    static std::uint32_t VyrFormatToDXGIFormat(EFormat format);
    static ImgFormat VyrFormatToDDSFormat(EFormat format, bool& needsDX10Header);

    /// Builds the header. `dataSize` counts the bytes of all faces and levels, `pitch` those of one row of
    /// the first level, or is 0. False for a format that no DDS header can name.
    bool Construct(ETextureType type, EFormat format, int width, int height, int depth, int mipCount,
                   int dataSize, int pitch);
    /// Replaces the file. The data holds face after face, each with its levels from the largest down.
    /// False before `Construct` has succeeded, and unless every byte has reached the file.
    bool Write(const KString& fileName, const void* data) const;

private:
    void DescribeType(ETextureType type);

    DDSHeader mHeader{};
    DDSHeaderDX10 mHeaderDX10{};
    bool mNeedsDX10Header = false;
    bool mIsConstructed = false;
    std::uint32_t mDataSize = 0;
};

} // namespace Vyr::Devices
