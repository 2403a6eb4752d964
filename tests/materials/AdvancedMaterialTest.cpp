// The advanced material: its values and their ranges, its key, its effect and instances on the fragment road,
// the graph it builds, and its uber road.

#include "materials/AdvancedSupport.h"
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/AdvancedMaterialEffect.h"
#include "vyr/materials/AdvancedMaterialNames.h"
#include "vyr/materials/AssetInstance.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/textures/TextureInstance.h"

#include <cmath>
#include <functional>
#include <limits>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Access = AdvancedMaterialAccess;

// Widens and interns the text, so that equal spellings give one pointer. The tests compare names
// by pointer, as Holds does with InternalName() == name, so a name built without interning would
// not match here.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// Shared ground for both roads. The tests set values on a material, convert it through
// ToEffectInstance and look at the instance. Private state is reached through
// AdvancedMaterialAccess. Objects that a test hands out as raw pointers are kept in the vectors
// below until the fixture goes.
class AdvancedMaterialTest : public DeviceTest {
protected:
    // The switch belongs to Sys and not to the fixture, so it would carry over into the next test.
    // It is turned off here because the destructor also runs when an ASSERT leaves a test early,
    // and because AdvancedUberRoad turns it on for the whole of its tests.
    ~AdvancedMaterialTest() override { Sys::EnableUberSorbelMaterial(false); }

    // Converts on the road that the switch selects and narrows the result to the fragment road's
    // type. The result is null when the conversion gives nothing and also when the uber road is
    // on, since the instance is then of another type. Callers therefore check it before use.
    static AutoPtr<AdvancedMaterialEffectInstance> InstanceOf(AdvancedMaterial& material,
                                                              AVirtualDevice& device) {
        AutoPtr<EffectInstance> instance = material.ToEffectInstance(device);
        // The new pointer is built while the local one still holds the instance, so the object
        // does not go away between the two. A failed cast yields an empty pointer and the local
        // one lets go of what was made.
        return AutoPtr<AdvancedMaterialEffectInstance>(
            dynamic_cast<AdvancedMaterialEffectInstance*>(instance.Get()));
    }

    /// Reads the fragment road's instance of the material back into `back`. The fixture holds the instance,
    /// whose fragments those of `back` are.
    testing::AssertionResult ReadsBack(AdvancedMaterial& material, AdvancedMaterial& back) {
        // This refers to an element of the vector and holds good until the next append, which may
        // move the elements. It is used within this call only. The instance is stored before it is
        // examined, so it stays held whatever the outcome.
        const AutoPtr<AdvancedMaterialEffectInstance>& instance =
            mReadFrom.emplace_back(InstanceOf(material, *mDevice));
        if (!instance) {
            return testing::AssertionFailure() << "no instance";
        }
        // Reading back may fail for a material that converts without trouble: a level fed by the
        // vertex alpha does so in AChannelOfNoKnownBlendFailsTheReadBack. The message keeps that
        // case apart from a conversion that gave no instance.
        if (!instance->GetAdvancedMaterial(back)) {
            return testing::AssertionFailure() << "the instance does not read back";
        }
        return testing::AssertionSuccess();
    }

    /// The uber road's instance of the material; the road is off again afterwards.
    AutoPtr<UberAdvancedMaterialEffectInstance> OnTheUberRoad(AdvancedMaterial& material) {
        // ToEffectInstance picks the road while it runs, so the switch is needed for that one call
        // and the instance keeps its type afterwards. The switch is set to off rather than back to
        // its former state: in a test of AdvancedUberRoad, UberOf would give null after this.
        Sys::EnableUberSorbelMaterial(true);
        AutoPtr<EffectInstance> made = material.ToEffectInstance(*mDevice);
        Sys::EnableUberSorbelMaterial(false);
        return AutoPtr<UberAdvancedMaterialEffectInstance>(
            dynamic_cast<UberAdvancedMaterialEffectInstance*>(made.Get()));
    }

    // Gives the place of a parameter in the instance's values, or a negative number when the
    // effect has none of that name. The tests use the sign to tell whether a graph holds a
    // parameter at all, and the place to read it.
    static int IndexOf(const EffectInstance& instance, std::string_view name) {
        return instance.Values().Parameters().IndexOfName(N(name));
    }

    /// A copy of a registered fragment, held by the test.
    AFragment* Made(std::string_view name) {
        // The raw pointer stays good until the fixture is destroyed, because mMade holds the
        // object; growth of the vector moves the holders and not the fragments. Each call makes a
        // new object, so renaming an input of one leaves the next one as registered.
        return mMade.emplace_back(ObjModel::Factory().CreateAs<AFragment>(N(name))).Get();
    }

    // Initialised after the DeviceTest base is constructed and before a SetUp could run, so
    // mDevice has to be ready by the end of the base's constructor.
    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    std::vector<AutoPtr<AFragment>> mMade;
    // Outlives the materials that a test declares locally, which is what lets ReadsBack fill a
    // material with fragments belonging to one of these instances. Being declared last, it is
    // destroyed before mMade.
    std::vector<AutoPtr<AdvancedMaterialEffectInstance>> mReadFrom;
};

// ---- values ---------------------------------------------------------------------------------------------

TEST_F(AdvancedMaterialTest, SettersRefuseWhatIsOutOfRangeAndLeaveTheFlag) {
    // Every ordered comparison with a NaN is false, so a check that asks whether a value lies
    // below 0 or above 1 would let it through. It needs a case of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first ten cases stand in the order of the ten messages below. The last two are about the
    // output fragment: one comes without a key, the other is a different registered fragment under
    // a key. Some lambdas capture by reference, for the NaN and for the fixture's Made.
    const std::function<void(AdvancedMaterial&)> refused[] = {
        [](AdvancedMaterial& m) { m.DiffuseLevel(1.5f); },
        [](AdvancedMaterial& m) { m.DiffuseRoughness(-0.1f); },
        [](AdvancedMaterial& m) { m.Anisotropy(0.0f); },
        [](AdvancedMaterial& m) { m.IndexOfRefraction(-1.0f); },
        [&](AdvancedMaterial& m) { m.TranslucencyLevel(nan); },
        [](AdvancedMaterial& m) { m.DiffuseColor(ColorSource(vec3<float>(1.2f, 0, 0))); },
        [](AdvancedMaterial& m) { m.SpecularLevel(FloatSource(1.5f)); },
        [](AdvancedMaterial& m) { m.CustomReflectivityRate(0.0f); },
        [](AdvancedMaterial& m) { m.AnisotropyRotation(1.5f); },
        [](AdvancedMaterial& m) { m.TransparencyGlossiness(-0.5f); },
        [&](AdvancedMaterial& m) { m.OutputFragment(Made("multiplyFloat4"), nullptr); },
        [&](AdvancedMaterial& m) { m.OutputFragment(Made("AMWardIso"), N("k")); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        AdvancedMaterial material;
        Access::Key(material); // clears the flag
        // Copied after the flag is cleared and before the refused call, so the two checks that
        // follow see the effect of that call alone.
        const AdvancedMaterial before = material;
        refused[i](material);
        EXPECT_FALSE(Access::Dirty(material)) << "case " << i;
        // Equality leaves out the custom reflectivity rate of case 7, as custom reflectivity is
        // off, and the output fragments of the last two cases. For those three the flag checked
        // above is what would show a change.
        EXPECT_TRUE(material == before) << "case " << i;
    }
    // Each refused value is told once, and named with its range; the fragments are refused without a word.
    const std::vector<testing::Matcher<std::string>> told = {
        testing::EndsWith("kept: DiffuseLevel 1.5 (it must lie in [0, 1])"),
        testing::EndsWith("kept: DiffuseRoughness -0.1 (it must lie in [0, 1])"),
        testing::EndsWith("kept: Anisotropy 0 (it must be above 0)"),
        testing::EndsWith("kept: IndexOfRefraction -1 (it must be above 0)"),
        testing::EndsWith("kept: TranslucencyLevel"),
        testing::EndsWith("kept: DiffuseColor (1.2, 0, 0) (it must lie in [0, 1])"),
        testing::EndsWith("kept: SpecularLevel 1.5 (it must lie in [0, 1])"),
        testing::EndsWith("kept: CustomReflectivityRate 0 (it must be above 0)"),
        testing::EndsWith("kept: AnisotropyRotation 1.5 (it must lie in [0, 1])"),
        testing::EndsWith("kept: TransparencyGlossiness -0.5 (it must lie in [0, 1])"),
    };
    // The matcher asks for exactly these messages in this order, so it also shows that the two
    // refused output fragments added none.
    EXPECT_THAT(Messages(), testing::ElementsAreArray(told));
    AdvancedMaterial material;
    Access::Key(material);
    const AutoPtr<TextureInstance> map = new TextureInstance;
    ColorSource mapped(map.Get());
    mapped.Literal(vec3<float>(1.2f, 0, 0));
    // The map is set again after the literal, so the channel's source is the map while its literal
    // stays at 1.2, a value that the setter refuses for a literal colour, as case 5 shows.
    mapped.Map(map.Get());
    material.DiffuseColor(mapped);
    EXPECT_TRUE(Access::Dirty(material)) << "a map is taken whatever its literal";
    Access::Key(material);
    // A bump amount is not held to [0, 1] as the levels are: 5 is stored as given, and a test of
    // the uber road carries -2 through a round trip.
    material.BumpAmount(FloatSource(5.0f));
    EXPECT_EQ(Access::BumpAmount(material).Literal(), 5.0f);
    Access::Key(material);
    // This switch takes part in equality, as the table of EveryValueInUseTellsMaterialsApart
    // shows, yet it does not raise the flag. Two materials may thus differ while the held effect
    // still serves both states of one of them.
    material.UsePhysicallyBasedDiffuse(true);
    EXPECT_FALSE(Access::Dirty(material));
    material.AlphaTestEnabled(false);
    EXPECT_TRUE(Access::Dirty(material)) << "the alpha test shapes the graph";
    Access::Key(material);
    material.OutputFragment(Made("multiplyFloat4"), N("tint"));
    EXPECT_TRUE(Access::Dirty(material)) << "so does an output fragment";
    Access::Key(material);
    // A null fragment is the way to drop the output, where a fragment with a null key is refused.
    // The flag has to rise, since the key loses its output part and the held effect was built with
    // it.
    material.OutputFragment(nullptr, nullptr);
    EXPECT_TRUE(Access::Dirty(material)) << "and dropping it";
}

TEST_F(AdvancedMaterialTest, EqualityComparesWhatTheConfigurationUses) {
    AdvancedMaterial a, b;
    EXPECT_TRUE(a == b);
    // Equality passes over the output fragment although the key names it, so two equal materials
    // may still have different keys. Equality cannot be used to decide whether they share an
    // effect.
    a.OutputFragment(Made("multiplyFloat4"), N("tint"));
    EXPECT_TRUE(a == b) << "the output fragment takes no part";
    a.CustomReflectivity(true), b.CustomReflectivity(true);
    // The index differs from here on, 2.0 in a against the default 1.4 in b, but custom
    // reflectivity puts it out of use, so the comparison does not look at it.
    a.IndexOfRefraction(2.0f);
    EXPECT_TRUE(a == b) << "no index of refraction with custom reflectivity";
    const AutoPtr<TextureInstance> map = new TextureInstance;
    a.DiffuseLevelMap(map.Get()), b.DiffuseLevelMap(map.Get());
    a.DiffuseLevel(0.2f);
    EXPECT_TRUE(a == b) << "no diffuse level beside a level map";
    // With custom reflectivity off again the index of refraction comes back into use, and the 2.0
    // and 1.4 stored earlier now tell the two apart. A setting out of use is kept, not cleared.
    // The diffuse level stays hidden behind its map.
    a.CustomReflectivity(false), b.CustomReflectivity(false);
    EXPECT_FALSE(a == b);
    AdvancedMaterial c;
    // A NaN compares unequal to itself, so storing one would make c == c false. The setter refuses
    // it with a message and the colour keeps its former value.
    c.EmissiveColor(vec3<float>(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    EXPECT_TRUE(c == c) << "a NaN is refused, so that a material always equals itself";
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::EndsWith("kept: EmissiveColor")));
}

// Each value that the configuration uses tells two materials apart; one that it leaves unused does not.
TEST_F(AdvancedMaterialTest, EveryValueInUseTellsMaterialsApart) {
    using M = AdvancedMaterial;
    // One texture serves all the cases, so a row that sets a map on both materials gives them the
    // same pointer. A difference then comes from the row's second change and not from two distinct
    // textures.
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // Chosen away from the defaults: the diffuse colour, for one, starts as a grey of 0.5, and a
    // row that set the default again would show no difference.
    const vec3<float> grey(0.3f, 0.3f, 0.3f);
    const auto none = [](M&) {};
    const auto custom = [](M& m) { m.CustomReflectivity(true); };
    const auto bumped = [&](M& m) { m.BumpMap(map.Get()), m.BumpMap2(map.Get()); };
    const auto clipped = [](M& m) { m.UVClipFlag(true); };
    // Each row sets both materials up with the first function, changes the second material alone
    // with the other, and says whether equality should notice. The first function brings settings
    // into use: a bump amount, for instance, counts only once there is a bump map.
    const struct {
        std::function<void(M&)> both;
        std::function<void(M&)> second;
        bool noticed;
    } cases[] = {
        {none, [&](M& m) { m.EmissiveColor(grey); }, true},
        {none, [&](M& m) { m.DiffuseColor(ColorSource(grey)); }, true},
        {none, [](M& m) { m.DiffuseRoughness(0.5f); }, true},
        {none, [&](M& m) { m.SpecularColor(ColorSource(grey)); }, true},
        {none, [](M& m) { m.SpecularLevel(FloatSource(0.5f)); }, true},
        {none, [](M& m) { m.SpecularGlossiness(FloatSource(0.5f)); }, true},
        {none, [](M& m) { m.SpecularIsMetal(true); }, true},
        {none, [](M& m) { m.CutoutOpacity(FloatSource(0.5f)); }, true},
        {none, [&](M& m) { m.TransparencyColor(ColorSource(grey)); }, true},
        {none, [](M& m) { m.TransparencyLevel(FloatSource(0.5f)); }, true},
        {none, [](M& m) { m.TransparencyGlossiness(0.5f); }, true},
        {none, [&](M& m) { m.TranslucencyColor(ColorSource(grey)); }, true},
        {none, [](M& m) { m.EnergyConservation(false); }, true},
        {none, [](M& m) { m.AlphaTestEnabled(false); }, true},
        {none, [](M& m) { m.UsePhysicallyBasedDiffuse(true); }, true},
        {none, [](M& m) { m.DiffuseLevel(0.5f); }, true},
        {none, [&](M& m) { m.DiffuseLevelMap(map.Get()); }, true},
        {none, custom, true},
        {none, [](M& m) { m.IndexOfRefraction(2.0f); }, true},
        {none, [](M& m) { m.HighlightType(M::BlinnPhong); }, true},
        {none, [](M& m) { m.Anisotropy(2.0f); }, true},
        {none, [](M& m) { m.AnisotropyRotation(0.5f); }, true},
        {none, [](M& m) { m.TranslucencyLevel(0.5f); }, true},
        {none, [&](M& m) { m.TranslucencyLevelMap(map.Get()); }, true},
        {none, [](M& m) { m.IgnoreNormals(true); }, true},
        {none, [](M& m) { m.ReflectEnvironment(false); }, true},
        {none, [&](M& m) { m.BumpMap(map.Get()); }, true},
        {none, [&](M& m) { m.BumpMap2(map.Get()); }, true},
        {none, clipped, true},
        {custom, [](M& m) { m.CustomReflectivityAtNormalAngle(FloatSource(0.5f)); }, true},
        {custom, [](M& m) { m.CustomReflectivityAtGrazingAngle(FloatSource(0.5f)); }, true},
        {custom, [](M& m) { m.CustomReflectivityRate(2.0f); }, true},
        {bumped, [](M& m) { m.BumpAmount(FloatSource(0.5f)); }, true},
        {bumped, [](M& m) { m.BumpMapIsNormal(true); }, true},
        {bumped, [](M& m) { m.BumpAmount2(FloatSource(0.5f)); }, true},
        {bumped, [](M& m) { m.BumpMapIsNormal2(true); }, true},
        {bumped, [](M& m) { m.BumpExcludesDiffuse(true); }, true},
        {clipped,
         [](M& m) { m.UVClipTransform(mat4<float>(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)); }, true},
        // Unused: reflectivity without custom reflectivity, anisotropy without Ward, the bumps' settings
        // without their maps or without normals, the clip transform without the clip, a translucency level
        // beside its map.
        {none, [](M& m) { m.CustomReflectivityRate(2.0f); }, false},
        {[](M& m) { m.HighlightType(M::BlinnPhong); }, [](M& m) { m.AnisotropyRotation(0.5f); }, false},
        {none, [](M& m) { m.BumpAmount(FloatSource(0.5f)), m.BumpAmount2(FloatSource(0.5f)); }, false},
        {[&](M& m) { m.IgnoreNormals(true), bumped(m); }, [](M& m) { m.BumpMapIsNormal(true); }, false},
        {[&](M& m) { m.IgnoreNormals(true); }, [&](M& m) { m.BumpMap(map.Get()); }, false},
        {none, [](M& m) { m.UVClipTransform(mat4<float>(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)); },
         false},
        {[&](M& m) { m.TranslucencyLevelMap(map.Get()); }, [](M& m) { m.TranslucencyLevel(0.5f); }, false},
    };
    // A failure reports the index of the row, counted from 0 at the emissive colour. Fresh
    // materials in each pass keep one row's switches from bringing another row's values into use.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        M a, b;
        cases[i].both(a), cases[i].both(b);
        cases[i].second(b);
        EXPECT_EQ(a == b, !cases[i].noticed) << "case " << i;
        // Asked both ways round, because which values count depends on switches held by each
        // material. A comparison that looked at the switches of its left side alone could answer
        // differently here.
        EXPECT_EQ(b == a, !cases[i].noticed) << "case " << i;
    }
}

