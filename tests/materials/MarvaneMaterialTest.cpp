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

// Makes the key and returns it as UTF-8. Making it also brings the compute flags up to date and
// clears the dirty mark, so the material cannot be const here, and some tests call this for that
// effect alone and drop the result. A test that wants the dirty mark left by a setter has to read
// it before calling this again.
std::string KeyOf(MarvaneMaterial& material) {
    return ToUtf8(MarvaneMaterialAccess::Key(material)->View());
}

// Runs one setter per row on a new material and checks the dirty mark, then the unchanged state
// after a refusal, and at the end the warnings of the whole run in row order. Adding, removing or
// moving a refused row means changing the list of messages with it.
TEST_F(MarvaneMaterialTest, SettersKeepWhatIsOutOfRangeAndMarkWhatTheyTake) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    struct Row {
        const char* what;
        std::function<void(MarvaneMaterial&)> set;
        // Whether the setter takes the value, which must then mark the material dirty. A value
        // equal to the one held counts as taken: depth 0 is the default, yet its row expects the
        // mark.
        bool accepted;
    };
    // Ordered comparisons with NaN are false, so a check for below 0 or above 1 would not catch
    // it. Its row needs a refusal of its own, and the warning for it gives neither a value nor a
    // range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limits are probed close to their ends: reflectance 0.08 is taken and 0.081 refused, so
    // the upper end belongs to the range. The index of refraction refuses 0 but takes 2.5, a range
    // open below and closed above. The absorption distance excludes 0, while the translucent depth
    // includes it.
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
        // Holds the old values for the comparison after a refusal, so it has to be copied before
        // the setter runs.
        const MarvaneMaterial before = material;
        // Made before the setter for two reasons: it is the text to compare with after a refusal,
        // and making it leaves the material clean, so a dirty mark found later can only come from
        // the setter.
        const std::string key = KeyOf(material);
        // Ends the test if the material is dirty already, because the check after the setter would
        // then say nothing about the setter.
        ASSERT_FALSE(material.IsDirty());
        row.set(material);
        // Has to be read before the key is made again below, which would clear the mark.
        EXPECT_EQ(material.IsDirty(), row.accepted);
        // Rows whose value is taken make no second key. This matters for the unknown type: a key
        // made here would report it a first time, and the list of messages expects that report
        // just once.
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
    // The setter stores 9 although no enumerator is meant by it. The key then ends after the
    // surface terms, where a default material goes on with _Opaque_diff.
    unknown.MaterialType(static_cast<MarvaneMaterial::MaterialTypeEnum>(9));
    EXPECT_EQ(KeyOf(unknown), "MVME_GGX_albedo_anisoZeroLiterial");
    // Ten refusals in the order of the rows, then the report from the key made just above.
    // EndsWith leaves the start of a warning open but fixes the setter's name, the value as
    // printed and the range. The last entry is compared whole.
    const std::vector<testing::Matcher<std::string>> told = {
        testing::EndsWith("kept: SurfaceRoughness 1.5 (it must lie in [0, 1])"),
        testing::EndsWith("kept: SurfaceRoughness"),
        testing::EndsWith("kept: SurfaceAlbedo (1, 1.1, 1) (it must lie in [0, 1])"),
        testing::EndsWith("kept: OpaqueReflectance 0.081 (it must lie in [0, 0.08])"),
        testing::EndsWith("kept: LayeredTopReflectance 0.09 (it must lie in [0, 0.08])"),
        testing::EndsWith("kept: TransparentIndexOfRefraction 0 (it must lie in (0, 2.5])"),
        testing::EndsWith("kept: TransparentIndexOfRefraction 2.6 (it must lie in (0, 2.5])"),
        testing::EndsWith("kept: TransparentAbsorptionDistance 0 (it must be above 0)"),
        testing::EndsWith("kept: OpaqueTranslucentDepth -1 (it must be at least 0)"),
        testing::EndsWith("kept: OpaqueEmissiveLuminance -0.5 (it must be at least 0)"),
        "Marvane material: Unknown material type.",
    };
    // The match is exact in number and order, so an unexpected warning from a row whose value
    // should be taken fails here too.
    EXPECT_THAT(Messages(), testing::ElementsAreArray(told));
}

// Both setters store a value other than the default, which is true for the diffuse and false for
// the culling, and leave the material clean. The getters are read as well, since a setter that
// ignored its argument would also leave the material clean.
TEST_F(MarvaneMaterialTest, InstanceOnlySettersLeaveTheMaterialClean) {
    MarvaneMaterial material;
    material.UsePhysicallyBasedDiffuse(false);
    material.GlazingBackfaceCulling(true);
    EXPECT_FALSE(material.IsDirty());
    EXPECT_FALSE(material.UsePhysicallyBasedDiffuse());
    EXPECT_TRUE(material.GlazingBackfaceCulling());
}

