/*
 * Checks voxel cone tracing, from the clip map that follows the camera to the setting that a host
 * fills in. The clip map tests feed positions to Init and Update and read back which slabs of
 * voxels have to be voxelised again. Order matters there: the toroidal flag and the level to
 * update must be set before the Update they are to shape. The histogram is one object shared
 * through Instance(), so its test resets it before each new set of samples. The remaining tests
 * cover the setting's keys, stages and copies, the voxel texture, and the memory blocks of derived
 * classes.
 */
#include "fragments/Builders.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/lights/VoxelClipRegions.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/DiagnosticDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace Utilities;
using testing::ElementsAre;

/// Opens the clip map's steps.
class ClipMap : public ClipRegionManager {
public:
    using ClipRegionManager::ToroidalAddress;
};

using VoxelConeTracing = DeviceTest;

TEST_F(VoxelConeTracing, TheClipMapStartsAroundTheCameraAndMovesInWholeVoxels) {
    const std::unique_ptr<ClipMap> map(new ClipMap);
    // The second argument is the width of level 0 in world units. With 128 voxels along each axis
    // a voxel measures 12.8 / 128 = 0.1, and the region spans -64 to 64 voxels about the centre.
    map->Init({0, 0, 0}, 12.8f);
    const CoordRegion& level0 = map->CoordRegions()[0];
    EXPECT_FLOAT_EQ(level0.voxelSize, 0.1f);
    EXPECT_EQ(level0.min, vec3<int>(-64));
    EXPECT_EQ(level0.max, vec3<int>(64));
    EXPECT_EQ(map->ClipCenterPosition(), vec3<float>(0, 0, 0));
    // Each level doubles the voxel size of the one before, so level 5 is 2^5 = 32 times as wide as
    // level 0: 12.8 * 32 = 409.6.
    EXPECT_FLOAT_EQ(map->WorldDimension(), 409.6f);
    EXPECT_TRUE(map->ReVoxelizeRegionAllLevels()[5].x.active) << "every level is voxelised whole at first";
    EXPECT_FLOAT_EQ(map->ReVoxelizeRegionAllLevels()[5].x.voxelSize, 3.2f) << "in its own voxels";

    // Without the toroidal update every level is voxelised whole at each update, where it now lies.
    map->Update({0.3f, 0, 0});
    const RevoxelizeSlab& whole = map->ReVoxelizeRegionAllLevels()[0].x;
    EXPECT_TRUE(whole.active);
    // 0.3 units are 3 voxels, so min.x goes from -64 to -61. toroidalMin is min wrapped into
    // 0..127: -61 + 128 = 67 and -64 + 128 = 64.
    EXPECT_EQ(std::tuple(whole.min, whole.size, whole.toroidalMin),
              std::tuple(vec3<int>(-61, -64, -64), vec3<int>(128), vec3<int>(67, 64, 64)));
    // A whole region is carried by the x slab alone. Were y or z active too, the same voxels would
    // be voxelised more than once.
    EXPECT_FALSE(map->ReVoxelizeRegionAllLevels()[0].y.active);
    // Brings the map back to the origin, so that the toroidal steps below are measured from there.
    map->Update({0, 0, 0});

    map->ToroidalUpdate(true);
    // Half a voxel at level 0. The region keeps its place until the camera is at least one whole
    // voxel away from it.
    map->Update({0.05f, 0, 0});
    EXPECT_EQ(map->CoordRegions()[0].min, vec3<int>(-64)) << "less than a voxel";
    EXPECT_FALSE(map->ReVoxelizeRegionAllLevels()[0].x.active);

    map->Update({0.3f, 0, 0});
    const RevoxelizeSlab& slab = map->ReVoxelizeRegionAllLevels()[0].x;
    ASSERT_TRUE(slab.active);
    // Only the 3 columns of voxels uncovered by the move are left to fill, over the full 128 by
    // 128 of the other axes.
    EXPECT_EQ(slab.size, vec3<int>(3, 128, 128));
    // The new max.x is 64 + 3 = 67, and 67 - 3 = 64 is where the uncovered slab begins. Wrapped by
    // 128 it stays 64.
    EXPECT_EQ(slab.min, vec3<int>(64, -64, -64)) << "at the new max.x less the move";
    EXPECT_EQ(slab.toroidalMin, vec3<int>(64, 64, 64));
    EXPECT_FALSE(map->ReVoxelizeRegionAllLevels()[0].y.active);
    // The world box of level 0 is its 12.8 units about the camera.
    const WorldRegion& world = map->WorldRegions()[0];
    EXPECT_EQ(world.center, vec3<float>(0.3f, 0, 0));
    EXPECT_EQ(world.min, vec3<float>(0.3f - 6.4f, -6.4f, -6.4f));
    EXPECT_EQ(world.max, vec3<float>(0.3f + 6.4f, 6.4f, 6.4f));

    map->Update({30, 0, 0});
    // From 0.3 to 30 is 297 voxels at level 0, more than the 128 the region holds, so nothing of
    // the old contents can be kept.
    EXPECT_EQ(map->ReVoxelizeRegionAllLevels()[0].x.size, vec3<int>(128)) << "a long move voxelises all";
    // One frame for each call of Update so far, including the one that moved less than a voxel.
    EXPECT_EQ(map->Frame(), 5);

    // Moves along y and z uncover slabs across those axes, on the side towards which each went.
    const std::unique_ptr<ClipMap> other(new ClipMap);
    other->Init({0, 0, 0}, 12.8f);
    other->ToroidalUpdate(true);
    // -3.5 and 4.5 voxels are cut towards zero, to -3 in y and 4 in z. The new region at level 0
    // therefore starts at (-64, -67, -60).
    other->Update({0, -0.35f, 0.45f});
    const RevoxelizeRegion& slabs = other->ReVoxelizeRegionAllLevels()[0];
    EXPECT_FALSE(slabs.x.active);
    ASSERT_TRUE(slabs.y.active && slabs.z.active);
    // A move towards smaller y uncovers voxels at the low end, so the slab starts at the new min.y
    // of -67, which wraps to 61. Its z range is that of the moved region, from -60, which wraps to
    // 68.
    EXPECT_EQ(std::tuple(slabs.y.min, slabs.y.size, slabs.y.toroidalMin),
              std::tuple(vec3<int>(-64, -67, -60), vec3<int>(128, 3, 128), vec3<int>(64, 61, 68)));
    // A move towards larger z uncovers the high end: the new max.z is 68, and 68 - 4 = 64.
    EXPECT_EQ(std::tuple(slabs.z.min, slabs.z.size, slabs.z.toroidalMin),
              std::tuple(vec3<int>(-64, -67, 64), vec3<int>(128, 128, 4), vec3<int>(64, 61, 64)));
    EXPECT_FLOAT_EQ(slabs.y.voxelSize, 0.1f);
    EXPECT_FLOAT_EQ(slabs.z.voxelSize, 0.1f);

    // A map placed away from the origin starts around its place.
    const std::unique_ptr<ClipMap> away(new ClipMap);
    away->Init({5, 0, 0}, 12.8f);
    // 5 units are 50 voxels of 0.1, so x runs from -64 + 50 = -14 to 64 + 50 = 114.
    EXPECT_EQ(away->CoordRegions()[0].min, vec3<int>(-14, -64, -64));
    EXPECT_EQ(away->CoordRegions()[0].max, vec3<int>(114, 64, 64));

    // A negative coordinate has to wrap to the top of the range. The plain % of C++ would give -1
    // here.
    EXPECT_EQ(ClipMap::ToroidalAddress(-1, 128), 127);
    EXPECT_EQ(ClipMap::ToroidalAddress(130, 128), 2);
}

