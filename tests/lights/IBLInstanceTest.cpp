/*
 * Checks how an image-based lighting instance names its fragments, wires them into a material's
 * surface graph, builds its key and yields environment maps to a scheme. The fixture's `Wire`
 * first collects unique names from the instance, then hands the same list to the wiring, which
 * records in `mConnected` what it connected. `Undo` cuts those connections, so a test that wires
 * repeatedly calls it between the rounds. Expectations are mostly strings of the form
 * fragment.output, which tell what feeds an input after the wiring. A second fixture adds both
 * lobes' material shaders and an instance with irradiance, specular, importance-sampled and
 * transmitted terms.
 */
#include "lights/LightFragments.h"
#include "vyr/effects/parameters/EnvironmentMaps.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

// The output is called "out" whatever the fragment's name, so a source that reads "irr_0_fiu.out"
// shows both that an environment feeds the input and under which unique name it does.
AutoPtr<ShadeFragment> Environment(std::string_view name,
                                   std::initializer_list<std::string_view> textures = {},
                                   std::initializer_list<std::string_view> inputs = {}) {
    AutoPtr<ShadeFragment> fragment = MakeFragment(name, {}, {});
    for (const std::string_view texture : textures) {
        AddInput(*fragment, texture, EType::Texture2);
    }
    for (const std::string_view input : inputs) {
        // These inputs are float3 even where a test calls one "exponent" or "roughness": the tests
        // look at which output feeds them, not at values.
        AddInput(*fragment, input, EType::Float3);
    }
    AddOutput(*fragment, "out", EType::Float3);
    return fragment;
}

/// A material shader: one float3 output named like the fragment.
AutoPtr<ShadeFragment> MaterialShader(std::string_view name) {
    AutoPtr<ShadeFragment> fragment = MakeFragment(name, {}, {});
    AddOutput(*fragment, name, EType::Float3);
    return fragment;
}

/// The shaders that a lobe of a material may have, by the name of their slot.
struct LobeShaders {
    // An empty suffix gives the first lobe's names and "2" the second's, so "normal.normal" and
    // "normal2.normal2" tell in an expectation which lobe an input was fed from.
    AutoPtr<ShadeFragment> normal, gloss, rotation, reflectance, roughness, anisotropy;

    explicit LobeShaders(std::string_view suffix)
        : normal(MaterialShader("normal" + std::string(suffix))),
          gloss(MaterialShader("gloss" + std::string(suffix))),
          rotation(MaterialShader("rotation" + std::string(suffix))),
          reflectance(MaterialShader("reflectance" + std::string(suffix))),
          roughness(MaterialShader("roughness" + std::string(suffix))),
          anisotropy(MaterialShader("anisotropy" + std::string(suffix))) {}
};

class ImageBasedLighting : public SystemTest {
protected:
    /// The names that a scheme gives the instance, and those that its wiring gave each fragment.
    std::pair<std::vector<std::string>, std::vector<std::string>> Wire(IBLInstance& ibl, Material& material) {
        // The generator lives for one call, so numbering starts afresh and a fragment wired for
        // the second time is again "shine_0_fiu". A shared generator would make the expected names
        // depend on how often a test had wired before.
        AFragmentInstance::UniqueIDGenerator generator;
        ListOfPUStrings names;
        ibl.UniqueID(generator, names);
        AAttachable scratch;
        AFragment* root = material.surface;
        // The names go in by position, so the wiring has to take them in the order in which
        // `UniqueID` added them. A fragment that one of the two skips and the other does not would
        // shift the names of those after it.
        ibl.ConnectToGraph(root, material.instance, scratch, mConnected, names.Data(), mScheme);
        std::vector<std::string> given, wired;
        for (UString* name : names) {
            given.push_back(TextOf(name));
        }
        // Listed in the order of naming, with absent ones left out, so the result can be compared
        // with the given names once the instance's own is dropped. The importance-sampling pair is
        // not in it.
        for (AFragment* fragment : {ibl.IrradianceShader(), ibl.SpecularShader(), ibl.SpecularCopy(),
                                    ibl.TransmittedIrradianceShader()}) {
            if (fragment) {
                wired.push_back(TextOf(fragment->Name()));
            }
        }
        return {given, wired};
    }

