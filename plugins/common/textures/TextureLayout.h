#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Vector.h"

#include <cstddef>

namespace Vyr::Devices {

/// The sizes of the tightly packed surfaces of a raster. A surface, or sub-texture, is one mip level of one
/// slice; its index is mip + slice x levels. A row of a block-compressed surface is a row of blocks.
struct TextureLayout {
    int SurfaceCount() const { return mipLevels * slices; }
    /// The side of a block in texels: 4 for a compressed format, else 1.
    int BlockSide() const;
    /// 0 for a format without a size.
    int BytesPerBlock() const;

    /// In texels.
    vec3<int> SurfaceSize(int index) const;
    /// Blocks across, blocks down, and depth slices.
    vec3<int> SurfaceBlocks(int index) const;
    std::size_t RowPitch(int index) const;
    std::size_t SlicePitch(int index) const;
    std::size_t SurfaceBytes(int index) const;
    std::size_t TotalBytes() const;
    /// The first level of that width and height, or -1. A side that is not positive is that of level 0.
    int FindLevel(const vec2<int>& levelSize) const;

    EFormat format = EFORMAT_UNKNOWN;
    vec3<int> size{1, 1, 1};
    int mipLevels = 1;
    int slices = 1; ///< Array layers, times six for a cube.
};

} // namespace Vyr::Devices