TEST_F(AdvancedMaterialTest, ResetKeepsTheEffectButMarksTheMaterial) {
    AdvancedMaterial material;
    material.EmissiveColor(vec3<float>(0.5f, 0, 0));
    const auto first = InstanceOf(material, *mDevice);
    ASSERT_TRUE(first);
    // A plain pointer is enough, as it is compared and not followed. The material holds the
    // effect, and the instance in first is still alive as well.
    IRenderEffect* const held = Access::HeldEffect(material);
    ASSERT_NE(held, nullptr);
    material.Reset();
    EXPECT_EQ(Access::HeldEffect(material), held);
    // The effect kept above was built for the values before the reset. The flag makes the next
    // conversion look at the key again instead of taking the held effect as it is.
    EXPECT_TRUE(Access::Dirty(material));
    EXPECT_EQ(Access::Emissive(material), vec3<float>(0, 0, 0));
    // Reset returns to the values of a new material: black emission, a diffuse grey of 0.5, an
    // index of refraction of 1.4 and the alpha test on. Other tests in this file lean on these
    // defaults.
    EXPECT_EQ(Access::Diffuse(material).Literal(), vec3<float>(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Access::IndexOfRefraction(material), 1.4f);
    EXPECT_TRUE(material.AlphaTestEnabled());
}

// ---- keys -----------------------------------------------------------------------------------------------

TEST_F(AdvancedMaterialTest, TheKeyNamesWhatShapesTheGraph) {
    // Used by several rows, since the key says that a channel has a map but not which one. Texture
    // identity belongs to the instance's values.
    const AutoPtr<TextureInstance> map = new TextureInstance;
    struct Row {
        std::function<void(AdvancedMaterial&)> change;
        const char* key;
    };
    // The parts of a key stand in a fixed order, whatever the order of the setters, and a setting
    // that is out of use adds none. Effects are cached under this text, so two graphs that differ
    // in shape need different keys, and equal shapes should give equal ones.
    const Row rows[] = {
        {[](AdvancedMaterial&) {}, "AME_Diff_Spec_ConserveEnergy"},
        {[&](AdvancedMaterial& m) { m.DiffuseColor(ColorSource(map.Get())); },
         "AME_Diff_ColorMap_Spec_ConserveEnergy"},
        {[](AdvancedMaterial& m) { m.SpecularLevel(FloatSource(FloatSource::SourceVertex)); },
         "AME_Diff_Spec_Level_ConserveEnergy"},
        {[](AdvancedMaterial& m) {
             // A literal level of 0 removes the whole specular part. The metal switch and custom
             // reflectivity that follow then leave no trace, and the key is that of a plain
             // diffuse material.
             m.SpecularLevel(FloatSource(0.0f));
             m.SpecularIsMetal(true);
             m.CustomReflectivity(true);
         },
         "AME_Diff_ConserveEnergy"},
        {[](AdvancedMaterial& m) {
             m.SpecularLevel(FloatSource(0.0f));
             // Reflection that is turned off is named even though the level of 0 has removed the
             // specular part.
             m.ReflectEnvironment(false);
         },
         "AME_Diff_NoReflect_ConserveEnergy"},
        {[&](AdvancedMaterial& m) {
             m.ReflectEnvironment(false);
             // Without normals neither the bump map nor the reflection switch counts: NoNormals
             // stands in the key alone, with no NoReflect and no bump part.
             m.IgnoreNormals(true);
             m.BumpMap(map.Get());
         },
         "AME_Diff_Spec_NoNormals_ConserveEnergy"},
        {[&](AdvancedMaterial& m) {
             m.BumpMap2(map.Get());
             // The bump is kept from the diffuse part and the level of 0 below removes the
             // specular one. Nothing is left that would read the bump map, so the key does not
             // name it.
             m.BumpExcludesDiffuse(true);
             m.SpecularLevel(FloatSource(0.0f));
         },
         "AME_Diff_ConserveEnergy"},
        {[&](AdvancedMaterial& m) {
             m.BumpMap(map.Get());
             m.BumpMap2(map.Get());
             // The first bump stays a height map with its amount from a texture, which gives
             // BumpMapHeight_LevelMap. The second is a normal map with a constant amount, which
             // gives BumpMapNormal2 and nothing after it.
             m.BumpMapIsNormal2(true);
             m.BumpExcludesDiffuse(true);
             m.BumpAmount(FloatSource(map.Get()));
         },
         "AME_Diff_NoBump2_Spec_BumpMapHeight_LevelMap_BumpMapNormal2_ConserveEnergy"},
        {[&](AdvancedMaterial& m) {
             m.HighlightType(AdvancedMaterial::BlinnPhong);
             // An anisotropy of 2 is ignored under Blinn-Phong and the key has no Aniso part. The
             // next row sets the same 2 under the default highlight, and there the part appears.
             m.Anisotropy(2.0f);
             m.CustomReflectivity(true);
             m.CustomReflectivityAtNormalAngle(FloatSource(map.Get()));
             m.SpecularGlossiness(FloatSource(map.Get()));
         },
         "AME_Diff_SpecBlinnPhong_GlossMap_CustomRefl_NormalMap_ConserveEnergy"},
        {[](AdvancedMaterial& m) { m.Anisotropy(2.0f); }, "AME_Diff_Spec_Aniso_ConserveEnergy"},
        {[&](AdvancedMaterial& m) {
             m.TransparencyLevel(FloatSource(0.5f));
             m.TranslucencyColor(ColorSource(map.Get()));
             m.TranslucencyLevel(0.5f);
             m.CutoutOpacity(FloatSource(0.5f));
             // Set after the transparency, translucency and cutout, yet Rough comes directly
             // behind Diff, as the key follows its own order. The 0.3 itself is not in the key, so
             // another roughness above 0 could share the effect and differ in its values.
             m.DiffuseRoughness(0.3f);
             m.EnergyConservation(false);
             m.UVClipFlag(true);
         },
         "AME_Diff_Rough_Spec_Transp_Transl_Color_ColorMap_Cutout_UVClip"},
        {[&](AdvancedMaterial& m) {
             // The host's key is appended to Output, which makes OutputTint out of Tint. The host
             // therefore has to give different keys to fragments of different shape.
             m.OutputFragment(Made("multiplyFloat4"), N("Tint"));
             m.AlphaTestEnabled(false);
         },
         "AME_Diff_Spec_ConserveEnergy_OutputTint_NoAlphaTest"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        AdvancedMaterial material;
        rows[i].change(material);
        EXPECT_EQ(Access::Key(material), rows[i].key) << "row " << i;
    }
    AdvancedMaterial unknown;
    // A highlight type that is none of the known ones removes the specular part, leaving the same
    // key as a specular level of 0, and is reported with one message.
    unknown.HighlightType(static_cast<AdvancedMaterial::HighlightTypeEnum>(5));
    EXPECT_EQ(Access::Key(unknown), "AME_Diff_ConserveEnergy");
    EXPECT_THAT(Messages(), testing::ElementsAre("Advanced material: Unknown highlight type."));
}

// ---- the fragment road ----------------------------------------------------------------------------------

// A fragment channel without a key is wired from the fragment, not from the vertex alpha: one key for both
// would hand one of them the other's effect.
TEST_F(AdvancedMaterialTest, AFragmentWithoutAKeyDiffersFromTheVertexInTheKey) {
    AdvancedMaterial vertex, fragment;
    vertex.SpecularLevel(FloatSource(FloatSource::SourceVertex));
    // A channel takes a fragment with a null key, where OutputFragment refuses one. The key then
    // reads LevelFragment, against the bare Level of the vertex alpha.
    fragment.SpecularLevel(FloatSource(Made("multiplyFloat4"), nullptr));
    EXPECT_EQ(Access::Key(vertex), "AME_Diff_Spec_Level_ConserveEnergy");
    EXPECT_EQ(Access::Key(fragment), "AME_Diff_Spec_LevelFragment_ConserveEnergy");
}

TEST_F(AdvancedMaterialTest, OneEffectServesAKeyAndTheAlphaTestEntersIt) {
    AdvancedMaterial material, twin;
    // The same material is converted twice and then an equal one that holds no effect yet. The
    // second call can take the effect the material keeps; the third has to find it by its key in
    // the cache of the device.
    const auto first = InstanceOf(material, *mDevice);
    const auto second = InstanceOf(material, *mDevice);
    const auto third = InstanceOf(twin, *mDevice);
    ASSERT_TRUE(first && second && third);
    // Each conversion gives an instance of its own with its own values, while the effect behind
    // the instances is shared.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(first->Effect(), second->Effect());
    EXPECT_EQ(first->Effect(), third->Effect());
    EXPECT_EQ(ToUtf8(first->Effect()->Name()->View()), "AME_Diff_Spec_ConserveEnergy");
    // The key is also the name under which the effect is cached, so a change to the key's text
    // changes what is found here.
    EXPECT_EQ(mDevice->Caches().Effects().Acquire(N("AME_Diff_Spec_ConserveEnergy")), first->Effect());
    // A material without the test has a graph without it, whichever material came first.
    twin.AlphaTestEnabled(false);
    // The twin already holds the shared effect from its first conversion. Changing the alpha test
    // raises its flag, its key gains NoAlphaTest, and it is given another effect instead of the
    // one it held.
    const auto fourth = InstanceOf(twin, *mDevice);
    EXPECT_NE(fourth->Effect(), first->Effect());
    // Absent from one and present in the other: the test is left out of the graph itself, and not
    // merely switched by a value. The first instance keeps its parameter, as its effect is not
    // touched by the twin's change.
    EXPECT_LT(IndexOf(*fourth, "alphaTestFunc"), 0);
    EXPECT_GE(IndexOf(*first, "alphaTestFunc"), 0);
}

// The material keeps the effect it reuses, even when the cache lets go of it.
TEST_F(AdvancedMaterialTest, TheReusedEffectOutlivesTheCachesCopy) {
    AdvancedMaterial material;
    const auto first = InstanceOf(material, *mDevice);
    const IRenderEffect* effect = first->Effect();
    // After this the effect cannot be found by its key, so the same address in the second instance
    // has to come from the pointer that the material holds.
    mDevice->Caches().Effects().ClearCacheAndFactory();
    const auto second = InstanceOf(material, *mDevice);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Effect(), effect);
}

// The uber road leaves the fragment road's flag as it was, so a change made before it still rebuilds.
TEST_F(AdvancedMaterialTest, TheUberRoadLeavesTheFragmentRoadsEffectToBeRebuilt) {
    AdvancedMaterial material;
    const auto first = InstanceOf(material, *mDevice);
    // Raises the flag while the fragment road is still selected and the held effect lacks the
    // metal part. The conversion on the other road comes between this change and the rebuild.
    material.SpecularIsMetal(true);
    Sys::EnableUberSorbelMaterial(true);
    const AutoPtr<EffectInstance> uber = material.ToEffectInstance(*mDevice);
    ASSERT_TRUE(dynamic_cast<UberAdvancedMaterialEffectInstance*>(uber.Get()));
    // If the uber conversion cleared the flag, the next conversion on the fragment road would hand
    // out the old effect named AME_Diff_Spec_ConserveEnergy, without Metal.
    EXPECT_TRUE(Access::Dirty(material));
    Sys::EnableUberSorbelMaterial(false);
    const auto second = InstanceOf(material, *mDevice);
    EXPECT_EQ(ToUtf8(second->Effect()->Name()->View()), "AME_Diff_Spec_Metal_ConserveEnergy");
}

TEST_F(AdvancedMaterialTest, InstancesCarryTheChannelsByName) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const AutoPtr<TextureInstance> inverted = new TextureInstance;
    // Inverting is a property of the texture and not of the material. The conversion turns it into
    // the sign of a scale, which the negative values further down show.
    inverted->Invert(true);
    AdvancedMaterial literal;
    literal.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.4f, 0.6f)));
    literal.BumpMap(map.Get());
    const auto a = InstanceOf(literal, *mDevice);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Values().AsFloat3(IndexOf(*a, "DiffuseColor")), vec3<float>(0.2f, 0.4f, 0.6f));
    // A literal channel has one parameter under the channel's name. A mapped channel has a _map
    // and a _texTransform in its place, so the names show which kind the graph was built for.
    EXPECT_LT(IndexOf(*a, "DiffuseColor_map"), 0);
    // With the default amount the scale is 0.003, and the inverted map further down gives -0.003.
    // The sign carries the inversion and the size stays the same.
    EXPECT_FLOAT_EQ(a->Values().AsFloat(IndexOf(*a, "Bump_bumpScale")), 0.003f);
    EXPECT_EQ(a->Values().AsFloat2(IndexOf(*a, "Bump_bumpOffset")), vec2<float>(1.0f / 256, 1.0f / 256));
    // The two ways of giving reflectivity exclude each other: ior is there without custom
    // reflectivity and f0 with it. The second material below shows the reverse.
    EXPECT_GE(IndexOf(*a, "ior"), 0);
    EXPECT_LT(IndexOf(*a, "f0"), 0);

    AdvancedMaterial mapped;
    mapped.DiffuseColor(ColorSource(map.Get()));
    mapped.BumpMap(inverted.Get());
    mapped.BumpMapIsNormal(true);
    mapped.CustomReflectivity(true);
    mapped.CustomReflectivityAtNormalAngle(FloatSource(0.25f));
    const auto b = InstanceOf(mapped, *mDevice);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Values().AsTexture(IndexOf(*b, "DiffuseColor_map")), map.Get());
    EXPECT_GE(IndexOf(*b, "DiffuseColor_texTransform"), 0);
    EXPECT_LT(IndexOf(*b, "DiffuseColor"), 0);
    EXPECT_FLOAT_EQ(b->Values().AsFloat(IndexOf(*b, "Bump_bumpScale")), -0.003f);
    EXPECT_LT(IndexOf(*b, "Bump_bumpOffset"), 0) << "a normal map has no offset";
    EXPECT_EQ(b->Values().AsFloat(IndexOf(*b, "f0")), 0.25f);
    EXPECT_LT(IndexOf(*b, "ior"), 0);
    // Writing the map again replaces its record of the transform parameter.
    const auto c = InstanceOf(mapped, *mDevice);
    // The mapped material has been converted twice, and each conversion wrote the same texture
    // into its instance. One record stands; without the replacement the texture would gather one
    // more with each conversion.
    EXPECT_EQ(map->Attachments().Count(), 1);

    AdvancedMaterial amount;
    amount.BumpMap(map.Get());
    amount.BumpAmount(FloatSource(inverted.Get()));
    const auto d = InstanceOf(amount, *mDevice);
    ASSERT_TRUE(d);
    // Here the inverted texture supplies the amount and not the bump. The sign then goes into the
    // adjustment of the amount, -0.01, while the bump map itself is an ordinary one.
    EXPECT_FLOAT_EQ(d->Values().AsFloat(IndexOf(*d, "BumpAmountAdjust_bumpAdjust")), -0.01f);
    EXPECT_EQ(d->Values().AsTexture(IndexOf(*d, "BumpAmount_map")), inverted.Get());
}