    // The members of a derived fixture are already destroyed when this runs, so a fixture that
    // owns wired fragments has to call `Undo` in its own destructor as well. The second call then
    // finds an empty list.
    ~ImageBasedLighting() override { Undo(); }

    /// Cuts what the wiring connected.
    void Undo() {
        for (InParameter* input : mConnected) {
            FragmentGraph::Disconnect(input);
        }
        // Without the clearing, the next `Wire` would append to inputs that are already cut, and a
        // later `Undo` would go through them again.
        mConnected.Clear();
    }

    GraphicScheme mScheme;
    _ArrayList<InParameter*> mConnected;
};

TEST_F(ImageBasedLighting, WithoutShadersItOnlyChoosesTheEnvironment) {
    Material material({"IrradianceEnv", "TransIrradianceEnv"});
    // An int input without a value from the test; the 1 expected below is what the wiring has to
    // leave in it.
    InParameter* selector = AddInput(*material.surface, "environmentSelector", EType::Int);
    const AutoPtr ibl = new IBLInstance;
    const auto [given, wired] = Wire(*ibl, material);
    EXPECT_THAT(given, ElementsAre("IBLInstance_0_fiu"));
    EXPECT_EQ(selector->AsInt(), 1);
    EXPECT_TRUE(mConnected.IsEmpty());
    // With no fragment at all the key is the bare class name, without the underscores that stand
    // for empty slots in the longer keys below.
    EXPECT_EQ(ibl->Key(1, mScheme), N("IBLInstance"));
}

TEST_F(ImageBasedLighting, EachFragmentIsWiredUnderItsOwnUniqueName) {
    Material material({"IrradianceEnv", "SpecularEnv", "SpecularEnv1", "TransIrradianceEnv"});
    const AutoPtr ibl = new IBLInstance;
    const auto irradiance = Environment("irr"), specular = Environment("shine"),
               transmitted = Environment("trans");
    ibl->IrradianceShader(irradiance);
    ibl->SpecularShader(specular);
    ibl->TransmittedIrradianceShader(transmitted);
    // Setting the first specular lobe makes the second one at once, so it is there before any
    // wiring and takes part in the naming below.
    ASSERT_NE(ibl->SpecularCopy(), nullptr);
    const auto [given, wired] = Wire(*ibl, material);
    EXPECT_THAT(given, ElementsAre("IBLInstance_0_fiu", "irr_0_fiu", "shine_0_fiu",
                                   "environmentSpecular2_0_fiu", "trans_0_fiu"));
    // The first given name is the instance's own and belongs to no fragment, hence the comparison
    // from the second on: "irr_0_fiu", "shine_0_fiu" and so forth, in the same order.
    EXPECT_EQ(std::vector<std::string>(given.begin() + 1, given.end()), wired);
    EXPECT_EQ(SourceOf(material.surface, "SpecularEnv1"), "environmentSpecular2_0_fiu.out");
    EXPECT_EQ(SourceOf(material.surface, "TransIrradianceEnv"), "trans_0_fiu.out");
    // Addresses are compared here and below, since equal contents would not show that the instance
    // hands out the fragment's own list of inputs. A change made through that list has to reach
    // the fragment.
    EXPECT_EQ(&ibl->Parameters(IBLInstance::TRANSMITTED), &transmitted->Inputs());
    // The first lobe is the host's own fragment, so that what the host changes in it later reaches it.
    EXPECT_EQ(ibl->SpecularShader(), specular.Get());
    EXPECT_EQ(&ibl->Parameters(IBLInstance::SPECULAR), &specular->Inputs());
    EXPECT_NE(&ibl->Parameters(IBLInstance::SPECULAR_COPY), &specular->Inputs());
    const auto sampled = Environment("sampled", {}, {"Nw"});
    ibl->ImportanceSamplingShader(sampled);
    // Set after the wiring, this pair has not been given unique names yet, so the copy still has
    // its base name without "_0_fiu".
    EXPECT_EQ(TextOf(ibl->ImportanceSamplingCopy()->Name()), "environmentSpecularImportanceSampling2");
    EXPECT_EQ(&ibl->Parameters(IBLInstance::IRRADIANCE), &irradiance->Inputs());
    EXPECT_EQ(&ibl->Parameters(IBLInstance::IMPORTANCE), &sampled->Inputs());
    EXPECT_EQ(&ibl->Parameters(IBLInstance::IMPORTANCE_COPY), &ibl->ImportanceSamplingCopy()->Inputs());
    // One below the first set and one past the last: an index out of range yields an empty list,
    // so a caller may read its count without checking the index first.
    for (const int outside : {-1, int(IBLInstance::SET_COUNT)}) {
        EXPECT_EQ(ibl->Parameters(outside).Count(), 0) << outside;
    }

    // A fragment named as a wired one was goes by its base name again.
    const auto glossy = Environment("gloss_3_fiu"), diffuse = Environment("dim_2_fiu"),
               through = Environment("through_1_fiu");
    // The setters rename the fragment that the caller passes in, without waiting for a wiring:
    // "gloss_3_fiu" loses "_3_fiu" and becomes "gloss". Otherwise the next unique name would be
    // built on an old one.
    ibl->SpecularShader(glossy);
    ibl->IrradianceShader(diffuse);
    ibl->TransmittedIrradianceShader(through);
    EXPECT_EQ(std::tuple(TextOf(glossy->Name()), TextOf(diffuse->Name()), TextOf(through->Name())),
              std::tuple("gloss", "dim", "through"));

    ibl->SpecularShader(nullptr);
    EXPECT_EQ(ibl->SpecularCopy(), nullptr) << "the second lobe goes with the first";
    ibl->ImportanceSamplingShader(nullptr);
    EXPECT_EQ(ibl->ImportanceSamplingCopy(), nullptr) << "as the sampled one does";
}