// The flags are brought up to date when the key is made, so KeyOf has to stand between changing a
// field and reading its flag.
TEST_F(MarvaneMaterialTest, ComputeFlagsFollowTheFields) {
    MarvaneMaterial material;
    // A literal counts as a cut-out as soon as it is below 1, so 0.99 is enough.
    material.SurfaceCutout(FloatSource(0.99f));
    // Depth 0 means no translucency, even though the setter has been called. The luminance of 2 on
    // the next line is above 0 and so means emission.
    material.OpaqueTranslucentDepth(0);
    material.OpaqueEmissiveLuminance(2);
    // A bump map without a texture still counts as in use: the flag follows the presence of the
    // object, not of a texture in it.
    material.SurfaceBumpMap(new BumpMap(nullptr));
    KeyOf(material);
    EXPECT_TRUE(material.CutoutInUse());
    EXPECT_FALSE(material.TranslucencyInUse());
    EXPECT_TRUE(material.EmissionInUse());
    EXPECT_TRUE(material.BumpMapInUse());
    EXPECT_FALSE(material.BottomBumpMapInUse());
    // The setters above have marked the material; making the key has cleared the mark.
    EXPECT_FALSE(material.IsDirty());
    // Going back to 1 must drop the flag again, which shows that making a key recomputes the flags
    // and does not merely switch them on.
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
    // Kept as a raw pointer so that the end of the test can check that the source still holds this
    // very object. The test does not release it; it is handed to the source below.
    auto* bottom = new BumpMap(heights);
    // Two different numbers show both that the scale is copied and that its components are not
    // swapped.
    bottom->Scale({2, 3});
    source.LayeredBottomBumpMap(bottom);

    const MarvaneMaterial copy(source);
    MarvaneMaterial assigned;
    // Gives the target a bump map first, so the assignment has to replace one and not just fill an
    // empty place.
    assigned.SurfaceBumpMap(new BumpMap(nullptr));
    assigned = source;
    // Runs the same checks on the constructed and on the assigned copy. The cast gives both
    // entries the same pointer type; with a const and a non-const pointer the type of the list
    // could not be deduced.
    for (const MarvaneMaterial* material : {&copy, static_cast<const MarvaneMaterial*>(&assigned)}) {
        // A null bump map ends the test here, since the checks below dereference the bottom one.
        ASSERT_TRUE(material->SurfaceBumpMap());
        ASSERT_TRUE(material->LayeredBottomBumpMap());
        // The bump map objects must differ from those of the source, while the texture behind them
        // stays the same one: a copy duplicates the bump map but shares its texture.
        EXPECT_NE(material->SurfaceBumpMap(), source.SurfaceBumpMap());
        EXPECT_NE(material->LayeredBottomBumpMap(), source.LayeredBottomBumpMap());
        EXPECT_EQ(material->LayeredBottomBumpMap()->Texture(), heights.Get());
        EXPECT_EQ(material->LayeredBottomBumpMap()->Scale(), vec2<float>(2, 3));
        EXPECT_EQ(material->MaterialType(), MarvaneMaterial::Layered);
    }
    // Compares the pointer and not just its presence, so copying that moved the bump map out of
    // the source, or put another in its place, would fail.
    EXPECT_EQ(source.LayeredBottomBumpMap(), bottom);
    EXPECT_TRUE(source.SurfaceBumpMap());
}

/// Whether two materials agree on one property.
using SameField = std::function<bool(const MarvaneMaterial&, const MarvaneMaterial&)>;

// Builds the comparison of two materials from one getter, so a row names its property just once.
// The getter is captured by value because the lambda passed in is a temporary, gone by the time
// the rows are compared.
template <class Get>
SameField Same(Get get) {
    return [get](const MarvaneMaterial& a, const MarvaneMaterial& b) { return get(a) == get(b); };
}

