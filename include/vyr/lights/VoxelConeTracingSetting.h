#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/Types.h"

#include <array>
#include <cstddef>

namespace Vyr::Utilities {
class ClipRegionManager;
}

namespace Vyr::Devices {

class AFragmentInstance;
class IBuffer;
class ShaderStageSet;
class TextureInstance;

/// The pass of voxel cone tracing that a scheme draws. The draw manager's own voxelizing draw is the fourth.
enum class EVoxelConeTracingMode : std::int32_t {
    None = 0,
    Voxelization = 1,
    ConeTracing = 2,
    ConeTracingGPass = 3,
    DrawVoxelize = 4,
};

enum class EVoxelConeTracingQuality : std::int32_t { Low = 0, Medium = 1, High = 2 };

/// The state of cone-traced global illumination for one graphic scheme, which the host fills in between
/// frames. Only the stage set of the voxelizing pass is made under a lock.
class VYR_DEVICES_API VoxelConeTracingSetting : public ARefCounted,
                                                public NetObjectCountImpl<VoxelConeTracingSetting> {
public:
    VYR_OBJECT(VoxelConeTracingSetting, ARefCounted, L"VoxelConeTracingSetting")

    VoxelConeTracingSetting();
    /// The copy makes its own stage set when it needs one.
    VoxelConeTracingSetting(const VoxelConeTracingSetting& other);
    VoxelConeTracingSetting& operator=(const VoxelConeTracingSetting& other);
    ~VoxelConeTracingSetting() override;

    // Taken from a pool for the class.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const char*, int) noexcept { return operator new(size); }
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete(void* block, const char*, int) noexcept {
        operator delete(block, sizeof(VoxelConeTracingSetting));
    }

    EVoxelConeTracingMode Mode() const { return mMode; }
    void Mode(EVoxelConeTracingMode mode) { mMode = mode; }
    EVoxelConeTracingQuality Quality() const { return mQuality; }
    void Quality(EVoxelConeTracingQuality quality) { mQuality = quality; }

    /// The scheme's key term of the mode; the empty text for no mode.
    UString* Key() const;
    EFeatureLevel RequiredFeatureLevel() const;
    int VoxelizationMultiSampleCount() const { return mQuality == EVoxelConeTracingQuality::High ? 2 : 1; }
    float MinSpecularCone() const { return mQuality == EVoxelConeTracingQuality::Low ? 10.0f : 4.0f; }

    /// The set to draw with: `given`, except in the voxelizing mode without one, which has a set of its own.
    ShaderStageSet* ApplyShaderStageSet(ShaderStageSet* given);

    const Box3& VoxelizationWorldBox() const { return mVoxelizationWorldBox; }
    void VoxelizationWorldBox(const Box3& box) { mVoxelizationWorldBox = box; }
    const Box3& CurVoxelizationRangeBox() const { return mCurVoxelizationRangeBox; }
    void CurVoxelizationRangeBox(const Box3& box) { mCurVoxelizationRangeBox = box; }
    /// Three world-view-projection matrices, one per axis.
    const mat4<float>* VoxelizationWVPMatrices() const { return mVoxelizationMatrices.data(); }
    void VoxelizationWVPMatrices(const mat4<float>& x, const mat4<float>& y, const mat4<float>& z) {
        mVoxelizationMatrices = {x, y, z};
    }
    TextureInstance* Voxels() const { return mVoxels; }
    void Voxels(TextureInstance* texture);
    IBuffer* VoxelsBuffer() const { return mVoxelsBuffer; }
    void VoxelsBuffer(IBuffer* buffer);
    /// Not held.
    void SetClipRegionManager(Utilities::ClipRegionManager* manager) { mClipRegionManager = manager; }
    Utilities::ClipRegionManager* GetClipRegionManager() const { return mClipRegionManager; }
    TextureInstance* DitherTable() const { return mDitherTable; }
    void DitherTable(TextureInstance* texture);
    vec3<float> CameraPosition() const { return mCameraPosition; }
    void CameraPosition(const vec3<float>& position) { mCameraPosition = position; }
    int CurClipLevel() const { return mCurClipLevel; }
    void CurClipLevel(int level) { mCurClipLevel = level; }
    const vec3<float>& VoxelWorldSize() const { return mVoxelWorldSize; }
    void VoxelWorldSize(const vec3<float>& size) { mVoxelWorldSize = size; }
    float VoxelCullSize() const { return mVoxelCullSize; }
    void VoxelCullSize(float size) { mVoxelCullSize = size; }
    bool EnableProgressive() const { return mEnableProgressive; }
    void EnableProgressive(bool on) { mEnableProgressive = on; }
    float ProgressiveThreshold() const { return mProgressiveThreshold; }
    void ProgressiveThreshold(float threshold) { mProgressiveThreshold = threshold; }
    float VoxelColorMultiplier() const { return mVoxelColorMultiplier; }
    void VoxelColorMultiplier(float multiplier) { mVoxelColorMultiplier = multiplier; }
    vec3<float> SkyColor() const { return mSkyColor; }
    void SkyColor(const vec3<float>& color) { mSkyColor = color; }
    /// A new reference for the caller.
    AutoPtr<TextureInstance> SkyMap() const;
    void SkyMap(TextureInstance* texture);

    /// The instance that the voxelizing pass's stage set holds. Nothing in the system supplies it.
    AFragmentInstance* StageInstance(int index) const;

private:
    AutoPtr<ShaderStageSet, Atomic> mAppliedStageSet;
    std::array<AutoPtr<AFragmentInstance, Atomic>, 3> mStageInstances;
    EVoxelConeTracingMode mMode = EVoxelConeTracingMode::None;
    EVoxelConeTracingQuality mQuality = EVoxelConeTracingQuality::Medium;
    Box3 mVoxelizationWorldBox;
    Box3 mCurVoxelizationRangeBox;
    std::array<mat4<float>, 3> mVoxelizationMatrices;
    AutoPtr<TextureInstance, Atomic> mVoxels;
    AutoPtr<IBuffer, Atomic> mVoxelsBuffer;
    Utilities::ClipRegionManager* mClipRegionManager = nullptr;
    AutoPtr<TextureInstance, Atomic> mDitherTable;
    vec3<float> mCameraPosition{0, 0, 0};
    int mCurClipLevel = 0;
    vec3<float> mVoxelWorldSize{0, 0, 0};
    float mVoxelCullSize = 0;
    bool mEnableProgressive = false;
    float mProgressiveThreshold = 1.0f;
    float mVoxelColorMultiplier = 1.0f;
    vec3<float> mSkyColor{0, 0, 0};
    AutoPtr<TextureInstance, Atomic> mSkyMap;
};

} // namespace Vyr::Devices