TEST_F(ImageBasedLighting, TheKeyNamesEveryFragmentThatChangesTheGraph) {
    const AutoPtr ibl = new IBLInstance;
    ibl->ImportanceSamplingShader(Environment("sampled"));
    const std::string sampled = TextOf(ibl->Key(1, mScheme));
    EXPECT_NE(sampled, "IBLInstance") << "an importance-sampling fragment alone";
    ibl->UseImportanceSampling(true);
    // After a change the instance is stamped with a higher number, and the next key is asked for
    // with that same number. The later keys in this test follow the same pattern.
    ibl->StampModified(AFragmentInstance::WHOLE_INSTANCE, 2);
    EXPECT_NE(TextOf(ibl->Key(2, mScheme)), sampled);

    const auto graph = MakeGraph("sky");
    // The values are out of order on purpose of the check: the key has to read "_2_0_1", the
    // selectors' choices in the order in which they joined the graph, not sorted.
    for (const int value : {2, 0, 1}) {
        const auto selector = MakeFragment("selector", {});
        selector->FragmentType(EFragmentType::Selector);
        AddInput(*selector, "choice", EType::Int)->AsInt(value);
        graph->AddFragment(selector);
    }
    const AutoPtr other = new IBLInstance;
    other->IrradianceShader(graph);
    // Five underscores follow the choices, one for each empty slot: specular, its copy, importance
    // sampling, its copy and transmitted. Empty slots keep their place, so the same fragment in
    // another slot gives another key.
    EXPECT_EQ(TextOf(other->Key(1, mScheme)), "IBLInstance_sky_2_0_1_____");

    const AutoPtr<AShadower> shadower = new IBLShadower;
    other->Shadower(shadower);
    // Setting the shadower that is already in place has to be harmless.
    other->Shadower(shadower);
    EXPECT_EQ(TextOf(other->Key(1, mScheme)), "IBLInstance_sky_2_0_1_____") << "the shadower has no fragment";
    // The fragment arrives after the shadower was attached and still has to show in the instance's
    // key. Its name comes last, after the five empty slots, which makes six underscores in a row.
    shadower->ShaderFragment(MakeFragment("shade", {}));
    other->StampModified(AFragmentInstance::WHOLE_INSTANCE, 2);
    EXPECT_EQ(TextOf(other->Key(2, mScheme)), "IBLInstance_sky_2_0_1______shade");

    const AutoPtr through = new IBLInstance;
    through->TransmittedIrradianceShader(Environment("trans"));
    EXPECT_EQ(TextOf(through->Key(1, mScheme)), "IBLInstance______trans") << "a transmitted fragment alone";

    // A copy shares every fragment, and so keys as its original does.
    other->SpecularShader(Environment("shine"));
    other->ImportanceSamplingShader(Environment("sampled"));
    other->TransmittedIrradianceShader(Environment("trans"));
    other->UseImportanceSampling(true);
    other->StampModified(AFragmentInstance::WHOLE_INSTANCE, 3);
    // All slots are filled before the copy is made, and the switch is on, so a slot that the
    // copying forgot would show as a gap in the key. The switch itself adds "ImportanceSampling"
    // between the transmitted fragment and the shadower's.
    const AutoPtr copy = new IBLInstance(*other);
    for (IBLInstance* ibl : {other.Get(), copy.Get()}) {
        EXPECT_EQ(
            TextOf(ibl->Key(3, mScheme)),
            "IBLInstance_sky_2_0_1_shine_environmentSpecular2_sampled_environmentSpecularImportanceSampling2_"
            "trans_ImportanceSampling_shade");
    }
    // Equal keys prove equal names only. Equal addresses prove that both instances use the same
    // fragments, the second lobes' copies included.
    for (int set = 0; set < IBLInstance::SET_COUNT; ++set) {
        EXPECT_EQ(&copy->Parameters(set), &other->Parameters(set)) << set;
    }
}

