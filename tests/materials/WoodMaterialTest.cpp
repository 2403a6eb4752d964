// The wood material: its settings and their ranges, profiles and their band vectors, the effect key, what
// its graph holds for each switch, the values that its instances carry, and that the driver and glslang
// compile the stages written from its graphs.

#include "materials/LitGraphs.h"
#include "materials/WoodMaterialSupport.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ShaderTextCheck.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/NoiseTextureSet.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Wood = MarvaneWoodMaterial;
using Configure = std::function<void(Wood&)>;

/// Curly distortion, one band in every noise and cosine profile, the rays and the latewood relief.
void EveryFigureSwitch(Wood& m) {
    // One pair serves every profile: its first number becomes the band's frequency, its second the
    // band's weight. A single band is enough to bring a noise into the graph and the key; the
    // number of bands and their numbers travel as instance values.
    const float band[2] = {0.5f, 0.5f};
    m.CurlyDistortionEnabled(true);
    m.FiberCosineProfile(1, band);
    m.FiberNoiseProfile(1, band);
    m.RingNoiseProfile(1, band);
    m.EarlywoodColorNoiseProfile(1, band);
    m.LatewoodColorNoiseProfile(1, band);
    m.DiffuseNoiseProfile(1, band);
    m.RaysEnabled(true);
    m.LatewoodBumpEnabled(true);
}

// Interning gives equal names one pointer, so the tests below can compare fragment names with a
// plain `==`. A string that was not interned would differ even with the same letters.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// Takes the material by mutable reference because asking for the key first recomputes the compute
// flags, which also leaves the material clean. Don't call it between a setter and a check of
// `IsDirty`.
std::string KeyOf(Wood& material) {
    return ToUtf8(MarvaneWoodMaterialAccess::Key(material)->View());
}

// ---- settings
// ----------------------------------------------------------------------------------------------

using WoodSettings = SystemTest;