// Later instances of one effect write their values by the places that the first one looked up.
TEST_F(AdvancedMaterialTest, AnInstanceAskedForAgainCarriesTheSameValues) {
    AdvancedMaterial material;
    // The four values differ from one another, so a value written to the place of another
    // parameter would be noticed.
    material.EmissiveColor(vec3<float>(0.1f, 0.2f, 0.3f));
    material.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.4f, 0.6f)));
    material.SpecularGlossiness(FloatSource(0.5f));
    material.TransparencyLevel(FloatSource(0.25f));
    // The diffuse colour is the one value that changes between the calls, so it comes in as an
    // argument. The other three are expected to stay as set above in each of the instances.
    const auto expect = [&](const EffectInstance& instance, const vec3<float>& diffuse) {
        const ParameterValues& values = instance.Values();
        EXPECT_EQ(values.AsFloat3(IndexOf(instance, "EmissiveColor")), vec3<float>(0.1f, 0.2f, 0.3f));
        EXPECT_EQ(values.AsFloat3(IndexOf(instance, "DiffuseColor")), diffuse);
        EXPECT_EQ(values.AsFloat(IndexOf(instance, "SpecularGlossiness")), 0.5f);
        EXPECT_EQ(values.AsFloat(IndexOf(instance, "TransparencyLevel")), 0.25f);
    };
    // This conversion builds the effect and looks the places up by name. The second one takes both
    // over, which is the path under test.
    const auto first = InstanceOf(material, *mDevice);
    const auto second = InstanceOf(material, *mDevice);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Effect(), second->Effect());
    expect(*first, {0.2f, 0.4f, 0.6f});
    expect(*second, {0.2f, 0.4f, 0.6f});

    // A new literal keeps the key, and so the effect and the places.
    material.DiffuseColor(ColorSource(vec3<float>(0.8f, 0.6f, 0.4f)));
    const auto third = InstanceOf(material, *mDevice);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Effect(), first->Effect());
    expect(*third, {0.8f, 0.6f, 0.4f});
}

TEST_F(AdvancedMaterialTest, AWarmConversionAllocatesOneBlockBeyondTheEffectsOwnNewInstance) {
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.4f, 0.6f)));
    material.SpecularGlossiness(FloatSource(0.5f));
    material.TransparencyLevel(FloatSource(0.25f));
    // Warms everything up: the effect is built and the places are found here, so that neither
    // enters the counts below.
    const auto first = InstanceOf(material, *mDevice);
    ASSERT_TRUE(first);
    int bare = 0;
    {
        // The allocator counts while it is alive. The braces end this first count before the
        // second allocator is made, so the two do not overlap.
        const TestAllocator allocator;
        const AutoPtr<EffectInstance> instance = first->Effect()->NewInstance();
        // What the effect needs for a bare instance, measured rather than written down as a
        // number. The test then keeps holding when the effect gains parameters and its instances
        // grow.
        bare = allocator.Allocations();
    }
    const TestAllocator allocator;
    // Calls the material directly and not through InstanceOf, and the count is read straight
    // afterwards, since whatever allocates in between would enter it.
    const AutoPtr<EffectInstance> warm = material.ToEffectInstance(*mDevice);
    // The values that the material writes share one block.
    EXPECT_EQ(allocator.Allocations(), bare + 1);
    ASSERT_TRUE(warm);
    EXPECT_EQ(warm->Values().AsFloat(IndexOf(*warm, "SpecularGlossiness")), 0.5f);
}

