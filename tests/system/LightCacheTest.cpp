/*
 * Runs the light cache on the fixture's device and checks what lands in the vertex buffer of light
 * records. A test fills the shared list of lights, acquires buffer and atlas through the cache,
 * then maps the buffer to read the records back. Whether the cache reused or rewrote its records
 * is judged by counting the device's "Buffer.MapWrite" calls. Acquired buffers and atlases stay in
 * the fixture between calls, so a later acquisition can be compared with an earlier one.
 */
#include "lights/IESFiles.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"
#include "vyr/system/caches/LightCache.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <utility>

namespace Vyr::Test {
namespace {

using namespace Devices;

// Starts every test with one point and one spot light, neither of which has a photometric web.
class LightCacheEntries : public DeviceTest {
protected:
    LightCacheEntries() {
        for (const ELightType type : {ELightType::Point, ELightType::Spot}) {
            BasicLightValues values;
            values.type = type;
            mLights.Add(mHeld.emplace_back(new LightInstance(values)));
        }
    }

    LightCache& Cache() { return mDevice->Caches().LightShadingData(); }

    /// The kinds of the records that the buffer holds, and how often it was written to get them.
    std::pair<std::vector<std::uint32_t>, std::size_t> Acquire() {
        // Throws away the calls logged so far, so that the count below covers this acquisition
        // alone.
        TakeCalls(mDevice);
        Cache().Acquire(*mContext, mLights, mBuffer, mAtlas);
        const std::size_t writes = TakeCalls(mDevice, "Buffer.MapWrite").size();
        std::vector<std::uint32_t> kinds;
        const MappedStream mapped(mBuffer.Get(), 0, EAccessFlags::Read);
        const auto* records = reinterpret_cast<const LightShadingData*>(mapped.Data());
        // The loop goes by the number of lights, so it relies on the buffer holding one record for
        // each; a mapping without data yields no kinds.
        for (int i = 0; records && i < mLights.Count(); ++i) {
            kinds.push_back(records[i].kind);
        }
        return {kinds, writes};
    }

    // Owns the lights, as the list below takes plain pointers; a light must be added to both.
    std::vector<AutoPtr<LightInstance>> mHeld;
    _ArrayList<LightInstance*> mLights;
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    AutoPtr<AVertexBuffer> mBuffer;
    AutoPtr<TextureInstance> mAtlas;
};

// Clearing one client's entries leaves the records alone; clearing all lets go of the buffer, and the same
// lights are written afresh into a new one.
TEST_F(LightCacheEntries, AClearedCacheWritesTheSameLightsAgain) {
    const std::vector<std::uint32_t> kinds = {LightShadingData::KIND_POINT, LightShadingData::KIND_SPOT};
    EXPECT_EQ(Acquire(), std::pair(kinds, std::size_t{1}));
    const AVertexBuffer* first = mBuffer;
    // Capacity is counted in floats, hence the byte size of two records divided by the size of a
    // float.
    EXPECT_EQ(mBuffer->CapacityInFloats(0), 2 * sizeof(LightShadingData) / sizeof(float)) << "room for two";

    // The fixture's own address serves as a client here, one that put nothing into the cache.
    Cache().Clear(this);
    EXPECT_EQ(Acquire(), std::pair(kinds, std::size_t{0}));
    EXPECT_EQ(mBuffer.Get(), first);

    // Moves the test's reference out of the fixture, so that after the full clear a count of 1 can
    // only be this one.
    const AutoPtr<AVertexBuffer> old = std::exchange(mBuffer, nullptr);
    Cache().Clear(nullptr);
    EXPECT_EQ(old->RefCount(), 1) << "the cache let go of its buffer";
    EXPECT_EQ(Acquire(), std::pair(kinds, std::size_t{1}));
    EXPECT_EQ(Acquire(), std::pair(kinds, std::size_t{0}));
}

// Each photometric light's record names the layer, corner and size of its web's chart in the shared atlas.
TEST_F(LightCacheEntries, APhotometricRecordNamesItsChartInTheAtlas) {
    const ScratchFolder folder;
    std::vector<AutoPtr<IESLightingMode>> profiles;
    // A large web sets the size of the layers; the small ones share one, so that not all can sit on the
    // diagonal.
    for (const double step : {10.0, 90.0, 90.0, 90.0}) {
        IESFile file;
        file.vertical = Angles(0, 90, step);
        file.horizontal = Angles(0, 90, 2 * step);
        // Gives the files different contents, 1000 to 1003 lumens, although three of them share
        // the same angles.
        file.lumensPerLamp = 1000.0 + static_cast<double>(profiles.size());
        const std::string name = "web" + std::to_string(profiles.size()) + ".ies";
        const AutoPtr<IESLightingMode> profile =
            new IESLightingMode(Intern(folder.Write(name, file.Text()).View()));
        ASSERT_TRUE(profile->GenerateTexture(mDevice));
        profiles.push_back(profile);
        const AutoPtr<PhotometricLight> light =
            new PhotometricLight(Intern(ToWide(name)), profile, AutoPtr<ALightShape>(new PointLightShape));
        // These join the two plain lights of the fixture, which makes six records, four of them
        // with a chart.
        mLights.Add(mHeld.emplace_back(new PhotometricLightInstance(light)));
    }
    Acquire();
    ASSERT_NE(mAtlas, nullptr);

    using Chart = std::tuple<int, float, float, float, float>;
    std::vector<Chart> expected, recorded;
    for (IESLightingMode* profile : profiles) {
        int layer = -1;
        vec2<float> origin, size;
        ASSERT_TRUE(mDevice->Caches().IESLightingModes().GetAtlasInfo(profile, layer, origin, size));
        expected.emplace_back(layer, origin.x, origin.y, size.x, size.y);
    }
    const MappedStream mapped(mBuffer.Get(), 0, EAccessFlags::Read);
    const auto* records = reinterpret_cast<const LightShadingData*>(mapped.Data());
    ASSERT_NE(records, nullptr);
    for (int i = 0; i < mLights.Count(); ++i) {
        const LightShadingData& r = records[i];
        // Passes over the two plain lights; if one of them named a chart, the lists would differ
        // in length.
        if (r.atlasIndex != LightShadingData::NO_ATLAS_ENTRY) {
            recorded.emplace_back(r.atlasIndex, r.atlasOrigin[0], r.atlasOrigin[1], r.atlasSize[0],
                                  r.atlasSize[1]);
        }
    }
    // The records come in the cache's order and the charts in that of the profiles, so both are
    // sorted before they are compared.
    std::ranges::sort(expected);
    std::ranges::sort(recorded);
    EXPECT_EQ(recorded, expected);
    EXPECT_TRUE(std::ranges::any_of(expected, [](const Chart& c) {
        return std::get<1>(c) != std::get<2>(c);
    })) << "a chart off the diagonal tells the corner's two coordinates apart";

    // Lights without webs keep the atlas of before.
    _ArrayList<LightInstance*> plain;
    // The fixture's point light, which has no web.
    plain.Add(mLights[0]);
    AutoPtr<AVertexBuffer> buffer;
    AutoPtr<TextureInstance> atlas;
    Cache().Acquire(*mContext, plain, buffer, atlas);
    EXPECT_EQ(atlas, mAtlas);
}

} // namespace
} // namespace Vyr::Test