TEST_F(VoxelConeTracing, LevelsTakeTurnsByTheirSchedule) {
    ClipRegionManager map;
    map.Init({0, 0, 0}, 1);
    std::vector<int> levels;
    // The level is the number of times that frame + 1 can be halved evenly. Frame 11 gives 12 = 4
    // * 3, so level 2, and frame 31 gives 32, so level 5. Level 5 first comes up at frame 31,
    // which is why 32 frames are run.
    for (int frame = 0; frame < 32; ++frame) {
        // The level is selected before Update, because Update moves the frame count on which the
        // schedule depends.
        map.SelectLevelToUpdate();
        levels.push_back(map.LevelToUpdate());
        map.Update({0, 0, 0});
    }
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[1], 1);
    EXPECT_EQ(levels[3], 2);
    EXPECT_EQ(levels[7], 3);
    EXPECT_EQ(levels[15], 4);
    EXPECT_EQ(levels[31], 5);
    EXPECT_EQ(levels[5], 1);
    EXPECT_EQ(levels[11], 2);

    // Only the level whose turn it is moves.
    map.LevelToUpdate(1);
    map.Update({5, 0, 0});
    EXPECT_EQ(map.WorldRegions()[0].center, vec3<float>(0, 0, 0));
    EXPECT_EQ(map.WorldRegions()[1].center, vec3<float>(5, 0, 0));
}