// A copy and an assignment take every property, the dirty mark and the compute flags; each property is set
// away from its default first.
TEST_F(MarvaneMaterialTest, CopiesAndAssignmentsTakeEveryProperty) {
    using M = MarvaneMaterial;
    const auto color = [](float r, float g, float b) { return ColorSource(vec3<float>(r, g, b)); };
    // The rows serve two passes: first their setters all run on one source, then their comparisons
    // run. Rows with an empty setter lean on other steps: cutout in use follows from the cutout of
    // 0.75, translucency from the depth of 2.5, emission from the luminance of 3, and dirty from
    // the setter called after the key. A new property needs a row with a value unlike its default.
    const struct {
        const char* what;
        std::function<void(M&)> set;
        SameField same;
    } rows[] = {
        {"dirty", [](M&) {}, Same([](const M& m) { return m.IsDirty(); })},
        {"microfacet", [](M& m) { m.SurfaceMicrofacetType(M::Beckmann); },
         Same([](const M& m) { return m.SurfaceMicrofacetType(); })},
        {"albedo", [&](M& m) { m.SurfaceAlbedo(color(0.2f, 0.3f, 0.4f)); },
         Same([](const M& m) { return m.SurfaceAlbedo(); })},
        {"roughness", [](M& m) { m.SurfaceRoughness(FloatSource(0.55f)); },
         Same([](const M& m) { return m.SurfaceRoughness(); })},
        {"anisotropy", [](M& m) { m.SurfaceAnisotropy(FloatSource(0.25f)); },
         Same([](const M& m) { return m.SurfaceAnisotropy(); })},
        {"rotation", [](M& m) { m.SurfaceRotation(FloatSource(0.125f)); },
         Same([](const M& m) { return m.SurfaceRotation(); })},
        {"bump is normal", [](M& m) { m.SurfaceBumpIsNormal(true); },
         Same([](const M& m) { return m.SurfaceBumpIsNormal(); })},
        {"cutout", [](M& m) { m.SurfaceCutout(FloatSource(0.75f)); },
         Same([](const M& m) { return m.SurfaceCutout(); })},
        {"environment shading", [](M& m) { m.DefaultEnvironmentShading(0.6f); },
         Same([](const M& m) { return m.DefaultEnvironmentShading(); })},
        {"physically based diffuse", [](M& m) { m.UsePhysicallyBasedDiffuse(false); },
         Same([](const M& m) { return m.UsePhysicallyBasedDiffuse(); })},
        {"type", [](M& m) { m.MaterialType(M::Layered); }, Same([](const M& m) { return m.MaterialType(); })},
        {"diffuse", [&](M& m) { m.OpaqueDiffuseColor(color(0.5f, 0.4f, 0.3f)); },
         Same([](const M& m) { return m.OpaqueDiffuseColor(); })},
        {"reflectance", [](M& m) { m.OpaqueReflectance(FloatSource(0.06f)); },
         Same([](const M& m) { return m.OpaqueReflectance(); })},
        {"translucent depth", [](M& m) { m.OpaqueTranslucentDepth(2.5f); },
         Same([](const M& m) { return m.OpaqueTranslucentDepth(); })},
        {"translucent weight", [&](M& m) { m.OpaqueTranslucentWeight(color(0.1f, 0.2f, 0.3f)); },
         Same([](const M& m) { return m.OpaqueTranslucentWeight(); })},
        {"emissive luminance", [](M& m) { m.OpaqueEmissiveLuminance(3.0f); },
         Same([](const M& m) { return m.OpaqueEmissiveLuminance(); })},
        {"emissive weight", [&](M& m) { m.OpaqueEmissiveWeight(color(0.7f, 0.6f, 0.5f)); },
         Same([](const M& m) { return m.OpaqueEmissiveWeight(); })},
        {"metal", [&](M& m) { m.MetalReflectance(color(0.9f, 0.5f, 0.2f)); },
         Same([](const M& m) { return m.MetalReflectance(); })},
        {"top reflectance", [](M& m) { m.LayeredTopReflectance(FloatSource(0.02f)); },
         Same([](const M& m) { return m.LayeredTopReflectance(); })},
        {"top diffuse", [&](M& m) { m.LayeredTopDiffuseColor(color(0.3f, 0.6f, 0.9f)); },
         Same([](const M& m) { return m.LayeredTopDiffuseColor(); })},
        {"fraction", [](M& m) { m.LayeredFraction(FloatSource(0.3f)); },
         Same([](const M& m) { return m.LayeredFraction(); })},
        {"bottom reflectance", [&](M& m) { m.LayeredBottomReflectance(color(0.4f, 0.4f, 0.8f)); },
         Same([](const M& m) { return m.LayeredBottomReflectance(); })},
        {"bottom microfacet", [](M& m) { m.LayeredBottomMicrofacetType(M::Beckmann); },
         Same([](const M& m) { return m.LayeredBottomMicrofacetType(); })},
        {"bottom roughness", [](M& m) { m.LayeredBottomRoughness(FloatSource(0.45f)); },
         Same([](const M& m) { return m.LayeredBottomRoughness(); })},
        {"bottom anisotropy", [](M& m) { m.LayeredBottomAnisotropy(FloatSource(0.35f)); },
         Same([](const M& m) { return m.LayeredBottomAnisotropy(); })},
        {"bottom rotation", [](M& m) { m.LayeredBottomRotation(FloatSource(0.65f)); },
         Same([](const M& m) { return m.LayeredBottomRotation(); })},
        {"bottom bump is normal", [](M& m) { m.LayeredBumpIsNormal(true); },
         Same([](const M& m) { return m.LayeredBumpIsNormal(); })},
        {"index of refraction", [](M& m) { m.TransparentIndexOfRefraction(FloatSource(1.8f)); },
         Same([](const M& m) { return m.TransparentIndexOfRefraction(); })},
        {"absorption color", [&](M& m) { m.TransparentAbsorptionColor(color(0.8f, 0.7f, 0.1f)); },
         Same([](const M& m) { return m.TransparentAbsorptionColor(); })},
        {"absorption distance", [](M& m) { m.TransparentAbsorptionDistance(FloatSource(4.0f)); },
         Same([](const M& m) { return m.TransparentAbsorptionDistance(); })},
        {"glazing reflectance", [&](M& m) { m.GlazingReflectance(color(0.05f, 0.06f, 0.07f)); },
         Same([](const M& m) { return m.GlazingReflectance(); })},
        {"transmission color", [&](M& m) { m.GlazingTransmissionColor(color(0.2f, 0.9f, 0.4f)); },
         Same([](const M& m) { return m.GlazingTransmissionColor(); })},
        {"transmission roughness", [](M& m) { m.GlazingTransmissionRoughness(FloatSource(0.7f)); },
         Same([](const M& m) { return m.GlazingTransmissionRoughness(); })},
        {"backface culling", [](M& m) { m.GlazingBackfaceCulling(true); },
         Same([](const M& m) { return m.GlazingBackfaceCulling(); })},
        {"bump map in use", [](M& m) { m.SurfaceBumpMap(new BumpMap(nullptr)); },
         Same([](const M& m) { return m.BumpMapInUse(); })},
        {"bottom bump map in use", [](M& m) { m.LayeredBottomBumpMap(new BumpMap(nullptr)); },
         Same([](const M& m) { return m.BottomBumpMapInUse(); })},
        {"cutout in use", [](M&) {}, Same([](const M& m) { return m.CutoutInUse(); })},
        {"translucency in use", [](M&) {}, Same([](const M& m) { return m.TranslucencyInUse(); })},
        {"emission in use", [](M&) {}, Same([](const M& m) { return m.EmissionInUse(); })},
        // Last, since making the key updates the compute flags and the dirty mark.
        {"tiling", [](M& m) { m.TilingSubMaterial(true, true, true); },
         Same([](const M& m) { return KeyOf(const_cast<M&>(m)); })},
    };
    MarvaneMaterial source;
    for (const auto& row : rows) {
        // The settings pile up on one material, whose type ends as Layered. The setters of opaque,
        // metal, transparent and glazing properties are expected to store their values under that
        // type as well.
        row.set(source);
    }
    // Brings the compute flags in line with the settings, which the rows on flags in use depend
    // on, but clears the dirty mark as well.
    KeyOf(source);
    // Marks the source dirty again after the key has cleared the mark, so that the dirty row has
    // something to copy. It replaces the 0.55 of the roughness row, and 0.5 is still away from the
    // default of 0.1.
    source.SurfaceRoughness(FloatSource(0.5f));
    const MarvaneMaterial fresh;
    // Both copies are taken at this point, with the flags current and the mark set. Taken before
    // the key was made, they would miss the flags; taken between the key and the setter, they
    // would miss the mark.
    const MarvaneMaterial copy(source);
    MarvaneMaterial assigned;
    assigned = source;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Guards the two checks below: if the source still had the default, a copy that missed the
        // property would agree with it all the same.
        EXPECT_FALSE(row.same(source, fresh)) << "the row sets its property away from the default";
        EXPECT_TRUE(row.same(copy, source));
        EXPECT_TRUE(row.same(assigned, source));
    }
}