// The host may let go of its textures as soon as the material has them: the material keeps each one until
// the conversion has handed it on.
TEST_F(AdvancedMaterialTest, TexturesTheHostLetsGoOfBeforeTheConversionAreKept) {
    AdvancedMaterial material;
    std::vector<std::pair<std::string, TextureInstance*>> given;
    // The count is shared by all textures alive at this moment, so the test works with the
    // difference and not with the bare number.
    const int before = TextureInstance::NetObjectCount();
    {
        // Stands for the host's own references. They are dropped at the closing brace, before the
        // conversion, and from then on the material is what keeps the textures.
        std::vector<AutoPtr<TextureInstance>> host;
        const auto texture = [&](const char* name) {
            TextureInstance* made = host.emplace_back(new TextureInstance).Get();
            // The raw pointer is kept for comparison. Holding the texture here would defeat the
            // test, since it would then stay alive without the material.
            given.emplace_back(name, made);
            return made;
        };
        material.DiffuseColor(ColorSource(texture("DiffuseColor_map")));
        material.DiffuseLevelMap(texture("DiffuseLevel_map"));
        material.BumpMap(texture("Bump_map"));
        material.BumpAmount(FloatSource(texture("BumpAmount_map")));
        // Kept as well, though no instance value carries it.
        material.TranslucencyLevelMap(texture(""));
    }
    // Five textures were made and the host has let go of all five, so the count is five above the
    // start if the material holds each of them. A texture that the material failed to keep would
    // lower it by one.
    EXPECT_EQ(TextureInstance::NetObjectCount(), before + std::ssize(given));
    const auto instance = InstanceOf(material, *mDevice);
    ASSERT_TRUE(instance);
    for (const auto& [name, texture] : given) {
        // The translucency map takes part in the count above, but the instance has no parameter
        // for it, so there is nothing to look up.
        if (!name.empty()) {
            EXPECT_EQ(instance->Values().AsTexture(IndexOf(*instance, name)), texture) << name;
        }
    }
}

TEST_F(AdvancedMaterialTest, TransparencyAndCutOutOfTheInstances) {
    AdvancedMaterial opaque;
    const auto a = InstanceOf(opaque, *mDevice);
    ASSERT_TRUE(a);
    mContext->ExtraColorAndAlpha(vec4<float>(1, 1, 1, 1));
    EXPECT_FALSE(a->IsTransparent(*mContext, nullptr));
    // The extra colour comes from the context and not from the material. An alpha of 0.5 there
    // makes even an opaque material transparent, so the answer holds for a pair of instance and
    // context and not for the instance alone.
    mContext->ExtraColorAndAlpha(vec4<float>(1, 1, 1, 0.5f));
    EXPECT_TRUE(a->IsTransparent(*mContext, nullptr));
    // Back to an alpha of 1, so that the answers below come from the materials alone.
    mContext->ExtraColorAndAlpha(vec4<float>(1, 1, 1, 1));

    const AutoPtr<TextureInstance> map = new TextureInstance;
    AdvancedMaterial mappedLevel;
    mappedLevel.TransparencyLevel(FloatSource(map.Get()));
    // The level comes from a texture whose content is not looked at, so the material counts as
    // transparent as soon as the map is there. The temporary instance lives to the end of this
    // statement.
    EXPECT_TRUE(InstanceOf(mappedLevel, *mDevice)->IsTransparent(*mContext, nullptr));

    AdvancedMaterial cutout;
    cutout.CutoutOpacity(FloatSource(map.Get()));
    const auto c = InstanceOf(cutout, *mDevice);
    EXPECT_TRUE(c->IsTransparent(*mContext, nullptr));
    // By default a cutout map counts as transparency. This switch changes that for the one
    // instance and leaves the map in place, as HasCutoutMap shows below.
    c->CutoutIsTransparent(false);
    EXPECT_FALSE(c->IsTransparent(*mContext, nullptr));
    // The answer follows the values as they are now, however the values were cleaned before.
    c->Values().ClearDirty();
    EXPECT_TRUE(c->HasCutoutMap());
    c->Values().AsTexture(IndexOf(*c, "Cutout_map"), nullptr);
    // Cleared after the map is taken out and before the question is asked. An answer remembered
    // under the dirty mark alone would still say that there is a map.
    c->Values().ClearDirty();
    EXPECT_FALSE(c->HasCutoutMap());
}

namespace {
/// An asset that counts its references.
class CountedAsset final : public halvex::platform::assets::IAssetInstance {
public:
    void AddRef() override { ++count; }
    // Counts down without deleting, because the test keeps the asset on its stack. The balance can
    // thus still be read when all holders are gone.
    void Release() override { --count; }
    int count = 0;
};
} // namespace

TEST_F(AdvancedMaterialTest, InstancesHoldTheirAssetAndEffectsCloneOverTheSameFragments) {
    // Declared outside the block, so that it outlives the instances that hold it and can be read
    // after they have let go.
    CountedAsset asset;
    {
        AdvancedMaterial material;
        const auto instance = InstanceOf(material, *mDevice);
        instance->Asset(&asset);
        // Setting the held asset again must leave the balance at 1. A setter that took the new
        // reference without giving back the old one would leave it at 2, and the final count would
        // not return to 0.
        instance->Asset(&asset);
        EXPECT_EQ(asset.count, 1) << "the asset already held stays held once";
        const AutoPtr<AdvancedMaterialEffectInstance> copy(instance->Clone());
        // The clone takes a reference of its own, so either instance may go first without taking
        // the asset from the other.
        EXPECT_EQ(asset.count, 2);

        auto* effect = dynamic_cast<AdvancedMaterialEffect*>(instance->Effect());
        ASSERT_TRUE(effect);
        const AutoPtr<IRenderEffect> clone = effect->CloneEffect(*mDevice);
        auto* cloned = dynamic_cast<AdvancedMaterialEffect*>(clone.Get());
        ASSERT_TRUE(cloned);
        EXPECT_EQ(cloned->Name(), effect->Name());
        // Compared as pointers: the clone uses the very same shader fragments and not copies of
        // them. A change made to a fragment through one effect would therefore be seen through the
        // other.
        EXPECT_EQ(cloned->PixelShader(), effect->PixelShader());
        EXPECT_EQ(cloned->GlossShader(), effect->GlossShader());
    }
    // The instance and its copy have both gone at the closing brace, and each gave back the one
    // reference it had taken.
    EXPECT_EQ(asset.count, 0);
}

// ---- the graph ------------------------------------------------------------------------------------------

bool Holds(const FragmentGraph& graph, UString* name) {
    // Searches depth first and compares interned pointers, so the name has to come from N. A
    // member's own name is tested before its content, which means that a nested graph can match as
    // well as a fragment inside it.
    for (AFragment* member : graph.Fragments()) {
        if (member->InternalName() == name) {
            return true;
        }
        if (const auto* inner = dynamic_cast<const FragmentGraph*>(member); inner && Holds(*inner, name)) {
            return true;
        }
    }
    return false;
}

TEST_F(AdvancedMaterialTest, WithoutNormalsTheSurfaceFacesTheLight) {
    AdvancedMaterial material;
    material.IgnoreNormals(true);
    // Builds the graph alone, without an effect or an instance. As there is no UV clip, the result
    // is the main graph itself and its inputs can be asked for directly.
    const AutoPtr<AFragment> graph = Access::Graph(material);
    const auto* main = dynamic_cast<FragmentGraph*>(graph.Get());
    ASSERT_TRUE(main);
    EXPECT_FALSE(Holds(*main, N("faceForwardIntrinsicConditional")));
    EXPECT_TRUE(main->Input(N("SpecularEnvDisabled")));
    EXPECT_FALSE(main->Input(N("Nw"))) << "the light direction feeds the normal";
}

// The host's output fragment is the one object in every graph, not a copy: a second graph built over it
// takes its input from the first graph, which then no longer feeds it.
TEST_F(AdvancedMaterialTest, ASecondGraphRewiresTheHostsOutputFragment) {
    // Held by a local pointer as well as by mMade. The same object goes into both graphs, so its
    // connection can be followed from one build to the next.
    const AutoPtr<AFragment> tint(Made("multiplyFloat4"));
    ASSERT_TRUE(tint);
    AdvancedMaterial material;
    material.OutputFragment(tint.Get(), N("Tint"));
    const AutoPtr<AFragment> first = Access::Graph(material);
    // Notes which output feeds the tint after the first build: one of the first graph's combiner.
    // The first graph stays held to the end of the test, so this pointer remains good for the
    // comparison below.
    OutParameter* const feedOfFirst = tint->Input(0)->Connection();
    ASSERT_TRUE(feedOfFirst);
    EXPECT_EQ(feedOfFirst->Parent()->InternalName(), N("AMCombiner"));
    const AutoPtr<AFragment> second = Access::Graph(material);
    // The second build has its own combiner and connects the tint to that. Since an input has one
    // connection, the first graph loses its feed, and the message below reports the overwriting.
    EXPECT_NE(tint->Input(0)->Connection(), feedOfFirst);
    EXPECT_THAT(Messages(), testing::Contains("overwriting a connection on: in0"));
}

TEST_F(AdvancedMaterialTest, UVClipAroundAGraphWithoutNormalsOrCoordinates) {
    AdvancedMaterial material;
    material.IgnoreNormals(true);
    material.UVClipFlag(true);
    const AutoPtr<AFragment> graph = Access::Graph(material);
    const auto* outer = dynamic_cast<FragmentGraph*>(graph.Get());
    ASSERT_TRUE(outer);
    // Either variant of the clip fragment is accepted. The search runs through nested graphs, so
    // it does not matter at which depth it sits.
    EXPECT_TRUE(Holds(*outer, N("UVClip4")) || Holds(*outer, N("UVClip3")));
    // The wrapping graph carries the material's full key as its name, the clip part included.
    EXPECT_EQ(ToUtf8(outer->Name()->View()), Access::Key(material));
}

// ---- reading back ---------------------------------------------------------------------------------------

TEST_F(AdvancedMaterialTest, AnInstanceReadsBackIntoAnEqualMaterial) {
    const AutoPtr<TextureInstance> bump = new TextureInstance;
    const AutoPtr<TextureInstance> inverted = new TextureInstance;
    inverted->Invert(true);
    // Nine textures, one for each channel that the fifth configuration feeds by index 0 to 8.
    // Distinct pointers make a map that reads back into the wrong channel visible, which one
    // shared texture would hide.
    std::vector<AutoPtr<TextureInstance>> maps;
    for (int k = 0; k < 9; ++k) {
        maps.emplace_back(new TextureInstance);
    }
    // The final comparison ignores what a configuration leaves unused, so each one switches on the
    // settings whose values it wants checked. Index of refraction and custom reflectivity, for
    // example, have to be tried in separate configurations.
    const std::function<void(AdvancedMaterial&)> configurations[] = {
        [](AdvancedMaterial&) {},
        [&](AdvancedMaterial& m) {
            m.EmissiveColor(vec3<float>(0.1f, 0.2f, 0.3f));
            m.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.4f, 0.6f)));
            m.DiffuseLevel(0.7f);
            m.DiffuseRoughness(0.25f);
            m.SpecularColor(ColorSource(vec3<float>(0.9f, 0.8f, 0.7f)));
            m.SpecularLevel(FloatSource(0.6f));
            m.SpecularGlossiness(FloatSource(0.4f));
            m.HighlightType(AdvancedMaterial::BlinnPhong);
            m.SpecularIsMetal(true);
            m.IndexOfRefraction(1.7f);
            m.TransparencyLevel(FloatSource(0.3f));
            m.TransparencyColor(ColorSource(vec3<float>(0.5f, 0.6f, 0.7f)));
            m.CutoutOpacity(FloatSource(0.8f));
            m.EnergyConservation(false);
            m.AlphaTestEnabled(false);
            // Gives the energy, highlight and other settings above a plain height map beside them;
            // its amount stays at the default, so the read-back has to find that default again
            // from the instance.
            m.BumpMap(bump.Get());
        },
        [&](AdvancedMaterial& m) {
            m.CustomReflectivity(true);
            m.CustomReflectivityAtNormalAngle(FloatSource(0.2f));
            m.CustomReflectivityAtGrazingAngle(FloatSource(0.9f));
            m.Anisotropy(2.0f);
            m.ReflectEnvironment(false);
            m.BumpMap(inverted.Get());
            m.BumpMapIsNormal(true);
            m.UVClipFlag(true);
            // The 0.5 lies off the diagonal with a 0 in the mirrored place, so a matrix that came
            // back transposed would not be equal.
            m.UVClipTransform(mat4<float>(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1));
        },
        [](AdvancedMaterial& m) { m.IgnoreNormals(true); },
        // Every channel from a map of its own, and a second bump under a Ward highlight.
        [&](AdvancedMaterial& m) {
            m.DiffuseColor(ColorSource(maps[0].Get()));
            m.DiffuseLevelMap(maps[1].Get());
            m.SpecularColor(ColorSource(maps[2].Get()));
            m.SpecularLevel(FloatSource(maps[3].Get()));
            m.SpecularGlossiness(FloatSource(maps[4].Get()));
            m.HighlightType(AdvancedMaterial::Ward);
            m.TransparencyColor(ColorSource(maps[5].Get()));
            m.TransparencyLevel(FloatSource(maps[6].Get()));
            m.CutoutOpacity(FloatSource(maps[7].Get()));
            m.BumpMap(bump.Get());
            m.BumpAmount(FloatSource(maps[8].Get()));
            m.BumpMap2(inverted.Get());
            m.BumpAmount2(FloatSource(0.5f));
            m.BumpExcludesDiffuse(true);
        },
        [&](AdvancedMaterial& m) {
            // The extra colour reads back as a source of its own. A vertex level does not, as the
            // test on channels of no known blend shows.
            m.DiffuseColor(ColorSource(ColorSource::SourceExtra));
            m.HighlightType(AdvancedMaterial::Ward);
            m.CustomReflectivity(true);
            m.CustomReflectivityAtNormalAngle(FloatSource(maps[0].Get()));
            m.CustomReflectivityAtGrazingAngle(FloatSource(maps[1].Get()));
            m.BumpMap(bump.Get());
            m.BumpMap2(inverted.Get());
            m.BumpMapIsNormal2(true);
        },
    };
    for (std::size_t i = 0; i < std::size(configurations); ++i) {
        AdvancedMaterial material;
        configurations[i](material);
        const auto instance = InstanceOf(material, *mDevice);
        ASSERT_TRUE(instance) << "case " << i;
        // Starts from the defaults, so a value that the read-back failed to set would remain at
        // its default and differ wherever the configuration has changed it.
        AdvancedMaterial back;
        EXPECT_TRUE(instance->GetAdvancedMaterial(back)) << "case " << i;
        // Checked apart from the result above, since a read-back may report success and still have
        // put a value in the wrong place.
        EXPECT_TRUE(back == material) << "case " << i;
    }
}

