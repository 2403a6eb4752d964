/*
 * Checks how lights and environments are wired into a material's shading graph, how shadowers are
 * inserted, altered, copied and stamped, and what a light writes into its shading record. The
 * wiring tests build a material with named inputs, pass lights through ConnectToGraph and read
 * back which output feeds which input. The Lights fixture files small prototypes in the class
 * factory before a test body runs, so the names read back are known. A Wiring collects the
 * connections made and has to live for as long as they are examined. The last tests leave the
 * graph alone and compare matrices, sample offsets and records with values worked out by hand or
 * by glm.
 */
#include "lights/LightFragments.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/TextureInstance.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <limits>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// A shadower's graph: "shadowColorCombine" mixes the incoming light with a filtered shadow.
AutoPtr<FragmentGraph> MakeShadowGraph() {
    // These five inputs stay unfed inside the graph, so tests can look them up by name on the
    // graph as a whole and see which shadow values arrived.
    const auto filter = MakeFragment("pcf", {}, {});
    AddInput(*filter, "range", EType::Float2);
    AddInput(*filter, "shadowMap", EType::Texture2);
    AddInput(*filter, "shadowMapSize", EType::Int);
    AddInput(*filter, "lightViewProj", EType::Float4x4);
    AddInput(*filter, "lightView", EType::Float4x4);
    AddOutput(*filter, "out", EType::Float3);
    const auto combine = MakeFragment("shadowColorCombine", {}, {});
    AddInput(*combine, "irradianceIn", EType::Float3);
    AddInput(*combine, "shadow", EType::Float3);
    AddOutput(*combine, "out", EType::Float3);
    // Only "shadow" is fed here. "irradianceIn" stays open, since that is where the light's own
    // output is connected later.
    Feed(*filter, *combine, "shadow");
    auto graph = MakeGraph("shadowerPCF4");
    graph->AddGraph(combine->Output(0), true);
    return graph;
}

/// The inputs that a wiring connected. Connections hold each other, so they are cut as a compile cuts them,
/// before the fragments go.
struct Wiring {
    // Copying is ruled out because two objects holding the same inputs would both disconnect them.
    Wiring() = default;
    Wiring(const Wiring&) = delete;
    Wiring& operator=(const Wiring&) = delete;
    ~Wiring() {
        // Cuts the connections in the reverse of the order they were made, the newest first.
        for (int i = connected.Count() - 1; i >= 0; --i) {
            FragmentGraph::Disconnect(connected[i]);
        }
    }

    _ArrayList<InParameter*> connected;
};

// Fixture for tests that run on the replaced prototypes. It holds one scheme and one draw context
// per test, so a switch such as ReceiveShadow does not carry over into the next test.
class Lights : public DeviceTest {
protected:
    Lights() {
        // Filing happens in the constructor because the lights that test bodies create, and the
        // shadowers they bring, are to come from these prototypes and not from the library's.
        mPrototypes.AddStandardLights();
        mPrototypes.Add("shadowerPCF4", MakeShadowGraph());
        // Has the same inputs and output as "shadowColorCombine", so it can take that fragment's
        // place in a shadower's graph. Only the name differs, and by that name the tests tell an
        // altered shadower from a plain one.
        const auto altered = MakeFragment("altShadowColorCombine", {}, {});
        AddInput(*altered, "irradianceIn", EType::Float3);
        AddInput(*altered, "shadow", EType::Float3);
        AddOutput(*altered, "out", EType::Float3);
        mPrototypes.Add("altShadowColorCombine", altered);
    }

    /// Wires the lights in turn, as a scheme would, each with a name of its own.
    int Connect(Wiring& wiring, Material& material, std::initializer_list<LightInstance*> lights) {
        // One scratch object serves all lights of a call, because the running light count is
        // attached to it. The next call starts with a new one, so its numbering begins again at
        // light0.
        AAttachable scratch;
        std::vector<UString*> names;
        // Two names are set aside per light: light i gets name(2i) and name(2i+1). The third light
        // therefore starts at "name4", which is the name the tests look for.
        for (int i = 0; i < 2 * static_cast<int>(lights.size()); ++i) {
            names.push_back(N("name" + std::to_string(i)));
        }
        int index = 0;
        for (LightInstance* light : lights) {
            // Set afresh for each light, since ConnectToGraph takes the root by reference and may
            // replace it, as it does when a shadower is inserted.
            AFragment* root = material.surface;
            EXPECT_TRUE(light->ConnectToGraph(root, material.instance, scratch, wiring.connected,
                                              names.data() + index, mScheme));
            index += 2;
        }
        // The count is stored in the attachment pointer itself, so the pointer is converted to a
        // number and not followed.
        return static_cast<int>(reinterpret_cast<std::intptr_t>(
            scratch.GetAttachmentData(LightInstance::LightCountAttachment())));
    }