// A channel from a map still carries a literal, which must be finite too: a map whose literal is no number is
// refused with one warning, though a map is otherwise taken whatever its literal.
TEST_F(MarvaneMaterialTest, AMapCarryingALiteralThatIsNoNumberIsRefused) {
    using M = MarvaneMaterial;
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the middle channel is NaN, so a check that looked at the first channel alone would let
    // the color through.
    ColorSource color(vec3<float>(0.5f, nan, 0.5f));
    color.Map(map);
    FloatSource level(nan);
    level.Map(map);
    // The setter's name is also the end of the expected warning, so it must be spelled as the
    // material reports it. The getter in the same row picks the property that must stay unchanged.
    const struct {
        const char* setter;
        std::function<void(M&)> set;
        SameField same;
    } rows[] = {
        {"SurfaceAlbedo", [&](M& m) { m.SurfaceAlbedo(color); },
         Same([](const M& m) { return m.SurfaceAlbedo(); })},
        {"SurfaceRoughness", [&](M& m) { m.SurfaceRoughness(level); },
         Same([](const M& m) { return m.SurfaceRoughness(); })},
        {"SurfaceAnisotropy", [&](M& m) { m.SurfaceAnisotropy(level); },
         Same([](const M& m) { return m.SurfaceAnisotropy(); })},
        {"SurfaceRotation", [&](M& m) { m.SurfaceRotation(level); },
         Same([](const M& m) { return m.SurfaceRotation(); })},
        {"SurfaceCutout", [&](M& m) { m.SurfaceCutout(level); },
         Same([](const M& m) { return m.SurfaceCutout(); })},
        {"OpaqueDiffuseColor", [&](M& m) { m.OpaqueDiffuseColor(color); },
         Same([](const M& m) { return m.OpaqueDiffuseColor(); })},
        {"OpaqueReflectance", [&](M& m) { m.OpaqueReflectance(level); },
         Same([](const M& m) { return m.OpaqueReflectance(); })},
        {"OpaqueTranslucentWeight", [&](M& m) { m.OpaqueTranslucentWeight(color); },
         Same([](const M& m) { return m.OpaqueTranslucentWeight(); })},
        {"OpaqueEmissiveWeight", [&](M& m) { m.OpaqueEmissiveWeight(color); },
         Same([](const M& m) { return m.OpaqueEmissiveWeight(); })},
        {"MetalReflectance", [&](M& m) { m.MetalReflectance(color); },
         Same([](const M& m) { return m.MetalReflectance(); })},
        {"LayeredTopReflectance", [&](M& m) { m.LayeredTopReflectance(level); },
         Same([](const M& m) { return m.LayeredTopReflectance(); })},
        {"LayeredTopDiffuseColor", [&](M& m) { m.LayeredTopDiffuseColor(color); },
         Same([](const M& m) { return m.LayeredTopDiffuseColor(); })},
        {"LayeredFraction", [&](M& m) { m.LayeredFraction(level); },
         Same([](const M& m) { return m.LayeredFraction(); })},
        {"LayeredBottomReflectance", [&](M& m) { m.LayeredBottomReflectance(color); },
         Same([](const M& m) { return m.LayeredBottomReflectance(); })},
        {"LayeredBottomRoughness", [&](M& m) { m.LayeredBottomRoughness(level); },
         Same([](const M& m) { return m.LayeredBottomRoughness(); })},
        {"LayeredBottomAnisotropy", [&](M& m) { m.LayeredBottomAnisotropy(level); },
         Same([](const M& m) { return m.LayeredBottomAnisotropy(); })},
        {"LayeredBottomRotation", [&](M& m) { m.LayeredBottomRotation(level); },
         Same([](const M& m) { return m.LayeredBottomRotation(); })},
        {"TransparentIndexOfRefraction", [&](M& m) { m.TransparentIndexOfRefraction(level); },
         Same([](const M& m) { return m.TransparentIndexOfRefraction(); })},
        {"TransparentAbsorptionColor", [&](M& m) { m.TransparentAbsorptionColor(color); },
         Same([](const M& m) { return m.TransparentAbsorptionColor(); })},
        {"TransparentAbsorptionDistance", [&](M& m) { m.TransparentAbsorptionDistance(level); },
         Same([](const M& m) { return m.TransparentAbsorptionDistance(); })},
        {"GlazingReflectance", [&](M& m) { m.GlazingReflectance(color); },
         Same([](const M& m) { return m.GlazingReflectance(); })},
        {"GlazingTransmissionColor", [&](M& m) { m.GlazingTransmissionColor(color); },
         Same([](const M& m) { return m.GlazingTransmissionColor(); })},
        {"GlazingTransmissionRoughness", [&](M& m) { m.GlazingTransmissionRoughness(level); },
         Same([](const M& m) { return m.GlazingTransmissionRoughness(); })},
    };
    const MarvaneMaterial fresh;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setter);
        // New for each row, so that a value wrongly taken in one row cannot upset the checks of
        // the next.
        MarvaneMaterial material;
        row.set(material);
        // Reading the messages also uses them up: each pass finds only its own. A second warning
        // for the same call, say one for the range on top of the one for the NaN, would fail here.
        EXPECT_THAT(Messages(),
                    testing::ElementsAre("A material value is not finite, and the old value is kept: " +
                                         std::string(row.setter)));
        // A refusal covers the whole source. Neither the map nor the finite channels of the color
        // get through, and the property still equals its default.
        EXPECT_TRUE(row.same(material, fresh));
        EXPECT_FALSE(material.IsDirty());
    }
    // The same map with a finite literal is taken.
    MarvaneMaterial material;
    // The middle 2 lies outside the [0, 1] that a plain albedo must keep, and the mapped color is
    // taken all the same: under a map the literal need only be finite.
    color.Literal({0.5f, 2, 0.5f});
    // Set after the literal, so the source is sure to be mapped when it is handed over.
    color.Map(map);
    material.OpaqueDiffuseColor(color);
    EXPECT_EQ(material.OpaqueDiffuseColor().Map(), map.Get());
}

