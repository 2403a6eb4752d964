/*
 * Bakes procedural texture functions through BuildProceduralTexture on a test device and compares
 * the texels with what the functions return. Data builds a request, Bake runs it and leaves the
 * mapping in mMapping, and ExpectShows inverts that mapping to find the point behind each texel,
 * so it fits only the texture baked last. Probe turns positions into colours and counts its runs,
 * which tells a texture that was filled again from one that was shared. Other tests cover the kind
 * of texture, failures, and baking through a texture instance.
 */
#include "proctex/Functions.h"
#include "support/SystemFixture.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/proctex/ProceduralTexture.h"
#include "vyr/proctex/functions/CheckerTexture.h"
#include "vyr/proctex/functions/GradientTexture.h"
#include "vyr/proctex/functions/NoiseTexture.h"
#include "vyr/proctex/functions/TileTexture.h"
#include "vyr/proctex/functions/WoodTexture.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <tbb/task_arena.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace Vyr::Devices {
namespace {

using Test::Diag, Test::IsNear, Test::KeyOf, Test::Make;
using testing::ElementsAre;
using Color = vec4<float>;
using Point = vec3<float>;
using Bytes = std::vector<std::uint8_t>;

/// Shows the point at which it is evaluated, after its transform.
class Probe : public ATextureFunction {
public:
    explicit Probe(ETextureFunctionType type = ETextureFunctionType::Texture3D)
        : ATextureFunction(Intern(L"Probe"), type) {}

    // A texel's colour reads as a position: the point in function space, with an alpha of 1.
    Color Evaluate(const Point& point) const override { return {ToFunctionSpace(point), 1}; }
    // With hasKey cleared there is no key, so neither this function nor a parent that nests it can
    // share a texture.
    bool CreateKey(StringBuilder& key) const override { return hasKey && ATextureFunction::CreateKey(key); }

    bool hasKey = true;
    int runs = 0;

private:
    // A request that is served by an existing texture starts no run and leaves the count alone.
    void StartEvaluationImp(const vec2<int>&, AVirtualDevice&) override { ++runs; }
};

/// Hands each point to its inner function alone, as a function without a batch path is filled.
class PointByPoint : public ATextureFunction {
public:
    explicit PointByPoint(ATextureFunction* inner)
        : ATextureFunction(Intern(L"PointByPoint"), inner->Type()), mInner(inner) {}

    // The point goes on untouched. A transform set on this wrapper would have no effect here; the
    // inner function applies its own.
    Color Evaluate(const Point& point) const override { return mInner->Evaluate(point); }
    // Without a key, a bake of the wrapper cannot be answered with a texture made earlier.
    bool CreateKey(StringBuilder&) const override { return false; }
    int SubTextureCount() const override { return 1; }
    ATextureFunction* SubTextureFunction(int index) const override {
        return index == 0 ? mInner.Get() : nullptr;
    }

private:
    AutoPtr<ATextureFunction> mInner;
};

class BakingTest : public Test::DeviceTest {
protected:
    // The default domain is 4 by 1 by 0.5 units and starts off the origin, so a mapping that drops
    // the offset or mixes up the axes shows. Texel and ExpectShows read texels as four floats and
    // need this format; read access lets the tests map the result.
    static ProceduralTextureData Data(ATextureFunction* function, const vec3<int>& size = {8, 4, 2}) {
        ProceduralTextureData data(function, size, 0, false, EFORMAT_R32G32B32A32_FLOAT);
        data.ReadAccess(true);
        data.SetTextureDomain({-1, 2, 0}, {3, 3, 0.5f});
        return data;
    }

    AutoPtr<ASimpleTexture> Bake(const ProceduralTextureData& data) {
        // Starts from the identity, so that no mapping of an earlier bake can pass for the result
        // of this one.
        mMapping = Identity();
        return BuildProceduralTexture(*mDevice, data, mMapping);
    }