// A map that the host takes out of the instance reads back as white for a colour and as zero for a level.
TEST_F(AdvancedMaterialTest, AMapTakenOutOfTheInstanceReadsBackAsItsChannelsBlank) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const AutoPtr<TextureInstance> bump = new TextureInstance;
    // Each row names the parameter to empty, the setter that brings it into the graph, and the
    // test for what the channel should hold afterwards.
    const struct {
        const char* parameter;
        std::function<void(AdvancedMaterial&)> set;
        std::function<bool(const AdvancedMaterial&)> blank;
    } rows[] = {
        {"DiffuseColor_map", [&](AdvancedMaterial& m) { m.DiffuseColor(ColorSource(map.Get())); },
         [](const AdvancedMaterial& m) { return Access::Diffuse(m) == ColorSource(vec3<float>(1, 1, 1)); }},
        {"SpecularColor_map", [&](AdvancedMaterial& m) { m.SpecularColor(ColorSource(map.Get())); },
         [](const AdvancedMaterial& m) { return Access::Specular(m) == ColorSource(vec3<float>(1, 1, 1)); }},
        {"SpecularLevel_map", [&](AdvancedMaterial& m) { m.SpecularLevel(FloatSource(map.Get())); },
         [](const AdvancedMaterial& m) { return Access::SpecularLevel(m) == FloatSource(0.0f); }},
        {"BumpAmount_map",
         [&](AdvancedMaterial& m) {
             // A bump amount counts only beside a bump map. A map of its own is set here and left
             // in place, so that only the amount loses its texture.
             m.BumpMap(bump.Get());
             m.BumpAmount(FloatSource(map.Get()));
         },
         [](const AdvancedMaterial& m) { return Access::BumpAmount(m) == FloatSource(0.0f); }},
    };
    for (const auto& row : rows) {
        AdvancedMaterial material;
        row.set(material);
        const auto instance = InstanceOf(material, *mDevice);
        ASSERT_TRUE(instance) << row.parameter;
        const int index = IndexOf(*instance, row.parameter);
        ASSERT_GE(index, 0) << row.parameter;
        // Empties the value of this instance and leaves the effect alone. The graph is still built
        // for a map, and the read-back meets a mapped channel with no texture in it.
        instance->Values().AsTexture(index, nullptr);
        AdvancedMaterial back;
        EXPECT_TRUE(instance->GetAdvancedMaterial(back)) << row.parameter;
        // The channel comes back as a literal source and not as an empty map: (1, 1, 1) for the
        // two colours and 0 for the two levels.
        EXPECT_TRUE(row.blank(back)) << row.parameter;
    }
}

// A material without specular leaves the combiner's defaults: the level reads back as 1, with a black colour.
TEST_F(AdvancedMaterialTest, ASpecularLevelOfZeroReadsBackAsOneWithABlackColour) {
    AdvancedMaterial material;
    material.SpecularLevel(FloatSource(0.0f));
    const auto instance = InstanceOf(material, *mDevice);
    AdvancedMaterial back;
    ASSERT_TRUE(instance->GetAdvancedMaterial(back));
    // The zero has moved from the level to the colour, so this material does not return field by
    // field. Code that reads a material back must not take a level of 1 to mean that there is
    // specular.
    EXPECT_EQ(Access::SpecularLevel(back).Literal(), 1.0f);
    EXPECT_EQ(Access::Specular(back).Literal(), vec3<float>(0, 0, 0));
}

// A channel fed by something that no blend names, such as the vertex alpha, has no fragment to store.
TEST_F(AdvancedMaterialTest, AChannelOfNoKnownBlendFailsTheReadBack) {
    const std::function<void(AdvancedMaterial&)> vertexChannels[] = {
        [](AdvancedMaterial& m) { m.SpecularLevel(FloatSource(FloatSource::SourceVertex)); },
        [](AdvancedMaterial& m) { m.TransparencyLevel(FloatSource(FloatSource::SourceVertex)); },
    };
    for (std::size_t i = 0; i < std::size(vertexChannels); ++i) {
        AdvancedMaterial material;
        vertexChannels[i](material);
        const auto instance = InstanceOf(material, *mDevice);
        AdvancedMaterial back;
        // The conversion itself works, and only the way back fails. A caller has to look at the
        // result before it uses the material it passed in.
        EXPECT_FALSE(instance->GetAdvancedMaterial(back)) << "channel " << i;
    }
}

// A blend that feeds a channel comes back as a stand-alone copy, marked for the uber road, which turns it
// into a blend method.
TEST_F(AdvancedMaterialTest, ABlendedChannelReadsBackAsABlendForTheUberRoad) {
    namespace SF = Utilities::ShadeFragment;
    // The library's blends have to be set up before one is asked for. This fixture does not do it,
    // and a test may run alone, so each test that uses GetBlendFragment here calls it first.
    SF::InitializeBlendFragments();
    const AutoPtr<AFragment> lerp =
        SF::GetBlendFragment(SF::BlendFunctionEnum::LerpColorToMap, SF::SourceEnum::Literal);
    ASSERT_TRUE(lerp);
    const AutoPtr<TextureInstance> map = new TextureInstance;
    ASSERT_TRUE(lerp->Input(N("texture2Transform_map")));
    // The texture is put on the blend's own input before the material gets the fragment, and the
    // conversion and the read-back carry it along from there.
    lerp->Input(N("texture2Transform_map"))->AsTexture(map.Get());
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(lerp.Get(), N("Lerp")));
    AdvancedMaterial back;
    ASSERT_TRUE(ReadsBack(material, back));
    const ColorSource& diffuse = Access::Diffuse(back);
    ASSERT_EQ(diffuse.Source(), ColorSource::SourceFragment);
    // The read-back gives the copy this name as a mark. ApplyBlend acts on a marked fragment and
    // passes over an unmarked one, so the uber road depends on the name.
    EXPECT_EQ(diffuse.Fragment()->Name(), N("AdvancedToUber_DiffuseColorFrag"));
    // The key that the material was given, Lerp, does not return. The copy goes by the blend's
    // internal name, from which the uber road takes its method.
    EXPECT_EQ(diffuse.FragmentKey(), N("lerpColorToMap"));
    EXPECT_EQ(diffuse.Fragment()->InternalName(), N("lerpColorToMap"));

    const auto uber = OnTheUberRoad(back);
    ASSERT_TRUE(uber);
    EXPECT_EQ(uber->DiffuseBlendMethod(), UberAdvancedMaterialEffectInstance::LerpColorToMap);
    EXPECT_EQ(uber->DiffuseColor2().Source(), ColorSource::SourceMap);
}

// Every channel that a blend may feed takes its blend method on the uber road, each blend by its own: the
// colours lerped towards the map or by its alpha, or multiplied by it; the levels lerped towards it or
// multiplied by its alpha. Each blend goes under a key of its own, which names the effect.
TEST_F(AdvancedMaterialTest, EveryBlendedChannelTakesItsBlendMethodOnTheUberRoad) {
    namespace SF = Utilities::ShadeFragment;
    using Uber = UberAdvancedMaterialEffectInstance;
    SF::InitializeBlendFragments();
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // Uses EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
    // lambda that returns one. The null check below follows from that, and the ASSERT after the
    // five calls ends the test.
    const auto blend = [&](SF::BlendFunctionEnum function) {
        AutoPtr<AFragment> made = SF::GetBlendFragment(function, SF::SourceEnum::Literal);
        EXPECT_TRUE(made);
        if (made && made->Input(N("texture2Transform_map"))) {
            made->Input(N("texture2Transform_map"))->AsTexture(map.Get());
        }
        return made;
    };
    const AutoPtr<AFragment> colour = blend(SF::BlendFunctionEnum::LerpColorToMap);
    const AutoPtr<AFragment> level = blend(SF::BlendFunctionEnum::LerpFloatToMap);
    const AutoPtr<AFragment> multiplied = blend(SF::BlendFunctionEnum::MultiplyColorWithMap);
    const AutoPtr<AFragment> byAlpha = blend(SF::BlendFunctionEnum::LerpColorToMapAlpha);
    const AutoPtr<AFragment> levelByAlpha = blend(SF::BlendFunctionEnum::MultiplyFloatWithMapAlpha);
    ASSERT_TRUE(colour && level && multiplied && byAlpha && levelByAlpha);
    // Each row has its own getter for the blend method, as each channel keeps a method apart from
    // the others. A blend that landed in another channel would leave the expected one without a
    // method.
    const struct {
        const char* what;
        std::function<void(AdvancedMaterial&)> set;
        std::function<Uber::BlendEnum(const Uber&)> method;
        Uber::BlendEnum expected;
    } rows[] = {
        {"transparency colour",
         [&](AdvancedMaterial& m) {
             // With the default level the key has no transparency part. The 0.5 brings that part
             // into the graph, and with it the colour channel that the blend is to feed.
             m.TransparencyLevel(FloatSource(0.5f));
             m.TransparencyColor(ColorSource(colour, N("C")));
         },
         [](const Uber& u) { return u.TransparencyColorBlendMethod(); }, Uber::LerpColorToMap},
        {"transparency level", [&](AdvancedMaterial& m) { m.TransparencyLevel(FloatSource(level, N("L"))); },
         [](const Uber& u) { return u.TransparencyLevelBlendMethod(); }, Uber::LerpFloatToMap},
        {"specular level", [&](AdvancedMaterial& m) { m.SpecularLevel(FloatSource(level, N("S"))); },
         [](const Uber& u) { return u.SpecularLevelBlendMethod(); }, Uber::LerpFloatToMap},
        {"reflectivity",
         [&](AdvancedMaterial& m) {
             // The reflectivity at normal angle is in use only with custom reflectivity on;
             // without this line the blend would have no channel to feed.
             m.CustomReflectivity(true);
             m.CustomReflectivityAtNormalAngle(FloatSource(level, N("R")));
         },
         [](const Uber& u) { return u.ReflectivityAtNormalAngleBlendMethod(); }, Uber::LerpFloatToMap},
        {"diffuse times map",
         [&](AdvancedMaterial& m) { m.DiffuseColor(ColorSource(multiplied, N("MultipliedD"))); },
         [](const Uber& u) { return u.DiffuseBlendMethod(); }, Uber::MultiplyColorAndMap},
        {"diffuse towards the map by its alpha",
         [&](AdvancedMaterial& m) { m.DiffuseColor(ColorSource(byAlpha, N("ByAlphaD"))); },
         [](const Uber& u) { return u.DiffuseBlendMethod(); }, Uber::LerpColorToMapAlpha},
        {"level times the map's alpha",
         [&](AdvancedMaterial& m) { m.TransparencyLevel(FloatSource(levelByAlpha, N("ByAlphaL"))); },
         [](const Uber& u) { return u.TransparencyLevelBlendMethod(); }, Uber::MultiplyFloatAndMapAlpha},
    };
    for (const auto& row : rows) {
        // The checks below are the same for all rows, so the trace adds the row's name to a
        // failure, including one from an ASSERT that ends the test.
        SCOPED_TRACE(row.what);
        AdvancedMaterial material;
        row.set(material);
        AdvancedMaterial back;
        ASSERT_TRUE(ReadsBack(material, back));
        const auto uber = OnTheUberRoad(back);
        ASSERT_TRUE(uber);
        EXPECT_EQ(row.method(*uber), row.expected);
    }
}