TEST_F(ImageBasedLighting, TheSchemesMapsComeFromTheLastImageBasedLightingElseFromItsEnvironments) {
    const AutoPtr<TextureInstance> radiance = new TextureInstance, irradiance = new TextureInstance;
    const auto specular = Environment("shine", {"radiance_tex"});
    // The lookup has to return this very texture, found through the specular fragment's input.
    // That fragment has no other texture, so the glossy map is null.
    specular->Input(N("radiance_tex"))->AsTexture(radiance);
    const AutoPtr ibl = new IBLInstance;
    ibl->SpecularShader(specular);
    mScheme.AddInstance(ibl);
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Radiance), radiance.Get());
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Glossy), nullptr);
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Irradiance), nullptr) << "its last one has no irradiance";

    // The instance has to leave first: while the scheme holds image-based lighting, a map that
    // this lacks is reported as null and not looked for elsewhere.
    mScheme.RemoveInstance(ibl);
    const AutoPtr environment = new EnvironmentInstance;
    const auto fragment = Environment("env", {"map"});
    fragment->Input(N("map"))->AsTexture(irradiance);
    environment->ShaderFragment(fragment);
    // The input is plainly called "map", so it is the target parameter that makes its texture the
    // irradiance map and not the radiance map.
    environment->TargetParamName(N("IrradianceEnv"));
    mScheme.AddInstance(environment);
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Irradiance), irradiance.Get());
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Radiance), nullptr);
}

/// A material with both lobes' inputs and their Fresnel switches, and an instance with every term.
class ImageBasedLobes : public ImageBasedLighting {
protected:
    // The fragments go before the base's members.
    ~ImageBasedLobes() override { Undo(); }