// Moves the surface properties, the tiling, the type and the bottom bump map away from their
// defaults, resets, and compares mostly with a new material. That comparison stays right when a
// default changes but cannot tell whether the default itself is right; the test of the declared
// defaults below does that.
TEST_F(MarvaneMaterialTest, ResetRestoresTheDefaults) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Layered);
    material.LayeredBottomBumpMap(new BumpMap(nullptr));
    material.LayeredBumpIsNormal(true);
    material.SurfaceRoughness(FloatSource(0.7f));
    // With all flags on, the key at the end would begin with MVME_Tiled if Reset left the tiling
    // alone.
    material.TilingSubMaterial(true, true, true);
    material.SurfaceMicrofacetType(MarvaneMaterial::Beckmann);
    material.SurfaceAlbedo(ColorSource(vec3<float>(0.5f, 0.25f, 0.125f)));
    material.SurfaceAnisotropy(FloatSource(0.5f));
    material.SurfaceRotation(FloatSource(0.25f));
    material.SurfaceBumpMap(new BumpMap(nullptr));
    material.SurfaceBumpIsNormal(true);
    material.SurfaceCutout(FloatSource(0.5f));
    material.DefaultEnvironmentShading(0.5f);
    material.UsePhysicallyBasedDiffuse(false);
    material.Reset();
    // The setters above have marked the material, so Reset itself has to clear the mark. It is
    // read here, ahead of KeyOf at the end, which would clear it anyway.
    EXPECT_FALSE(material.IsDirty());
    // The bump map must be gone, not just emptied, since one without a texture still counts as in
    // use and adds a term to the key.
    EXPECT_EQ(material.LayeredBottomBumpMap(), nullptr);
    EXPECT_FALSE(material.LayeredBumpIsNormal());
    EXPECT_EQ(material.SurfaceRoughness(), FloatSource(0.1f));
    const MarvaneMaterial fresh;
    EXPECT_EQ(material.SurfaceMicrofacetType(), fresh.SurfaceMicrofacetType());
    EXPECT_EQ(material.SurfaceAlbedo(), fresh.SurfaceAlbedo());
    EXPECT_EQ(material.SurfaceAnisotropy(), fresh.SurfaceAnisotropy());
    EXPECT_EQ(material.SurfaceRotation(), fresh.SurfaceRotation());
    EXPECT_EQ(material.SurfaceBumpMap(), nullptr);
    EXPECT_FALSE(material.SurfaceBumpIsNormal());
    EXPECT_EQ(material.SurfaceCutout(), fresh.SurfaceCutout());
    EXPECT_EQ(material.DefaultEnvironmentShading(), fresh.DefaultEnvironmentShading());
    EXPECT_TRUE(material.UsePhysicallyBasedDiffuse());
    EXPECT_FALSE(material.IsTiled());
    // The key also covers the material type, which no getter above reads: the Layered part must
    // have given way to Opaque. Bump, cut-out and ambient terms would show here too if their
    // properties had survived.
    EXPECT_EQ(KeyOf(material), "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff");
}