TEST_F(VoxelConeTracing, TheHistogramFindsTheValueAboveTheLargestSamples) {
    VCTHistogram& histogram = VCTHistogram::Instance();
    EXPECT_EQ(histogram.GetCount(1), 0);
    // The arguments are the maximum, the minimum, the number of bins and the ratio between
    // neighbouring thresholds. Counted down from the maximum 1, the thresholds are 0.5, 0.25,
    // 0.125 and 0.0625.
    histogram.Reset(1, 0, 4, 0.5f);
    std::vector<float> thresholds;
    for (const VCTHistogram::Bin& bin : histogram.Bins()) {
        thresholds.push_back(bin.threshold);
    }
    EXPECT_THAT(thresholds, ElementsAre(0.0625f, 0.125f, 0.25f, 0.5f));
    // The sample lies below the lowest threshold and is still counted in the first bin, which
    // otherwise holds 0.0625 to 0.125. Asking for one sample uses up that whole bin and gives its
    // lower end, 0.0625.
    histogram.Insert(0.01f);
    EXPECT_EQ(histogram.Bins()[0].count, 1);
    EXPECT_FLOAT_EQ(histogram.GetCount(1), 0.0625f) << "the first bin counts too";
    histogram.Reset(1, 0, 4, 0.5f);
    for (const float sample : {0.3f, 0.6f, 0.7f}) {
        histogram.Insert(sample);
    }
    EXPECT_EQ(histogram.Bins()[2].count, 1);
    // The top bin, 0.5 to 1, holds 0.6 and 0.7. One sample is half of its count, so the answer
    // lies halfway down the bin: 1 - 0.5 * 1 / 2 = 0.75.
    EXPECT_FLOAT_EQ(histogram.GetCount(1), 0.75f);
    // Two samples use up the top bin and the third all of the next one, which holds only 0.3, so
    // the answer is that bin's lower end, 0.25.
    EXPECT_FLOAT_EQ(histogram.GetCount(3), 0.25f);
    // Half of 3 samples is 1.5, which is cut to 1 and so gives the same answer as GetCount(1).
    EXPECT_FLOAT_EQ(histogram.GetPercentage(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(histogram.GetCount(4), 0) << "fewer samples: the minimum";

    // A copy answers as the histogram did, whatever becomes of it later.
    VCTHistogram copied, moved;
    copied = histogram;
    // The move takes from a copy, so that the shared histogram keeps its samples until the Reset
    // below. That Reset would show in the kept ones if they shared their bins with it.
    VCTHistogram source(histogram);
    moved = std::move(source);
    histogram.Reset(1, 0, 4, 0.5f);
    for (const VCTHistogram* kept : {&copied, &moved}) {
        EXPECT_FLOAT_EQ(kept->GetCount(1), 0.75f);
        EXPECT_EQ(kept->Bins()[2].count, 1);
    }
    // An empty one of another range answers its own minimum.
    histogram.Reset(3, 2, 4, 0.5f);
    VCTHistogram empty(histogram);
    copied = histogram;
    moved = std::move(empty);
    for (const VCTHistogram* kept : {&copied, &moved}) {
        EXPECT_FLOAT_EQ(kept->GetCount(1), 2);
    }
}

TEST_F(VoxelConeTracing, TheSettingKeysItsModeAndMakesTheVoxelizingStagesOnce) {
    const AutoPtr setting = new VoxelConeTracingSetting;
    EXPECT_EQ(setting->Key(), N(""));
    EXPECT_EQ(setting->GetClipRegionManager(), nullptr);
    EXPECT_EQ(setting->VoxelizationWVPMatrices()[2], mat4<float>());
    setting->Mode(EVoxelConeTracingMode::ConeTracingGPass);
    EXPECT_EQ(setting->Key(), N("ConeTracingGPass"));
    EXPECT_EQ(setting->RequiredFeatureLevel(), EFeatureLevel::Level2_0);
    setting->Quality(EVoxelConeTracingQuality::High);
    EXPECT_EQ(setting->VoxelizationMultiSampleCount(), 2);
    EXPECT_EQ(setting->MinSpecularCone(), 4.0f);

    setting->Mode(EVoxelConeTracingMode::ConeTracing);
    EXPECT_EQ(setting->Key(), N("ConeTracing"));
    // Cone tracing needs no stages of its own, so a null set stays null. In voxelization mode a
    // set that is given comes back as it is, and null is answered with a set that the setting
    // makes once and keeps.
    EXPECT_EQ(setting->ApplyShaderStageSet(nullptr), nullptr);
    setting->Mode(EVoxelConeTracingMode::Voxelization);
    EXPECT_EQ(setting->Key(), N("Voxelization"));
    const AutoPtr given = new ShaderStageSet;
    EXPECT_EQ(setting->ApplyShaderStageSet(given), given.Get());
    ShaderStageSet* own = setting->ApplyShaderStageSet(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->TestFlag(EStageFlags::UseGeometryShader));
    EXPECT_EQ(setting->ApplyShaderStageSet(nullptr), own);
    const AutoPtr copy = new VoxelConeTracingSetting(*setting);
    EXPECT_NE(copy->ApplyShaderStageSet(nullptr), own) << "a copy makes its own";
}

/// Every value of a setting that a host fills in.
auto ValuesOf(const VoxelConeTracingSetting& s) {
    // The matrices are compared by value, element by element of the array. The array pointers
    // themselves differ between two settings even when they hold the same matrices.
    const mat4<float>* matrices = s.VoxelizationWVPMatrices();
    return std::tuple(s.Mode(), s.Quality(), s.VoxelizationWorldBox().min, s.VoxelizationWorldBox().max,
                      s.CurVoxelizationRangeBox().min, s.CurVoxelizationRangeBox().max, matrices[0],
                      matrices[1], matrices[2], s.Voxels(), s.VoxelsBuffer(), s.GetClipRegionManager(),
                      s.DitherTable(), s.CameraPosition(), s.CurClipLevel(), s.VoxelWorldSize(),
                      s.VoxelCullSize(), s.EnableProgressive(), s.ProgressiveThreshold(),
                      s.VoxelColorMultiplier(), s.SkyColor(), s.SkyMap().Get());
}

TEST_F(VoxelConeTracing, ACopyAndAnAssignmentKeepEveryValueTheHostGave) {
    const AutoPtr setting = new VoxelConeTracingSetting;
    const AutoPtr<TextureInstance> voxels = new TextureInstance, dither = new TextureInstance,
                                   sky = new TextureInstance;
    const AutoPtr<AIndexBuffer> buffer = mDevice->Caches().Buffers().Acquire(
        3, EElementFormat::Index16, false, nullptr, EResourceUsage::Default, EAccessFlags::ReadWrite,
        EBufferState::System);
    ClipRegionManager map;
    setting->Mode(EVoxelConeTracingMode::ConeTracing);
    setting->Quality(EVoxelConeTracingQuality::Low);
    // The values from here on differ from one another, so that a copy that mixes up two members of
    // one type, or leaves one at its default, shows in the comparison.
    setting->VoxelizationWorldBox(Box3({-1, -2, -3}, {1, 2, 3}));
    setting->CurVoxelizationRangeBox(Box3({0, 0, 0}, {4, 5, 6}));
    setting->VoxelizationWVPMatrices(Scale({2, 2, 2}), Scale({3, 3, 3}), Scale({4, 4, 4}));
    setting->Voxels(voxels);
    setting->VoxelsBuffer(buffer);
    setting->SetClipRegionManager(&map);
    setting->DitherTable(dither);
    setting->CameraPosition({7, 8, 9});
    setting->CurClipLevel(3);
    setting->VoxelWorldSize({10, 11, 12});
    setting->VoxelCullSize(13);
    setting->EnableProgressive(true);
    setting->ProgressiveThreshold(14);
    setting->VoxelColorMultiplier(15);
    setting->SkyColor({0.5f, 0.25f, 1});
    setting->SkyMap(sky);
    // Checks the pointers against the objects given. Without this, settings that both returned
    // null would still compare equal further down.
    EXPECT_EQ(
        std::tuple(setting->Voxels(), setting->VoxelsBuffer(), setting->DitherTable(), setting->SkyMap()),
        std::tuple(voxels.Get(), static_cast<IBuffer*>(buffer.Get()), dither.Get(), sky));
    EXPECT_EQ(setting->StageInstance(0), nullptr) << "nothing in the system supplies one";
    EXPECT_EQ(setting->StageInstance(3), nullptr);
    EXPECT_EQ(setting->StageInstance(-1), nullptr);

    const AutoPtr copy = new VoxelConeTracingSetting(*setting);
    // Assignment is tried on a setting already made with its defaults, since it runs through other
    // code than the copy constructor.
    const AutoPtr assigned = new VoxelConeTracingSetting;
    *assigned = *setting;
    EXPECT_EQ(ValuesOf(*copy), ValuesOf(*setting));
    EXPECT_EQ(ValuesOf(*assigned), ValuesOf(*setting));
}

TEST_F(VoxelConeTracing, TheVoxelTextureIsAVolumeSampledLinearly) {
    // Empties the device's record of calls, so that the list read below holds only what
    // CreateVoxelTexture asked for.
    TakeCalls(mDevice);
    const AutoPtr<TextureInstance> voxels = VoxelConeTracingHelper::CreateVoxelTexture(*mDevice, 0);
    ASSERT_NE(voxels, nullptr);
    std::vector<std::int64_t> layers;
    for (const DeviceCall& call : Diag(mDevice).TakeCalls()) {
        if (call.name == "CreateTexture") {
            layers.push_back(call.Integer(5)); // after the size, the format and the mip levels
        }
    }
    // A volume's depth must not reach the device as a number of layers: the texture reports a
    // depth of 916 further down, and still one layer is asked for.
    EXPECT_THAT(layers, ElementsAre(1)) << "the device is asked for one layer";
    const auto* texture = dynamic_cast<const ASimpleTexture*>(voxels->TheTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 780);
    EXPECT_EQ(texture->Height(), 130);
    EXPECT_EQ(texture->TextureType(), ETextureType::Volume);
    EXPECT_EQ(texture->Depth(), 916);
    EXPECT_EQ(texture->MipLevels(), 1);
    EXPECT_EQ(voxels->SamplerState(), mDevice->Caches().SamplerStates().Acquire(N("LinearClamp")));
}

/// A host's class that adds members to one of the classes made from a pool of equal blocks.
template <class Base>
class Extended : public Base {
public:
    // Makes the derived object at least 512 bytes larger than its base, so that a block measured
    // for the base could not hold it.
    unsigned char tail[512];
};

// Several at once, so that a block too small for one would run into the next.
TEST_F(VoxelConeTracing, AHostsDerivedClassWithMembersOfItsOwnGetsBlocksOfItsSize) {
    std::vector<std::unique_ptr<Extended<ClipRegionManager>>> maps;
    std::vector<AutoPtr<Extended<VoxelConeTracingSetting>>> settings;
    for (int k = 0; k < 4; ++k) {
        // emplace_back returns the new element, so the object is set up in the same statement.
        maps.emplace_back(new Extended<ClipRegionManager>)->Init({0, 0, 0}, 12.8f);
        settings.emplace_back(new Extended<VoxelConeTracingSetting>)
            ->Mode(EVoxelConeTracingMode::Voxelization);
    }
    // All tails are written before any is checked. A tail that ran into another block would then
    // have spoilt either that object's own members or its pattern by the time of the check.
    for (int k = 0; k < 4; ++k) {
        // Each object gets a byte value of its own, 0x50 to 0x53 for the maps and 0x60 to 0x63 for
        // the settings, so that bytes written by a neighbour are not counted as its own.
        std::memset(maps[k]->tail, 0x50 + k, sizeof maps[k]->tail);
        std::memset(settings[k]->tail, 0x60 + k, sizeof settings[k]->tail);
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(maps[k]->CoordRegions()[0].min, vec3<int>(-64)) << k;
        EXPECT_EQ(settings[k]->Mode(), EVoxelConeTracingMode::Voxelization) << k;
        EXPECT_EQ(std::count(std::begin(maps[k]->tail), std::end(maps[k]->tail), 0x50 + k), 512) << k;
        EXPECT_EQ(std::count(std::begin(settings[k]->tail), std::end(settings[k]->tail), 0x60 + k), 512) << k;
    }
}

} // namespace
} // namespace Vyr::Test