// A blend of the vertex or the extra colour keeps its source through the read-back and onto the uber road.
TEST_F(AdvancedMaterialTest, ABlendOfAColourSourceKeepsItsSourceOnTheUberRoad) {
    namespace SF = Utilities::ShadeFragment;
    SF::InitializeBlendFragments();
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // Pairs the source asked of the library with the source expected on the uber instance. Vertex
    // and extra colour are to stay apart and not turn into a literal.
    for (const auto& [source, kind] : {std::pair{SF::SourceEnum::VertexColor, ColorSource::SourceVertex},
                                       std::pair{SF::SourceEnum::ExtraColor, ColorSource::SourceExtra}}) {
        const AutoPtr<AFragment> lerp = SF::GetBlendFragment(SF::BlendFunctionEnum::LerpColorToMap, source);
        ASSERT_TRUE(lerp);
        lerp->Input(N("texture2Transform_map"))->AsTexture(map.Get());
        AdvancedMaterial material;
        material.DiffuseColor(ColorSource(lerp.Get(), lerp->Name()));
        AdvancedMaterial back;
        ASSERT_TRUE(ReadsBack(material, back));
        ASSERT_EQ(Access::Diffuse(back).Source(), ColorSource::SourceFragment);

        const auto uber = OnTheUberRoad(back);
        ASSERT_TRUE(uber);
        EXPECT_EQ(uber->DiffuseBlendMethod(), UberAdvancedMaterialEffectInstance::LerpColorToMap);
        // The colour is the first of the pair and the map the second. The first keeps the kind of
        // its source, so the vertices or the extra colour still feed it at draw time.
        EXPECT_EQ(uber->DiffuseColor().Source(), kind) << static_cast<int>(source);
        EXPECT_EQ(uber->DiffuseColor2().Source(), ColorSource::SourceMap);
    }
}

// A blend that the library makes without a source of its own, fed by the vertex colour, still names its first
// colour for the uber road.
TEST_F(AdvancedMaterialTest, AHandMadeVertexBlendKeepsItsFirstColour) {
    Utilities::ShadeFragment::InitializeBlendFragments();
    const AutoPtr<AFragment> lerp = ObjModel::Factory().CreateAs<AFragment>(N("lerpColorWithMap"));
    ASSERT_TRUE(lerp);
    ASSERT_TRUE(lerp->Input(N("start")));
    // As the library marks the colour of the vertices: one stream, shared by every fragment that reads it.
    lerp->Input(N("start"))->Name(N("C_4F"));
    lerp->Input(N("C_4F"))->IsNotSharableParam(false);
    const AutoPtr<TextureInstance> map = new TextureInstance;
    lerp->Input(N("texture2Transform_map"))->AsTexture(map.Get());
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(lerp.Get(), N("LerpVertex")));
    AdvancedMaterial back;
    ASSERT_TRUE(ReadsBack(material, back));
    AFragment* blend = Access::Diffuse(back).Fragment();
    ASSERT_TRUE(blend);
    const InParameter* first = blend->Input(N("blendcolor1"));
    ASSERT_TRUE(first);
    // The input's semantic tells where the first colour comes from, since the name is now
    // blendcolor1 for any source. The uber road turns this mark into a vertex source, as the last
    // check shows.
    EXPECT_EQ(first->Semantic(), N("UseVertexColor"));

    const auto uber = OnTheUberRoad(back);
    ASSERT_TRUE(uber);
    EXPECT_EQ(uber->DiffuseBlendMethod(), UberAdvancedMaterialEffectInstance::LerpColorToMap);
    EXPECT_EQ(uber->DiffuseColor().Source(), ColorSource::SourceVertex);
}

// A blend whose first colour is fed by another fragment has no parameter to read it from: the read-back
// takes zero for it rather than read outside the effect's values.
TEST_F(AdvancedMaterialTest, ABlendFedByAnotherFragmentReadsBackWithoutItsStart) {
    namespace SF = Utilities::ShadeFragment;
    SF::InitializeBlendFragments();
    const AutoPtr<AFragment> lerp =
        SF::GetBlendFragment(SF::BlendFunctionEnum::LerpColorToMap, SF::SourceEnum::Literal);
    const AutoPtr<AFragment> feed = ObjModel::Factory().CreateAs<AFragment>(N("texture2Transform"));
    ASSERT_TRUE(lerp && feed);
    // Connecting the start takes it off the list of free inputs, so the effect has no parameter
    // for it. The connection has to be made before the material is converted.
    FragmentGraph::Connect(feed->Output(0), lerp->Input(N("start")));
    const AutoPtr<TextureInstance> map = new TextureInstance;
    lerp->Input(N("texture2Transform_map"))->AsTexture(map.Get());
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(lerp.Get(), N("FedLerp")));
    AdvancedMaterial back;
    ASSERT_TRUE(ReadsBack(material, back));
    AFragment* blend = Access::Diffuse(back).Fragment();
    ASSERT_TRUE(blend);
    const InParameter* first = blend->Input(N("blendcolor1"));
    ASSERT_TRUE(first);
    // The read-back succeeds and the first colour is black. The fragment that fed it is not
    // carried, so the blend that comes back differs from the one that went in.
    EXPECT_EQ(first->AsFloat3(), vec3<float>(0, 0, 0));
}

