// The Marvane material as a value: its ranges, defaults, copies and compute flags, and the key that names
// the effect of its configuration.

#include "materials/MarvaneSupport.h"
#include "support/SystemFixture.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/textures/TextureInstance.h"

#include <cmath>
#include <functional>
#include <limits>

namespace Vyr::Test {
namespace {

using namespace Devices;

using MarvaneMaterialTest = SystemTest;

std::string KeyOf(MarvaneMaterial& material) {
    return ToUtf8(MarvaneMaterialAccess::Key(material)->View());
}

TEST_F(MarvaneMaterialTest, SettersKeepWhatIsOutOfRangeAndMarkWhatTheyTake) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    struct Row {
        const char* what;
        std::function<void(MarvaneMaterial&)> set;
        bool accepted;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {"roughness 1.5", [](MarvaneMaterial& m) { m.SurfaceRoughness(FloatSource(1.5f)); }, false},
        {"roughness NaN", [&](MarvaneMaterial& m) { m.SurfaceRoughness(FloatSource(nan)); }, false},
        {"mapped roughness", [&](MarvaneMaterial& m) { m.SurfaceRoughness(FloatSource(map.Get())); }, true},
        {"albedo above 1", [](MarvaneMaterial& m) { m.SurfaceAlbedo(ColorSource(vec3<float>(1, 1.1f, 1))); },
         false},
        {"reflectance 0.08", [](MarvaneMaterial& m) { m.OpaqueReflectance(FloatSource(0.08f)); }, true},
        {"reflectance 0.081", [](MarvaneMaterial& m) { m.OpaqueReflectance(FloatSource(0.081f)); }, false},
        {"top reflectance 0.09", [](MarvaneMaterial& m) { m.LayeredTopReflectance(FloatSource(0.09f)); },
         false},
        {"index 0", [](MarvaneMaterial& m) { m.TransparentIndexOfRefraction(FloatSource(0.0f)); }, false},
        {"index 2.5", [](MarvaneMaterial& m) { m.TransparentIndexOfRefraction(FloatSource(2.5f)); }, true},
        {"index 2.6", [](MarvaneMaterial& m) { m.TransparentIndexOfRefraction(FloatSource(2.6f)); }, false},
        {"distance 0", [](MarvaneMaterial& m) { m.TransparentAbsorptionDistance(FloatSource(0.0f)); }, false},
        {"distance 0.001", [](MarvaneMaterial& m) { m.TransparentAbsorptionDistance(FloatSource(0.001f)); },
         true},
        {"depth -1", [](MarvaneMaterial& m) { m.OpaqueTranslucentDepth(-1); }, false},
        {"depth 0", [](MarvaneMaterial& m) { m.OpaqueTranslucentDepth(0); }, true},
        {"luminance -0.5", [](MarvaneMaterial& m) { m.OpaqueEmissiveLuminance(-0.5f); }, false},
        {"unknown type",
         [](MarvaneMaterial& m) { m.MaterialType(static_cast<MarvaneMaterial::MaterialTypeEnum>(9)); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MarvaneMaterial material;
        const MarvaneMaterial before = material;
        const std::string key = KeyOf(material);
        ASSERT_FALSE(material.IsDirty());
        row.set(material);
        EXPECT_EQ(material.IsDirty(), row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(material.SurfaceRoughness(), before.SurfaceRoughness());
            EXPECT_EQ(material.OpaqueReflectance(), before.OpaqueReflectance());
            EXPECT_EQ(material.TransparentIndexOfRefraction(), before.TransparentIndexOfRefraction());
            EXPECT_EQ(material.OpaqueTranslucentDepth(), before.OpaqueTranslucentDepth());
            EXPECT_EQ(KeyOf(material), key);
        }
    }
    // An unknown type is taken, and reported when the key leaves out its part.
    MarvaneMaterial unknown;
    unknown.MaterialType(static_cast<MarvaneMaterial::MaterialTypeEnum>(9));
    EXPECT_EQ(KeyOf(unknown), "MVME_GGX_albedo_anisoZeroLiterial");
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::EndsWith("kept: SurfaceRoughness"),
                                                 "Marvane material: Unknown material type."));
}

TEST_F(MarvaneMaterialTest, InstanceOnlySettersLeaveTheMaterialClean) {
    MarvaneMaterial material;
    material.UsePhysicallyBasedDiffuse(false);
    material.GlazingBackfaceCulling(true);
    EXPECT_FALSE(material.IsDirty());
    EXPECT_FALSE(material.UsePhysicallyBasedDiffuse());
    EXPECT_TRUE(material.GlazingBackfaceCulling());
}

TEST_F(MarvaneMaterialTest, ComputeFlagsFollowTheFields) {
    MarvaneMaterial material;
    material.SurfaceCutout(FloatSource(0.99f));
    material.OpaqueTranslucentDepth(0);
    material.OpaqueEmissiveLuminance(2);
    material.SurfaceBumpMap(new BumpMap(nullptr));
    KeyOf(material);
    EXPECT_TRUE(material.CutoutInUse());
    EXPECT_FALSE(material.TranslucencyInUse());
    EXPECT_TRUE(material.EmissionInUse());
    EXPECT_TRUE(material.BumpMapInUse());
    EXPECT_FALSE(material.BottomBumpMapInUse());
    EXPECT_FALSE(material.IsDirty());
    material.SurfaceCutout(FloatSource(1.0f));
    KeyOf(material);
    EXPECT_FALSE(material.CutoutInUse());
}

// A copy has bump maps of its own; the source, which is const, keeps both of its own.
TEST_F(MarvaneMaterialTest, CopiesHaveTheirOwnBumpMapsAndLeaveTheSourceWhole) {
    const AutoPtr<TextureInstance> heights = new TextureInstance;
    MarvaneMaterial source;
    source.MaterialType(MarvaneMaterial::Layered);
    source.SurfaceBumpMap(new BumpMap(heights));
    auto* bottom = new BumpMap(heights);
    bottom->Scale({2, 3});
    source.LayeredBottomBumpMap(bottom);

    const MarvaneMaterial copy(source);
    MarvaneMaterial assigned;
    assigned.SurfaceBumpMap(new BumpMap(nullptr));
    assigned = source;
    for (const MarvaneMaterial* material : {&copy, static_cast<const MarvaneMaterial*>(&assigned)}) {
        ASSERT_TRUE(material->SurfaceBumpMap());
        ASSERT_TRUE(material->LayeredBottomBumpMap());
        EXPECT_NE(material->SurfaceBumpMap(), source.SurfaceBumpMap());
        EXPECT_NE(material->LayeredBottomBumpMap(), source.LayeredBottomBumpMap());
        EXPECT_EQ(material->LayeredBottomBumpMap()->Texture(), heights.Get());
        EXPECT_EQ(material->LayeredBottomBumpMap()->Scale(), vec2<float>(2, 3));
        EXPECT_EQ(material->MaterialType(), MarvaneMaterial::Layered);
    }
    EXPECT_EQ(source.LayeredBottomBumpMap(), bottom);
    EXPECT_TRUE(source.SurfaceBumpMap());
}

TEST_F(MarvaneMaterialTest, ResetRestoresTheDefaults) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Layered);
    material.LayeredBottomBumpMap(new BumpMap(nullptr));
    material.LayeredBumpIsNormal(true);
    material.SurfaceRoughness(FloatSource(0.7f));
    material.TilingSubMaterial(true, true, true);
    material.Reset();
    EXPECT_FALSE(material.IsDirty());
    EXPECT_EQ(material.LayeredBottomBumpMap(), nullptr);
    EXPECT_FALSE(material.LayeredBumpIsNormal());
    EXPECT_EQ(material.SurfaceRoughness(), FloatSource(0.1f));
    EXPECT_FALSE(material.IsTiled());
    EXPECT_EQ(KeyOf(material), "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff");
}