    /// Counts rows from the bottom, as texture coordinates do.
    static Color Texel(ASimpleTexture& texture, const vec3<int>& at, int mip = 0, int face = 0) {
        const AutoPtr<AMappableRaster> raster =
            texture.FaceRaster(ASimpleTexture::SubTextureIndex(mip, face, texture.MipLevels()));
        const MappedRaster mapped(*raster, EAccessFlags::Read);
        // Rows are stored from the top: in a level 4 texels high, at.y = 0 reads row 3. The cast
        // holds only for texels of four floats.
        return reinterpret_cast<const Color*>(mapped.Row(texture.LevelSize(mip).y - 1 - at.y, at.z))[at.x];
    }

    /// Each texel must hold what the function gives for the point that the mapping takes to it.
    void ExpectShows(ASimpleTexture& texture, const ATextureFunction& function) const {
        const vec3<int> size = texture.LevelSize(0);
        // Splits i into x, y and slice: with a size of 8 by 4 by 2, i = 43 is x = 3, y = 5 % 4 =
        // 1, slice 1.
        for (int i = 0; i < size.x * size.y * size.z; ++i) {
            const vec3<int> at(i % size.x, i / size.x % size.y, i / size.x / size.y);
            // The mapping takes points to texture coordinates, so its inverse takes a texel's
            // centre back. In the default domain, with no root transform, texel (0, 0, 0) of 8 by
            // 4 by 2 has the coordinates (0.0625, 0.125, 0.25) and shows the point (-0.75, 2.125,
            // 0.125).
            const Point point = (Inverse(mMapping) * vec4((Point(at) + 0.5f) / Point(size), 1.0f)).xyz();
            // A failed ASSERT leaves only this helper, at the first wrong texel; the calling test
            // goes on.
            ASSERT_THAT(Texel(texture, at), IsNear(function.Evaluate(point), 2e-4)) << "texel " << i;
        }
    }

    /// The bytes of the first level, row by row.
    static Bytes Pixels(ASimpleTexture& texture) {
        const vec3<int> size = texture.LevelSize(0);
        // Counts the texels alone. A mapped row may be followed by padding, whose bytes say
        // nothing about the picture and must stay out of the comparison.
        const auto rowBytes =
            static_cast<std::size_t>(size.x * AFormatConvertor::BytesPerPixel(texture.Format()));
        const AutoPtr<AMappableRaster> raster = texture.FaceRaster(0);
        const MappedRaster mapped(*raster, EAccessFlags::Read);
        Bytes pixels;
        for (int slice = 0; slice < size.z; ++slice) {
            for (int row = 0; row < size.y; ++row) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(mapped.Row(row, slice));
                pixels.insert(pixels.end(), bytes, bytes + rowBytes);
            }
        }
        return pixels;
    }

    // Written by Bake and read by ExpectShows: bake a texture and check it before the next bake.
    mat4<float> mMapping;
};

// Noise is evaluated a row at a time. Each texel must hold exactly what the point alone gives, in a format
// that shows every bit of it and in one that packs it.
TEST_F(BakingTest, NoiseFilledByTheRowEqualsNoiseFilledPointByPoint) {
    using EType = NoiseTexture::EType;
    const auto veins = Make<NoiseTexture>([](auto& t) {
        t.Type(EType::Turbulence);
        t.Phase(0.6f);
        t.Transform(Scale({3, 1, 2}));
    });
    // None of these gives the root a transform. The wrapper used below would not carry it, and the
    // two bakes would then differ in their mappings.
    const std::function<void(NoiseTexture&)> kSetUps[] = {
        [](auto&) {},
        [](auto& t) {
            t.Type(EType::Fractal);
            t.Levels(4.5f);
            t.Threshold(0.3f, 0.7f);
        },
        [&](auto& t) {
            t.Type(EType::Turbulence);
            t.Phase(-2.25f);
            t.Size(0.3f);
            t.Color2(veins);
        },
        [](auto& t) { t.Type(static_cast<EType>(3)); },
    };
    for (const EFormat format : {EFORMAT_R32G32B32A32_FLOAT, EFORMAT_R8G8B8A8_UNORM}) {
        for (const auto& setUp : kSetUps) {
            const auto noise = Make<NoiseTexture>(setUp);
            ProceduralTextureData data = Data(noise, {100, 7, 3});
            data.Format(format);
            data.SetTextureDomain({-1.3f, 2, 0}, {5, 3.1f, 0.9f});
            const Bytes byRow = Pixels(*Bake(data));
            // The same request with only the function wrapped, so that any difference in the bytes
            // comes from the way the rows are filled. The wrapper keeps the noise alive through
            // its AutoPtr.
            data.TextureFunction(new PointByPoint(noise));
            EXPECT_EQ(byRow, Pixels(*Bake(data))) << format;
        }
    }
}

