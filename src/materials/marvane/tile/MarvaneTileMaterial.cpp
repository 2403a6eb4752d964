// The tile material's tiles, layout values and lifecycle.

#include "vyr/materials/MarvaneTileMaterial.h"

#include "foundation/NewOrNull.h"
#include "materials/FiniteValues.h"

#include <algorithm>
#include <cmath>

namespace Vyr::Devices {

namespace {

// Keeps a list of tile entries, each with an effect instance, a rotation and a random mode, next
// to a texturalizer that holds the outlines and layout values. Entry 0 is the grout, which has no
// outline, so entry i belongs to outline i - 1. Setters whose values are built into the patterns
// set mDirty, and the next conversion then rebuilds the textures. The other setters only store
// their value, because ToEffectInstance reads it at each conversion. Values that fail a finite
// check or an index check are dropped and leave the old value in place.
constexpr int kTileCapacity = 8;
constexpr float kRightAngle = 1.5707964f;

} // namespace

MarvaneTileMaterial::MarvaneTileMaterial()
    : mTiles(kTileCapacity), mTexturalizer(MakeUnique<TileTexturalizer>()) {
    // Reset dereferences mTexturalizer, so it can run only once the initialiser list has made it.
    // It also adds the grout entry that GroutRenderEffectInstance indexes without a check.
    Reset();
}

MarvaneTileMaterial::MarvaneTileMaterial(const MarvaneTileMaterial& other)
    : NetObjectCountImpl(other), mTexturalizer(MakeUnique<TileTexturalizer>()) {
    // CopyFrom appends to the tile list, so it needs an empty one; here the list is new, and
    // operator= clears it first.
    CopyFrom(other);
}

MarvaneTileMaterial& MarvaneTileMaterial::operator=(const MarvaneTileMaterial& other) {
    // Without this test, assigning a material to itself would clear the tiles it is about to copy.
    if (this != &other) {
        ClearPatterns();
        mTiles.Clear();
        CopyFrom(other);
    }
    return *this;
}

MarvaneTileMaterial::~MarvaneTileMaterial() = default;

void MarvaneTileMaterial::CopyFrom(const MarvaneTileMaterial& other) {
    // The source keeps its patterns, so that it still converts with its tiling values; the copy has a layout
    // of its own and builds its textures at its first conversion.
    mOverallTransform = other.mOverallTransform;
    mFlipRandomOffsetV = other.mFlipRandomOffsetV;
    mTiles.SetCapacity(std::max(other.mTiles.Count(), kTileCapacity));
    for (int i = 0; i < other.mTiles.Count(); ++i) {
        mTiles.Add(other.mTiles[i]);
    }
    *mTexturalizer = *other.mTexturalizer;
    // The copied outlines have no patterns here yet, so the first conversion has to build them.
    mDirty = true;
}

void MarvaneTileMaterial::Reset() {
    mTexturalizer->Reset();
    // This leaves one empty grout entry, which matches the texturalizer emptied just above: no
    // outlines and one entry keep the two lists in step.
    ClearGPUResources();
    mOverallTransform = Identity();
    mDirty = true;
    mFlipRandomOffsetV = false;
}

void MarvaneTileMaterial::ClearPatterns() {
    mPatterns.Clear();
}

void MarvaneTileMaterial::ClearGPUResources() {
    ClearPatterns();
    mTiles.Clear();
    // Puts the grout entry back at index 0, so that the next AddTile returns 1.
    mTiles.Add(TileMaterial{});
}

// Adds to both lists in the same call, which keeps the entry count one above the outline count;
// ToEffectInstance gives null when the patterns and entries differ in number. The first tile added
// after a reset gets index 1, the second 2.
unsigned MarvaneTileMaterial::AddTile(const Point2DList& outline, EffectInstance* instance, bool random) {
    mTexturalizer->AddTile(outline, random);
    TileMaterial entry;
    entry.instance = instance;
    mTiles.Add(entry);
    mDirty = true;
    return static_cast<unsigned>(mTiles.Count() - 1);
}

// The rotation goes into a matrix at each conversion and not into a texture, so no rebuild is
// needed. Index 0 is accepted but changes nothing, since the grout has no pattern to rotate.
void MarvaneTileMaterial::TileRotation(unsigned index, float radians) {
    if (index < static_cast<unsigned>(mTiles.Count()) && AcceptsFinite(L"TileRotation", radians)) {
        mTiles[static_cast<int>(index)].rotation = radians;
    }
}

void MarvaneTileMaterial::TileRandomness(unsigned index, RandomMode mode) {
    if (index < static_cast<unsigned>(mTiles.Count())) {
        mTiles[static_cast<int>(index)].randomness = mode;
    }
}

void MarvaneTileMaterial::GroutRenderEffectInstance(EffectInstance* instance) {
    mTiles[0].instance = instance;
}

// Both vectors are checked before either is stored, so a rejected call never leaves a mixed pair.
// They become the pattern's axes and decide its repeat range, hence the rebuild.
void MarvaneTileMaterial::OffsetVector(const vec2<float>& a, const vec2<float>& b) {
    if (!AcceptsFinite(L"OffsetVector", a) || !AcceptsFinite(L"OffsetVector", b)) {
        return;
    }
    mTexturalizer->offsetU = a;
    mTexturalizer->offsetV = b;
    mDirty = true;
}

void MarvaneTileMaterial::InsetSize(float size) {
    if (!AcceptsFinite(L"InsetSize", size)) {
        return;
    }
    mTexturalizer->insetSize = size;
    mDirty = true;
}

// Keeps the stored angle between 0 and a right angle: 2.0 becomes 1.5707964 and -0.3 becomes 0. At
// 0, BuildTileTextures makes no normal texture.
void MarvaneTileMaterial::CornerRoundingAngle(float radians) {
    if (!AcceptsFinite(L"CornerRoundingAngle", radians)) {
        return;
    }
    // The comparison is false for not a number, which stores 0.
    mTexturalizer->cornerRoundingAngle = radians > 0 ? std::min(radians, kRightAngle) : 0.0f;
    mDirty = true;
}

void MarvaneTileMaterial::CornerRoundingSize(float size) {
    if (!AcceptsFinite(L"CornerRoundingSize", size)) {
        return;
    }
    mTexturalizer->cornerRoundingSize = size;
    mDirty = true;
}

void MarvaneTileMaterial::OverallTransform(const mat4<float>& transform) {
    if (!AcceptsFinite(L"OverallTransform", transform)) {
        return;
    }
    mOverallTransform = transform;
}

void MarvaneTileMaterial::FlipRandomOffsetV(bool flip) {
    mFlipRandomOffsetV = flip;
}

} // namespace Vyr::Devices