// A new material, and a reset one, hold the declared default of every property, each a plain literal.
TEST_F(MarvaneMaterialTest, EveryPropertyStartsAtItsDeclaredDefault) {
    using M = MarvaneMaterial;
    const auto color = [](float r, float g, float b) { return ColorSource(vec3<float>(r, g, b)); };
    // The rows compare with numbers written out here and not with a second material, so a change
    // of a default in the material must be repeated in its row. The bottom bump map row covers two
    // properties at once, the missing map and its normal flag.
    const struct {
        const char* what;
        std::function<bool(const M&)> holds;
    } rows[] = {
        {"microfacet", [](const M& m) { return m.SurfaceMicrofacetType() == M::GGX; }},
        {"albedo", [&](const M& m) { return m.SurfaceAlbedo() == color(1, 1, 1); }},
        {"roughness", [](const M& m) { return m.SurfaceRoughness() == FloatSource(0.1f); }},
        {"anisotropy", [](const M& m) { return m.SurfaceAnisotropy() == FloatSource(0.0f); }},
        {"rotation", [](const M& m) { return m.SurfaceRotation() == FloatSource(0.0f); }},
        {"cutout", [](const M& m) { return m.SurfaceCutout() == FloatSource(1.0f); }},
        {"environment shading", [](const M& m) { return m.DefaultEnvironmentShading() == 0; }},
        {"physically based diffuse", [](const M& m) { return m.UsePhysicallyBasedDiffuse(); }},
        {"type", [](const M& m) { return m.MaterialType() == M::Opaque; }},
        {"diffuse", [&](const M& m) { return m.OpaqueDiffuseColor() == color(1, 1, 1); }},
        {"reflectance", [](const M& m) { return m.OpaqueReflectance() == FloatSource(0.04f); }},
        {"translucent depth", [](const M& m) { return m.OpaqueTranslucentDepth() == 0; }},
        {"translucent weight", [&](const M& m) { return m.OpaqueTranslucentWeight() == color(1, 1, 1); }},
        {"emissive luminance", [](const M& m) { return m.OpaqueEmissiveLuminance() == 0; }},
        {"emissive weight", [&](const M& m) { return m.OpaqueEmissiveWeight() == color(1, 1, 1); }},
        {"metal", [&](const M& m) { return m.MetalReflectance() == color(0.85f, 0.85f, 0.85f); }},
        {"top reflectance", [](const M& m) { return m.LayeredTopReflectance() == FloatSource(0.04f); }},
        {"top diffuse", [&](const M& m) { return m.LayeredTopDiffuseColor() == color(1, 1, 1); }},
        {"fraction", [](const M& m) { return m.LayeredFraction() == FloatSource(0.5f); }},
        {"bottom reflectance",
         [&](const M& m) { return m.LayeredBottomReflectance() == color(0.85f, 0.85f, 0.85f); }},
        {"bottom microfacet", [](const M& m) { return m.LayeredBottomMicrofacetType() == M::GGX; }},
        {"bottom roughness", [](const M& m) { return m.LayeredBottomRoughness() == FloatSource(0.1f); }},
        {"bottom anisotropy", [](const M& m) { return m.LayeredBottomAnisotropy() == FloatSource(0.0f); }},
        {"bottom rotation", [](const M& m) { return m.LayeredBottomRotation() == FloatSource(0.0f); }},
        {"bottom bump map", [](const M& m) { return !m.LayeredBottomBumpMap() && !m.LayeredBumpIsNormal(); }},
        {"index of refraction",
         [](const M& m) { return m.TransparentIndexOfRefraction() == FloatSource(1.4f); }},
        {"absorption color", [&](const M& m) { return m.TransparentAbsorptionColor() == color(1, 1, 1); }},
        {"absorption distance",
         [](const M& m) { return m.TransparentAbsorptionDistance() == FloatSource(1.0f); }},
        {"glazing reflectance",
         [&](const M& m) { return m.GlazingReflectance() == color(0.08f, 0.08f, 0.08f); }},
        {"transmission color", [&](const M& m) { return m.GlazingTransmissionColor() == color(1, 1, 1); }},
        {"transmission roughness",
         [](const M& m) { return m.GlazingTransmissionRoughness() == FloatSource(0.2f); }},
        {"backface culling", [](const M& m) { return !m.GlazingBackfaceCulling(); }},
        {"tiling", [](const M& m) { return !m.IsTiled(); }},
    };
    const MarvaneMaterial fresh;
    MarvaneMaterial reset;
    // Moves properties of several material types away from their defaults, such as the bottom
    // roughness from 0.1 to 0.6. The type is Glazing while layered and metal properties are set,
    // so Reset must also restore those that belong to other types than the current one.
    reset.MaterialType(M::Glazing);
    reset.LayeredBottomRoughness(FloatSource(0.6f));
    reset.GlazingTransmissionRoughness(FloatSource(0.7f));
    reset.MetalReflectance(color(0.1f, 0.2f, 0.3f));
    reset.Reset();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The same rows judge both materials, so a default changed in construction but not in
        // Reset, or the other way round, fails one of the two checks.
        EXPECT_TRUE(row.holds(fresh));
        EXPECT_TRUE(row.holds(reset));
    }
}

