/*
 * Checks the functions that write a material channel's source into effect parameters, and the
 * helpers around them for names and shadow lights. The fixture builds a parameter set whose
 * positions the index tables refer to, and a map with recognisable settings. A writer test clears
 * the dirty flags of its ParameterValues, calls an update function with a table and a start entry,
 * and then asks Written() which parameters were touched. The expected lists are exact, so a write
 * too many fails as surely as one too few.
 */
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/materials/ChannelWriters.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <array>

namespace Vyr::Test {
namespace {

using namespace Devices;
using EType = AParameter::EType;

/// A variant's parameters for one channel at entries 1 to 7 of the index table; entry 0 belongs to another
/// channel and must never be written.
class ChannelWriters : public DeviceTest {
protected:
    static constexpr int kStart = 1;

    ChannelWriters() {
        // The position in this list is the parameter's index, which the tables and expectations
        // below use as plain numbers: 0 float value, 1 colour value, 2 texture, 3 sampler, 4
        // transform, 5 brightness, 6 invert, 7 adjust factor, 8 texel offset. Append new types at
        // the end, or those numbers shift.
        for (EType type : {EType::Float, EType::Float3, EType::Texture2, EType::Sampler, EType::Matrix,
                           EType::Float3, EType::Bool, EType::Float, EType::Float2}) {
            mSet.Add(new AParameter(Intern(L"p" + std::to_wstring(mSet.Count())), type, 0));
        }
        // The map gets settings that can be recognised when read back from the parameters. Its
        // invert flag also decides the sign of the adjust factor, so the scalar test depends on it
        // being true at first.
        mMap->SamplerState(mSampler);
        mat4<float> transform;
        transform.m[12] = 0.25f;
        mMap->Transform(transform);
        mMap->Brightness({0.5f, 0.25f, 2});
        mMap->Invert(true);
    }

    /// A variant whose channel value is a float (parameter 0) or a colour (1), then the map's five entries,
    /// then the adjust factor.
    std::array<std::int32_t, 8> Indices(int valueParameter) const {
        // Entry 0 holds 7, so a writer that ignored the start entry would mark parameter 7, which
        // the lists for literals and for unscaled maps leave out.
        return {7, valueParameter, 2, 3, 4, 5, 6, 7};
    }

    /// From entry 1, the bump writer's texture, sampler, transform and texel offset.
    static constexpr std::array<std::int32_t, 5> kBumpIndices = {0, 2, 3, 4, 8};

    /// The parameters that the writes marked.
    std::vector<int> Written(ParameterValues& values) const {
        std::vector<int> written;
        // Indices are gathered in ascending order, so the expected lists must be ascending too,
        // whatever order the writer used.
        for (int i = 0; i < values.Count(); ++i) {
            if (values.IsDirty(i)) {
                written.push_back(i);
            }
        }
        // Reading also resets the flags, so each call reports the writes since the one before. A
        // second call without a write between them gives an empty list.
        values.ClearDirty();
        return written;
    }

    AutoPtr<TextureInstance> MapOfSize(int width, int height) const {
        AutoPtr<ASimpleTexture> texture;
        mDevice->Caches().Textures().Acquire(
            {.width = width, .height = height, .format = EFORMAT_R8G8B8A8_UNORM}, nullptr,
            EResizeMethod::Default, texture);
        return new TextureInstance(texture);
    }

