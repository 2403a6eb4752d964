#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Threads.h"
#include "vyr/objects/math/Vector.h"

#include <cstddef>
#include <vector>

namespace Vyr::Devices {
class AVirtualDevice;
class TextureInstance;
} // namespace Vyr::Devices

namespace Vyr::Utilities {

/// A level's cube in world units.
struct WorldRegion {
    vec3<float> min{0, 0, 0};
    vec3<float> max{0, 0, 0};
    vec3<float> center{0, 0, 0};
    vec3<float> halfExtent{0, 0, 0};
};

/// A level's cube in the voxels of that level, and the world size of one of them.
struct CoordRegion {
    vec3<int> min{0, 0, 0};
    vec3<int> max{0, 0, 0};
    float voxelSize = 0;
};

/// The slab of voxels, along one axis, that a move of the level uncovered.
struct RevoxelizeSlab {
    vec3<int> min{0, 0, 0};
    vec3<int> size{0, 0, 0};
    float voxelSize = 0;
    /// `min` wrapped into the level's texture.
    vec3<int> toroidalMin{0, 0, 0};
    bool active = false;
};

struct RevoxelizeRegion {
    RevoxelizeSlab x, y, z;
};

/// The bookkeeping of a voxel clip map of six levels that follows the camera. Each level is a cube of 128
/// voxels a side and twice the size of the one inside it; when the camera moves, each level moves in whole
/// voxels, and the slabs that came into view must be voxelised again where they wrap into the texture.
/// One thread uses it.
class VYR_DEVICES_API ClipRegionManager : public NetObjectCountImpl<ClipRegionManager> {
public:
    VYR_COUNTED(ClipRegionManager)

    static constexpr int LEVEL_COUNT = 6;
    static constexpr int LEVEL_VOXELS = 128;

    ClipRegionManager() = default;

    // Taken from a pool for the class.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const char*, int) noexcept { return operator new(size); }
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete(void* block, const char*, int) noexcept {
        operator delete(block, sizeof(ClipRegionManager));
    }

    /// Places every level around `position`; level 0 is `extent` wide. Every level is to be voxelised whole.
    void Init(const vec3<float>& position, float extent);
    /// Moves the levels to be updated, or all while `LevelToUpdate` is negative, and finds their slabs.
    void Update(const vec3<float>& position);

    /// The centre of level 0's voxels, in world units.
    vec3<float> ClipCenterPosition() const;
    /// The width of the outermost level.
    float WorldDimension() const;
    float Level0Extent() const { return mLevel0Extent; }

    /// Only the uncovered slabs are voxelised again, rather than whole levels.
    void ToroidalUpdate(bool on) { mToroidalUpdate = on; }
    bool ToroidalUpdate() const { return mToroidalUpdate; }
    int LevelToUpdate() const { return mLevelToUpdate; }
    void LevelToUpdate(int level) { mLevelToUpdate = level; }
    int Frame() const { return mFrame; }

    const std::vector<WorldRegion>& WorldRegions() const { return mWorldRegions; }
    const std::vector<CoordRegion>& CoordRegions() const { return mCoordRegions; }
    const std::vector<RevoxelizeRegion>& ReVoxelizeRegionAllLevels() const { return mRevoxelizeRegions; }

    /// The schedule by which levels take turns: level l from frame 2^l - 1 on, every 2^(l+1) frames.
    void ComputeClipmapLevelUpdateStartAndInterval();
    /// Makes the level whose turn the frame is the level to update; computes the schedule if it has none.
    void SelectLevelToUpdate();

protected:
    float CoordToWorld(int coord, int level) const { return coord * mCoordRegions[level].voxelSize; }
    static int ToroidalAddress(int a, int n) { return ((a % n) + n) % n; }
    static vec3<int> ToroidalAddress(const vec3<int>& a, const vec3<int>& n) {
        return {ToroidalAddress(a.x, n.x), ToroidalAddress(a.y, n.y), ToroidalAddress(a.z, n.z)};
    }

    void InitWorldClipRegions();
    void InitCoordClipRegions();
    void UpdateWorldClipRegions(const vec3<float>& position, int level);
    void UpdateCoordClipRegions(int level);
    void UpdateRevoxelizationRegions(int level);
    void ComputeRevoxelRegions(int level);
    void ComputeRevoxelRegions(int level, const vec3<int>& moves, const vec3<int>& magnitudes);
    void ComputeRevoxelRegionsAxisX(int level, int move, int magnitude);
    void ComputeRevoxelRegionsAxisY(int level, int move, int magnitude);
    void ComputeRevoxelRegionsAxisZ(int level, int move, int magnitude);
    void CopyWholeCoordRegionToRevoxelRegion(int level);
    void ComputeToroidalAddressRevoxelRegionsMin(int level);

private:
    std::vector<float> mLevelScales;
    std::vector<int> mUpdateSteps;
    float mLevel0Extent = 0;
    bool mToroidalUpdate = false;
    std::vector<WorldRegion> mWorldRegions;
    std::vector<CoordRegion> mCoordRegions;
    std::vector<RevoxelizeRegion> mRevoxelizeRegions;
    std::vector<vec3<int>> mLevelMoves;
    std::vector<int> mUpdateStarts = std::vector<int>(LEVEL_COUNT, 0);
    std::vector<int> mUpdateIntervals = std::vector<int>(LEVEL_COUNT, 0);
    int mFrame = 0;
    int mLevelToUpdate = -1;
};

/// A histogram with geometrically spaced bins, that tells above which value the largest n samples lie. The
/// process has one; only `Insert` locks.
class VYR_DEVICES_API VCTHistogram {
public:
    struct Bin {
        float threshold = 0;
        int count = 0;
    };

    VCTHistogram() = default;
    VCTHistogram(const VCTHistogram& other)
        : mMinimum(other.mMinimum), mMaximum(other.mMaximum), mBins(other.mBins) {}
    VCTHistogram(VCTHistogram&& other) noexcept
        : mMinimum(other.mMinimum), mMaximum(other.mMaximum), mBins(std::move(other.mBins)) {}
    VCTHistogram& operator=(const VCTHistogram& other);
    VCTHistogram& operator=(VCTHistogram&& other) noexcept;

    /// Made on the first call, without a lock.
    static VCTHistogram& Instance();
    static void ReleaseInstance();

    /// `count` bins between the two limits, bin i from minimum + (maximum - minimum) * ratio^(count - i).
    void Reset(float a, float b, int count, float ratio);
    /// Ignored while there are no bins.
    void Insert(float value);
    /// The value above which the largest `n` samples lie, interpolated within its bin; the minimum when
    /// there are fewer samples.
    float GetCount(int n) const;
    /// The same for that share of the samples.
    float GetPercentage(float share) const;
    /// Writes nothing.
    void Print() const {}

    const std::vector<Bin>& Bins() const { return mBins; }

private:
    float mMinimum = 0;
    float mMaximum = 0;
    std::vector<Bin> mBins;
    mutable Objects::Threads::Mutex mMutex;
};

class VYR_DEVICES_API VoxelConeTracingHelper {
public:
    /// The volume texture that the voxels are gathered in, sampled linearly and clamped; null when the device
    /// cannot make it. The number is not used.
    static ReturnPtr<Devices::TextureInstance> CreateVoxelTexture(Devices::AVirtualDevice& device,
                                                                  int unused);
};

} // namespace Vyr::Utilities