    ImageBasedLobes() {
        // Plain pointers to inputs that belong to the surface in `mMaterial`. The tests preset
        // them and read them back after the wiring.
        mFresnel = AddInput(*mMaterial.surface, "FresnelApplied", EType::Bool);
        mFresnel2 = AddInput(*mMaterial.surface, "FresnelApplied2", EType::Bool);
        mIbl->IrradianceShader(Environment("irr", {}, {"Nw"}));
        mIbl->SpecularShader(Environment("shine", {}, {"Nw", "exponent"}));
        // The input names are what the wiring goes by: "Nw" takes the normal,
        // "tangentRotationAngle" the rotation and "reflect" the reflectance. The second lobe made
        // from this fragment is expected to have the same five.
        mIbl->ImportanceSamplingShader(
            Environment("sampled", {}, {"Nw", "tangentRotationAngle", "reflect", "roughness", "anisotropy"}));
        mIbl->TransmittedIrradianceShader(Environment("trans"));
    }

    void GiveLobe(bool second, const LobeShaders& lobe, bool withAnisotropy = true) {
        MaterialInstance& m = *mMaterial.instance;
        if (second) {
            m.NormalShader2(lobe.normal);
            m.GlossShader2(lobe.gloss);
            m.RotationAngleShader2(lobe.rotation);
            m.ReflectanceShader2(lobe.reflectance);
            m.RoughnessShader2(lobe.roughness);
            // Null is passed on rather than skipped, so that it removes an anisotropy shader left
            // by an earlier call. The case "second lobe lacks anisotropy" follows one that had set
            // it.
            m.AnisotropyShader2(withAnisotropy ? lobe.anisotropy.Get() : nullptr);
        } else {
            m.NormalShader(lobe.normal);
            m.GlossShader(lobe.gloss);
            m.RotationAngleShader(lobe.rotation);
            m.ReflectanceShader(lobe.reflectance);
            m.RoughnessShader(lobe.roughness);
            m.AnisotropyShader(withAnisotropy ? lobe.anisotropy.Get() : nullptr);
        }
    }

    /// What feeds each of these inputs of the fragment, "null" for nothing.
    static std::vector<std::string> Sources(const AFragment* fragment,
                                            std::initializer_list<std::string_view> inputs) {
        std::vector<std::string> sources;
        for (const std::string_view input : inputs) {
            sources.push_back(SourceOf(fragment, input));
        }
        return sources;
    }

    Material mMaterial{{"IrradianceEnv", "SpecularEnv", "SpecularEnv1", "TransIrradianceEnv"}};
    AutoPtr<IBLInstance> mIbl = new IBLInstance;
    LobeShaders mLobe{""}, mLobe2{"2"};
    InParameter* mFresnel = nullptr;
    InParameter* mFresnel2 = nullptr;
};