    // Declared first and so destroyed last: the library's prototypes come back only after the
    // scheme and the context are gone.
    Prototypes mPrototypes;
    GraphicScheme mScheme;
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

// The material has two numbered inputs for three lights. The third light finds no "light2" to
// feed, yet connecting it succeeds and it is counted, which gives 3.
TEST_F(Lights, EachLightTakesTheNextNumberedInput) {
    Material material({"light0", "light1"});
    const AutoPtr a = new LightInstance(ELightType::Point, false);
    const AutoPtr b = new LightInstance(ELightType::Spot, false);
    const AutoPtr c = new LightInstance(ELightType::Directional, false);
    Wiring wiring;
    EXPECT_EQ(Connect(wiring, material, {a, b, c}), 3);
    EXPECT_EQ(SourceOf(material.surface, "light0"), "name0.out");
    EXPECT_EQ(SourceOf(material.surface, "light1"), "name2.out");

    // Covers the three ways to construct a light: by default, by type and from a set of values.
    for (const AutoPtr<LightInstance>& light :
         {AutoPtr<LightInstance>(new LightInstance), a,
          AutoPtr<LightInstance>(new LightInstance(BasicLightValues()))}) {
        EXPECT_EQ(light->TargetParamName(), N("light")) << "every light names the inputs it feeds so";
    }
    // A sphere light has no standard fragment, so it starts without a shader and without parameter
    // sets.
    const AutoPtr sphere = new LightInstance(ELightType::Sphere, false);
    EXPECT_EQ(sphere->ShaderFragment(), nullptr);
    EXPECT_EQ(sphere->ParameterSetCount(), 0);
    // A light without a fragment feeds nothing, but takes its number all the same.
    Material two({"light0", "light1"});
    // A second Wiring, because the first still holds the connections of the material above while
    // this one is filled.
    Wiring other;
    // The sphere uses up number 0 and the names name0 and name1, so the point light feeds "light1"
    // and its fragment is now called "name2" where it was "name0" before.
    EXPECT_EQ(Connect(other, two, {sphere, a}), 2);
    EXPECT_EQ(std::pair(SourceOf(two.surface, "light0"), SourceOf(two.surface, "light1")),
              std::pair(std::string("null"), std::string("name2.out")));

    // Each standard type has the fragment of its own name.
    mPrototypes.Add("discAreaLight", MakeLightFragment("discAreaLight"));
    mPrototypes.Add("rectAreaLight", MakeLightFragment("rectAreaLight"));
    // Disc and rect lights can be listed because their prototypes were filed just above; the
    // fixture itself files only the other three.
    const std::pair<ELightType, const char*> kFragments[] = {{ELightType::Point, "pointLight"},
                                                             {ELightType::Spot, "simpleSpotLight"},
                                                             {ELightType::Directional, "distantLight"},
                                                             {ELightType::Disc, "discAreaLight"},
                                                             {ELightType::Rect, "rectAreaLight"}};
    for (const auto& [type, name] : kFragments) {
        const AutoPtr<AFragment> fragment = LightInstance::CreateStandardLightFragment(type);
        ASSERT_NE(fragment, nullptr) << name;
        EXPECT_EQ(TextOf(fragment->Name()), name);
    }
    EXPECT_EQ(LightInstance::CreateStandardLightFragment(ELightType::Sphere), nullptr);
}

// An environment feeds the material's input of its target name, and reads the material's normal when it has
// an input for it.
TEST_F(Lights, AnEnvironmentFeedsItsTargetAndReadsTheMaterialsNormal) {
    // The input has no number: an environment looks for exactly its target name and takes no part
    // in the numbering of lights.
    Material material({"ambientIn"});
    const auto normal = MakeFragment("normal", {}, {});
    AddOutput(*normal, "Nw", EType::Float3);
    const AutoPtr environment = new EnvironmentInstance;
    const auto sky = MakeFragment("sky", {}, {});
    AddInput(*sky, "Nw", EType::Float3);
    AddOutput(*sky, "out", EType::Float3);
    environment->ShaderFragment(sky);
    environment->TargetParamName(N("ambientIn"));
    UString* names[] = {N("sky0")};
    // The pass without a normal comes first, so that "Nw" is seen unconnected before the material
    // has a normal to offer.
    for (const bool withNormal : {false, true}) {
        material.instance->NormalShader(withNormal ? normal.Get() : nullptr);
        // Made inside the loop so that its destructor cuts the connections at the end of a pass.
        // Otherwise the second pass would find "ambientIn" and the sky's inputs as the first had
        // left them.
        Wiring wiring;
        AAttachable scratch;
        AFragment* root = material.surface;
        EXPECT_TRUE(
            environment->ConnectToGraph(root, material.instance, scratch, wiring.connected, names, mScheme));
        EXPECT_EQ(SourceOf(material.surface, "ambientIn"), "sky0.out");
        EXPECT_EQ(SourceOf(sky, "Nw"), withNormal ? "normal.Nw" : "null");
        // One connection is the sky feeding "ambientIn"; the second, made only when there is a
        // normal, is the normal feeding the sky's "Nw".
        EXPECT_EQ(wiring.connected.Count(), withNormal ? 2 : 1);
    }
    // An output of another type than the target's feeds nothing.
    const auto dim = MakeFragment("dim", {}, {});
    // A Float output against the Float3 input "ambientIn". The fragment has no "Nw" input either,
    // so although the material still has its normal from the last pass, the count of connections
    // must stay 0.
    AddOutput(*dim, "out", EType::Float);
    environment->ShaderFragment(dim);
    Wiring wiring;
    AAttachable scratch;
    AFragment* root = material.surface;
    // A type that does not match is no failure: the call answers true and just leaves the input
    // unconnected.
    EXPECT_TRUE(
        environment->ConnectToGraph(root, material.instance, scratch, wiring.connected, names, mScheme));
    EXPECT_EQ(SourceOf(material.surface, "ambientIn"), "null");
    EXPECT_EQ(wiring.connected.Count(), 0);
}

using StandardShadower = SystemTest;

// The library's shadower comes with the sampler of its map set.
TEST_F(StandardShadower, SamplesItsMapWithASamplerThatIsSet) {
    // This test does not use the Lights fixture, whose shadower graph has no "shadowSamp" input,
    // so the shadower here is built from the library's own prototypes.
    const AutoPtr<AShadower> shadower(LightInstance::CreateStandardShadowInstance());
    ASSERT_NE(shadower->ShaderFragment(), nullptr);
    const AParameter* sampler = shadower->ShaderFragment()->Inputs()[N("shadowSamp")];
    ASSERT_NE(sampler, nullptr);
    EXPECT_TRUE(sampler->IsSet());
    EXPECT_NE(sampler->AsSampler(), nullptr);
}

// Follows one shadowed light through both settings of the scheme. With shadows received, the chain
// is light, shadower, material; without, the light's output goes straight to the material.
TEST_F(Lights, AShadowerSitsBetweenTheLightAndTheMaterialWhileTheSchemeReceivesShadows) {
    Material material({"light0", "shadowIrradiance"}), unshadowed({"light0"});
    const AutoPtr light = new LightInstance(ELightType::Point, true);
    ASSERT_NE(light->Shadower(), nullptr);
    EXPECT_EQ(light->Shadower()->ParentLight(), light.Get());
    Wiring wiring;
    Connect(wiring, material, {light});
    EXPECT_EQ(SourceOf(material.surface, "light0"), "shadowColorCombine.out");
    EXPECT_EQ(SourceOf(material.surface, "shadowIrradiance"), "null") << "only a shadow light feeds it";
    // The other half of the chain: the light's fragment feeds the shadower, whose output was found
    // on "light0" above.
    EXPECT_EQ(SourceOf(light->Shadower()->ShaderFragment(), "irradianceIn"), "name0.out");

    // The switch is read at the time of connecting, so the same light, wired to a second material,
    // now goes past its shadower.
    mScheme.ReceiveShadow(false);
    Connect(wiring, unshadowed, {light});
    EXPECT_EQ(SourceOf(unshadowed.surface, "light0"), "name0.out");

    // Inserted or not, the shadower answers success, as every instance does.
    const AutoPtr other = new LightInstance(ELightType::Point, true);
    Wiring direct;
    AAttachable scratch;
    UString* names[] = {N("own")};
    // The root goes in as the light's fragment. What it is afterwards tells whether the shadower
    // put itself in between, since the return value is true either way.
    AFragment* root = other->ShaderFragment();
    EXPECT_TRUE(other->Shadower()->ConnectToGraph(root, unshadowed.instance, scratch, direct.connected, names,
                                                  mScheme));
    EXPECT_EQ(root, other->ShaderFragment());
    mScheme.ReceiveShadow(true);
    EXPECT_TRUE(other->Shadower()->ConnectToGraph(root, unshadowed.instance, scratch, direct.connected, names,
                                                  mScheme));
    // Once inserted, the shadower's fragment is the new root, so whatever is wired next draws from
    // the shadowed result.
    EXPECT_EQ(root, other->Shadower()->ShaderFragment());
}

// A shadow light feeds "shadowIrradiance" in place of a numbered input, and that input has room
// for one light. Neither the sun nor the moon is counted, so of three lights only the lamp is.
TEST_F(Lights, AShadowLightFeedsTheShadowInputThroughItsAlteredShadower) {
    Material material({"light0", "shadowIrradiance"});
    const AutoPtr sun = new LightInstance(ELightType::Directional, true);
    const AutoPtr moon = new LightInstance(ELightType::Directional, true);
    const AutoPtr lamp = new LightInstance(ELightType::Point, false);
    sun->LightProperties().SetShadowLight(true);
    moon->LightProperties().SetShadowLight(true);
    Wiring wiring;
    EXPECT_EQ(Connect(wiring, material, {sun, moon, lamp}), 1);
    EXPECT_EQ(SourceOf(material.surface, "shadowIrradiance"), "altShadowColorCombine.out");
    // The lamp is third in the list, so its names start at index 4, though it takes the first
    // numbered input. Names go by place in the list, input numbers by lights counted.
    EXPECT_EQ(SourceOf(material.surface, "light0"), "name4.out")
        << "the shadow lights took no numbered input";
    EXPECT_EQ(moon->ShaderFragment()->Output(0)->ConnectionCount(), 0)
        << "the second shadow light found it taken";
    // Altering works on a copy of the graph: the light's own shadower still holds the plain
    // combining fragment.
    EXPECT_TRUE(
        InterfaceCast<FragmentGraph>(sun->Shadower()->ShaderFragment())->Contains(N("shadowColorCombine")))
        << "the light's own shadower is unchanged";
}

// The altered shadower draws from its own copy of the shadower's graph: the shadow values written through the
// light reach that copy too, and the altered shadower is stamped with the change.
TEST_F(Lights, ShadowValuesWrittenThroughTheLightReachTheAlteredShadower) {
    Material material({"light0", "shadowIrradiance"});
    const AutoPtr sun = new LightInstance(ELightType::Directional, true);
    sun->LightProperties().SetShadowLight(true);
    Wiring wiring;
    Connect(wiring, material, {sun});
    // Wiring the sun has built the altered shadower, and it is reached from the material's side,
    // through the output that feeds the input.
    const OutParameter* fed = material.surface->Input(N("shadowIrradiance"))->Connection();
    ASSERT_NE(fed, nullptr);
    // Two steps up: the output belongs to the combining fragment, and that fragment's parent is
    // the graph that holds it.
    AFragment* altered = fed->Parent()->Parent();
    ASSERT_NE(altered, nullptr);
    ASSERT_NE(altered, sun->Shadower()->ShaderFragment());
    const InParameter* range = altered->Input(N("range"));
    ASSERT_NE(range, nullptr);

    // Stamping before the write sets a starting point, so that the tag of 4 checked below can only
    // come from the range written in between.
    sun->StampChanges(3);
    EXPECT_TRUE(sun->LightProperties().ShadowMapRange({2, 40}));
    sun->StampChanges(4);
    EXPECT_EQ(range->Value<vec2<float>>(), vec2<float>(2, 40));
    EXPECT_EQ(sun->Shadower()->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 4);
    // So do the light's matrices.
    const mat4<float> viewProj(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);
    // The two matrices differ from each other and from their own transposes, so values that were
    // swapped or turned on the way would be noticed.
    const mat4<float> view(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    EXPECT_TRUE(sun->LightProperties().ShadowMapTransform(viewProj));
    EXPECT_TRUE(sun->LightProperties().ShadowMapViewTransform(view));
    // The stamp is the same number as before. The copy must receive the new values all the same,
    // so carrying them over cannot depend on the number having grown.
    sun->StampChanges(4);
    EXPECT_EQ(altered->Input(N("lightViewProj"))->Value<mat4<float>>(), viewProj);
    EXPECT_EQ(altered->Input(N("lightView"))->Value<mat4<float>>(), view);
    // The size of a new map goes with it.
    const AutoPtr<ATarget> map = AcquireTarget(mDevice, 64, 64, Objects::EFORMAT_R32_FLOAT);
    ASSERT_NE(map, nullptr);
    const AutoPtr texture = new TextureInstance(map);
    EXPECT_TRUE(sun->LightProperties().ShadowMap(texture));
    sun->StampChanges(4);
    EXPECT_EQ(altered->Input(N("shadowMap"))->AsTexture(), texture.Get());
    // The size was never set by hand: it follows from the 64 by 64 target behind the texture.
    EXPECT_EQ(altered->Input(N("shadowMapSize"))->AsInt(), 64);

    // A value the host writes straight into the shadower's fragment is the light's shadow value as well.
    sun->Shadower()->ShaderFragment()->Input(N("range"))->Value(vec2<float>(3, 60));
    // This write went past LightProperties, so stamping is the step that has to find it and pass
    // it on to the altered copy.
    sun->StampChanges(5);
    EXPECT_EQ(range->Value<vec2<float>>(), vec2<float>(3, 60));
    EXPECT_EQ(sun->Shadower()->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 5);
    // A stamp with nothing written since leaves the tag at 5. Tags name the last real change, not
    // the last call.
    sun->StampChanges(6);
    EXPECT_EQ(sun->Shadower()->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 5) << "nothing new";
}

// A copy writes the inputs of the fragment of the light it was made from, so a write through either is a
// change for both.
TEST_F(Lights, AWriteThroughACopyIsAChangeOfTheLightCopied) {
    const AutoPtr light = new LightInstance(ELightType::Spot, true);
    const AutoPtr copy = light->Clone();
    // Both are stamped first, so that what they carry from being created does not pass for the
    // writes below.
    light->StampChanges(1);
    copy->StampChanges(1);
    // The color belongs to the light's fragment and the range to the shadower's, so the two writes
    // check sharing for both.
    copy->LightProperties().Color({0, 1, 0});
    copy->LightProperties().ShadowMapRange({1, 2});
    light->StampChanges(2);
    EXPECT_EQ(light->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 2);
    EXPECT_EQ(light->Shadower()->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 2);
    // The light has already stamped these writes with 2. The copy must still see them as new to
    // itself, so each keeps its own account of what it has taken in.
    copy->StampChanges(3);
    EXPECT_EQ(copy->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 3) << "the copy sees its write too";
    light->StampChanges(4);
    EXPECT_EQ(light->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 2) << "nothing new";
    // The copy that stamps first takes the marks off the inputs; the light still learns of the write.
    copy->LightProperties().Color({1, 0, 0});
    // The order is turned round here: the copy stamps before the light does.
    copy->StampChanges(5);
    light->StampChanges(5);
    EXPECT_EQ(light->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 5);
}

TEST_F(Lights, ReplacingAShadowerLeavesItWithoutParentAndACopyParentsItsClones) {
    const AutoPtr light = new LightInstance(ELightType::Point, true);
    Material material({"light0", "shadowIrradiance"});
    light->LightProperties().SetShadowLight(true);
    {
        // The block ends the wiring early, so the connections are cut before any shadower is
        // replaced.
        Wiring wiring;
        Connect(wiring, material, {light});
    }
    // Holding a reference keeps the old shadower alive after it is replaced, so it can still be
    // asked for its parent.
    const AutoPtr<AShadower> first = light->Shadower();
    // Makes the member reachable without ever creating an Open. The using declaration leaves the
    // member pointer typed for LightInstance, so it can be applied to an ordinary light with no
    // cast.
    struct Open : LightInstance {
        using LightInstance::AlterShadower;
    };
    const auto alteredOf = [&] { return (light.Get()->*&Open::AlterShadower)(); };
    const AutoPtr<AShadower> altered = alteredOf();
    ASSERT_NE(altered, nullptr);
    EXPECT_EQ(altered->ParentLight(), light.Get());
    {
        const AutoPtr copy = light->Clone();
        // A plain pointer will do, as it is used only while the copy that owns the shadower is
        // alive in this block.
        const AShadower* own = (copy.Get()->*&Open::AlterShadower)();
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, altered.Get());
        EXPECT_EQ(own->ParentLight(), copy.Get()) << "a copy has an altered shadower of its own";
    }
    const AutoPtr<AShadower> replacement = LightInstance::CreateStandardShadowInstance();
    // Taken just before the swap. The check asks only that the count differs afterwards, not by
    // how much.
    const unsigned changes = AFragmentInstanceBase::ChangeCount();
    light->Shadower(replacement);
    EXPECT_NE(AFragmentInstanceBase::ChangeCount(), changes)
        << "a steady draw hands the new shadower's values";
    EXPECT_EQ(first->ParentLight(), nullptr);
    EXPECT_EQ(altered->ParentLight(), nullptr) << "nor its altered form";
    // The altered form was derived from the old shadower, so it is dropped along with it and not
    // kept for the replacement.
    EXPECT_EQ(alteredOf(), nullptr);

    const AutoPtr copy = light->Clone();
    // Cloning a light clones its shadower as well, since a shadower has one parent light and could
    // not name both.
    EXPECT_NE(copy->Shadower(), light->Shadower());
    EXPECT_EQ(copy->Shadower()->ParentLight(), copy.Get());
    // A shadower stands in the locale of its light.
    ALocale locale({100, 0, 0});
    EXPECT_TRUE(copy->LightProperties().Position(vec3<float>(1, 2, 3), &locale));
    // The locale was given to the light alone. The shadower answers with that of its parent, which
    // is why the one detached above has none.
    EXPECT_EQ(copy->Shadower()->Locale(), &locale);
    EXPECT_EQ(first->Locale(), nullptr) << "without a light";
    EXPECT_EQ(copy->ShaderFragment(), light->ShaderFragment()) << "both write the same inputs";
    // Unlike the shadower, the shader fragment is shared, so a color written through the copy is
    // read back through the light.
    copy->LightProperties().Color({0, 1, 0});
    EXPECT_EQ(light->LightProperties().Color(), vec3<float>(0, 1, 0));

    // A shadower that outlives its light is left without a parent too.
    AutoPtr<AShadower> outliving;
    {
        // The light lives only in this block, while the pointer outside keeps its shadower. The
        // light's destruction has to clear the parent, or the shadower would point to a light that
        // is gone.
        const AutoPtr lit = new LightInstance(ELightType::Point, true);
        outliving = lit->Shadower();
    }
    EXPECT_EQ(outliving->ParentLight(), nullptr);
}

TEST_F(Lights, AnAssignedShadowerTakesTheOthersLightNameAndShader) {
    const AutoPtr light = new LightInstance(ELightType::Point, true);
    const AutoPtr<ShadeFragment> shader = MakeLightFragment("shadowShader");
    // The target keeps its initial state until the assignment, so what is found in it afterwards
    // came from the source.
    const AutoPtr<ShadowMapShadower> source = new ShadowMapShadower, target = new ShadowMapShadower;
    EXPECT_EQ(source->TargetParamName(), N("light")) << "a shadower feeds its light's input at first";
    source->ParentLight(light);
    source->TargetParamName(N("shadowed"));
    source->CreateShadowShader(shader);
    *target = *source;
    EXPECT_EQ(target->ParentLight(), light.Get());
    EXPECT_EQ(target->TargetParamName(), N("shadowed"));
    EXPECT_EQ(target->CreateShadowShader(), shader.Get());
}

TEST_F(Lights, AnImageBasedShadowerStaysOneWhenCloned) {
    const AutoPtr<IBLShadower> shadower = new IBLShadower;
    const AutoPtr<AShadower> clone = shadower->Clone();
    // Clone hands back the base type, so the cast is what shows that the kind survived.
    EXPECT_NE(InterfaceCast<IBLShadower>(clone.Get()), nullptr);
    EXPECT_EQ(shadower->ShadowMapTransform(), mat4<float>());
    EXPECT_FALSE(shadower->PrepareShadows());
}

TEST_F(Lights, TheRecordCarriesTheLightsValuesInTheWorldLocaleOfTheContext) {
    // Almost every field gets a value of its own, so one written to the wrong place in the record
    // shows up.
    BasicLightValues values;
    values.type = ELightType::Spot;
    values.color = {0.5f, 0.25f, 1};
    values.ambientColor = {0.125f, 0, 0};
    values.specularColor = {0, 0.5f, 0.25f};
    values.attenuation = {0.5f, 0.25f, 0};
    values.position = {1, 2, 3};
    // Given with length 2 on purpose: the record must hold the unit vector (0, 0, -1).
    values.direction = {0, 0, -2};
    // These are full cone angles in radians. The record holds the cosines of their halves,
    // cos(0.5) and cos(1.0).
    values.spotCone = {1, 2};
    values.range = 50;
    ALocale lightLocale({1000, 0, 0});
    values.locale = &lightLocale;
    const AutoPtr light = new LightInstance(values);
    // Positions are recorded relative to this locale: (1, 2, 3) + (1000, 0, 0) - (1000, 0, 10) =
    // (1, 2, -7).
    ALocale worldLocale({1000, 0, 10});
    mContext->WorldLocale(&worldLocale);

    LightShadingData record;
    std::memset(&record, 0x7f, sizeof record); // whatever a reused record held
    ASSERT_TRUE(light->GetShadingData(*mContext, record));
    EXPECT_EQ(vec3<float>::Load(record.color), values.color);
    EXPECT_EQ(std::tuple(record.intensity, vec3<float>::Load(record.up), record.atlasOrigin[0],
                         record.atlasOrigin[1], record.atlasSize[0], record.atlasSize[1], record.reserved[0],
                         record.reserved[1]),
              std::tuple(1.0f, vec3<float>(0, 0, 1), 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(record.coneCosines[0], std::cos(0.5f));
    EXPECT_EQ(vec3<float>::Load(record.position), vec3<float>(1, 2, -7));
    EXPECT_EQ(record.kind, LightShadingData::KIND_SPOT);
    EXPECT_EQ(vec3<float>::Load(record.direction), vec3<float>(0, 0, -1));
    EXPECT_EQ(record.flags, 3u);
    EXPECT_EQ(record.atlasIndex, -1);
    EXPECT_EQ(vec3<float>::Load(record.ambientColor), values.ambientColor);
    EXPECT_EQ(record.ambientScale, 1);
    EXPECT_EQ(vec3<float>::Load(record.specularColor), values.specularColor);
    EXPECT_EQ(record.specularScale, 1);
    EXPECT_EQ(vec3<float>::Load(record.attenuation), values.attenuation);
    EXPECT_EQ(record.range, 50);
    EXPECT_FLOAT_EQ(record.coneCosines[1], std::cos(1.0f));
    // The locale is a local variable while the context belongs to the fixture and outlives it, so
    // it is taken out again before the test ends.
    mContext->WorldLocale(nullptr);

    const AutoPtr shadowed = new LightInstance(ELightType::Point, true);
    ASSERT_TRUE(shadowed->GetShadingData(*mContext, record));
    // A light made with a shadower has 7 where the unshadowed one above had 3. The record is
    // reused without clearing, so kind and flags must be written anew.
    EXPECT_EQ(record.flags, 7u);
    EXPECT_EQ(record.kind, LightShadingData::KIND_POINT);
    const AutoPtr distant = new LightInstance(ELightType::Directional, false);
    ASSERT_TRUE(distant->GetShadingData(*mContext, record));
    EXPECT_EQ(record.kind, LightShadingData::KIND_DIRECTIONAL);
}

/// A random light-to-world frame: rows are the axes, the last one the position.
mat4<float> RandomFrame(std::mt19937& random, bool alongZ) {
    std::uniform_real_distribution<float> unit(-1, 1);
    const glm::vec3 z =
        alongZ ? glm::vec3(0, 0, 1) : glm::normalize(glm::vec3(unit(random), unit(random), unit(random)));
    // The cross product makes x perpendicular to z, and y below follows from both. The axes are
    // thus of unit length and at right angles, which the comparisons with glm build on.
    const glm::vec3 x = glm::normalize(glm::cross(glm::vec3(unit(random), unit(random), unit(random)), z));
    const glm::vec3 y = glm::cross(z, x);
    const glm::vec3 p(10 * unit(random), 10 * unit(random), 10 * unit(random));
    // In this order elements 8 to 10 are the z axis and 12 to 14 the position, which is how the
    // test below reads them.
    return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p.x, p.y, p.z, 1};
}

// Compares the sixteen floats as they lie in memory. Rows here and columns in glm come out in the
// same order, so neither matrix has to be transposed.
void ExpectNear(const mat4<float>& actual, const glm::mat4& expected) {
    const float* e = glm::value_ptr(expected);
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(actual[k], e[k], 1e-4f) << "element " << k;
    }
}

TEST_F(Lights, TheLightsViewIsTheLookAtOfItsFrame) {
    // A fixed seed makes a run repeatable. The first two trials have z exactly along the world's z
    // axis, the others point anywhere.
    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        const mat4<float> frame = RandomFrame(random, trial < 2);
        const glm::vec3 eye(frame[12], frame[13], frame[14]);
        const glm::vec3 forward(frame[8], frame[9], frame[10]);

        const AutoPtr point = new LightInstance(ELightType::Point, false);
        point->LightWorld(frame);
        EXPECT_EQ(point->EffectivePosition(-1), vec3<float>(frame[12], frame[13], frame[14]));
        // The frame's inverse maps the world into the light's view.
        ExpectNear(point->LightView(0), glm::inverse(glm::make_mat4(frame.m)));

        const AutoPtr sun = new LightInstance(ELightType::Directional, false);
        sun->LightWorld(frame);
        // Elements 1, 5 and 9 are the y components of the three axes, not the frame's y axis,
        // which is at 4 to 6. With x = (0, 1, 0) and z = (0, 0, 1), y is (-1, 0, 0), but up is (1,
        // 0, 0).
        const glm::vec3 up(frame[1], frame[5], frame[9]);
        ExpectNear(sun->LightView(0), glm::lookAtLH(eye, eye + forward, up));
    }

