#pragma once

// The tile outlines of a tile material and the textures that its shader reads per tile: a multi-channel
// signed distance of the outline, the normals of rounded tile edges, and random values per tile copy.

#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Polyline.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/textures/TextureInstance.h"

#include <array>

namespace Vyr::Devices {

class AVirtualDevice;
class TextureInstance;

using Objects::Point2DList;
using Objects::Point3DList;

namespace MSDF {
class Shape;
}

/// What one tile's shader values are made of. Owned alone: the list that holds it deletes it.
struct VYR_DEVICES_API TilePattern {
    vec2<float> axisA; ///< The first offset vector: the first row of the tile-to-texture matrix.
    vec2<float> axisB; ///< The second offset vector.
    /// The lattice offsets that the shader searches around a point: first i, first j, last i, last j.
    std::array<int, 4> repeatRange{};
    vec2<float> alignmentOffset;                       ///< Minus the low corner of the outline's box.
    AutoPtr<TextureInstance, Atomic> tilingMap;        ///< The outline's distances; always present.
    AutoPtr<TextureInstance, Atomic> normalDistortMap; ///< Only while corners are rounded.
    AutoPtr<TextureInstance, Atomic> randomnessMap;    ///< Only for a randomised tile.
    Point2DList outline; ///< The outline moved so that its box starts at (0, 0).
};

/// The record that the texturalizer makes per tile.
using TileTextureRecord = TilePattern;

/// One pattern per tile entry; an empty slot for an entry without one (the grout).
using TilePatternList = _ArrayList<AutoPtr<TilePattern, Atomic>, NoLifetime>;

/// Holds a tile material's outlines and layout values, and turns them into one `TilePattern` per tile on a
/// device. Used by one thread at a time; the textures enter the device's caches under their locks.
class VYR_DEVICES_API TileTexturalizer {
public:
    /// One tile outline, stored counter-clockwise (y up).
    struct VYR_DEVICES_API Tile {
        Tile() = default;
        /// Reverses a clockwise or degenerate outline. The box is left to `TileTexturalizer::AddTile`.
        Tile(const Point2DList& outline, bool randomised);

        /// Whether the points run counter-clockwise (y up): their shoelace sum is negative.
        static bool IsCounterClockwise(const Point2DList& points);
        /// The distance from `point` to the nearest edge, whose index goes to `edge`; the first edge wins a
        /// tie. An empty outline gives 1e11 and -1.
        float DistanceToBoundary(vec2<float> point, int& edge) const;
        /// The even-odd rule.
        bool Contains(vec2<float> point) const;
        /// One rounded-edge normal per edge for the tilt `angle` (radians): kept while the angle is the one
        /// they were made for.
        void ComputeEdgeNormals(float angle);

        float Width() const { return bounds[2] - bounds[0]; }
        float Height() const { return bounds[3] - bounds[1]; }

        Point2DList outline;
        Point3DList edgeNormals;
        /// Min x, min y, max x, max y.
        std::array<float, 4> bounds{2e30f, 2e30f, -2e30f, -2e30f};
        float normalsAngle = 0;
        bool randomised = false;
    };

    /// Appends a tile and computes its box.
    void AddTile(const Point2DList& outline, bool randomised);
    /// No tiles (the list keeps its capacity) and every layout value 0.
    void Reset();

    /// Appends an empty slot, then one pattern per tile in order, so that slot k + 1 belongs to tile k. The
    /// caller empties the list first. A texture that the device cannot make leaves its instance without a
    /// raster.
    void BuildTileTextures(AVirtualDevice& device, TilePatternList& patterns);

    /// The lattice offsets (min a, min b, max a, max b) whose copies of the tile can cover a point of its
    /// own cell; (0, 0, 0, 0) when the offset vectors span no area.
    std::array<int, 4> ComputeLatticeBounds(const Tile& tile) const;
    /// The outline as a distance-field shape: one contour of straight, coloured edges.
    static MSDF::Shape BuildShape(const Tile& tile);
    /// The outline's multi-channel distance, shrunk by the inset, in a texture of 16 to 512 texels a side.
    AutoPtr<TextureInstance> CreateShapeTexture(AVirtualDevice& device, const Tile& tile) const;
    /// The rounded-edge normals, in a texture of 128 to 1024 texels a side.
    AutoPtr<TextureInstance> CreateNormalTexture(AVirtualDevice& device, Tile& tile) const;
    /// The random values of tile `index`, shared through the texture cache by the name
    /// "TilingRandomTexture<index>".
    static AutoPtr<TextureInstance> CreateRandomTexture(AVirtualDevice& device, int index);
    /// The bytes of the random texture of tile `index` as channels (x, y, z, w), row by row.
    static std::array<std::uint8_t, 4> RandomTexel(int index, int row, int column);

    _ArrayList<Tile> tiles;
    vec2<float> offsetU;
    vec2<float> offsetV;
    float insetSize = 0;
    float cornerRoundingAngle = 0; ///< Radians, within [0, pi/2].
    float cornerRoundingSize = 0;

    static constexpr int kRandomTextureSide = 512;
};

} // namespace Vyr::Devices