// Two colours multiplied read back with both their values, which the uber road takes as its two colours.
TEST_F(AdvancedMaterialTest, AProductOfTwoColoursReadsBackWithBoth) {
    namespace SF = Utilities::ShadeFragment;
    SF::InitializeBlendFragments();
    const AutoPtr<AFragment> product =
        SF::GetBlendFragment(SF::BlendFunctionEnum::MultiplyFloat4, SF::SourceEnum::Literal);
    ASSERT_TRUE(product && product->Input(N("in0")) && product->Input(N("in1")));
    product->Name(N("Product"));
    // The two inputs get different colours, so an exchange of the pair would show. Both have an
    // alpha of 1, which matters because the uber colours below have three components.
    product->Input(N("in0"))->AsFloat4(vec4<float>(0.1f, 0.2f, 0.3f, 1));
    product->Input(N("in1"))->AsFloat4(vec4<float>(0.5f, 0.25f, 0.75f, 1));
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(product.Get(), N("Product")));
    AdvancedMaterial back;
    ASSERT_TRUE(ReadsBack(material, back));
    AFragment* blend = Access::Diffuse(back).Fragment();
    ASSERT_TRUE(blend && blend->Input(N("blendcolor1")) && blend->Input(N("blendcolor2")));
    EXPECT_EQ(blend->Input(N("blendcolor1"))->AsFloat4(), vec4<float>(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(blend->Input(N("blendcolor2"))->AsFloat4(), vec4<float>(0.5f, 0.25f, 0.75f, 1));

    const auto uber = OnTheUberRoad(back);
    ASSERT_TRUE(uber);
    EXPECT_EQ(uber->DiffuseBlendMethod(), UberAdvancedMaterialEffectInstance::MultiplyColors);
    // The read-back keeps all four components, while the uber instance takes the first three. An
    // alpha in either factor does not travel with the diffuse pair.
    EXPECT_EQ(uber->DiffuseColor().Literal(), vec3<float>(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(uber->DiffuseColor2().Literal(), vec3<float>(0.5f, 0.25f, 0.75f));
}

// A map mixed with a tint, and two maps multiplied, read back with their maps and their tint, which the uber
// road takes as the diffuse pair of its blend.
TEST_F(AdvancedMaterialTest, AMapMixedWithATintAndAProductOfTwoMapsReadBackWithTheirMaps) {
    Utilities::ShadeFragment::InitializeBlendFragments();
    using Uber = UberAdvancedMaterialEffectInstance;
    // Two distinct textures, so that the order of the factors can be checked by pointer. The first
    // one also serves the mix.
    const AutoPtr<TextureInstance> first = new TextureInstance;
    const AutoPtr<TextureInstance> second = new TextureInstance;
    const AutoPtr<AFragment> mix = ObjModel::Factory().CreateAs<AFragment>(N("mixMapWithTint"));
    const AutoPtr<AFragment> product = ObjModel::Factory().CreateAs<AFragment>(N("multiplyMapWithMap"));
    ASSERT_TRUE(mix && mix->Input(N("texture2Transform_map")) && mix->Input(N("tint")));
    ASSERT_TRUE(product && product->Input(N("map1_map")) && product->Input(N("map2_map")));
    mix->Input(N("texture2Transform_map"))->AsTexture(first.Get());
    mix->Input(N("tint"))->AsFloat3(vec3<float>(0.25f, 0.5f, 0.75f));
    product->Input(N("map1_map"))->AsTexture(first.Get());
    product->Input(N("map2_map"))->AsTexture(second.Get());

    AdvancedMaterial mixed;
    mixed.DiffuseColor(ColorSource(mix.Get(), N("Mix")));
    AdvancedMaterial back;
    ASSERT_TRUE(ReadsBack(mixed, back));
    AFragment* blend = Access::Diffuse(back).Fragment();
    ASSERT_TRUE(blend && blend->Input(N("blendmap")) && blend->Input(N("blendcolor1")));
    EXPECT_EQ(blend->Input(N("blendmap"))->AsTexture(), first.Get());
    EXPECT_EQ(blend->Input(N("blendcolor1"))->AsFloat3(), vec3<float>(0.25f, 0.5f, 0.75f));
    auto uber = OnTheUberRoad(back);
    ASSERT_TRUE(uber);
    EXPECT_EQ(uber->DiffuseBlendMethod(), Uber::TintMix);
    // In a tint mix the map is the first of the pair and the tint the second. A lerp has them the
    // other way round, with the colour first and the map second.
    EXPECT_EQ(uber->DiffuseColor().Source(), ColorSource::SourceMap);
    EXPECT_EQ(uber->DiffuseColor2().Literal(), vec3<float>(0.25f, 0.5f, 0.75f));

    AdvancedMaterial multiplied;
    multiplied.DiffuseColor(ColorSource(product.Get(), N("Product")));
    AdvancedMaterial backToo;
    ASSERT_TRUE(ReadsBack(multiplied, backToo));
    uber = OnTheUberRoad(backToo);
    ASSERT_TRUE(uber);
    // A product of two maps has no method of its own. It uses the one for a colour times a map,
    // and the sources of the pair say that both are maps.
    EXPECT_EQ(uber->DiffuseBlendMethod(), Uber::MultiplyColorAndMap);
    // These are the very textures that were put in. A lerp behaves differently:
    // BlendFragmentsBecomeBlendMethods shows the uber instance taking a copy of its map.
    EXPECT_EQ(uber->DiffuseColor().Map(), first.Get());
    EXPECT_EQ(uber->DiffuseColor2().Map(), second.Get());
}

// A tint after the combiner, its colour named for the output, reads back as the tint of the uber road.
TEST_F(AdvancedMaterialTest, AnOutputTintReadsBackAndTintsTheUberInstance) {
    const AutoPtr<AFragment> tint(Made("multiplyFloat4"));
    ASSERT_TRUE(tint && tint->Input(N("in1")));
    tint->Input(N("in1"))->AsFloat4(vec4<float>(0.5f, 0.25f, 0.75f, 0.8f));
    // Renamed after the value is set, since the lookup by in1 no longer finds it under its new
    // name. The read-back relies on this name to know the tint's colour.
    tint->Input(N("in1"))->Name(N("Output_in1"));
    AdvancedMaterial material;
    material.OutputFragment(tint.Get(), N("Tint"));
    AdvancedMaterial back;
    ASSERT_TRUE(ReadsBack(material, back));
    const auto uber = OnTheUberRoad(back);
    ASSERT_TRUE(uber);
    EXPECT_EQ(uber->TintColor(), vec4<float>(0.5f, 0.25f, 0.75f, 0.8f));
    // The same material sent straight to the uber road gives white, that is no tint. Only the
    // fragment that the read-back made is taken, so the way through the fragment road's instance
    // is needed.
    EXPECT_EQ(OnTheUberRoad(material)->TintColor(), vec4<float>(1, 1, 1, 1))
        << "a tint not made for the road";
}

// A material moved from keeps its values but hands its output fragment over.
TEST_F(AdvancedMaterialTest, AMovedMaterialTakesTheOutputFragmentWithIt) {
    const AutoPtr<AFragment> tint(Made("multiplyFloat4"));
    AdvancedMaterial material;
    material.EmissiveColor(vec3<float>(0.5f, 0, 0));
    material.OutputFragment(tint.Get(), N("Tint"));
    // Copied before the move, so that it keeps the output fragment and can be compared afterwards
    // with the material that lost it.
    AdvancedMaterial copy = material;
    AdvancedMaterial plain;
    plain.EmissiveColor(vec3<float>(0.5f, 0, 0));
    AdvancedMaterial moved(std::move(material));
    // Equality leaves the output fragment out, so this speaks for the values alone. The keys below
    // show that the moved-from material has lost its output.
    EXPECT_TRUE(moved == copy);
    // The moved-from material is used on purpose. It keeps its values and is without an output
    // fragment, so its key equals that of a material which had none.
    EXPECT_EQ(Access::Key(material), Access::Key(plain));
    EXPECT_NE(Access::Key(material), Access::Key(copy));
    EXPECT_EQ(moved.RequiredFeatureLevel(), EFeatureLevel::Level3_0);
}

// ---- the uber road --------------------------------------------------------------------------------------

class AdvancedUberRoad : public AdvancedMaterialTest {
protected:
    // Runs after the base fixture is complete and holds for the whole test. The base's destructor
    // turns the switch off again, so nothing has to be undone here.
    AdvancedUberRoad() {
        Utilities::ShadeFragment::InitializeBlendFragments();
        Sys::EnableUberSorbelMaterial(true);
    }

    // Relies on the switch that the constructor has set and does not touch it, where OnTheUberRoad
    // turns it on and off around its call. The result is null if the road has been turned off in
    // between.
    AutoPtr<UberAdvancedMaterialEffectInstance> UberOf(AdvancedMaterial& material) {
        AutoPtr<EffectInstance> instance = material.ToEffectInstance(*mDevice);
        return AutoPtr<UberAdvancedMaterialEffectInstance>(
            dynamic_cast<UberAdvancedMaterialEffectInstance*>(instance.Get()));
    }

    /// A blend graph copy as the read-back makes it: named for the uber road, its inputs renamed.
    AFragment* Blend(const char* prototype, const char* name = "AdvancedToUber_DiffuseColorFrag") {
        // Sets the name, which marks the fragment for the uber road, and leaves the internal name
        // at the prototype, which selects the blend method. The channel comes from the argument of
        // ApplyBlend and not from this name, so the default also serves other channels.
        AFragment* blend = Made(prototype);
        blend->Name(N(name));
        return blend;
    }
};

TEST_F(AdvancedUberRoad, TheMaterialsValuesReachTheUberInstance) {
    AdvancedMaterial material;
    material.EmissiveColor(vec3<float>(0.1f, 0.2f, 0.3f));
    material.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.4f, 0.6f)));
    material.DiffuseRoughness(0.25f);
    material.HighlightType(AdvancedMaterial::BlinnPhong);
    material.IndexOfRefraction(1.9f);
    material.BumpExcludesDiffuse(true);
    material.UVClipFlag(true);
    material.AlphaTestEnabled(false);
    material.SpecularLevel(FloatSource(FloatSource::SourceVertex));
    const auto u = UberOf(material);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->DiffuseColor().Literal(), vec3<float>(0.2f, 0.4f, 0.6f));
    // Read by fixed place: the emissive colour is at 0 and the roughness at 14. A row inserted
    // into or moved within the parameter table changes these numbers.
    EXPECT_EQ(u->Values().AsFloat3(0), vec3<float>(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(u->Values().AsFloat(14), 0.25f);
    EXPECT_EQ(u->Values().AsInt(27), 1);
    EXPECT_FLOAT_EQ(u->IndexOfRefraction(), 1.9f);
    EXPECT_TRUE(u->BumpExcludesDiffuse());
    EXPECT_TRUE(u->UVClipFlag());
    EXPECT_FALSE(u->AlphaTestEnabled());
    EXPECT_EQ(u->SpecularLevel().Literal(), 1.0f) << "a vertex level is not carried";

    // Translucency is not carried.
    AdvancedMaterial translucent = material;
    // Starts as a copy of the material above, so any difference between the two instances could
    // only come from the translucency.
    translucent.TranslucencyLevel(0.7f);
    const auto t = UberOf(translucent);
    for (int i = 0; i < 90; ++i) {
        // Only the places of type Float are compared, since AsFloat suits no other type. If
        // translucency were written to one of them, the 0.7 would show up at that index.
        if (UberAdvancedMaterialEffect::kParameters[i].type == EParameterType::Float) {
            EXPECT_EQ(t->Values().AsFloat(i), u->Values().AsFloat(i)) << i;
        }
    }
}

TEST_F(AdvancedUberRoad, BlendFragmentsBecomeBlendMethods) {
    using Method = UberAdvancedMaterialEffectInstance::BlendEnum;
    AdvancedMaterial material;
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const AutoPtr<TextureInstance> other = new TextureInstance;

    auto u = UberOf(material);
    AFragment* lerp = Blend("lerpColorToMap");
    InParameter* start = lerp->Input(N("start"));
    ASSERT_TRUE(start);
    start->AsFloat3(vec3<float>(0.1f, 0.2f, 0.3f));
    start->Name(N("blendcolor1"));
    // The mark outweighs the value: the input holds (0.1, 0.2, 0.3), yet the uber instance gets a
    // vertex source and not this literal.
    start->Semantic(N("UseVertexColor"));
    lerp->Input(N("factor"))->AsFloat(0.5f);
    InParameter* blendmap = lerp->Input(N("texture2Transform_map"));
    ASSERT_TRUE(blendmap);
    blendmap->AsTexture(map.Get());
    blendmap->Name(N("blendmap"));
    EXPECT_TRUE(Access::ApplyBlend(material, u.Get(), lerp, L"DiffuseColor"));
    EXPECT_EQ(u->DiffuseBlendMethod(), Method::LerpColorToMap);
    EXPECT_EQ(u->DiffuseColor().Source(), ColorSource::SourceVertex);
    EXPECT_EQ(u->DiffuseColor2().Source(), ColorSource::SourceMap);
    EXPECT_NE(u->DiffuseColor2().Map(), map.Get()) << "the uber instance takes a copy";
    EXPECT_EQ(u->LerpFactor().Literal(), 0.5f);

    // A new instance, because the previous one already has LerpColorToMap, and the check for
    // NoBlend below would find that old method.
    u = UberOf(material);
    AFragment* plain = Made("lerpColorToMap");
    // An unmarked fragment is passed over and the call still returns true. A true result therefore
    // does not mean that a blend was applied; the method tells that.
    EXPECT_TRUE(Access::ApplyBlend(material, u.Get(), plain, L"DiffuseColor")) << "not for the uber road";
    EXPECT_EQ(u->DiffuseBlendMethod(), Method::NoBlend);

    AFragment* product = Blend("multiplyMapWithMap", "AdvancedToUber_TranspColorFrag");
    product->Input(N("map1_map"))->AsTexture(map.Get());
    product->Input(N("map2_map"))->AsTexture(other.Get());
    // A product of two maps does not fit a level. The call returns true and leaves the level's
    // method alone, even though the fragment is marked.
    EXPECT_TRUE(Access::ApplyBlend(material, u.Get(), product, L"SpecularLevel"));
    EXPECT_EQ(u->SpecularLevelBlendMethod(), Method::NoBlend);
    // The channel's name is matched without regard to upper and lower case: transparencycolor
    // reaches the same channel as the TransparencyColor used further down.
    EXPECT_TRUE(Access::ApplyBlend(material, u.Get(), product, L"transparencycolor"));
    EXPECT_EQ(u->TransparencyColorBlendMethod(), Method::MultiplyColorAndMap);
    EXPECT_EQ(u->TransparencyColor().Map(), map.Get());
    EXPECT_EQ(u->TransparencyColor2().Map(), other.Get());

    AFragment* alpha = Blend("multiplyMapWithMap");
    // The internal name now asks for a lerp by the map's alpha, while the inputs are still the two
    // maps of a product. The blend cannot be read under that name and the call returns false.
    alpha->InternalName(N("lerpColorToMapAlpha"));
    alpha->Input(N("map1_map"))->AsTexture(map.Get());
    alpha->Input(N("map2_map"))->AsTexture(other.Get());
    EXPECT_FALSE(Access::ApplyBlend(material, u.Get(), alpha, L"DiffuseColor"));

    u = UberOf(material);
    AFragment* two = Blend("multiplyFloat4");
    two->Input(N("in0"))->Name(N("blendcolor1"));
    InParameter* second = two->Input(N("in1"));
    second->AsFloat4(vec4<float>(0.5f, 0.25f, 1, 1));
    second->Name(N("blendcolor2"));
    EXPECT_TRUE(Access::ApplyBlend(material, u.Get(), two, L"DiffuseColor"));
    // The product becomes MultiplyColors because both factors are plain colours. A product with
    // maps gives MultiplyColorAndMap, as above.
    EXPECT_EQ(u->DiffuseBlendMethod(), Method::MultiplyColors);
    EXPECT_EQ(u->DiffuseColor2().Literal(), vec3<float>(0.5f, 0.25f, 1));
}

// An uber instance reads back into the material that filled it, but for what the road does not carry.
TEST_F(AdvancedUberRoad, AnUberInstanceReadsBackIntoTheMaterialThatFilledIt) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const AutoPtr<TextureInstance> bump = new TextureInstance;
    const std::function<void(AdvancedMaterial&)> configurations[] = {
        [](AdvancedMaterial&) {},
        [&](AdvancedMaterial& m) {
            m.EmissiveColor(vec3<float>(0.1f, 0.2f, 0.3f));
            m.DiffuseColor(ColorSource(map.Get()));
            m.DiffuseLevelMap(map.Get());
            m.DiffuseRoughness(0.25f);
            m.SpecularColor(ColorSource(vec3<float>(0.9f, 0.8f, 0.7f)));
            m.SpecularLevel(FloatSource(map.Get()));
            m.SpecularGlossiness(FloatSource(0.4f));
            m.HighlightType(AdvancedMaterial::BlinnPhong);
            m.SpecularIsMetal(true);
            m.CustomReflectivity(true);
            m.CustomReflectivityAtNormalAngle(FloatSource(0.2f));
            m.CustomReflectivityAtGrazingAngle(FloatSource(map.Get()));
            m.TransparencyColor(ColorSource(ColorSource::SourceExtra));
            m.TransparencyLevel(FloatSource(0.3f));
            m.BumpMap(bump.Get());
            m.BumpMap2(map.Get());
            m.BumpMapIsNormal2(true);
            m.BumpAmount(FloatSource(-2.0f));
            m.BumpAmount2(FloatSource(map.Get()));
            m.BumpExcludesDiffuse(true);
            // A cutout from the vertices returns on this road, because the uber instance stores
            // the source itself. The specular level is different: its vertex source is not
            // carried, as the first test of this fixture shows.
            m.CutoutOpacity(FloatSource(FloatSource::SourceVertex));
            m.EnergyConservation(false);
            m.UVClipFlag(true);
            m.UVClipTransform(mat4<float>(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1));
            m.AlphaTestEnabled(false);
            m.UsePhysicallyBasedDiffuse(true);
        },
        [](AdvancedMaterial& m) {
            // Anisotropy counts only under a Ward highlight, which is the default. The second
            // configuration uses Blinn-Phong, so the value is tried here.
            m.Anisotropy(2.5f);
            m.IndexOfRefraction(1.9f);
            m.DiffuseLevel(0.6f);
            m.DiffuseColor(ColorSource(ColorSource::SourceVertex));
            m.ReflectEnvironment(false);
            m.IgnoreNormals(true);
        },
    };
    for (std::size_t i = 0; i < std::size(configurations); ++i) {
        AdvancedMaterial material;
        configurations[i](material);
        const auto u = UberOf(material);
        ASSERT_TRUE(u) << "case " << i;
        AdvancedMaterial back;
        EXPECT_TRUE(u->GetAdvancedMaterial(back)) << "case " << i;
        EXPECT_TRUE(back == material) << "case " << i;
    }

    // The instance's own channels that a material cannot hold leave it as it was.
    AdvancedMaterial material;
    material.TransparencyColor(ColorSource(vec3<float>(0.2f, 0.3f, 0.4f)));
    const AdvancedMaterial before = material;
    const auto u = UberOf(material);
    // From here on the instance takes its transparency from the diffuse colour. Its own
    // transparency colour, set to 0.9 below, is then not read back, and the material keeps (0.2,
    // 0.3, 0.4).
    u->UseDiffuseAsTransparent(true);
    u->TransparencyColor(ColorSource(vec3<float>(0.9f, 0.9f, 0.9f)));
    // The instance accepts 1.2, but the material's setter refuses it with the usual message. The
    // read-back still returns true, so a refused value shows in the messages and not in the
    // result.
    u->DiffuseColor(ColorSource(vec3<float>(1.2f, 0, 0)));
    EXPECT_TRUE(u->GetAdvancedMaterial(material));
    EXPECT_TRUE(material == before) << "a diffuse colour out of range and the transparency colour stay";
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::EndsWith("kept: DiffuseColor (1.2, 0, 0) (it must "
                                                                   "lie in [0, 1])")));
}

