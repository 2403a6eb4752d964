/*
 * Keeps nested cubic voxel regions around the camera, each level twice as wide as the one before
 * but with the same number of voxels, and finds the slabs that must be voxelized again after a
 * move. Init comes first, since it sizes the arrays for each level. Update then takes a level from
 * its world box to its voxel box, its move, its slabs and their toroidal addresses.
 * SelectLevelToUpdate can narrow the next Update to one level, using the frame counter that Update
 * advances. A shared histogram and a factory for the voxel texture stand apart from this.
 */
#include "vyr/lights/VoxelClipRegions.h"

#include "lights/voxel/ClassBlocks.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace Vyr::Utilities {

// The operator new defined here is noexcept, so when no block can be had, a new expression for
// this class yields null instead of throwing.
VYR_DEFINE_CLASS_BLOCKS(ClipRegionManager)

namespace {

constexpr int kLevels = ClipRegionManager::LEVEL_COUNT;
constexpr int kVoxels = ClipRegionManager::LEVEL_VOXELS;
constexpr int kHalfVoxels = kVoxels / 2;

/// The size of the volume texture that holds the voxels of all levels and their neighbourhoods.
constexpr int kVoxelTextureWidth = 780, kVoxelTextureHeight = 130, kVoxelTextureDepth = 916;

VCTHistogram* gHistogram = nullptr;

} // namespace

// -------------------------------------------------------------------------------------------------------------
// ClipRegionManager

void ClipRegionManager::Init(const vec3<float>& position, float extent) {
    // The two region initialisers below read the scales and the extent, so both are set first.
    // With an extent of 10, level 0 is 10 wide and level 5 is 320.
    mLevelScales = {1, 2, 4, 8, 16, 32};
    mLevel0Extent = extent;
    mUpdateSteps.assign(kLevels, 1);
    mRevoxelizeRegions.resize(kLevels);
    mLevelMoves.resize(kLevels, {0, 0, 0});
    // Both initialisers centre the boxes on the origin; the loop then shifts them to the given
    // position and marks each level's whole region, as nothing has been voxelized yet.
    InitWorldClipRegions();
    InitCoordClipRegions();
    for (int level = 0; level < kLevels; ++level) {
        UpdateWorldClipRegions(position, level);
        UpdateCoordClipRegions(level);
        CopyWholeCoordRegionToRevoxelRegion(level);
        ComputeToroidalAddressRevoxelRegionsMin(level);
    }
    mFrame = 0;
}

void ClipRegionManager::Update(const vec3<float>& position) {
    for (int level = 0; level < static_cast<int>(mCoordRegions.size()); ++level) {
        // A negative mLevelToUpdate lets all levels through. A skipped level loses nothing: its
        // next move is measured from its stored voxel box, so it covers the whole distance
        // travelled since.
        if (mLevelToUpdate >= 0 && mLevelToUpdate != level) {
            continue;
        }
        // The order matters: the voxel box follows the world box, the slabs need the new move and
        // the shifted box, and the toroidal minimum is taken from the finished slabs.
        UpdateWorldClipRegions(position, level);
        UpdateCoordClipRegions(level);
        UpdateRevoxelizationRegions(level);
        ComputeToroidalAddressRevoxelRegionsMin(level);
    }
    ++mFrame;
}

// Gives the centre of level 0 as snapped to its voxel grid, which can differ from the camera
// position last passed in. A box from 2 to 6 with voxels of 0.5 has its centre at 8 * 0.5 * 0.5 =
// 2.
vec3<float> ClipRegionManager::ClipCenterPosition() const {
    if (mCoordRegions.empty()) {
        return {0, 0, 0};
    }
    const CoordRegion& region = mCoordRegions.front();
    return vec3<float>(region.min + region.max) * region.voxelSize * 0.5f;
}

float ClipRegionManager::WorldDimension() const {
    return mLevelScales.empty() ? 0 : mLevelScales.back() * mLevel0Extent;
}

void ClipRegionManager::InitWorldClipRegions() {
    mWorldRegions.assign(kLevels, {});
    for (int level = 0; level < kLevels; ++level) {
        mWorldRegions[level].halfExtent = vec3<float>(mLevel0Extent * 0.5f * mLevelScales[level]);
    }
}