// The importance-sampling fragment takes a lobe only while the switch is on and the material has all five of
// that lobe's shaders; the plain specular fragment then takes the normal and the gloss.
TEST_F(ImageBasedLobes, ImportanceSamplingNeedsTheWholeLobe) {
    struct Case {
        const char* what;
        bool on;
        bool anisotropy2;
        const char* lobe1;
        const char* lobe2;
    };
    // The lobes are judged one by one. In the last case the second lobe has four of its five
    // shaders and falls back to the plain fragment, while the first stays importance-sampled.
    const Case cases[] = {
        {"switch off", false, true, "shine_0_fiu.out", "environmentSpecular2_0_fiu.out"},
        {"both lobes whole", true, true, "sampled_0_fiu.out",
         "environmentSpecularImportanceSampling2_0_fiu.out"},
        {"second lobe lacks anisotropy", true, false, "sampled_0_fiu.out", "environmentSpecular2_0_fiu.out"},
    };
    GiveLobe(false, mLobe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GiveLobe(true, mLobe2, c.anisotropy2);
        mIbl->UseImportanceSampling(c.on);
        // The wiring switches Fresnel on for a sampled lobe. Without the reset, the true that
        // "both lobes whole" leaves in the second switch could pass into the next case, which
        // expects false.
        mFresnel->AsBool(false);
        mFresnel2->AsBool(false);
        Wire(*mIbl, mMaterial);
        EXPECT_EQ(SourceOf(mMaterial.surface, "IrradianceEnv"), "irr_0_fiu.out");
        // The irradiance term takes the first lobe's normal in all three cases, whatever the
        // specular lobes use.
        EXPECT_EQ(SourceOf(mIbl->IrradianceShader(), "Nw"), "normal.normal");
        EXPECT_EQ(SourceOf(mMaterial.surface, "SpecularEnv"), c.lobe1);
        EXPECT_EQ(SourceOf(mMaterial.surface, "SpecularEnv1"), c.lobe2);
        EXPECT_EQ(SourceOf(mMaterial.surface, "TransIrradianceEnv"), "trans_0_fiu.out");
        EXPECT_EQ(mFresnel->AsBool(), std::string(c.lobe1).starts_with("sampled"));
        // The longer prefix is needed because the plain copy, "environmentSpecular2", also begins
        // with "environmentSpecular".
        EXPECT_EQ(mFresnel2->AsBool(), std::string(c.lobe2).starts_with("environmentSpecularImportance"));
        const std::initializer_list<std::string_view> sampledInputs = {"Nw", "tangentRotationAngle",
                                                                       "reflect", "roughness", "anisotropy"};
        // The first lobe is whole in all the cases, so the switch alone decides for it; the second
        // also depends on its anisotropy.
        if (c.on) {
            EXPECT_THAT(Sources(mIbl->ImportanceSamplingShader(), sampledInputs),
                        ElementsAre("normal.normal", "rotation.rotation", "reflectance.reflectance",
                                    "roughness.roughness", "anisotropy.anisotropy"));
        } else {
            EXPECT_THAT(Sources(mIbl->SpecularShader(), {"Nw", "exponent"}),
                        ElementsAre("normal.normal", "gloss.gloss"));
        }
        if (c.on && c.anisotropy2) {
            EXPECT_THAT(Sources(mIbl->ImportanceSamplingCopy(), sampledInputs),
                        ElementsAre("normal2.normal2", "rotation2.rotation2", "reflectance2.reflectance2",
                                    "roughness2.roughness2", "anisotropy2.anisotropy2"));
        } else {
            EXPECT_THAT(Sources(mIbl->SpecularCopy(), {"Nw", "exponent"}),
                        ElementsAre("normal2.normal2", "gloss2.gloss2"));
        }
        // The next case has to start with unconnected inputs, or a source left from this one could
        // pass for its result.
        Undo();
    }
}

// A first lobe that the material has no input for is named, but neither fed nor switched on.
TEST_F(ImageBasedLobes, AFirstLobeWithoutItsInputIsNamedButNotWired) {
    // There is no "SpecularEnv" here, though the first lobe below gets all five shaders, so the
    // missing input is the only reason for it to stay unwired.
    Material partial({"IrradianceEnv", "SpecularEnv1"});
    InParameter* fresnel = AddInput(*partial.surface, "FresnelApplied", EType::Bool);
    fresnel->AsBool(false);
    MaterialInstance& m = *partial.instance;
    m.NormalShader(mLobe.normal);
    m.RotationAngleShader(mLobe.rotation);
    m.ReflectanceShader(mLobe.reflectance);
    m.RoughnessShader(mLobe.roughness);
    m.AnisotropyShader(mLobe.anisotropy);
    mIbl->UseImportanceSampling(true);
    const auto given = Wire(*mIbl, partial).first;
    EXPECT_THAT(given, testing::Contains("sampled_0_fiu"));
    EXPECT_EQ(TextOf(mIbl->ImportanceSamplingShader()->Name()), "sampled_0_fiu");
    EXPECT_FALSE(fresnel->AsBool());
    EXPECT_EQ(SourceOf(mIbl->ImportanceSamplingShader(), "Nw"), "null");
    EXPECT_EQ(SourceOf(partial.surface, "SpecularEnv1"), "environmentSpecular2_0_fiu.out")
        << "the second lobe is wired all the same";
    Undo();
    // So is the plain specular term.
    mIbl->UseImportanceSampling(false);
    // The plain lobe needs a gloss shader to be whole; without one, the null expected for
    // "exponent" would prove nothing about the missing input.
    m.GlossShader(mLobe.gloss);
    EXPECT_THAT(Wire(*mIbl, partial).first, testing::Contains("shine_0_fiu"));
    EXPECT_EQ(Sources(mIbl->SpecularShader(), {"Nw", "exponent"}),
              (std::vector<std::string>{"null", "null"}));
    Undo();

    // A second lobe without its input is not even named.
    Material single({"SpecularEnv"});
    // The second lobe of `mIbl` was given a unique name by the wirings above. A fresh instance
    // still has the base name, so the check can see that no new one was given.
    const AutoPtr fresh = new IBLInstance;
    fresh->SpecularShader(Environment("shine"));
    Wire(*fresh, single);
    EXPECT_EQ(TextOf(fresh->SpecularCopy()->Name()), "environmentSpecular2");
    EXPECT_EQ(SourceOf(single.surface, "SpecularEnv"), "shine_0_fiu.out");
    Undo();
}