// ---- the key ----------------------------------------------------------------------------------------------

struct KeyRow {
    const char* what;
    std::function<void(MarvaneMaterial&, TextureInstance*)> set;
    const char* key;
};

TEST_F(MarvaneMaterialTest, TheKeyNamesWhatShapesTheGraph) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const KeyRow rows[] = {
        {"default", [](MarvaneMaterial&, TextureInstance*) {},
         "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff"},
        {"tiled random metal",
         [](MarvaneMaterial& m, TextureInstance* t) {
             m.TilingSubMaterial(true, false, true);
             m.MaterialType(MarvaneMaterial::Metal);
             m.SurfaceMicrofacetType(MarvaneMaterialBase::Beckmann);
             m.SurfaceRoughness(FloatSource(t));
         },
         "MVME_Tiled_Random_Beckmann_albedo_roughMap_anisoZeroLiterial_Metal_Ref"},
        {"round corner untiled",
         [](MarvaneMaterial& m, TextureInstance*) { m.TilingSubMaterial(false, true, false); },
         "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff"},
        {"literal anisotropy",
         [](MarvaneMaterial& m, TextureInstance*) { m.SurfaceAnisotropy(FloatSource(0.3f)); },
         "MVME_GGX_albedo_anisoNonZeroLiterial_Opaque_diff"},
        {"mapped anisotropy",
         [](MarvaneMaterial& m, TextureInstance* t) { m.SurfaceAnisotropy(FloatSource(t)); },
         "MVME_GGX_albedo_anisoMap_Opaque_diff"},
        {"vertex roughness",
         [](MarvaneMaterial& m, TextureInstance*) {
             m.SurfaceRoughness(FloatSource(FloatSource::SourceVertex));
         },
         "MVME_GGX_albedo_rough_anisoZeroLiterial_Opaque_diff"},
        {"mapped cut-out", [](MarvaneMaterial& m, TextureInstance* t) { m.SurfaceCutout(FloatSource(t)); },
         "MVME_GGX_albedo_anisoZeroLiterial_cutoutMap_Opaque_diff"},
        {"mapped opaque reflectance",
         [](MarvaneMaterial& m, TextureInstance* t) { m.OpaqueReflectance(FloatSource(t)); },
         "MVME_GGX_albedo_anisoZeroLiterial_OpaquerefMap_diff"},
        {"extra albedo, bump heights",
         [](MarvaneMaterial& m, TextureInstance*) {
             m.SurfaceAlbedo(ColorSource(ColorSource::SourceExtra));
             m.SurfaceBumpMap(new BumpMap(nullptr));
         },
         "MVME_GGX_BumpHeight_albedo_ColorExtra_anisoZeroLiterial_Opaque_diff"},
        {"opaque translucency and emission",
         [](MarvaneMaterial& m, TextureInstance* t) {
             m.OpaqueTranslucentDepth(0.5f);
             m.OpaqueEmissiveLuminance(2);
             m.OpaqueEmissiveWeight(ColorSource(t));
         },
         "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff_transl_emiss_ColorMap"},
        {"layered",
         [](MarvaneMaterial& m, TextureInstance* t) {
             m.MaterialType(MarvaneMaterial::Layered);
             m.LayeredFraction(FloatSource(t));
             m.LayeredBottomMicrofacetType(MarvaneMaterialBase::Beckmann);
             m.LayeredBottomReflectance(ColorSource(ColorSource::SourceVertex));
             m.LayeredBottomBumpMap(new BumpMap(nullptr));
             m.LayeredBumpIsNormal(true);
         },
         "MVME_GGX_albedo_anisoZeroLiterial_Layered_diff_fracMap_Beckmann_ref_ColorVertex_BotBumpNormal"},
        {"transparent",
         [](MarvaneMaterial& m, TextureInstance* t) {
             m.MaterialType(MarvaneMaterial::Transparent);
             m.TransparentIndexOfRefraction(FloatSource(t));
         },
         "MVME_GGX_albedo_anisoZeroLiterial_Transp_absor_iorMap"},
        {"glazing reflectance map",
         [](MarvaneMaterial& m, TextureInstance* t) {
             m.MaterialType(MarvaneMaterial::Glazing);
             m.GlazingReflectance(ColorSource(t));
         },
         "MVME_GGX_albedo_anisoZeroLiterial_Glazing_ColorMap"},
        {"ambient", [](MarvaneMaterial& m, TextureInstance*) { m.DefaultEnvironmentShading(0.5f); },
         "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff_ambLit"},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.what);
        MarvaneMaterial material;
        row.set(material, map);
        EXPECT_EQ(KeyOf(material), row.key);
    }
}

