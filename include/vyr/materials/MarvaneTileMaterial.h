#pragma once

#include "vyr/effects/EffectInstance.h"
#include "vyr/materials/TileTexturalizer.h"
#include "vyr/objects/ObjectCount.h"
#include "vyr/objects/math/Matrix.h"

#include <memory>

namespace Vyr::Devices {

class AVirtualDevice;

/// A material made of tiles. The host gives tile outlines in the layout's own 2-D space, each with the
/// instance that shades it (as a rule that of a `MarvaneMaterial` whose tiling is switched on), a rotation
/// and a randomness mode, and an instance for the grout between them. `ToEffectInstance` makes one layered
/// instance of them all, after writing each tile's tiling values into its instance.
///
/// Owned by the host and used by one thread at a time.
class VYR_DEVICES_API MarvaneTileMaterial : public NetObjectCountImpl<MarvaneTileMaterial> {
public:
    /// How a tile's random texture offset is bounded. Any other non-zero value behaves as `RandomFull`.
    enum RandomMode : std::int32_t {
        RandomNone = 0,   ///< No random offset.
        RandomFitted = 1, ///< The random axes shrink by the tile's extent in texture space.
        RandomFull = 2,   ///< The random axes are not shrunk.
    };

    /// One entry of the tile list; entry 0 is the grout.
    struct TileMaterial {
        AutoPtr<EffectInstance, Atomic> instance; ///< Holds one reference.
        float rotation = 0;                       ///< Of the tile's texture coordinates about z, in radians.
        RandomMode randomness = RandomNone;
    };

    MarvaneTileMaterial();
    /// The copy holds its own references on the tile instances and its own copy of the layout; it builds its
    /// own tile textures at its first conversion. The source is left as it was.
    MarvaneTileMaterial(const MarvaneTileMaterial& other);
    MarvaneTileMaterial& operator=(const MarvaneTileMaterial& other);
    virtual ~MarvaneTileMaterial();

    /// Back to the state after construction: no tiles, no grout instance, every layout value 0, an identity
    /// overall transform.
    virtual void Reset();
    /// A new instance of "Stock_Layered" whose layers are the tile entries' instances, the grout first; the
    /// caller owns it. Null on a device other than "VirtualDeviceDx11", when the tiles and their patterns do
    /// not match, or when a tile's instance lacks a tiling value that it must receive.
    virtual EffectInstance* ToEffectInstance(AVirtualDevice& device);

    /// Adds a tile of this outline, shaded by `instance` (one reference taken; may be null). Answers the new
    /// entry's index: the first tile is 1.
    unsigned AddTile(const Point2DList& outline, EffectInstance* instance, bool random);
    /// An index that is not a tile entry changes nothing.
    void TileRotation(unsigned index, float radians);
    void TileRandomness(unsigned index, RandomMode mode);
    /// May be null.
    void GroutRenderEffectInstance(EffectInstance* instance);
    /// The two lattice vectors along which the tile layout repeats.
    void OffsetVector(const vec2<float>& a, const vec2<float>& b);
    /// Added to every distance to a tile's outline: positive values shrink the tiles.
    void InsetSize(float size);
    /// The tilt of a rounded edge's normal, clamped to [0, pi/2]; not a number gives 0.
    void CornerRoundingAngle(float radians);
    /// The width of the rounded band along the tile edges.
    void CornerRoundingSize(float size);
    /// Written into every tile instance at each conversion.
    void OverallTransform(const mat4<float>& transform);
    /// Mirrors v in the random texture offset.
    void FlipRandomOffsetV(bool flip);
    /// Drops every pattern and every tile entry, then adds an empty grout entry. Leaves the layout and the
    /// dirty flag alone.
    void ClearGPUResources();

    const TileTexturalizer& Texturalizer() const { return *mTexturalizer; }
    const TilePatternList& Patterns() const { return mPatterns; }
    const _ArrayList<TileMaterial>& Tiles() const { return mTiles; }
    const mat4<float>& OverallTransform() const { return mOverallTransform; }
    /// The layout changed since the patterns were last built.
    bool IsDirty() const { return mDirty; }

private:
    /// The random axes and offset of one tile, in its texture space.
    void ComputeRandomnessParameters(RandomMode mode, EffectInstance* instance, const Point2DList& outline,
                                     const mat4<float>& rotation, vec2<float>& axisA, vec2<float>& axisB,
                                     vec2<float>& offset) const;
    /// The texture transform of the first mapped channel of the instance's material, by priority.
    static mat4<float> ExtractTextureTransformByPriority(EffectInstance* instance);
    void ClearPatterns();
    void CopyFrom(const MarvaneTileMaterial& other);

    mat4<float> mOverallTransform;
    TilePatternList mPatterns;
    _ArrayList<TileMaterial> mTiles;
    bool mDirty = true;
    std::unique_ptr<TileTexturalizer> mTexturalizer;
    bool mFlipRandomOffsetV = false;
    bool mToldNoInstance = false; ///< Said once, where the device has no layered effect to convert to.
};

} // namespace Vyr::Devices