// Each term reaches the material through its shadow graph, which blends it towards the shadower's colour by
// the shadow fraction along the material's normal; a lobe whose normal the material lacks goes unshadowed.
TEST_F(ImageBasedLobes, AShadowerPutsItsGraphsBetweenTheTermsAndTheMaterial) {
    const auto graph = MakeGraph("skyShadow");
    const AutoPtr<AFragment> combine = ObjModel::Factory().CreateAs<AFragment>(N("shadowColorCombine"));
    ASSERT_TRUE(combine);
    graph->AddFragment(combine);
    graph->SetRoot(combine->Output(0), true, false);
    const AutoPtr<IBLShadower> shadower = new IBLShadower;
    shadower->ShaderFragment(graph);
    mIbl->Shadower(shadower);
    // The graph went in with "shadowColorCombine" and comes back with an output of another name:
    // the shadower has put its own combination in that place. The wiring below connects to this
    // output.
    ASSERT_NE(shadower->ShaderFragment()->Output(N("iblShadowColorCombine")), nullptr);
    GiveLobe(false, mLobe);
    // The second lobe gets a gloss but no normal. It can therefore still be fed and drawn, yet has
    // no direction along which to be shadowed.
    mMaterial.instance->NormalShader2(nullptr);
    mMaterial.instance->GlossShader2(mLobe2.gloss);

    const auto [given, wired] = Wire(*mIbl, mMaterial);
    // The shadower's graph is named right after the instance and before the terms. The sampled
    // pair is named too, although the switch is off.
    EXPECT_THAT(given, ElementsAre("IBLInstance_0_fiu", "skyShadow_0_fiu", "irr_0_fiu", "shine_0_fiu",
                                   "environmentSpecular2_0_fiu", "sampled_0_fiu",
                                   "environmentSpecularImportanceSampling2_0_fiu", "trans_0_fiu"));
    const OutParameter* irradianceSource = mMaterial.surface->Input(N("IrradianceEnv"))->Connection();
    const OutParameter* specularSource = mMaterial.surface->Input(N("SpecularEnv"))->Connection();
    ASSERT_TRUE(irradianceSource && specularSource);
    // The graphs' own output is their "lerpFloat3"'s.
    const AFragment* irradianceShadow = irradianceSource->Parent()->Parent();
    const AFragment* specularShadow = specularSource->Parent()->Parent();
    ASSERT_TRUE(irradianceShadow && specularShadow);
    EXPECT_EQ(TextOf(irradianceShadow->Name()), "gEnvIrradianceShadow");
    EXPECT_EQ(TextOf(specularShadow->Name()), "gEnvSpecularShadow");
    // The two shadow graphs take the material's normal under different names, "viewVector" for
    // irradiance and "Nw" for specular. In both, "start" is the unshadowed term and "end" the
    // shadower's colour.
    EXPECT_THAT(Sources(irradianceShadow, {"start", "viewVector", "shadowFrac", "shadowDir", "end"}),
                ElementsAre("irr_0_fiu.out", "normal.normal", "irradiance.shadowFrac", "irradiance.L",
                            "irradiance.diffuseI"));
    EXPECT_THAT(Sources(specularShadow, {"start", "Nw", "shadowFrac", "shadowDir", "end"}),
                ElementsAre("shine_0_fiu.out", "normal.normal", "irradiance.shadowFrac", "irradiance.L",
                            "irradiance.diffuseI"));
    const AFragment* lit = specularShadow->Input(N("shadowFrac"))->Connection()->Parent();
    const OutParameter* shadow = lit->Input(N("irradiance"))->Connection();
    ASSERT_NE(shadow, nullptr);
    // The same output object, not one of equal name: the graphs read the shadower's own fragment
    // and not a duplicate of it.
    EXPECT_EQ(shadow, shadower->ShaderFragment()->Output(N("iblShadowColorCombine")));
    EXPECT_EQ(SourceOf(mMaterial.surface, "SpecularEnv1"), "environmentSpecular2_0_fiu.out")
        << "no second normal, so no shadow graph";
    EXPECT_EQ(SourceOf(mIbl->SpecularCopy(), "exponent"), "gloss2.gloss2");

    // With both lobes whole, each takes a shadow graph of its own; so does each lobe of a copy.
    Undo();
    GiveLobe(true, mLobe2);
    const AutoPtr<IBLInstance> copy = new IBLInstance(*mIbl);
    for (IBLInstance* ibl : {mIbl.Get(), copy.Get()}) {
        Wire(*ibl, mMaterial);
        const OutParameter* first = mMaterial.surface->Input(N("SpecularEnv"))->Connection();
        const OutParameter* second = mMaterial.surface->Input(N("SpecularEnv1"))->Connection();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(TextOf(second->Parent()->Parent()->Name()), "gEnvSpecularShadow");
        // Both graphs have the same name, so only their addresses can show that the lobes do not
        // share one. A shared graph could hold just one lobe's "start" and normal.
        EXPECT_NE(first->Parent()->Parent(), second->Parent()->Parent()) << (ibl == copy.Get() ? "copy" : "");
        Undo();
    }
    // Brings back the state of the first wiring, with the second lobe unshadowed, so that the
    // undoing below is checked on the graphs found then.
    mMaterial.instance->NormalShader2(nullptr);
    Wire(*mIbl, mMaterial);

    // Undone, the wiring leaves no connection behind.
    Undo();
    // Connections are recorded at both ends, so the material's outputs are checked here and the
    // shadow graphs' inputs below. These graphs were found at the first wiring, so the instance
    // has to keep them from one wiring to the next.
    for (const AFragment* fragment : {mLobe.normal.Get(), mLobe2.gloss.Get()}) {
        EXPECT_EQ(fragment->Output(0)->Connections().Count(), 0) << TextOf(fragment->Name());
    }
    for (const AFragment* fragment : {irradianceShadow, specularShadow, lit}) {
        for (int i = 0; i < fragment->InputCount(); ++i) {
            EXPECT_EQ(fragment->Input(i)->Connection(), nullptr) << TextOf(fragment->Name());
        }
    }

    // A material without normals takes every term as it is.
    mMaterial.instance->NormalShader(nullptr);
    Wire(*mIbl, mMaterial);
    EXPECT_EQ(SourceOf(mMaterial.surface, "IrradianceEnv"), "irr_0_fiu.out");
    EXPECT_EQ(SourceOf(mMaterial.surface, "SpecularEnv"), "shine_0_fiu.out");
    // The gloss is fed independently of the normal, so a lobe without a normal still gets its
    // exponent.
    EXPECT_EQ(SourceOf(mIbl->SpecularShader(), "exponent"), "gloss.gloss");
}

} // namespace
} // namespace Vyr::Test