// Configurations whose graphs differ have keys that differ.
TEST_F(MarvaneMaterialTest, DifferentGraphsHaveDifferentKeys) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    using Set = std::function<void(MarvaneMaterial&)>;
    struct Pair {
        const char* what;
        Set first, second;
    };
    const Pair pairs[] = {
        {"a literal cut-out below 1 clips", [](MarvaneMaterial&) {},
         [](MarvaneMaterial& m) { m.SurfaceCutout(FloatSource(0.5f)); }},
        {"a metal with translucency", [](MarvaneMaterial& m) { m.MaterialType(MarvaneMaterial::Metal); },
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Metal);
             m.OpaqueTranslucentDepth(0.5f);
         }},
        {"a glazing with emission", [](MarvaneMaterial& m) { m.MaterialType(MarvaneMaterial::Glazing); },
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Glazing);
             m.OpaqueEmissiveLuminance(1);
         }},
        {"a non-zero bottom anisotropy under a mapped rotation",
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Layered);
             m.LayeredBottomRotation(FloatSource(map.Get()));
         },
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Layered);
             m.LayeredBottomRotation(FloatSource(map.Get()));
             m.LayeredBottomAnisotropy(FloatSource(0.3f));
         }},
        {"a mapped glazing reflectance or transmission",
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Glazing);
             m.GlazingReflectance(ColorSource(map.Get()));
         },
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Glazing);
             m.GlazingTransmissionColor(ColorSource(map.Get()));
         }},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        MarvaneMaterial a, b;
        pair.first(a);
        pair.second(b);
        EXPECT_NE(KeyOf(a), KeyOf(b));
    }
    // What only an instance value carries stays out of the key: fragments of one key, maps of any texture.
    AutoPtr<AFragment> one = new FragmentGraph, other = new FragmentGraph;
    UString* fragmentKey = Intern(L"Noise");
    MarvaneMaterial a, b;
    a.SurfaceAlbedo(ColorSource(one.Get(), fragmentKey));
    b.SurfaceAlbedo(ColorSource(other.Get(), fragmentKey));
    EXPECT_EQ(KeyOf(a), KeyOf(b));
    EXPECT_EQ(KeyOf(a), "MVME_GGX_albedo_ColorNoise_anisoZeroLiterial_Opaque_diff");
}

} // namespace
} // namespace Vyr::Test
