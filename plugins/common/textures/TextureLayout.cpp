/*
 * Works out the sizes of packed surfaces in steps: texels, blocks, row, slice, surface and finally
 * the whole raster.
 */
#include "common/textures/TextureLayout.h"

#include "vyr/textures/FormatConvertor.h"

namespace Vyr::Devices {

int TextureLayout::BlockSide() const {
    return AFormatConvertor::IsBlockCompressedFormat(format) ? 4 : 1;
}

int TextureLayout::BytesPerBlock() const {
    // At 4 bits per pixel, a compressed block takes 4 x 4 x 4 / 8 = 8 bytes.
    return AFormatConvertor::GetFormatDesc(format).mBitsPerPixel * BlockSide() * BlockSide() / 8;
}

vec3<int> TextureLayout::SurfaceSize(int index) const {
    const int mip = index % mipLevels;
    return Max(vec3<int>(size.x >> mip, size.y >> mip, size.z >> mip), vec3<int>(1));
}

vec3<int> TextureLayout::SurfaceBlocks(int index) const {
    const vec3<int> block(BlockSide(), BlockSide(), 1);
    // Rounds up: 5 texels in blocks of 4 give (5 - 1) / 4 + 1 = 2, and 1 texel gives 1.
    return (SurfaceSize(index) - 1) / block + 1;
}

std::size_t TextureLayout::RowPitch(int index) const {
    return static_cast<std::size_t>(SurfaceBlocks(index).x) * BytesPerBlock();
}

std::size_t TextureLayout::SlicePitch(int index) const {
    return RowPitch(index) * SurfaceBlocks(index).y;
}

std::size_t TextureLayout::SurfaceBytes(int index) const {
    return SlicePitch(index) * SurfaceBlocks(index).z;
}

std::size_t TextureLayout::TotalBytes() const {
    std::size_t bytes = 0;
    for (int mip = 0; mip < mipLevels; ++mip) {
        bytes += SurfaceBytes(mip);
    }
    return bytes * slices;
}

int TextureLayout::FindLevel(const vec2<int>& levelSize) const {
    // A side of 0 is no wildcard: {0, 64} on a 256 x 128 raster asks for 256 x 64, which no level
    // has.
    const vec2<int> wanted(levelSize.x > 0 ? levelSize.x : size.x, levelSize.y > 0 ? levelSize.y : size.y);
    for (int level = 0; level < mipLevels; ++level) {
        if (SurfaceSize(level).xy() == wanted) {
            return level;
        }
    }
    return -1;
}

} // namespace Vyr::Devices