    AParameterSet mSet;
    // Member initializers run before SetUp(), so mDevice has to be usable as soon as the
    // DeviceTest base is constructed.
    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    const AutoPtr<ASamplerState> mSampler = new ASamplerState;
    const AutoPtr<TextureInstance> mMap = new TextureInstance;
};

TEST_F(ChannelWriters, ALiteralColourWritesOnlyItsValueAndAMapOnlyItsFiveEntries) {
    ParameterValues values(mSet);
    // The flags are cleared before the first write, so that marks left from construction cannot be
    // taken for the writer's.
    values.ClearDirty();
    const auto indices = Indices(1);
    UpdateColorSourceValues(*mContext, values, ColorSource(vec3<float>(0.25f, 0.5f, 0.75f)), indices.data(),
                            kStart);
    EXPECT_THAT(Written(values), testing::ElementsAre(1));
    EXPECT_EQ(values.AsFloat3(1), vec3<float>(0.25f, 0.5f, 0.75f));

    UpdateColorSourceValues(*mContext, values, ColorSource(mMap.Get()), indices.data(), kStart);
    // Neither the colour at 1 nor the adjust factor at 7 is marked: a mapped colour leaves both
    // alone.
    EXPECT_THAT(Written(values), testing::ElementsAre(2, 3, 4, 5, 6));
    EXPECT_EQ(values.AsTexture(2), mMap.Get());
    EXPECT_EQ(values.AsSampler(3), mSampler.Get());
    EXPECT_EQ(values.AsMatrix(4).m[12], 0.25f);
    EXPECT_EQ(values.AsFloat3(5), vec3<float>(0.5f, 0.25f, 2));
    EXPECT_TRUE(values.AsBool(6));
    EXPECT_EQ(values.AsFloat3(1), vec3<float>(0.25f, 0.5f, 0.75f)) << "the value stays";
}

// A vertex or extra colour has no map whose sampler and transform could be written.
TEST_F(ChannelWriters, SourcesWithoutAMapWriteNothing) {
    ParameterValues values(mSet);
    values.ClearDirty();
    const auto colorIndices = Indices(1);
    const auto floatIndices = Indices(0);
    for (auto kind : {ColorSource::SourceExtra, ColorSource::SourceVertex}) {
        UpdateColorSourceValues(*mContext, values, ColorSource(kind), colorIndices.data(), kStart);
    }
    // Asking for scaling makes no difference here, as a vertex scalar has no literal to scale.
    UpdateFloatSourceValues(*mContext, values, FloatSource(FloatSource::SourceVertex), floatIndices.data(),
                            kStart, true, false);
    // Without a map the bump writer must return early. The last argument is false, which for a
    // real map would also write the texel offset.
    UpdateBumpMapValues(*mContext, values, nullptr, kBumpIndices.data(), 1, false);
    EXPECT_THAT(Written(values), testing::IsEmpty());
}

TEST_F(ChannelWriters, LiteralScalarsAreScaledOnlyAsBumpAmounts) {
    struct Case {
        bool scale, invert;
        float expected;
    };
    const auto indices = Indices(0);
    // Inversion counts only together with scaling: 0.3 becomes 0.003 or -0.003 when scaled, but
    // stays 0.3 when invert is set alone.
    for (const Case c : {Case{true, false, 0.3f * 0.01f}, Case{true, true, 0.3f * -0.01f},
                         Case{false, true, 0.3f}, Case{false, false, 0.3f}}) {
        ParameterValues values(mSet);
        values.ClearDirty();
        UpdateFloatSourceValues(*mContext, values, FloatSource(0.3f), indices.data(), kStart, c.scale,
                                c.invert);
        EXPECT_THAT(Written(values), testing::ElementsAre(0)) << c.scale << c.invert;
        EXPECT_FLOAT_EQ(values.AsFloat(0), c.expected) << c.scale << c.invert;
    }
}

TEST_F(ChannelWriters, AMappedScalarMarksItsValueOnlyAtAnIndexAboveZero) {
    ParameterValues values(mSet);
    values.ClearDirty();
    auto indices = Indices(0);
    // The value's entry names parameter 0, so it is left unmarked, and without scaling the adjust
    // factor at 7 is not written either.
    UpdateFloatSourceValues(*mContext, values, FloatSource(mMap.Get()), indices.data(), kStart, false, false);
    EXPECT_THAT(Written(values), testing::ElementsAre(2, 3, 4, 5, 6));

    // The adjust factor follows the map's own invert flag, not the argument.
    mSet.Add(new AParameter(Intern(L"late"), EType::Float, 0));
    // New values are built after the set has grown, so that index 9 exists in them. The fixture is
    // constructed anew for each test, so the extra parameter does not reach the others.
    ParameterValues wider(mSet);
    wider.ClearDirty();
    indices[kStart] = 9;
    // This call changes two things at once: the value's entry now names parameter 9, and scaling
    // is on. Hence both 9 and 7 join the five map entries.
    UpdateFloatSourceValues(*mContext, wider, FloatSource(mMap.Get()), indices.data(), kStart, true, false);
    EXPECT_THAT(Written(wider), testing::ElementsAre(2, 3, 4, 5, 6, 7, 9));
    EXPECT_EQ(wider.AsFloat(9), -10.0f);
    EXPECT_EQ(wider.AsFloat(7), -0.01f);
    // The map's flag and the argument are opposed in both calls: inverted map with false gave
    // -0.01, plain map with true gives 0.01. A writer that used the argument would get both signs
    // wrong.
    mMap->Invert(false);
    UpdateFloatSourceValues(*mContext, wider, FloatSource(mMap.Get()), indices.data(), kStart, true, true);
    EXPECT_EQ(wider.AsFloat(7), 0.01f);
}

TEST_F(ChannelWriters, AHeightMapWritesItsTexelSizeAndANormalMapNone) {
    ParameterValues values(mSet);
    values.ClearDirty();
    // Width and height differ, so that swapping them in the texel offset would show.
    const AutoPtr<TextureInstance> map = MapOfSize(512, 256);
    map->SamplerState(mSampler);
    UpdateBumpMapValues(*mContext, values, map, kBumpIndices.data(), 1, true);
    EXPECT_THAT(Written(values), testing::ElementsAre(2, 3, 4));
    EXPECT_EQ(values.AsTexture(2), map.Get());
    EXPECT_EQ(values.AsSampler(3), mSampler.Get());

    // The same map is written again on purpose. Its sampler and transform are unchanged and stay
    // unmarked, which leaves the texture and the newly written offset, so this list depends on the
    // call before.
    UpdateBumpMapValues(*mContext, values, map, kBumpIndices.data(), 1, false);
    EXPECT_THAT(Written(values), testing::ElementsAre(2, 8)) << "a texture is marked even when held already";
    EXPECT_EQ(values.AsFloat2(8), vec2<float>(1.0f / 512, 1.0f / 256));

    // A map without a raster of its own takes the fallback size rather than dividing by a missing one.
    UpdateBumpMapValues(*mContext, values, mMap, kBumpIndices.data(), 1, false);
    // Only x proves the fallback, going from 1/512 to 1/256; y was 1/256 already.
    EXPECT_EQ(values.AsFloat2(8), vec2<float>(1.0f / 256, 1.0f / 256));
}

TEST(ChannelNames, ThePrefixIsFollowedDirectlyByTheSuffix) {
    EXPECT_EQ(NameBuilder(L"BumpMap2", L"IsNormal").View(), L"BumpMap2IsNormal");
    // A null suffix is accepted and adds nothing, leaving the prefix by itself.
    EXPECT_EQ(NameBuilder(L"Diffuse", nullptr).View(), L"Diffuse");
}

TEST_F(ChannelWriters, AShadowLightCountsOnlyInASchemeThatListsLights) {
    GraphicScheme scheme;
    scheme.UnlimitedLightEnable(true);
    LightSet set;
    // The count is set by hand on a set that holds no lights, so that set and scheme disagree.
    set.mShadowedCount = 1;
    scheme.ActivateLightSet(&set);
    EXPECT_FALSE(hasShadowLight(scheme)) << "no lights, whatever the set says";

    const AutoPtr<LightInstance> plain = new LightInstance(ELightType::Point, false);
    const AutoPtr<LightInstance> shadowed = new LightInstance(ELightType::Spot, true);
    scheme.AddInstance(plain);
    EXPECT_FALSE(hasShadowLight(scheme));
    scheme.AddInstance(shadowed);
    EXPECT_TRUE(hasShadowLight(scheme));

    // An active set answers for the scheme.
    scheme.GetSortedInstanceTable();
    LightSet plainOnly;
    // A set refers to lights by their index in the scheme's sorted order, so the index is asked
    // for after the table call above, whose result is not needed.
    plainOnly.Add(scheme.GetSortedIndex(plain));
    plainOnly.SortIndices(scheme);
    scheme.ActivateLightSet(&plainOnly);
    // The next check means something only if the scheme took the set. Without an active set the
    // shadowed spot light, still in the scheme, would make the answer true.
    ASSERT_EQ(scheme.ActivateLightSet(), &plainOnly);
    EXPECT_FALSE(hasShadowLight(scheme));
    // plainOnly is declared after scheme and is destroyed before it, so it is detached here and
    // the scheme is not left with a pointer to a dead set.
    scheme.ActivateLightSet(nullptr);

    // The result points at the light's own properties and is not a copy, so it is valid no longer
    // than the light.
    EXPECT_EQ(getProperties(plain), &plain->LightProperties());
    // Null is an ordinary answer, for the ambient shader as for a null argument, so callers must
    // test the result before using it.
    EXPECT_EQ(getProperties(scheme.AmbientShader()), nullptr);
    EXPECT_EQ(getProperties(nullptr), nullptr);
}

} // namespace
} // namespace Vyr::Test