TEST_F(BakingTest, TheMappedTextureEqualsTheFunctionOnOneThreadAndOnEight) {
    // One function fills two slots, and each has a transform that does not commute with the root's.
    const auto grain = Make<NoiseTexture>([](auto& t) { t.Transform(Scale({3, 1, 2})); });
    const auto knots = Make<NoiseTexture>([&](auto& t) { t.Color1(grain); });
    const auto wood = Make<WoodTexture>([&](auto& t) {
        t.Color1(grain);
        t.Color2(knots);
    });
    wood->Transform(Multiply(Translation({1, 0, 0, 0}), EulerRotation({0.3f, 0.5f, 0.7f})));
    // Taken after the transform is set, since the key spells out the transform too.
    const std::string key = KeyOf(*wood);

    for (const int threads : {1, 8}) {
        const auto texture = tbb::task_arena(threads).execute([&] { return Bake(Data(wood, {8, 16, 2})); });
        EXPECT_EQ(texture->TextureType(), ETextureType::Volume);
        ExpectShows(*texture, *wood);
        // Baking moves the root's transform into the mapping. The function must come out of it as
        // it went in, or its next request would be looked up under another key.
        EXPECT_EQ(KeyOf(*wood), key);
    }
}

TEST_F(BakingTest, WideRowsAreFilledToTheirLastTexel) {
    const AutoPtr<Probe> probe = new Probe;
    ProceduralTextureData data = Data(probe, {160, 2, 2});
    // 160 texels over 5 units put the last centre at x = 4.984375; a row filled only in part would
    // not show that there.
    data.SetTextureDomain({0, 0, 0}, {5, 1, 1});
    ExpectShows(*Bake(data), *probe);
}

TEST_F(BakingTest, TheRootTransformIsInTheMappingUnlessDisabledOrSingular) {
    const AutoPtr<Probe> probe = new Probe;
    probe->Transform(Translation({100, 0, 0, 0}));
    ProceduralTextureData data = Data(probe);
    data.DisableTransformations(true);
    // Compared with a probe that has no transform: had the translation been used, x would be off
    // by 100.
    ExpectShows(*Bake(data), *Make<Probe>());

    // A scale of 0 in z cannot be inverted. The mapping must then hold the domain alone, which
    // ExpectShows can invert, and the texels show the transformed points with z = 0.
    probe->Transform(Scale({2, 1, 0}));
    ExpectShows(*Bake(Data(probe)), *probe);
}

TEST_F(BakingTest, TheDomainDecidesTheKindAndTheMapping) {
    ProceduralTextureData data = Data(new Probe, {8, 4, 1});
    EXPECT_EQ(Bake(data)->TextureType(), ETextureType::Texture2D);

    data.Dimensions({8, 4, 2});
    // The domain has no depth, so the result is flat although two slices are asked for.
    data.SetTextureDomain({1, 0, 5}, {11, 1, 5});
    data.MinimumDPI(2);
    EXPECT_EQ(Bake(data)->TextureType(), ETextureType::Texture2D);
    // At 2 texels a unit, 8 texels cover 4 units, so the width of 10 is cut to 4 and x = 5 lands
    // on (5 - 1) / 4 = 1. The depth of 0 counts as 1, which takes z = 6 to 1.
    EXPECT_EQ(mMapping * Color(5, 1, 6, 1), Color(1));

    Bake(Data(new CheckerTexture));
    // The checker repeats over the unit square, so the domain in the request leaves its mapping
    // alone.
    EXPECT_EQ(mMapping, Identity());

    data.MinimumDPI(0);
    // An extent that is no number is reported, but a texture is still made.
    data.SetTextureDomain({}, {std::numeric_limits<float>::quiet_NaN(), 2, 2});
    EXPECT_TRUE(Bake(data));
    EXPECT_THAT(Messages(), ElementsAre("Invalid scale factor"));
}