void ClipRegionManager::InitCoordClipRegions() {
    mCoordRegions.assign(kLevels, {});
    for (int level = 0; level < kLevels; ++level) {
        CoordRegion& region = mCoordRegions[level];
        region.min = vec3<int>(-kHalfVoxels);
        region.max = vec3<int>(kHalfVoxels);
        // Dividing the level's width by the fixed voxel count doubles the voxel size from one
        // level to the next, and makes the voxel box as wide as the world box.
        region.voxelSize = mLevelScales[level] * mLevel0Extent * (1.0f / kVoxels);
    }
}

void ClipRegionManager::UpdateWorldClipRegions(const vec3<float>& position, int level) {
    WorldRegion& region = mWorldRegions[level];
    region.min = position - region.halfExtent;
    region.max = position + region.halfExtent;
    region.center = position;
}

// Moves the voxel box by whole steps towards the world box. With voxels of 0.5, a box minimum of
// -10 lies at -5; if the world minimum is now -3.8, the distance is 2.4 voxels. A step of 1 gives
// a move of 2, while a step of 4 gives 0.6 steps and so no move.
void ClipRegionManager::UpdateCoordClipRegions(int level) {
    CoordRegion& region = mCoordRegions[level];
    const int step = mUpdateSteps[level];
    const float voxel = region.voxelSize;
    vec3<int> move;
    for (int axis = 0; axis < 3; ++axis) {
        // Truncated toward zero: a level moves only once the camera has left a whole step behind.
        move[axis] =
            static_cast<int>((mWorldRegions[level].min[axis] - region.min[axis] * voxel) / (step * voxel)) *
            step;
    }
    mLevelMoves[level] = move;
    region.min += move;
    region.max += move;
}

void ClipRegionManager::UpdateRevoxelizationRegions(int level) {
    RevoxelizeRegion& slabs = mRevoxelizeRegions[level];
    // The methods for the axes only switch slabs on, so those of the last update have to be
    // switched off here or they would be voxelized again.
    slabs.x.active = slabs.y.active = slabs.z.active = false;
    if (mToroidalUpdate) {
        ComputeRevoxelRegions(level);
    } else {
        CopyWholeCoordRegionToRevoxelRegion(level);
    }
}

void ClipRegionManager::ComputeRevoxelRegions(int level) {
    const vec3<int>& move = mLevelMoves[level];
    const vec3<int> magnitude(std::abs(move.x), std::abs(move.y), std::abs(move.z));
    // A move of a full box width or more along one axis leaves no voxel of the old box inside the
    // new one, so slabs would save nothing and the whole region is taken.
    if (magnitude.x < kVoxels && magnitude.y < kVoxels && magnitude.z < kVoxels) {
        ComputeRevoxelRegions(level, move, magnitude);
    } else {
        CopyWholeCoordRegionToRevoxelRegion(level);
    }
}

// Each slab spans the full box on the other two axes. After a diagonal move the slabs therefore
// overlap along the shared edges, and no newly entered voxel is left out.
void ClipRegionManager::ComputeRevoxelRegions(int level, const vec3<int>& moves,
                                              const vec3<int>& magnitudes) {
    ComputeRevoxelRegionsAxisX(level, moves.x, magnitudes.x);
    ComputeRevoxelRegionsAxisY(level, moves.y, magnitudes.y);
    ComputeRevoxelRegionsAxisZ(level, moves.z, magnitudes.z);
}

void ClipRegionManager::ComputeRevoxelRegionsAxisX(int level, int move, int magnitude) {
    // Moves are multiples of the step, so this drops just the axes that did not move.
    if (magnitude < mUpdateSteps[level]) {
        return;
    }
    const CoordRegion& region = mCoordRegions[level];
    RevoxelizeSlab& slab = mRevoxelizeRegions[level].x;
    // The box has already been shifted, so new voxels lie at its low end after a negative move and
    // at its high end after a positive one. For a move of +3 the slab starts at max.x - 3 and is 3
    // wide.
    slab.min = move < 0 ? region.min : region.max - vec3<int>(magnitude, kVoxels, kVoxels);
    slab.size = {magnitude, kVoxels, kVoxels};
    slab.voxelSize = region.voxelSize;
    slab.active = true;
}

