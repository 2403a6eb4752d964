/*
 * Holds the parameters and resources of voxel cone tracing and derives from the mode which key and
 * feature level apply. In voxelization mode ApplyShaderStageSet also supplies a stage set with a
 * geometry shader, built on first need and then kept. One mutex shared by all settings guards that
 * building, while later calls read the finished set without it.
 */
#include "vyr/lights/VoxelConeTracingSetting.h"

#include "lights/voxel/ClassBlocks.h"
#include "vyr/buffers/Buffer.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/textures/TextureInstance.h"

#include <mutex>

namespace Vyr::Devices {
namespace {

/// Serialises the making of the voxelizing stage sets of all settings.
std::mutex& StageSetMutex() {
    // A static inside the function is initialised on the first call, and the language makes that
    // safe when several threads arrive together.
    static std::mutex mutex;
    return mutex;
}

} // namespace

VYR_DEFINE_CLASS_BLOCKS(VoxelConeTracingSetting)

VoxelConeTracingSetting::VoxelConeTracingSetting() = default;

// The bases are built afresh, so the copy starts with its own reference count. The stage set and
// the stage instances are not taken over either.
VoxelConeTracingSetting::VoxelConeTracingSetting(const VoxelConeTracingSetting& other)
    : ARefCounted(),
      NetObjectCountImpl<VoxelConeTracingSetting>(),
      mMode(other.mMode),
      mQuality(other.mQuality),
      mVoxelizationWorldBox(other.mVoxelizationWorldBox),
      mCurVoxelizationRangeBox(other.mCurVoxelizationRangeBox),
      mVoxelizationMatrices(other.mVoxelizationMatrices),
      mVoxels(other.mVoxels),
      mVoxelsBuffer(other.mVoxelsBuffer),
      mClipRegionManager(other.mClipRegionManager),
      mDitherTable(other.mDitherTable),
      mCameraPosition(other.mCameraPosition),
      mCurClipLevel(other.mCurClipLevel),
      mVoxelWorldSize(other.mVoxelWorldSize),
      mVoxelCullSize(other.mVoxelCullSize),
      mEnableProgressive(other.mEnableProgressive),
      mProgressiveThreshold(other.mProgressiveThreshold),
      mVoxelColorMultiplier(other.mVoxelColorMultiplier),
      mSkyColor(other.mSkyColor),
      mSkyMap(other.mSkyMap) {}

// Unlike the copy constructor, this also takes the stage set and the stage instances, so a set the
// other setting has built is used here as well. The bases are not assigned, which leaves the
// reference count of this object as it was.
VoxelConeTracingSetting& VoxelConeTracingSetting::operator=(const VoxelConeTracingSetting& other) {
    if (this == &other) {
        return *this;
    }
    mAppliedStageSet = other.mAppliedStageSet;
    mStageInstances = other.mStageInstances;
    mMode = other.mMode;
    mQuality = other.mQuality;
    mVoxelizationWorldBox = other.mVoxelizationWorldBox;
    mCurVoxelizationRangeBox = other.mCurVoxelizationRangeBox;
    mVoxelizationMatrices = other.mVoxelizationMatrices;
    mVoxels = other.mVoxels;
    mVoxelsBuffer = other.mVoxelsBuffer;
    mClipRegionManager = other.mClipRegionManager;
    mDitherTable = other.mDitherTable;
    mCameraPosition = other.mCameraPosition;
    mCurClipLevel = other.mCurClipLevel;
    mVoxelWorldSize = other.mVoxelWorldSize;
    mVoxelCullSize = other.mVoxelCullSize;
    mEnableProgressive = other.mEnableProgressive;
    mProgressiveThreshold = other.mProgressiveThreshold;
    mVoxelColorMultiplier = other.mVoxelColorMultiplier;
    mSkyColor = other.mSkyColor;
    mSkyMap = other.mSkyMap;
    return *this;
}

VoxelConeTracingSetting::~VoxelConeTracingSetting() = default;

UString* VoxelConeTracingSetting::Key() const {
    switch (mMode) {
        case EVoxelConeTracingMode::Voxelization: return VYR_NAME(L"Voxelization");
        case EVoxelConeTracingMode::ConeTracing: return VYR_NAME(L"ConeTracing");
        case EVoxelConeTracingMode::ConeTracingGPass: return VYR_NAME(L"ConeTracingGPass");
        default: return VYR_NAME(L"");
    }
}

// ConeTracingGPass is the one named mode that gets by with the lower level.
EFeatureLevel VoxelConeTracingSetting::RequiredFeatureLevel() const {
    const bool compute =
        mMode == EVoxelConeTracingMode::Voxelization || mMode == EVoxelConeTracingMode::ConeTracing;
    return compute ? EFeatureLevel::Level5_0 : EFeatureLevel::Level2_0;
}

// A set given by the caller wins in every mode. Outside voxelization a null argument comes back as
// null, so the caller must expect that.
ShaderStageSet* VoxelConeTracingSetting::ApplyShaderStageSet(ShaderStageSet* given) {
    if (given || mMode != EVoxelConeTracingMode::Voxelization) {
        return given;
    }
    if (ShaderStageSet* applied = mAppliedStageSet) {
        return applied;
    }
    const std::lock_guard lock(StageSetMutex());
    // Checked again under the lock: two threads may both have found no set above, and the one that
    // waited must use the first one's set instead of replacing it.
    if (!mAppliedStageSet) {
        // Others read the set without the lock, so it is published only when it is complete.
        AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
        stages->SetFlags(EStageFlags::UseGeometryShader, true);
        // The first stage instance is optional; without it the set still carries the geometry
        // shader flag.
        if (AFragmentInstance* instance = mStageInstances[0]) {
            stages->AddInstance(instance);
        }
        mAppliedStageSet = stages;
    }
    return mAppliedStageSet;
}

// A negative index or one past the end gives null, so callers can probe for a stage without
// knowing how many there are.
AFragmentInstance* VoxelConeTracingSetting::StageInstance(int index) const {
    return index >= 0 && index < static_cast<int>(mStageInstances.size()) ? mStageInstances[index].Get()
                                                                          : nullptr;
}

// Neither this nor the other resource setters touch mAppliedStageSet, so a stage set already built
// stays in use after a resource is exchanged.
void VoxelConeTracingSetting::Voxels(TextureInstance* texture) {
    mVoxels = texture;
}

void VoxelConeTracingSetting::VoxelsBuffer(IBuffer* buffer) {
    mVoxelsBuffer = buffer;
}

void VoxelConeTracingSetting::DitherTable(TextureInstance* texture) {
    mDitherTable = texture;
}

// Hands out an AutoPtr rather than a bare pointer, so the caller has its own hold on the texture
// if another sky map is set meanwhile.
AutoPtr<TextureInstance> VoxelConeTracingSetting::SkyMap() const {
    return mSkyMap.Get();
}

void VoxelConeTracingSetting::SkyMap(TextureInstance* texture) {
    mSkyMap = texture;
}

} // namespace Vyr::Devices