// The blend requests of the library's general function, translated for the uber material.
TEST_F(AdvancedUberRoad, TheGeneralBlendRequestOnTheUberInstance) {
    namespace SF = Utilities::ShadeFragment;
    using Method = UberAdvancedMaterialEffectInstance::BlendEnum;
    AdvancedMaterial material;
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const vec4<float> value(0.2f, 0.4f, 0.6f, 1.0f);
    // One instance takes a row of requests. Each check looks at the channel just addressed, and
    // what earlier requests left in the others stays there.
    auto u = UberOf(material);
    EXPECT_TRUE(SF::ApplyBlendFragmentValues(u.Get(), SF::BlendFunctionEnum::LerpColorToMap, nullptr, value,
                                             map.Get(), 0.5f, SF::SourceEnum::Literal,
                                             SF::BlendSourceEnum::Diffuse));
    EXPECT_EQ(u->DiffuseColor().Literal(), vec3<float>(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(u->DiffuseColor2().Source(), ColorSource::SourceMap);
    EXPECT_EQ(u->LerpFactor().Literal(), 0.5f);
    EXPECT_EQ(u->DiffuseBlendMethod(), Method::LerpColorToMap);

    // A vertex colour takes the transparency colour over from a map: its kind is the channel's switch.
    u->TransparencyColor(ColorSource(map.Get()));
    EXPECT_TRUE(SF::ApplyBlendFragmentValues(u.Get(), SF::BlendFunctionEnum::LerpColorToMap, nullptr, value,
                                             map.Get(), 0.5f, SF::SourceEnum::VertexColor,
                                             SF::BlendSourceEnum::TransparencyColor));
    EXPECT_EQ(u->TransparencyColor().Source(), ColorSource::SourceVertex);

    EXPECT_TRUE(SF::ApplyBlendFragmentValues(u.Get(), SF::BlendFunctionEnum::MultiplyColorWithMap, nullptr,
                                             value, map.Get(), 0, SF::SourceEnum::Literal,
                                             SF::BlendSourceEnum::SpecularLevel));
    // A level takes the first component of the value, 0.2 out of (0.2, 0.4, 0.6). The pair is
    // filled, but a colour product is no method for a level, so the method stays at NoBlend and a
    // message says so.
    EXPECT_EQ(u->SpecularLevel().Literal(), 0.2f);
    EXPECT_EQ(u->SpecularLevel2().Source(), FloatSource::SourceMap);
    EXPECT_EQ(u->SpecularLevelBlendMethod(), Method::NoBlend);
    EXPECT_THAT(Messages(), testing::ElementsAre("ApplyBlendFragmentValues: Unsupport blend function."));

    EXPECT_TRUE(SF::ApplyBlendFragmentValues(u.Get(), SF::BlendFunctionEnum::MixMapWithTint, nullptr, value,
                                             map.Get(), 0, SF::SourceEnum::Literal,
                                             SF::BlendSourceEnum::TransparencyColor));
    // The earlier message is not listed again, so Messages hands over what has come since the last
    // call. The request itself returns true, although the transparency colour has no tint mix.
    EXPECT_THAT(Messages(), testing::ElementsAre("ApplyBlendFragmentValues: Unknown blend function."));
    EXPECT_TRUE(SF::ApplyBlendFragmentValues(u.Get(), SF::BlendFunctionEnum::MixMapWithTint, nullptr, value,
                                             map.Get(), 0, SF::SourceEnum::Literal,
                                             SF::BlendSourceEnum::Diffuse));
    EXPECT_EQ(u->DiffuseColor().Source(), ColorSource::SourceMap);
    EXPECT_EQ(u->DiffuseColor2().Literal(), vec3<float>(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(u->DiffuseBlendMethod(), Method::TintMix);

    // The lerp graphs whose factor comes from the map.
    u = UberOf(material);
    // This form takes two values and lets a map supply the factor. A float lerp does not fit the
    // diffuse colour, so it returns false here, where the unfitting requests above returned true
    // with a message.
    EXPECT_FALSE(SF::ApplyBlendFragmentValues(u.Get(), SF::BlendFunctionEnum::LerpFloatToMap, value, value,
                                              0.3f, map.Get(), SF::SourceEnum::Literal,
                                              SF::BlendSourceEnum::Diffuse));
    EXPECT_EQ(u->DiffuseBlendMethod(), Method::NoBlend);
    EXPECT_TRUE(SF::ApplyBlendFragmentValues(
        u.Get(), SF::BlendFunctionEnum::LerpFloatToMap, value, vec4<float>(0.9f, 0, 0, 0), 0.3f, nullptr,
        SF::SourceEnum::Literal, SF::BlendSourceEnum::TransparencyLevel));
    EXPECT_EQ(u->TransparencyLevelBlendMethod(), Method::LerpFloatToMap);
    // Each value gives its first component, so the second of the pair is 0.9. No map is passed,
    // and the constant 0.3 becomes the factor.
    EXPECT_EQ(u->TransparencyLevel2().Literal(), 0.9f);
    EXPECT_EQ(u->LerpFactor().Literal(), 0.3f);
}

// Each float channel takes the request into its own pair and its own method, and no other channel's; the
// transparency level fades by the factor where the others lerp by it.
TEST_F(AdvancedUberRoad, EachFloatChannelBlendsItsOwnPair) {
    namespace SF = Utilities::ShadeFragment;
    using U = UberAdvancedMaterialEffectInstance;
    using Method = U::BlendEnum;
    // Holds pointers to the getters, so that one loop can check the channel addressed and all the
    // others with the same code.
    struct Channel {
        SF::BlendSourceEnum code;
        FloatSource (U::*first)() const;
        FloatSource (U::*second)() const;
        Method (U::*method)() const;
    };
    const Channel channels[] = {
        {SF::BlendSourceEnum::SpecularLevel, &U::SpecularLevel, &U::SpecularLevel2,
         &U::SpecularLevelBlendMethod},
        {SF::BlendSourceEnum::TransparencyLevel, &U::TransparencyLevel, &U::TransparencyLevel2,
         &U::TransparencyLevelBlendMethod},
        {SF::BlendSourceEnum::ReflectivityAtNormal, &U::CustomReflectivityAtNormalAngle,
         &U::CustomReflectivityAtNormalAngle2, &U::ReflectivityAtNormalAngleBlendMethod},
    };
    const struct {
        SF::BlendFunctionEnum function;
        Method method;
    } requests[] = {
        {SF::BlendFunctionEnum::MultiplyFloatWithMapAlpha, Method::MultiplyFloatAndMapAlpha},
        {SF::BlendFunctionEnum::LerpFloatToMap, Method::LerpFloatToMap},
    };
    AdvancedMaterial material;
    const AutoPtr<TextureInstance> map = new TextureInstance;
    for (const auto& request : requests) {
        for (const Channel& channel : channels) {
            // A new instance for each pair of request and channel, since a method left by the
            // previous pass would break the check that the other channels are untouched.
            const auto u = UberOf(material);
            const FloatSource lerpBefore = u->LerpFactor();
            const float fadeBefore = u->TransparencyLevelFade();
            // Makes sure that the fade does not already stand at 0.6. Otherwise the check below
            // could not tell a written fade from an unwritten one.
            ASSERT_NE(fadeBefore, 0.6f);
            EXPECT_TRUE(SF::ApplyBlendFragmentValues(u.Get(), request.function, nullptr,
                                                     vec4<float>(0.3f, 0, 0, 0), map.Get(), 0.6f,
                                                     SF::SourceEnum::Literal, channel.code));
            const int at = static_cast<int>(channel.code);
            EXPECT_EQ((u.Get()->*channel.first)(), FloatSource(0.3f)) << at;
            EXPECT_EQ((u.Get()->*channel.second)().Source(), FloatSource::SourceMap) << at;
            for (const Channel& other : channels) {
                // Looks at all three methods after each request: the addressed channel has the
                // request's method and the other two have none.
                EXPECT_EQ((u.Get()->*other.method)(), &other == &channel ? request.method : Method::NoBlend)
                    << at << " seen from " << static_cast<int>(other.code);
            }
            const bool lerps = request.function == SF::BlendFunctionEnum::LerpFloatToMap;
            const bool fades = lerps && channel.code == SF::BlendSourceEnum::TransparencyLevel;
            // With a lerp and a factor of 0.6, the transparency level sets the fade to 0.6 and
            // leaves the lerp factor alone. The specular level and the reflectivity do the
            // reverse, and a product by the map's alpha changes neither.
            EXPECT_EQ(u->TransparencyLevelFade(), fades ? 0.6f : fadeBefore) << at;
            EXPECT_EQ(u->LerpFactor(), lerps && !fades ? FloatSource(0.6f) : lerpBefore) << at;
        }
    }
}

// Two maps multiplied go into the colour channel named, a missing first map reading white; no other
// channel's method moves.
TEST_F(AdvancedUberRoad, TwoMapsMultiplyInTheColourChannelNamed) {
    using U = UberAdvancedMaterialEffectInstance;
    using Method = U::BlendEnum;
    struct Channel {
        const wchar_t* name;
        ColorSource (U::*first)() const;
        ColorSource (U::*second)() const;
        Method (U::*method)() const;
    };
    const Channel channels[] = {
        {L"DiffuseColor", &U::DiffuseColor, &U::DiffuseColor2, &U::DiffuseBlendMethod},
        {L"TransparencyColor", &U::TransparencyColor, &U::TransparencyColor2,
         &U::TransparencyColorBlendMethod},
        {L"SpecularLevel", nullptr, nullptr, &U::SpecularLevelBlendMethod},
    };
    AdvancedMaterial material;
    // Neither colour is white, so a white first colour after the call has to come from the empty
    // first map and not from the material.
    material.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.3f, 0.4f)));
    material.TransparencyColor(ColorSource(vec3<float>(0.2f, 0.3f, 0.4f)));
    const AutoPtr<TextureInstance> map = new TextureInstance;
    AFragment* product = Blend("multiplyMapWithMap");
    // Only the second map is set; map1_map stays empty on purpose. White is neutral in a product,
    // so the second map comes through unchanged.
    product->Input(N("map2_map"))->AsTexture(map.Get());
    for (const Channel& channel : channels) {
        const auto u = UberOf(material);
        // True is expected for the specular level too, although nothing is applied there.
        EXPECT_TRUE(Access::ApplyBlend(material, u.Get(), product, channel.name));
        if (channel.first) {
            EXPECT_EQ((u.Get()->*channel.first)(), ColorSource(vec3<float>(1, 1, 1))) << ToUtf8(channel.name);
            EXPECT_EQ((u.Get()->*channel.second)().Map(), map.Get()) << ToUtf8(channel.name);
        }
        for (const Channel& other : channels) {
            EXPECT_EQ((u.Get()->*other.method)(),
                      &other == &channel && channel.first ? Method::MultiplyColorAndMap : Method::NoBlend)
                << ToUtf8(channel.name) << " seen from " << ToUtf8(other.name);
        }
    }
}

} // namespace
} // namespace Vyr::Test