void ClipRegionManager::ComputeRevoxelRegionsAxisY(int level, int move, int magnitude) {
    if (magnitude < mUpdateSteps[level]) {
        return;
    }
    const CoordRegion& region = mCoordRegions[level];
    RevoxelizeSlab& slab = mRevoxelizeRegions[level].y;
    slab.min = move < 0 ? region.min : region.max - vec3<int>(kVoxels, magnitude, kVoxels);
    slab.size = {kVoxels, magnitude, kVoxels};
    slab.voxelSize = region.voxelSize;
    slab.active = true;
}

void ClipRegionManager::ComputeRevoxelRegionsAxisZ(int level, int move, int magnitude) {
    if (magnitude < mUpdateSteps[level]) {
        return;
    }
    const CoordRegion& region = mCoordRegions[level];
    RevoxelizeSlab& slab = mRevoxelizeRegions[level].z;
    slab.min = move < 0 ? region.min : region.max - vec3<int>(kVoxels, kVoxels, magnitude);
    slab.size = {kVoxels, kVoxels, magnitude};
    slab.voxelSize = region.voxelSize;
    slab.active = true;
}

// The x slab stands for the whole box here; y and z stay inactive in an update, so the box is not
// voxelized three times.
void ClipRegionManager::CopyWholeCoordRegionToRevoxelRegion(int level) {
    const CoordRegion& region = mCoordRegions[level];
    RevoxelizeSlab& slab = mRevoxelizeRegions[level].x;
    slab.min = region.min;
    slab.size = vec3<int>(kVoxels);
    slab.voxelSize = region.voxelSize;
    slab.active = true;
}

void ClipRegionManager::ComputeToroidalAddressRevoxelRegionsMin(int level) {
    for (RevoxelizeSlab* slab :
         {&mRevoxelizeRegions[level].x, &mRevoxelizeRegions[level].y, &mRevoxelizeRegions[level].z}) {
        if (slab->active) {
            slab->toroidalMin = ToroidalAddress(slab->min, vec3<int>(kVoxels));
        }
    }
}

// Starts are 0, 1, 3, 7, 15, 31 and intervals 2, 4, 8, 16, 32, 32. In each 32 frames the levels
// thus get 16, 8, 4, 2, 1 and 1 turns, which fills each frame with exactly one level.
void ClipRegionManager::ComputeClipmapLevelUpdateStartAndInterval() {
    mUpdateStarts.assign(kLevels, 0);
    mUpdateIntervals.assign(kLevels, 0);
    for (int level = 0; level < kLevels; ++level) {
        mUpdateStarts[level] = (1 << level) - 1;
        // The outermost level takes its turn as often as the one inside it.
        mUpdateIntervals[level] = level == kLevels - 1 ? 1 << level : 1 << (level + 1);
    }
}

// Frames 0 to 7 choose levels 0, 1, 0, 2, 0, 1, 0, 3. The choice depends on mFrame alone, so
// calling this again before the next Update selects the same level.
void ClipRegionManager::SelectLevelToUpdate() {
    if (mUpdateIntervals.empty() || mUpdateIntervals.front() == 0) {
        ComputeClipmapLevelUpdateStartAndInterval();
    }
    for (int level = 0; level < kLevels; ++level) {
        if ((mFrame - mUpdateStarts[level]) % mUpdateIntervals[level] == 0) {
            mLevelToUpdate = level;
            return;
        }
    }
}

// -------------------------------------------------------------------------------------------------------------
// VCTHistogram

VCTHistogram& VCTHistogram::operator=(const VCTHistogram& other) {
    // The mutex is not assigned: each histogram keeps its own, and just the range and the bins are
    // taken over.
    mMinimum = other.mMinimum;
    mMaximum = other.mMaximum;
    mBins = other.mBins;
    return *this;
}

VCTHistogram& VCTHistogram::operator=(VCTHistogram&& other) noexcept {
    mMinimum = other.mMinimum;
    mMaximum = other.mMaximum;
    mBins = std::move(other.mBins);
    return *this;
}