    // A matrix given to two lights is theirs to share: a frame written through either moves both.
    const AutoPtr<SharedMatrix> shared = new SharedMatrix;
    const AutoPtr first = new LightInstance(ELightType::Point, false),
                  second = new LightInstance(ELightType::Point, false);
    first->LightWorld(shared);
    second->LightWorld(shared);
    EXPECT_EQ(second->LightWorld(), shared.Get());
    // Writing a plain matrix changes the contents of the shared one and does not replace it, so
    // the second light moves to (1, 2, 3) as well.
    first->LightWorld(mat4<float>(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));
    EXPECT_EQ(second->EffectivePosition(-1), vec3<float>(1, 2, 3));
}

TEST_F(Lights, SamplePointsMoveThePositionAndTiltADirectionalLight) {
    const AutoPtr samples = new SamplePointSet<vec3<float>>;
    samples->AddSample(SamplePoint<vec3<float>>({1, 0, 0}));
    const AutoPtr lamp = new LightInstance(ELightType::Point, false);
    const AutoPtr sun = new LightInstance(ELightType::Directional, false);
    // The axes are those of the world and the position is (5, 6, 7), so the sample (1, 0, 0) must
    // put the lamp at (6, 6, 7).
    const mat4<float> shifted(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    for (LightInstance* light : {lamp.Get(), sun.Get()}) {
        light->LightWorld(shifted);
        light->Samples(samples);
    }
    EXPECT_EQ(lamp->EffectivePosition(0), vec3<float>(6, 6, 7));
    EXPECT_EQ(lamp->EffectivePosition(1), vec3<float>(5, 6, 7)) << "beyond the samples: the origin";
    // The sine of one degree, about 0.01745. The expected tilt is atan(0.01745 / 1.00873), or
    // about 0.99 degrees. Comparing angles leaves the length of the direction out of it.
    const float k = std::sin(0.017453294f);
    EXPECT_NEAR(std::atan2(sun->EffectiveDirection(0).x, sun->EffectiveDirection(0).z),
                std::atan2(k, 1 + k / 2), 1e-6f)
        << "tilted by about a degree";
    // For a point light the offset counts in full: (0, 0, 1) + (1, 0, 0) = (1, 0, 1), which at
    // unit length has the root of one half in x and z.
    EXPECT_FLOAT_EQ(lamp->EffectiveDirection(0).x, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(lamp->EffectiveDirection(0).z, std::sqrt(0.5f));
}

// A light without a fragment keeps its position itself; one that is not finite is said at once, as the
// setters of linked values say it, and the light writes no record.
TEST_F(Lights, APositionThatIsNotFiniteKeptByALightWithoutAFragmentIsSaidAtOnce) {
    const AutoPtr light = new LightInstance(ELightType::Line, false);
    EXPECT_FALSE(light->LightProperties().Position(vec3<float>(std::numeric_limits<float>::quiet_NaN(), 0, 0),
                                                   nullptr));
    // The last check expects an empty list, so it counts on this read having taken the message
    // away.
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("not finite")));
    LightShadingData record{};
    EXPECT_FALSE(light->GetShadingData(*mContext, record));
    // A finite position is enough to recover: the same light writes its record again, and nothing
    // more is reported.
    light->LightProperties().Position(vec3<float>(1, 2, 3), nullptr);
    EXPECT_TRUE(light->GetShadingData(*mContext, record));
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