// Each setting runs through the same four steps: refused values, accepted values, copies, and the
// return to its initial value. A new setting needs only a row in the table.
TEST_F(WoodSettings, SettersKeepTheirRangesAndMarkTheMaterialDirty) {
    // A NaN compares false with both limits, so a setter that only asks whether the value is below
    // or above its range would let it in. The rows that list it hold their setters to refusing it.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        // Must be spelled as the setter spells it in its message, since the check looks for "kept:
        // " followed by this name.
        const char* name;
        float initial; ///< the value of a new material, and after `Reset`
        std::function<void(Wood&, float)> set;
        std::function<float(const Wood&)> get;
        // No accepted value equals the initial value or the one listed before it. So each accepted
        // call is a real change, and the dirty check does not depend on how a setter treats an
        // equal value.
        std::vector<float> accepted, refused;
    };
    // Setter and getter share one name, so `&Wood::RingThickness` alone is ambiguous. The two
    // member pointer types in this signature pick the overload: the one taking a float as the
    // setter, the const one as the getter.
    const auto floatRow = [](const char* name, float initial, void (Wood::*set)(float),
                             float (Wood::*get)() const, std::vector<float> accepted,
                             std::vector<float> refused) {
        return Row{name,
                   initial,
                   [set](Wood& w, float v) { (w.*set)(v); },
                   [get](const Wood& w) { return (w.*get)(); },
                   std::move(accepted),
                   std::move(refused)};
    };
    // The lists sit on the limits to show which ends belong to the range. `LatewoodRatio` takes 0
    // and 1 but refuses 1.0001, `RingThickness` refuses 0 itself, and `RayEllipseRadiusRatio`
    // takes 1 but refuses 0.999. `RayNumSlices` is unsigned and so cannot use `floatRow`; its
    // small counts pass through float without loss.
    const Row rows[] = {
        floatRow("RingThickness", 1.0f, &Wood::RingThickness, &Wood::RingThickness, {0.5f, 3}, {0, -1, kNaN}),
        floatRow("LatewoodRatio", 0.4f, &Wood::LatewoodRatio, &Wood::LatewoodRatio, {0, 1},
                 {1.0001f, -0.1f, kNaN}),
        floatRow("EarlywoodSharpness", 1.0f, &Wood::EarlywoodSharpness, &Wood::EarlywoodSharpness, {0, 0.5f},
                 {1.5f}),
        floatRow("LatewoodSharpness", 1.0f, &Wood::LatewoodSharpness, &Wood::LatewoodSharpness, {0, 0.5f},
                 {-0.5f}),
        floatRow("LatewoodColorPower", 1.5f, &Wood::LatewoodColorPower, &Wood::LatewoodColorPower, {0, 7},
                 {-1}),
        floatRow("SecondaryHighlightColorPower", 0.3f, &Wood::SecondaryHighlightColorPower,
                 &Wood::SecondaryHighlightColorPower, {0, 1}, {1.5f}),
        floatRow("PoreCellSize", 0.2f, &Wood::PoreCellSize, &Wood::PoreCellSize, {0.1f}, {0}),
        floatRow("PoreRadius", 0.05f, &Wood::PoreRadius, &Wood::PoreRadius, {0.1f}, {0}),
        floatRow("PoreColorPower", 1.5f, &Wood::PoreColorPower, &Wood::PoreColorPower, {0, 3}, {-1}),
        floatRow("PoreDepth", 0.05f, &Wood::PoreDepth, &Wood::PoreDepth, {0, 0.2f}, {-0.1f}),
        floatRow("RayColorPower", 1.25f, &Wood::RayColorPower, &Wood::RayColorPower, {0}, {-1}),
        floatRow("RaySegmentLength", 5.0f, &Wood::RaySegmentLength, &Wood::RaySegmentLength, {1}, {0}),
        floatRow("RayEllipseRadius", 0.5f, &Wood::RayEllipseRadius, &Wood::RayEllipseRadius, {1}, {0}),
        floatRow("RayEllipseRadiusRatio", 10.0f, &Wood::RayEllipseRadiusRatio, &Wood::RayEllipseRadiusRatio,
                 {1, 20}, {0.999f, 0.5f}),
        floatRow("FiberRoughness", 0.05f, &Wood::FiberRoughness, &Wood::FiberRoughness, {0, 1}, {2}),
        floatRow("DiffuseWeight", 0.85f, &Wood::DiffuseWeight, &Wood::DiffuseWeight, {0, 1}, {-1}),
        floatRow("LatewoodBumpDepth", 0.02f, &Wood::LatewoodBumpDepth, &Wood::LatewoodBumpDepth, {0, 1},
                 {-1}),
        floatRow("GrooveRoughness", 0.5f, &Wood::GrooveRoughness, &Wood::GrooveRoughness, {0.2f}, {0}),
        floatRow("FiberNoiseScale", 0.1f, &Wood::FiberNoiseScale, &Wood::FiberNoiseScale, {0, 1}, {1.1f}),
        floatRow("CurlyDistortionScale", 0.25f, &Wood::CurlyDistortionScale, &Wood::CurlyDistortionScale,
                 {0, 4}, {-1}),
        floatRow("DiffuseNoiseScale", 0.1f, &Wood::DiffuseNoiseScale, &Wood::DiffuseNoiseScale, {0, 1},
                 {1.1f}),
        floatRow("SecondaryHighlightNoiseScale", 0.1f, &Wood::SecondaryHighlightNoiseScale,
                 &Wood::SecondaryHighlightNoiseScale, {0, 1}, {-0.1f}),
        Row{"RayNumSlices",
            30,
            [](Wood& w, float v) { w.RayNumSlices(static_cast<unsigned>(v)); },
            [](const Wood& w) { return static_cast<float>(w.RayNumSlices()); },
            {1, 64},
            {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Wood material;
        // Refused values come first, while the material is still new and therefore clean. After
        // the accepted values it would be dirty, and the check that a refusal leaves it clean
        // would fail.
        for (const float value : row.refused) {
            const float before = row.get(material);
            row.set(material, value);
            EXPECT_EQ(row.get(material), before) << value;
            EXPECT_FALSE(material.IsDirty()) << value;
            // Told once, by name, whether the value is out of the range or not a number.
            EXPECT_THAT(Messages(),
                        testing::ElementsAre(testing::HasSubstr(std::string("kept: ") + row.name)))
                << value;
        }
        for (const float value : row.accepted) {
            MarvaneWoodMaterialAccess::Key(material); // clean again
            row.set(material, value);
            EXPECT_EQ(row.get(material), value);
            EXPECT_TRUE(material.IsDirty());
            // Construction and assignment are separate paths, and a field left out of one of them
            // shows only there. So every accepted value is sent through both.
            Wood copy(material), assigned;
            assigned = material;
            EXPECT_EQ(row.get(copy), value);
            EXPECT_EQ(row.get(assigned), value);
        }
        // The initial value is checked on a fresh material and again after `Reset`, which starts
        // from the last accepted value. As that value differs from the initial one, a setting that
        // `Reset` passes over is noticed.
        EXPECT_EQ(row.get(Wood()), row.initial);
        material.Reset();
        EXPECT_EQ(row.get(material), row.initial) << "after Reset";
    }
}

TEST_F(WoodSettings, ColoursAreTakenWholeAndLeaveTheMaterialClean) {
    Wood material;
    // One component out of range refuses the whole colour. The 1.5 does not get clamped to 1, and
    // the valid 0.2 and 0.1 are not taken either: the getter still gives (0.5, 0.3, 0.01).
    material.EarlywoodColor({0.2f, 1.5f, 0.1f});
    material.LatewoodColor({-0.1f, 0.4f, 0.1f});
    EXPECT_EQ(material.EarlywoodColor(), vec3<float>(0.5f, 0.3f, 0.01f));
    EXPECT_EQ(material.LatewoodColor(), vec3<float>(0.5f, 0.3f, 0.01f));
    EXPECT_THAT(Messages(), testing::ElementsAre(
                                testing::EndsWith("EarlywoodColor (0.2, 1.5, 0.1) (it must lie in [0, 1])"),
                                testing::EndsWith("LatewoodColor (-0.1, 0.4, 0.1) (it must lie in [0, 1])")));
    material.EarlywoodColor({0.2f, 0.4f, 0.1f});
    material.LatewoodColor({0.1f, 0.2f, 0.3f});
    EXPECT_EQ(material.EarlywoodColor(), vec3<float>(0.2f, 0.4f, 0.1f));
    EXPECT_EQ(material.LatewoodColor(), vec3<float>(0.1f, 0.2f, 0.3f));
    // Neither the refused nor the accepted colours have dirtied the material. Colours are not part
    // of the key, so a change of colour calls for no other effect, only for new values in the next
    // instance.
    EXPECT_FALSE(material.IsDirty());
}

TEST_F(WoodSettings, ProfilesKeepFourBandsAndIgnoreAMissingArray) {
    Wood material;
    // Six bands of two floats each, of which a profile has room for four. The first eight floats
    // are kept, and 9 to 12 are dropped without the call being refused.
    const float six[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    material.FiberNoiseProfile(6, six);
    EXPECT_EQ(material.FiberNoiseProfile().count, 4u);
    EXPECT_THAT(material.FiberNoiseProfile().values, testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    MarvaneWoodMaterialAccess::Key(material);
    // A count without an array changes nothing: the count stays 4 rather than becoming 2, and the
    // material, cleaned just above, stays clean.
    material.FiberNoiseProfile(2, nullptr);
    EXPECT_EQ(material.FiberNoiseProfile().count, 4u);
    EXPECT_FALSE(material.IsDirty());
    const float one[2] = {0.5f, 0.3f};
    material.FiberNoiseProfile(1, one);
    // Only the count says what a profile holds: the pairs after it keep their floats.
    EXPECT_EQ(material.FiberNoiseProfile().count, 1u);
    // Setting one band overwrites the first two floats only, so 3 to 8 are left from the earlier
    // call. Readers must stop at the count and not at the end of the array.
    EXPECT_THAT(material.FiberNoiseProfile().values, testing::ElementsAre(0.5f, 0.3f, 3, 4, 5, 6, 7, 8));
    MarvaneWoodMaterialAccess::Key(material);
    // With a count of zero a null array is a valid call: it empties the profile and marks the
    // material dirty. Null is ignored only when bands were promised.
    material.FiberNoiseProfile(0, nullptr);
    EXPECT_EQ(material.FiberNoiseProfile().count, 0u);
    EXPECT_TRUE(material.IsDirty());
}

TEST_F(WoodSettings, ProfilesBecomeFrequenciesAndWeights) {
    const float cosine[2] = {0.5f, 0.3f}, perlin[4] = {0.25f, 0.7f, 2, 0.1f};
    // The filler for bands that are not in use: frequency 1 and weight 0, so that they add nothing
    // to a weighted sum. The conversions write only the first `count` components and leave the
    // rest as the caller set them.
    vec4<float> f(1, 1, 1, 1), w(0, 0, 0, 0);
    MarvaneWoodMaterialAccess::CosineBands(cosine, 1, f, w);
    // The cosine frequency expected for 0.5 is the reciprocal of 0.5 · 2π, about 0.318. The
    // comparison allows for rounding because π is not exact in a float.
    EXPECT_FLOAT_EQ(f.x, 1 / 3.1415927f);
    EXPECT_EQ(f.y, 1);
    EXPECT_EQ(w, vec4<float>(0.3f, 0, 0, 0));
    f = {1, 1, 1, 1}, w = {0, 0, 0, 0};
    MarvaneWoodMaterialAccess::PerlinBands(perlin, 2, f, w);
    // Perlin bands take the plain reciprocal: 1 / 0.25 is 4 and 1 / 2 is 0.5. Both are exact in
    // binary, so the vectors can be compared for equality.
    EXPECT_EQ(f, vec4<float>(4, 0.5f, 1, 1));
    EXPECT_EQ(w, vec4<float>(0.7f, 0.1f, 0, 0));
    // No bands means no writes. The vector still holds the result of the call before, so a caller
    // that reuses its vectors has to fill them again itself.
    MarvaneWoodMaterialAccess::PerlinBands(perlin, 0, f, w);
    EXPECT_EQ(f, vec4<float>(4, 0.5f, 1, 1));
}

TEST_F(WoodSettings, BumpFlagsFollowTheirSettingsAndTheSwitch) {
    Wood material;
    // The flags are read after `Key` because that is what runs `UpdateComputeFlags`. In a new
    // material the pore depth of 0.05 turns the pore relief on, while the latewood relief waits
    // for its own setting.
    MarvaneWoodMaterialAccess::Key(material);
    EXPECT_TRUE(material.PoreBumpInUse());
    EXPECT_FALSE(material.LatewoodBumpInUse());
    material.LatewoodBumpEnabled(true);
    material.PoreDepth(0);
    MarvaneWoodMaterialAccess::Key(material);
    EXPECT_FALSE(material.PoreBumpInUse());
    EXPECT_TRUE(material.LatewoodBumpInUse());
    // `BumpEnabled` is a static switch that covers all wood materials and overrules their own
    // settings.
    Wood::BumpEnabled(false);
    // The depth is made positive again so that only the static switch can account for the pore
    // flag being false.
    material.PoreDepth(0.1f);
    MarvaneWoodMaterialAccess::Key(material);
    // Put back before the flags are read. They keep what the last `Key` computed, so the later
    // change of the switch does not alter them, and no following test finds the switch off.
    Wood::BumpEnabled(true);
    EXPECT_FALSE(material.PoreBumpInUse());
    EXPECT_FALSE(material.LatewoodBumpInUse());
}

TEST_F(WoodSettings, CopiesShareTheCurlyPatternAndKeepEverySetting) {
    const AutoPtr<TextureInstance> pattern = new TextureInstance;
    // Taken before any material knows the pattern, as the number that the later counts are held
    // against.
    const int references = pattern->RefCount();
    Wood material;
    // Every profile a band of its own.
    const std::array<const Wood::Profile& (Wood::*)() const, 7> profiles = {
        &Wood::FiberNoiseProfile,
        &Wood::FiberCosineProfile,
        &Wood::RingNoiseProfile,
        &Wood::DiffuseNoiseProfile,
        &Wood::SecondaryHighlightNoiseProfile,
        &Wood::EarlywoodColorNoiseProfile,
        &Wood::LatewoodColorNoiseProfile};
    // The element type selects the setter from the overloads that share each name, as the array of
    // getters above does for the const versions.
    const std::array<void (Wood::*)(unsigned, const float*), 7> setProfiles = {
        &Wood::FiberNoiseProfile,
        &Wood::FiberCosineProfile,
        &Wood::RingNoiseProfile,
        &Wood::DiffuseNoiseProfile,
        &Wood::SecondaryHighlightNoiseProfile,
        &Wood::EarlywoodColorNoiseProfile,
        &Wood::LatewoodColorNoiseProfile};
    for (std::size_t i = 0; i < setProfiles.size(); ++i) {
        // The first number runs from 0.125 for the first profile to 0.875 for the seventh, so a
        // copy that takes one profile's values for another's is found out.
        const float band[2] = {0.125f * static_cast<float>(i + 1), 0.5f};
        (material.*setProfiles[i])(1, band);
    }
    material.CurlyDistortionPattern(pattern);
    material.RingThickness(0.3f);
    material.EarlywoodColor({0.1f, 0.2f, 0.3f});
    const float bands[2] = {0.5f, 0.25f};
    // Replaces the band that the loop gave this profile. Its 0.5 now equals the first number of
    // `DiffuseNoiseProfile` (0.125 · 4), but the second number, 0.25 against 0.5, still tells the
    // two apart.
    material.RingNoiseProfile(1, bands);
    MarvaneWoodMaterialAccess::AlphaTest(material, true);
    {
        // The copies live in a block of their own so that the reference count can be read both
        // while they exist and after they are destroyed.
        Wood copy(material);
        Wood assigned;
        assigned = material;
        for (Wood* other : {&copy, &assigned}) {
            EXPECT_EQ(other->CurlyDistortionPattern(), pattern.Get());
            EXPECT_EQ(other->RingThickness(), 0.3f);
            EXPECT_EQ(other->EarlywoodColor(), vec3<float>(0.1f, 0.2f, 0.3f));
            EXPECT_EQ(other->RingNoiseProfile().count, 1u);
            EXPECT_EQ(other->RingNoiseProfile().values[1], 0.25f);
            for (const auto profile : profiles) {
                EXPECT_EQ((other->*profile)().count, (material.*profile)().count);
                EXPECT_THAT((other->*profile)().values,
                            testing::ElementsAreArray((material.*profile)().values));
            }
            EXPECT_TRUE(other->AlphaTest());
            EXPECT_EQ(KeyOf(*other), KeyOf(material));
        }
        // Three materials hold the pattern here and the count is still what it was before the
        // first. A material does not count a reference to its pattern, so whoever sets one must
        // keep it alive for as long as the material uses it.
        EXPECT_EQ(pattern->RefCount(), references);
    }
    // Destroying the copies must not lower the count either. Releasing a reference that was never
    // added would free the pattern while its owner still holds it.
    EXPECT_EQ(pattern->RefCount(), references);
    material.Reset();
    EXPECT_EQ(material.CurlyDistortionPattern(), nullptr);
    EXPECT_EQ(material.RingThickness(), 1.0f);
    EXPECT_FALSE(material.AlphaTest());
}

// ---- the key
// -----------------------------------------------------------------------------------------------

TEST_F(WoodSettings, TheKeyNamesWhatShapesTheGraph) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    struct Row {
        Configure configure;
        const char* key;
    };
    // The parts of the surface channels stand before `Wood` and those of the figure after it.
    // Depth 0 takes away only `PoreBump`, whereas `PoreModeNone` takes `UsePores` with it,
    // although the depth is still 0.05.
    const Row rows[] = {
        {[](Wood&) {}, "MVME_GGX_albedo_Wood_UsePores_PoreBump"},
        {[](Wood& m) { m.PoreMode(Wood::PoreModeNone); }, "MVME_GGX_albedo_Wood"},
        {[](Wood& m) { m.PoreDepth(0); }, "MVME_GGX_albedo_Wood_UsePores"},
        {[&](Wood& m) {
             EveryFigureSwitch(m);
             m.DefaultEnvironmentShading(0.5f);
         },
         "MVME_GGX_albedo_Wood_Curly_FiberCos_FiberNoise_RingNoise_EColorNoise_LColorNoise_DiffNoise_"
         "UsePores_"
         "PoreBump_UseRays_LatewoodBump_ambLit"},
        {[&](Wood& m) {
             // Each channel given a source adds or changes a part ahead of `Wood`: the microfacet
             // type replaces `GGX`, a vertex source adds `rough`, and the maps add names ending in
             // `Map`. Pores are off, so the key ends at `Wood`.
             m.SurfaceMicrofacetType(Wood::Beckmann);
             m.SurfaceBumpMap(new BumpMap(map));
             m.SurfaceBumpIsNormal(true);
             m.SurfaceAlbedo(ColorSource(map.Get()));
             m.SurfaceRoughness(FloatSource(FloatSource::SourceVertex));
             m.SurfaceAnisotropy(FloatSource(map.Get()));
             m.SurfaceCutout(FloatSource(map.Get()));
             m.PoreMode(Wood::PoreModeNone);
         },
         "MVME_Beckmann_BumpNormal_albedo_ColorMap_rough_anisoMap_cutoutMap_Wood"},
        // A literal cut-out below 1 clips, and so has an effect of its own.
        {[](Wood& m) { m.SurfaceCutout(FloatSource(0.5f)); },
         "MVME_GGX_albedo_cutoutLiteral_Wood_UsePores_PoreBump"},
        // Colours, scalars and the values of profiles are instance values.
        {[](Wood& m) {
             // None of these calls may alter the default key. That includes the cut-out of exactly
             // 1, which clips nothing, while the 0.5 of the row above adds `cutoutLiteral`.
             m.RingThickness(0.2f);
             m.GrooveRoughnessEnabled(true);
             m.UseManualLatewoodColor(true);
             m.SurfaceCutout(FloatSource(1.0f));
         },
         "MVME_GGX_albedo_Wood_UsePores_PoreBump"},
    };
    for (const Row& row : rows) {
        Wood material;
        row.configure(material);
        EXPECT_EQ(KeyOf(material), row.key);
    }
    // The depth of the new material still asks for relief, but the static switch removes
    // `PoreBump` from the key. Only an `EXPECT` may stand before the switch is turned back on: a
    // failing `ASSERT` would return and leave it off for later tests.
    Wood::BumpEnabled(false);
    Wood unbumped;
    EXPECT_EQ(KeyOf(unbumped), "MVME_GGX_albedo_Wood_UsePores");
    Wood::BumpEnabled(true);
}

// ---- what the graph holds
// ----------------------------------------------------------------------------------

/// The members of this name, at any depth.
std::vector<AFragment*> Members(const FragmentGraph& graph, std::string_view name) {
    std::vector<AFragment*> found;
    for (AFragment* member : graph.Fragments()) {
        if (member->Name() == N(name)) {
            found.push_back(member);
        }
        // A nested graph is itself a fragment, so it can match by its own name and is then
        // searched as well. Without the descent nearly nothing would be found, because the
        // outermost graph is a wrapper around a single inner one.
        if (auto* inner = dynamic_cast<FragmentGraph*>(member)) {
            const std::vector<AFragment*> deeper = Members(*inner, name);
            found.insert(found.end(), deeper.begin(), deeper.end());
        }
    }
    return found;
}

// The first match in depth-first order, or null. Where the relief repeats a fragment five times
// this is just one of them, so use it for names that occur once or whose copies need not be told
// apart.
AFragment* Member(const FragmentGraph& graph, std::string_view name) {
    const std::vector<AFragment*> found = Members(graph, name);
    return found.empty() ? nullptr : found.front();
}

/// The fragment whose output feeds the input, or null.
AFragment* Feeding(AFragment* fragment, std::string_view input) {
    // Null stands alike for a missing fragment, a missing input and an input with no connection,
    // which lets calls be nested without checks. Where the difference matters, the tests first
    // assert that the fragment and its input exist.
    InParameter* in = fragment ? fragment->Input(N(input)) : nullptr;
    OutParameter* source = in ? in->Connection() : nullptr;
    return source ? source->Parent() : nullptr;
}

using WoodGraphShapes = SystemTest;

TEST_F(WoodGraphShapes, TheFragmentsOfEachSwitch) {
    struct Row {
        const char* name;
        Configure configure;
        std::vector<std::pair<const char*, std::size_t>> counts;
    };
    // The relief evaluates the wood at four offset positions: four of each of its fragments.
    const Row rows[] = {
        {"default",
         [](Wood&) {},
         {{"RingFractions", 1},
          {"FallAndRise", 1},
          {"WoodUtilities", 1},
          {"GetXYLength", 5},
          {"ComputeEarlyWoodRatio", 5},
          {"ComputeEarlyWoodRatioAA", 0},
          {"MinInverseUnitExtent", 4},
          {"PoreDepthVariation", 4},
          {"LatewoodHeightVariation", 0},
          {"Weight2DNeighborImpulses", 5},
          {"DarkenColorWithPores", 1},
          {"DarkenColorWithRays", 0},
          {"WoodBumpHeight", 1},
          {"ComputeTB", 1},
          {"alphaTest", 0},
          {"DistortCurly", 0},
          {"Perlin_MultibandInoise", 0}}},
        {"no relief",
         [](Wood& m) { m.PoreDepth(0); },
         {{"WoodBumpHeight", 0},
          {"OffsetPositionLeft", 0},
          {"MinInverseUnitExtent", 0},
          {"GetXYLength", 1},
          {"Weight2DNeighborImpulses", 1}}},
        {"latewood relief",
         [](Wood& m) {
             // With the latewood relief all five ratios take the `AA` form, and
             // `MinInverseUnitExtent` goes from four to five. The pore relief alone keeps the
             // plain ratio and has the extent only at the four offsets.
             m.PoreMode(Wood::PoreModeNone);
             m.LatewoodBumpEnabled(true);
         },
         {{"WoodUtilities", 0},
          {"ComputeEarlyWoodRatioAA", 5},
          {"ComputeEarlyWoodRatio", 0},
          {"MinInverseUnitExtent", 5},
          {"LatewoodDepthVariation", 4},
          {"LatewoodHeightVariation", 4},
          {"PoreHeightVariation", 0}}},
        {"everything",
         [&](Wood& m) {
             // Fragments that place the figure come five times, once for the shaded point and once
             // for each of the four offsets. `DistortColor` comes three times and not fifteen, one
             // for each colour noise, since the relief needs heights and no colours.
             EveryFigureSwitch(m);
             m.SurfaceCutout(FloatSource(0.5f));
             MarvaneWoodMaterialAccess::AlphaTest(m, true);
         },
         {{"DistortCurly", 5},
          {"Distort3DCosineRadialDir", 5},
          {"Distort3DPerlin", 5},
          {"ScaleZ", 6},
          {"Perlin_MultibandInoise_3F", 6},
          {"Perlin_MultibandInoise", 7},
          {"DistortRadiusLength", 5},
          {"DistortColor", 3},
          {"DarkenColorWithRays", 1},
          {"alphaTest", 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Wood material;
        row.configure(material);
        const WoodGraphs graphs(material);
        // An `ASSERT` ends the whole test and not just this row, as the lines below dereference
        // the main graph.
        ASSERT_TRUE(graphs.built);
        ASSERT_TRUE(graphs.Main());
        for (const auto& [name, count] : row.counts) {
            EXPECT_EQ(Members(*graphs.Main(), name).size(), count) << name;
        }
    }
    // The static antialiasing switch is read while the graphs are built, so it is off only around
    // the construction of `graphs` and back on before the first check.
    Wood::AntialiasingEnabled(false);
    Wood material;
    material.LatewoodBumpEnabled(true);
    const WoodGraphs graphs(material);
    Wood::AntialiasingEnabled(true);
    for (const char* absent : {"MinInverseUnitExtent", "PoreDepthVariation", "LatewoodDepthVariation",
                               "ComputeEarlyWoodRatioAA"}) {
        EXPECT_EQ(Member(*graphs.Main(), absent), nullptr) << absent;
    }
    // The relief itself stays: still one ratio for the shaded point and four for the offsets, now
    // in the plain form, although the latewood relief would otherwise ask for the `AA` one.
    EXPECT_EQ(Members(*graphs.Main(), "ComputeEarlyWoodRatio").size(), 5u);

    // A literal cut-out clips, and its value is the parameter that the instance writes.
    Wood cut;
    cut.SurfaceCutout(FloatSource(0.5f));
    const WoodGraphs cutGraphs(cut);
    // The clip sits between the cut-out value and the combiner. Its own `SurfaceCutout` input is
    // left unconnected, so it surfaces as a parameter of the effect, under the name that the
    // instance test below reads back.
    AFragment* clip = Feeding(Member(*cutGraphs.Main(), "MVCombiner"), "SurfaceCutout");
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->Input(N("SurfaceCutout")));
    EXPECT_EQ(clip->Input(N("SurfaceCutout"))->Connection(), nullptr);
}

// Each of the four offset heights reads the earlywood ratio at its own offset.
TEST_F(WoodGraphShapes, EachReliefHeightReadsTheRatioAtItsOwnOffset) {
    const struct {
        const char* height;
        const char* ratio;
        Configure configure;
    } rows[] = {
        {"PoreHeightVariation", "ComputeEarlyWoodRatio", [](Wood&) {}},
        {"LatewoodHeightVariation", "ComputeEarlyWoodRatioAA",
         [](Wood& m) {
             m.PoreMode(Wood::PoreModeNone);
             m.LatewoodBumpEnabled(true);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.height);
        Wood material;
        row.configure(material);
        const WoodGraphs graphs(material);
        ASSERT_TRUE(graphs.Main());
        const std::vector<AFragment*> heights = Members(*graphs.Main(), row.height);
        ASSERT_EQ(heights.size(), 4u);
        // A set, so that a ratio read by two heights is counted once. Were the four heights to
        // share one ratio, the set would hold a single entry, and the relief would lose the
        // differences between the offsets that give it its slope.
        std::set<AFragment*> ratios;
        for (AFragment* height : heights) {
            AFragment* ratio = Feeding(height, "EarlyWoodRatio");
            ASSERT_TRUE(ratio);
            EXPECT_EQ(ratio->Name(), N(row.ratio));
            ratios.insert(ratio);
        }
        EXPECT_EQ(ratios.size(), heights.size());
    }
}

TEST_F(WoodGraphShapes, WithoutReliefTheSurfaceNormalAndFrameStayTheMeshs) {
    Wood material;
    // Depth 0 turns off the only relief that a new material has, while its pores stay and go on
    // darkening the colour.
    material.PoreDepth(0);
    const WoodGraphs graphs(material);
    const FragmentGraph& main = *graphs.Main();
    // Null here means that the normal, and likewise the tangent in the next line, comes in from
    // the mesh. With relief the same two inputs are fed by `SelectNormal` and `NormalizeVector`,
    // as the next test shows.
    EXPECT_EQ(Feeding(Member(main, "faceForwardIntrinsicConditional"), "Nw"), nullptr);
    EXPECT_EQ(Feeding(Member(main, "HVector_Local"), "Tw"), nullptr);
    EXPECT_EQ(graphs.Slot(EMarvaneSlot::Normal), Member(main, "faceForwardIntrinsicConditional"));
    ASSERT_TRUE(graphs.Slot(EMarvaneSlot::Gloss));
    EXPECT_EQ(graphs.Slot(EMarvaneSlot::Gloss)->Name(), N("AlphaToPhong"));
    // No distortion: the wood reads the mesh's own procedural coordinates.
    for (const char* reader : {"GetXYLength", "Weight2DNeighborImpulses"}) {
        EXPECT_EQ(Feeding(Member(main, reader), "Pt"), nullptr) << reader;
    }
    // No colour noise: both colour fragments read the earlywood colour parameter.
    for (const char* reader : {"LateColor", "DiffuseAlbedo"}) {
        AFragment* fragment = Member(main, reader);
        ASSERT_TRUE(fragment) << reader;
        // The input's name depends on the noise: `EarlyColor` when a distorted colour is
        // connected, `WoodEarlywoodColor_value` when the parameter is read directly. So the first
        // must be absent and the second present but unconnected.
        EXPECT_EQ(fragment->Input(N("EarlyColor")), nullptr) << reader;
        ASSERT_TRUE(fragment->Input(N("WoodEarlywoodColor_value"))) << reader;
        EXPECT_EQ(Feeding(fragment, "WoodEarlywoodColor_value"), nullptr) << reader;
    }
    EXPECT_EQ(Feeding(Member(main, "MVCombiner"), "SurfaceCutout"), nullptr);
    // One earlywood ratio weighs the colours, the pores and the groove roughness.
    const AFragment* ratio = Member(main, "ComputeEarlyWoodRatio");
    ASSERT_TRUE(ratio);
    for (const char* reader : {"DiffuseAlbedo", "DarkenColorWithPores", "ComputeSurfaceRoughness"}) {
        // Compared as pointers: the readers must share this very fragment and not merely one of
        // the same name, or the ratio would be computed more than once.
        EXPECT_EQ(Feeding(Member(main, reader), "EarlyWoodRatio"), ratio) << reader;
    }
    // The wood is lit and viewed: its graph is wrapped for a viewer that may be far away, and the wrapper
    // bears the key.
    UString* key = MarvaneWoodMaterialAccess::Key(material);
    // The key is made again from the material after its graphs were built. Equal keys are one
    // interned pointer, so this also shows that building the graphs left the key as it was.
    EXPECT_EQ(main.Name(), key);
    // The wrapper contains one fragment, the wood's graph, named by the key with `_Main` added.
    // The view vector `Vw` is supplied inside, so the outside sees `VwLocal` in its place.
    ASSERT_EQ(main.FragmentCount(), 1);
    EXPECT_EQ(main.Fragment(0)->Name()->View(), std::wstring(key->View()) + L"_Main");
    EXPECT_EQ(main.Input(N("Vw")), nullptr);
    EXPECT_NE(main.Input(N("VwLocal")), nullptr);
    for (int slot = 0; slot < kMarvaneSlotCount; ++slot) {
        const auto which = static_cast<EMarvaneSlot>(slot);
        // The wood fills three slots: shader, normal and gloss. All others have to stay null, so a
        // slot that is newly filled needs its place in this condition.
        if (which != EMarvaneSlot::Shader && which != EMarvaneSlot::Normal && which != EMarvaneSlot::Gloss) {
            EXPECT_EQ(graphs.Slot(which), nullptr) << slot;
        }
    }
}

TEST_F(WoodGraphShapes, ReliefAndBumpMapFeedTheShadingNormal) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    Wood material;
    material.SurfaceBumpMap(new BumpMap(map));
    material.SurfaceBumpIsNormal(true);
    const float band[2] = {0.5f, 0.5f};
    material.EarlywoodColorNoiseProfile(1, band);
    const WoodGraphs graphs(material);
    const FragmentGraph& main = *graphs.Main();
    AFragment* bump = Member(main, "Bump");
    ASSERT_TRUE(bump);
    // The normal passes through a chain: the relief's `SelectNormal` feeds
    // `faceForwardIntrinsicConditional`, that feeds `Bump`, and `Bump` feeds `faceForwardSelect`,
    // which fills the slot. So the bump map perturbs the normal that the relief has already
    // tilted, and neither replaces the other.
    EXPECT_EQ(Feeding(bump, "Nw"), Member(main, "faceForwardIntrinsicConditional"));
    AFragment* select = graphs.Slot(EMarvaneSlot::Normal);
    ASSERT_TRUE(select);
    EXPECT_EQ(select->Name(), N("faceForwardSelect"));
    EXPECT_EQ(Feeding(select, "otherNormal"), bump);
    EXPECT_EQ(Feeding(Member(main, "faceForwardIntrinsicConditional"), "Nw"), Member(main, "SelectNormal"));
    ASSERT_TRUE(Feeding(Member(main, "HVector_Local"), "Tw"));
    EXPECT_EQ(Feeding(Member(main, "HVector_Local"), "Tw")->Name(), N("NormalizeVector"));
    // Colour noise: both colour fragments read the distorted colour, and the parameter feeds the distortion.
    AFragment* distorted = Feeding(Member(main, "DiffuseAlbedo"), "EarlyColor");
    ASSERT_TRUE(distorted);
    EXPECT_EQ(distorted->Name(), N("DistortColor"));
    // The late colour must read the same distorted fragment as the albedo. With a second one, or
    // the bare parameter, the two would work from different earlywood colours.
    EXPECT_EQ(Feeding(Member(main, "LateColor"), "EarlyColor"), distorted);
    EXPECT_TRUE(distorted->Input(N("WoodEarlywoodColor_value")));
}

// ---- compiled, and the values of instances
// -----------------------------------------------------------------

class WoodGraphsGL : public PictureTest {};

TEST_F(WoodGraphsGL, ConfigurationsCompileInTheDriverAndInGlslang) {
    // The second device is chosen by class name and serves to have the same graphs written as
    // HLSL, which glslang then checks. The GLSL goes through the test's own device and driver.
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    AVirtualDevice* direct3D = CreateDiagDevice(setup);
    const AutoPtr<TextureInstance> map = new TextureInstance;
    struct Row {
        const char* name;
        Configure configure;
    };
    const Row rows[] = {
        // The relief leaves "WoodUtilityFuncs" of its pores unconnected.
        {"default", [](Wood&) {}},
        {"everything",
         [&](Wood& m) {
             EveryFigureSwitch(m);
             m.CurlyDistortionPattern(map);
             m.GrooveRoughnessEnabled(true);
             m.SurfaceBumpMap(new BumpMap(map));
             m.SurfaceBumpIsNormal(true);
             m.SurfaceCutout(FloatSource(map.Get()));
             m.SurfaceAlbedo(ColorSource(map.Get()));
             m.DefaultEnvironmentShading(0.5f);
             MarvaneWoodMaterialAccess::AlphaTest(m, true);
         }},
        {"curly without a pattern, Beckmann, height map, literal cut-out",
         [&](Wood& m) {
             // Curly distortion is on but has no pattern, a state that the settings allow. The
             // graph still contains the distortion, so its stages have to compile without a
             // texture to sample.
             m.CurlyDistortionEnabled(true);
             m.SurfaceMicrofacetType(Wood::Beckmann);
             m.SurfaceBumpMap(new BumpMap(map));
             m.SurfaceCutout(FloatSource(0.5f));
             m.PoreMode(Wood::PoreModeLatewood);
             m.LatewoodBumpEnabled(true);
         }},
        {"no pores", [](Wood& m) { m.PoreMode(Wood::PoreModeNone); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Wood material;
        row.configure(material);
        const WoodGraphs graphs(material);
        ASSERT_TRUE(graphs.built);
        const Compiled gl = CompileLit(*mDevice, *graphs.Main());
        ASSERT_TRUE(gl.compiled) << gl.errors << gl.text;
        // Text that was written without errors may still be turned down by the driver, so an
        // instance is made from it. The text is printed on failure, as the graph alone does not
        // show the faulty line.
        EXPECT_TRUE(MakeInstance(gl.text)) << gl.text;
        const Compiled hlsl = CompileLit(*direct3D, *graphs.Main());
        ASSERT_TRUE(hlsl.compiled) << hlsl.errors << hlsl.text;
        EXPECT_TRUE(GlslangAccepts(Preprocessed(hlsl.text, {}), false)) << hlsl.text;
    }
    // The graph compiler must also stay silent, including about the input that the default relief
    // leaves unconnected.
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

/// The value of a parameter of the instance, which must have it.
template <class T>
T ValueOf(EffectInstance* instance, std::string_view name) {
    // `EXPECT` and not `ASSERT`, because `ASSERT` can only return from a void function. A missing
    // parameter is reported and the default value returned; one that is present without a value
    // returns the default with no report of its own, so compare against something other than zero.
    const int index = instance->Values().Parameters().IndexOfName(N(name));
    EXPECT_GE(index, 0) << name;
    return index >= 0 && instance->Values().HasValue(index) ? instance->Values().Value<T>(index) : T{};
}

bool Written(EffectInstance* instance, std::string_view name) {
    // False both when the effect lacks the parameter and when the parameter was never given a
    // value. `ValueOf` reports the first case as a failure, so it cannot be used to show that
    // something is absent.
    const int index = instance->Values().Parameters().IndexOfName(N(name));
    return index >= 0 && instance->Values().HasValue(index);
}

TEST_F(WoodGraphsGL, InstancesCarryTheSettingsBandsAndNoiseTables) {
    Wood material;
    // Through the conversions the fibre noise's 0.5 becomes the frequency 1 / 0.5 = 2 with the
    // weight 0.3, and the cosine's 0.5 becomes 1 / π. Both are read back below from the instance.
    const float fibre[2] = {0.5f, 0.3f}, cosine[2] = {0.5f, 0.2f};
    material.FiberNoiseProfile(1, fibre);
    material.FiberCosineProfile(1, cosine);
    material.FiberNoiseScale(0.25f);
    material.RingThickness(0.3f);
    material.PoreMode(Wood::PoreModeEarlywood);
    material.GrooveRoughnessEnabled(true);
    material.EarlywoodColor({0.6f, 0.4f, 0.2f});
    // A literal cut-out reaches the clip under the channel's name.
    material.SurfaceCutout(FloatSource(0.25f));
    material.CurlyDistortionEnabled(true);
    const AutoPtr<EffectInstance> instance = material.ToEffectInstance(*mDevice);
    ASSERT_TRUE(instance);
    EXPECT_EQ(ValueOf<int>(instance, "WoodFiberNoiseBands_value"), 1);
    // The three bands that are not in use reach the shader with frequency 1 and weight 0, beside a
    // band count of 1.
    EXPECT_EQ(ValueOf<vec4<float>>(instance, "WoodFiberNoiseFrequencies_value"), vec4<float>(2, 1, 1, 1));
    EXPECT_EQ(ValueOf<vec4<float>>(instance, "WoodFiberNoiseWeights_value"), vec4<float>(0.3f, 0, 0, 0));
    EXPECT_EQ(ValueOf<float>(instance, "WoodFiberNoiseScaleZ_value"), 0.25f);
    EXPECT_FLOAT_EQ(ValueOf<vec4<float>>(instance, "WoodFiberCosineFrequencies_value").x, 1 / 3.1415927f);
    EXPECT_EQ(ValueOf<float>(instance, "WoodRingThickness_value"), 0.3f);
    EXPECT_EQ(ValueOf<int>(instance, "WoodPoreType_value"), 1);
    EXPECT_EQ(ValueOf<int>(instance, "WoodUseGrooveRoughness_value"), 1);
    EXPECT_EQ(ValueOf<vec3<float>>(instance, "WoodEarlywoodColor_value"), vec3<float>(0.6f, 0.4f, 0.2f));
    EXPECT_EQ(ValueOf<float>(instance, "SurfaceCutout"), 0.25f);
    // Curly without a pattern is in the graph, but no curly value is sent.
    EXPECT_FALSE(Written(instance, "WoodCurlyScale"));
    EXPECT_FALSE(Written(instance, "WoodCurlyPattern_map"));
    // Pores and the fibre noise sample the permutation and the three-dimensional tables.
    NoiseTextureSet* set = NoiseTextureSet::Acquire(mDevice);
    ASSERT_TRUE(set);
    using T = NoiseTextureSet::ETable;
    for (const auto& [name, table] : {std::pair{"inoise_perm_texture", T::Permutation},
                                      std::pair{"inoise_perm_texture_3f", T::Permutation2D},
                                      std::pair{"inoise_grad_texture_3f", T::Gradient3D}}) {
        const int index = instance->Values().Parameters().IndexOfName(N(name));
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(instance->Values().AsTexture(index), set->Texture(table)) << name;
    }
    // The noise in use here is three-dimensional, so the other gradient table must not be sent.
    // The default graph has no `Perlin_MultibandInoise` fragment, and no profile set above brings
    // one in.
    EXPECT_FALSE(Written(instance, "inoise_grad_texture"));

    // Colours reach the next instance of the same effect, although they leave the material clean.
    material.EarlywoodColor({0.1f, 0.2f, 0.3f});
    EXPECT_FALSE(material.IsDirty());
    const AutoPtr<EffectInstance> next = material.ToEffectInstance(*mDevice);
    // Equal keys lead to one effect, so both instances share it. The new colour arrives all the
    // same, which shows that the conversion writes the values each time and not just when the
    // material is dirty.
    EXPECT_EQ(next->Effect(), instance->Effect());
    EXPECT_EQ(ValueOf<vec3<float>>(next, "WoodEarlywoodColor_value"), vec3<float>(0.1f, 0.2f, 0.3f));
    // An uncut material has an effect of its own.
    material.SurfaceCutout(FloatSource(1.0f));
    // Going from 0.25 to 1 removes the clip and with it `cutoutLiteral` from the key, so this
    // conversion has to end in another effect.
    const AutoPtr<EffectInstance> uncut = material.ToEffectInstance(*mDevice);
    EXPECT_NE(uncut->Effect(), instance->Effect());
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// The rays, the latewood's relief, the pores' depth and a curly pattern send their values once they are on.
TEST_F(WoodGraphsGL, InstancesCarryTheRaysReliefAndCurlyPattern) {
    Wood material;
    material.RaysEnabled(true);
    // The floats set in this test all differ from each other and from their initial values, so a
    // value sent under a wrong name or never sent is noticed. They are also exact in binary, which
    // allows plain equality below.
    material.RaySegmentLength(0.75f);
    material.RayNumSlices(5);
    material.RayEllipseRadiusRatio(3.0f);
    material.RayEllipseRadius(0.125f);
    material.RayColorPower(0.625f);
    material.LatewoodBumpEnabled(true);
    material.LatewoodBumpDepth(0.375f);
    material.PoreMode(Wood::PoreModeEarlywood);
    // Depth and mode are both needed: with `PoreModeNone` or a depth of 0 there is no pore relief
    // in the graph to read the depth.
    material.PoreDepth(0.25f);
    const AutoPtr<TextureInstance> pattern = new TextureInstance;
    material.CurlyDistortionEnabled(true);
    // The counterpart to the test above, where the missing pattern kept the scale from being
    // written: with a pattern set, scale and map are both sent.
    material.CurlyDistortionPattern(pattern);
    material.CurlyDistortionScale(1.5f);
    const AutoPtr<EffectInstance> instance = material.ToEffectInstance(*mDevice);
    ASSERT_TRUE(instance);
    EXPECT_EQ(ValueOf<float>(instance, "WoodRaySegLengthZ_value"), 0.75f);
    EXPECT_EQ(ValueOf<int>(instance, "WoodRayNumSlices_value"), 5);
    EXPECT_EQ(ValueOf<float>(instance, "WoodRayEllipseRadiusRatio_value"), 3.0f);
    EXPECT_EQ(ValueOf<float>(instance, "WoodRayEllipseRadius_value"), 0.125f);
    EXPECT_EQ(ValueOf<float>(instance, "WoodRayColorPower_value"), 0.625f);
    EXPECT_EQ(ValueOf<float>(instance, "WoodLatewoodBumpDepth_value"), 0.375f);
    EXPECT_EQ(ValueOf<float>(instance, "WoodPoreDepth_value"), 0.25f);
    EXPECT_EQ(ValueOf<float>(instance, "WoodCurlyScale"), 1.5f);
    // A texture is not read through `ValueOf`, so its index is looked up here and asserted before
    // it is used. The instance must carry the very pattern that was set.
    const int map = instance->Values().Parameters().IndexOfName(N("WoodCurlyPattern_map"));
    ASSERT_GE(map, 0);
    EXPECT_EQ(instance->Values().AsTexture(map), pattern.Get());
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