TEST_F(BakingTest, CubesAreFilledOnEveryFaceAndLevel) {
    const auto cube = Bake(Data(new Probe(ETextureFunctionType::TextureCube), {2, 7, 7}));
    // Only the width of 2 counts for a cube; the two sevens are ignored.
    ASSERT_EQ(cube->LevelSize(0), vec3(2, 2, 1));
    for (int face = 0; face < 6; ++face) {
        // Level 1 is a single texel, whose centre looks straight along the face's axis. Face 3
        // thus shows -1 in component 3 / 2 = 1, which is y.
        EXPECT_EQ(Texel(*cube, {}, 1, face)[face / 2], face % 2 == 0 ? 1 : -1) << face;
    }
}

TEST_F(BakingTest, OnlyEqualRequestsShareATexture) {
    const AutoPtr<Probe> probe = new Probe;
    // Held to the end of the test, so that no later texture can get its address and pass for it.
    const auto first = Bake(Data(probe));
    EXPECT_EQ(Bake(Data(probe)).Get(), first.Get());
    EXPECT_EQ(probe->runs, 1);

    // Each entry changes one setting of a fresh request. Swapping width and height keeps the
    // number of texels, and a minimum of 4 texels a unit cuts the domain's 4 units in x to 2.
    void (*const kChanges[])(ProceduralTextureData&) = {
        [](auto& data) {
            data.Dimensions({8, 4, 4});
        },
        [](auto& data) {
            data.Dimensions({4, 8, 2});
        },
        [](auto& data) { data.Mipmaps(1); },
        [](auto& data) { data.ReadAccess(false); },
        [](auto& data) { data.Usage(EResourceUsage::Dynamic); },
        [](auto& data) { data.Format(EFORMAT_R8G8B8A8_UNORM); },
        [](auto& data) { data.MinimumDPI(4); },
    };
    for (const auto change : kChanges) {
        ProceduralTextureData data = Data(probe);
        change(data);
        EXPECT_NE(Bake(data).Get(), first.Get());
    }

    probe->hasKey = false;
    const auto parent = Make<CheckerTexture>([&](auto& t) { t.Color1(probe); });
    // Both textures live until the comparison is done, so different textures must have different
    // addresses.
    EXPECT_NE(Bake(Data(parent)).Get(), Bake(Data(parent)).Get());
}

TEST_F(BakingTest, FunctionsThatPrepareForARunAreFoundAgain) {
    // The flags go in from the highest position to the lowest. If a run reordered them and the key
    // showed it, the second request would miss the first texture.
    const auto gradient = Make<GradientTexture>([](auto& t) {
        t.AddFlag(1, Color(1), GradientTexture::EInterpolation::Solid);
        t.AddFlag(0, Color(0), GradientTexture::EInterpolation::Solid);
        t.NoiseThresholdSmooth(1);
    });
    const auto tiles = Make<TileTexture>([](auto& t) { t.Transform(Scale({2, 3, 1})); });
    gradient->Transform(Scale({4, 4, 1}));
    const auto both = Make<CheckerTexture>([&](auto& t) {
        t.Color1(gradient);
        t.Color2(tiles);
    });
    const auto first = Bake(Data(both));
    EXPECT_EQ(Bake(Data(both)).Get(), first.Get());
}