// ---- the key ----------------------------------------------------------------------------------------------

struct KeyRow {
    const char* what;
    // The texture comes in as a parameter, so the row lambdas need no captures and the table can
    // use one map for all rows.
    std::function<void(MarvaneMaterial&, TextureInstance*)> set;
    const char* key;
};

// Fixes the text of the key letter for letter, and with it the order of the terms: after MVME come
// tiling, microfacet type, surface bump, albedo, roughness, anisotropy and cut-out, then the part
// of the material type, and the ambient term at the end.
TEST_F(MarvaneMaterialTest, TheKeyNamesWhatShapesTheGraph) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // A plain number shows at most as a kind of term, not with its value: anisotropy 0.3 turns
    // anisoZeroLiterial into anisoNonZeroLiterial, and a plain roughness adds nothing. The untiled
    // row expects the default key, because round corners count only together with tiling.
    const KeyRow rows[] = {
        {"default", [](MarvaneMaterial&, TextureInstance*) {},
         "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff"},
        {"tiled random metal",
         [](MarvaneMaterial& m, TextureInstance* t) {
             // The first flag gives Tiled and the last gives Random; the middle one, for round
             // corners, is false and leaves no trace.
             m.TilingSubMaterial(true, false, true);
             m.MaterialType(MarvaneMaterial::Metal);
             m.SurfaceMicrofacetType(MarvaneMaterialBase::Beckmann);
             // A mapped roughness puts roughMap between the albedo and the anisotropy terms.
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
             // Roughness from the vertices adds rough without the Map ending, so it is told apart
             // both from a mapped roughness and from a plain number, which adds no term.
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
             // BumpHeight stands ahead of albedo although the bump map is set last: the order of
             // the terms does not follow the order of the calls. The term says Height because
             // SurfaceBumpIsNormal is left at false.
             m.SurfaceBumpMap(new BumpMap(nullptr));
         },
         "MVME_GGX_BumpHeight_albedo_ColorExtra_anisoZeroLiterial_Opaque_diff"},
        {"opaque translucency and emission",
         [](MarvaneMaterial& m, TextureInstance* t) {
             // Depth 0.5 gives transl and luminance 2 gives emiss. The translucent weight stays a
             // plain color and adds nothing, while the mapped emissive weight adds ColorMap right
             // after emiss.
             m.OpaqueTranslucentDepth(0.5f);
             m.OpaqueEmissiveLuminance(2);
             m.OpaqueEmissiveWeight(ColorSource(t));
         },
         "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff_transl_emiss_ColorMap"},
        {"layered",
         [](MarvaneMaterial& m, TextureInstance* t) {
             m.MaterialType(MarvaneMaterial::Layered);
             m.LayeredFraction(FloatSource(t));
             // Only the bottom layer becomes Beckmann. The GGX at the front of the key belongs to
             // the surface, and the bottom type follows fracMap, so the two layers can differ
             // without being confused.
             m.LayeredBottomMicrofacetType(MarvaneMaterialBase::Beckmann);
             m.LayeredBottomReflectance(ColorSource(ColorSource::SourceVertex));
             m.LayeredBottomBumpMap(new BumpMap(nullptr));
             // Turns the last term into BotBumpNormal; the bump map itself has no texture and is
             // still named.
             m.LayeredBumpIsNormal(true);
         },
         "MVME_GGX_albedo_anisoZeroLiterial_Layered_diff_fracMap_Beckmann_ref_ColorVertex_BotBumpNormal"},
        {"transparent",
         [](MarvaneMaterial& m, TextureInstance* t) {
             m.MaterialType(MarvaneMaterial::Transparent);
             // Adds iorMap after absor. The absorption color and distance are left as plain values
             // and add nothing of their own.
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
        // New for each row, so the terms of one configuration cannot leak into the key of the
        // next.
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
    // Within a pair the second material has one setting more than the first, so a key that
    // overlooked that setting would come out the same for both. The last pair is different: there
    // the map moves from one property to another.
    const Pair pairs[] = {
        {"a literal cut-out below 1 clips", [](MarvaneMaterial&) {},
         [](MarvaneMaterial& m) { m.SurfaceCutout(FloatSource(0.5f)); }},
        {"a metal with translucency", [](MarvaneMaterial& m) { m.MaterialType(MarvaneMaterial::Metal); },
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Metal);
             // Translucency counts for a metal too, although the setter is named for the opaque
             // type. A key that wrote it only in the opaque part would give both materials the
             // same text.
             m.OpaqueTranslucentDepth(0.5f);
         }},
        {"a glazing with emission", [](MarvaneMaterial& m) { m.MaterialType(MarvaneMaterial::Glazing); },
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Glazing);
             // Emission likewise has to show outside the opaque type.
             m.OpaqueEmissiveLuminance(1);
         }},
        {"a non-zero bottom anisotropy under a mapped rotation",
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Layered);
             // The bottom anisotropy stays at its default of 0 here, while the second material
             // sets it to 0.3 under the same mapped rotation. A key that told of the rotation
             // alone would miss the step from zero to non-zero.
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
             // A mapped reflectance gives Glazing_ColorMap, so a mapped transmission color has to
             // leave some other trace; the bare ColorMap at the same place would not say which
             // property has the map.
             m.GlazingTransmissionColor(ColorSource(map.Get()));
         }},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        // Two new materials, so whatever differs in their keys comes from the two setters alone.
        MarvaneMaterial a, b;
        pair.first(a);
        pair.second(b);
        // Only the difference is asserted, not the text, so the wording of these terms can change
        // without touching the pairs.
        EXPECT_NE(KeyOf(a), KeyOf(b));
    }
    // What only an instance value carries stays out of the key: fragments of one key, maps of any texture.
    AutoPtr<AFragment> one = new FragmentGraph, other = new FragmentGraph;
    // Both materials get this one interned key with two separate graph objects, so a material key
    // that depended on which object it was given would differ between them.
    UString* fragmentKey = Intern(L"Noise");
    MarvaneMaterial a, b;
    a.SurfaceAlbedo(ColorSource(one.Get(), fragmentKey));
    b.SurfaceAlbedo(ColorSource(other.Get(), fragmentKey));
    EXPECT_EQ(KeyOf(a), KeyOf(b));
    // Equal keys would also result if the fragment added nothing, so the text is checked as well:
    // the fragment's key Noise follows Color, at the place where the extra source writes
    // ColorExtra.
    EXPECT_EQ(KeyOf(a), "MVME_GGX_albedo_ColorNoise_anisoZeroLiterial_Opaque_diff");
}

} // namespace
} // namespace Vyr::Test