VCTHistogram& VCTHistogram::Instance() {
    if (!gHistogram) {
        gHistogram = new (std::nothrow) VCTHistogram;
    }
    return *gHistogram;
}

// Ends the life of references handed out by Instance; a later call to Instance makes a new, empty
// histogram.
void VCTHistogram::ReleaseInstance() {
    delete gHistogram;
    gHistogram = nullptr;
}

// Thresholds are lower bin edges that shrink geometrically from the top. For 0 to 16 with 3 bins
// and a ratio of 0.5 they are 2, 4 and 8. Insert needs them ascending, which holds for ratios
// between 0 and 1.
void VCTHistogram::Reset(float a, float b, int count, float ratio) {
    mMinimum = std::min(a, b);
    mMaximum = std::max(a, b);
    mBins.assign(std::max(count, 0), {});
    float range = mMaximum - mMinimum;
    for (int i = static_cast<int>(mBins.size()) - 1; i >= 0; --i) {
        range *= ratio;
        mBins[i] = {mMinimum + range, 0};
    }
}

void VCTHistogram::Insert(float value) {
    if (mBins.empty()) {
        return;
    }
    int i = static_cast<int>(mBins.size()) - 1;
    // With thresholds 2, 4 and 8, the value 5 goes to bin 1 and 8 does too, as an edge belongs to
    // the bin below. Bin 0 also takes whatever lies under its own threshold.
    while (i > 0 && value <= mBins[i].threshold) {
        --i;
    }
    // The search reads only thresholds, which inserting never changes, so the lock is needed just
    // for the count.
    const Objects::Threads::Lock lock(mMutex);
    ++mBins[i].count;
}

// Finds the value above which about n samples lie, counting from the top bin and interpolating
// within the bin that reaches n. With thresholds 2, 4, 8 and counts 0, 4, 2, n = 4 leaves 2 of the
// 4 samples in bin 1, so the result is halfway between 8 and 4, which is 6. Fewer than n samples
// give the minimum.
float VCTHistogram::GetCount(int n) const {
    int accumulated = 0;
    for (int i = static_cast<int>(mBins.size()) - 1; i >= 0; --i) {
        const int count = mBins[i].count;
        if (count > 0 && accumulated + count >= n) {
            const float t = static_cast<float>(n - accumulated) / count;
            const float upper = i + 1 < static_cast<int>(mBins.size()) ? mBins[i + 1].threshold : mMaximum;
            return (1 - t) * upper + t * mBins[i].threshold;
        }
        accumulated += count;
    }
    return mMinimum;
}

// The share is counted from the high end: 0.25 of 8 samples asks GetCount for the value that the
// top 2 exceed.
float VCTHistogram::GetPercentage(float share) const {
    int total = 0;
    for (const Bin& bin : mBins) {
        total += bin.count;
    }
    return GetCount(static_cast<int>(total * share));
}

// -------------------------------------------------------------------------------------------------------------
// VoxelConeTracingHelper

ReturnPtr<Devices::TextureInstance> VoxelConeTracingHelper::CreateVoxelTexture(
    Devices::AVirtualDevice& device, int) {
    using namespace Devices;
    // One texture of fixed size serves all levels, so the integer argument has no effect. The
    // result is null if the cache supplies no texture.
    TextureAttribute attribute;
    attribute.width = kVoxelTextureWidth;
    attribute.height = kVoxelTextureHeight;
    attribute.depth = kVoxelTextureDepth;
    attribute.format = EFORMAT_R8G8B8A8_UNORM;
    attribute.mipLevels = 1;
    attribute.arraySize = 1;
    // Shaders write the voxels as well as read them.
    attribute.usage = EResourceUsage::UnorderedAccess;
    attribute.type = ETextureType::Volume;
    AutoPtr<ASimpleTexture> texture;
    if (device.Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::KeepSize, texture) !=
            ETextureResult::Success ||
        !texture) {
        return nullptr;
    }
    AutoPtr<TextureInstance> instance = new TextureInstance(texture);
    instance->SamplerState(device.Caches().SamplerStates().Acquire(VYR_NAME(L"LinearClamp")));
    return instance;
}

} // namespace Vyr::Utilities