TEST_F(BakingTest, FailuresGiveNoTextureAndLeaveNoneBehind) {
    const AutoPtr<Probe> probe = new Probe;
    Diag(mDevice).FailCalls("CreateTexture");
    EXPECT_FALSE(Bake(Data(probe)));
    EXPECT_THAT(Messages(),
                testing::Contains("Unable to acquire texture resource to generate a 3D procedural texture."));
    Diag(mDevice).FailCalls("CreateTexture", false);

    // The device can make a compressed texture, but nothing can fill one.
    ProceduralTextureData data = Data(probe, {8, 4, 1});
    data.Format(EFORMAT_X1_UNORM);
    // Messages() hands out only what is new, so the second attempt must fail and report afresh. A
    // texture left behind unfilled would be found and returned instead.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(Bake(data));
        EXPECT_THAT(Messages(), ElementsAre("Currently not supported"));
    }

    data.Format(EFORMAT_UNKNOWN);
    EXPECT_FALSE(Bake(data));
    EXPECT_THAT(Messages(),
                ElementsAre("Unable to find a raster format to generate a 2D procedural texture."));
}

TEST_F(BakingTest, AnInstanceHandsTheMappingToItsParameterAndIsBakedOnce) {
    constexpr std::string_view kSource = "float4x4 gMapping; technique11 T { pass P {} }";
    const AutoPtr<IRenderEffect> effect = AcquireEffect(mDevice, kSource.data(), kSource.size());
    const AutoPtr<EffectInstance> effectInstance = effect->NewInstance();
    struct WideMesh : SimpleMesh {
        void GetTextureDomain(Point& minimum, Point& maximum) const override {
            minimum = {};
            maximum = {2, 4, 8};
        }
    };
    const AutoPtr<SimpleMesh> geometry = new WideMesh;

    const AutoPtr<Probe> probe = new Probe;
    const AutoPtr<TextureInstance> instance = new TextureInstance;
    instance->AddIDeleteAttachment(ProceduralTextureData::InterfaceID(),
                                   new ProceduralTextureData(Data(probe)));
    // A zero in any place makes the size no request: the width stays at the data's 8 instead of
    // 16, and the data stays attached for the real bake below.
    for (const vec3<int> none : {vec3<int>(0, 0, 0), vec3<int>(16, 0, 1), vec3<int>(16, 16, 0)}) {
        BuildProceduralTexture(*mDevice, instance, nullptr, effectInstance, none);
        EXPECT_EQ(instance->TheTexture()->Width(), 8) << none.x << " " << none.y << " " << none.z;
    }
    EXPECT_EQ(instance->Transform(), Identity());

    // Ties the instance to parameter 0, gMapping, which is the effect's only one.
    instance->AddIDeleteAttachment(ParameterDependencyInfo::InterfaceID(), new ParameterDependencyInfo(0));
    // One texel across is a size like any other.
    BuildProceduralTexture(*mDevice, instance, geometry, effectInstance, {1, 16, -1});
    EXPECT_EQ(instance->TheTexture()->Width(), 1);
    EXPECT_EQ(instance->TheTexture()->Height(), 16);
    // The mesh's domain of 2 by 4 by 8 units replaces the one in the data, hence 1/2, 1/4 and 1/8.
    EXPECT_EQ(instance->Transform(), Scale({0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(effectInstance->Values().AsMatrix(0), instance->Transform());
    // The request is gone once it has been baked, so a later call has nothing to bake again.
    EXPECT_EQ(ProceduralTextureData::AttachedTo(*instance), nullptr);
}

TEST_F(BakingTest, AnUnbakedInstanceHasTheAverageOfItsFunction) {
    const AutoPtr<TextureInstance> instance = new TextureInstance;
    instance->AddIDeleteAttachment(
        ProceduralTextureData::InterfaceID(),
        new ProceduralTextureData(new CheckerTexture, {8, 8, 1}, 0, false, EFORMAT_R8G8B8A8_UNORM));
    // The distance is taken over all three channels. Rounding 0.5 to 128 of 255 would put each
    // channel 0.002 off, 0.0034 in all, which the tolerance admits.
    EXPECT_THAT(instance->GetTextureAverageColor(*mDevice, false).xyz(), IsNear(vec3(0.5f), 1e-2));
}

} // namespace
} // namespace Vyr::Devices
