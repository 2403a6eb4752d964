/*
 * Copies the top level of a tile texture into plain bytes that tests can index by column and row,
 * and builds outlines from braced lists. ReadTexels fails the test and returns a result of size 0
 * where there is no ASimpleTexture or it cannot be mapped, so callers check the size before they
 * index.
 */
#pragma once

// Reading back the tile textures that a device holds.

#include "vyr/materials/TileTexturalizer.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Vyr::Test {

using Texel = std::array<std::uint8_t, 4>;

/// The bytes of a 2-D texture's top level, four to a texel.
struct TexelBytes {
    int width = 0;
    int height = 0;
    std::vector<Texel> texels;

    // Rows follow one another without gaps; neither index is checked.
    const Texel& At(int column, int row) const { return texels[std::size_t(row) * width + column]; }
};

inline TexelBytes ReadTexels(const Devices::TextureInstance* instance) {
    TexelBytes out;
    auto* texture = instance ? InterfaceCast<Devices::ASimpleTexture>(instance->TheTexture()) : nullptr;
    if (!texture) {
        ADD_FAILURE() << "no texture";
        return out;
    }
    const vec3<int> size = texture->LevelSize(0);
    const Objects::AutoPtr<Devices::AMappableRaster> raster = texture->FaceRaster(0);
    const Devices::MappedRaster mapped(*raster, Devices::EAccessFlags::Read);
    if (!mapped) {
        ADD_FAILURE() << "not mappable";
        return out;
    }
    out.width = size.x;
    out.height = size.y;
    for (int y = 0; y < size.y; ++y) {
        // Each row's start comes from the mapping, so padding between rows does no harm. Four
        // bytes to a texel are assumed.
        const auto* row = reinterpret_cast<const std::uint8_t*>(mapped.Row(y));
        for (int x = 0; x < size.x; ++x) {
            out.texels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
        }
    }
    return out;
}

inline Devices::Point2DList Outline(std::initializer_list<vec2<float>> points) {
    Devices::Point2DList list;
    for (const vec2<float>& p : points) {
        list.Add(p);
    }
    return list;
}

} // namespace Vyr::Test
