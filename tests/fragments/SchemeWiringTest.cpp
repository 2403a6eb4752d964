// How a scheme wires a material for a compile: lights one by one, or all in one shader loop.

#include "fragments/Builders.h"
#include "lights/LightFragments.h"
#include "lights/LoopMaterial.h"
#include "vyr/fragments/FragmentConnectData.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/TargetInstances.h"

#include <tuple>

namespace Vyr::Test {
namespace {

using namespace Devices;

// The constructor registers the prototypes and turns the many-light loop on, so a test that wants
// the lights wired singly has to turn it off again. Connect and Disconnect are a pair around one
// record: Connect takes the snapshot that Disconnect compares with, so Disconnect proves nothing
// without a Connect before it on the same material.
class Wiring : public SystemTest {
protected:
    Wiring() {
        mPrototypes.AddStandardLights();
        mPrototypes.Add("nullLight", Make("nullLight", {}, {"out"}, {"out"}));
        mPrototypes.Add("shadowerPCF4",
                        Make("shadowerPCF4", {"irradianceIn"}, {"out"}, {"irradianceIn", "out"}));
        AddLoopPrototypes(mPrototypes);
        mScheme->ManyLightEnable(true);
    }

    /// Wires, and checks that the undo gives the material back as it was.
    AFragment* Connect(LoopMaterial& material, FragmentConnectData& record) {
        // The snapshot has to come before ConnectFragments, which rewires the inputs that it
        // lists.
        mBefore = Connections(material);
        return mScheme->ConnectFragments(material.instance, record);
    }
    void Disconnect(LoopMaterial& material, AFragment* root, FragmentConnectData& record) {
        {
            // The undo is handed a graph gathered from the wired root. The inner block drops this
            // reference before the comparison, so anything its release changes in the material
            // would show up there too.
            AutoPtr<FragmentGraph> compiled = new FragmentGraph;
            compiled->AddGraph(root->Output(0), true);
            mScheme->DisconnectFragments(compiled, record);
        }
        EXPECT_EQ(Connections(material), mBefore);
    }

    // Gives one line per input of the material's own members, such as "surface.brdf <-
    // ManyLightLoop.res", in fragment and input order. Sources are compared by name and not by
    // pointer, and the inputs of fragments wired in behind the members are not listed.
    static std::vector<std::string> Connections(const LoopMaterial& material) {
        std::vector<std::string> sources;
        for (const AFragment* member : material.graph->Fragments()) {
            for (int i = 0; i < member->InputCount(); ++i) {
                sources.push_back(TextOf(member->Name()) + "." + TextOf(member->Input(i)->Name()) + " <- " +
                                  SourceOf(member, TextOf(member->Input(i)->Name())));
            }
        }
        return sources;
    }

    // Declared before the scheme, so it is destroyed after it: the scheme lets go of its fragments
    // while the prototypes are still registered.
    Prototypes mPrototypes;
    AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    std::vector<std::string> mBefore;
};

TEST_F(Wiring, NullLightsFeedWhatNoLightFedAndStay) {
    const auto surface =
        Make("surface", {"light0", "shadowIrradiance", "other"}, {"out"}, {"light0", "shadowIrradiance"});
    MaterialInstance material(surface);
    // With the loop off and no light added, the two light inputs are left for the null lights, and
    // the root that comes back is the surface itself.
    mScheme->ManyLightEnable(false);
    FragmentConnectData record;
    EXPECT_EQ(mScheme->ConnectFragments(&material, record), surface.Get());
    const OutParameter* light = surface->Input(N("light0"))->Connection();
    const OutParameter* shadow = surface->Input(N("shadowIrradiance"))->Connection();
    ASSERT_TRUE(light && shadow);
    EXPECT_EQ(TextOf(light->Parent()->Name()), "nullLight");
    // Both inputs get a null light, but not a shared one: the parents are different fragments.
    EXPECT_NE(light->Parent(), shadow->Parent());
    // Null light connections are not entered in the record, so the undo below has nothing to take
    // back and light0 stays connected.
    EXPECT_EQ(record.mConnectedInputs.Count(), 0);
    mScheme->DisconnectFragments(nullptr, record);
    EXPECT_EQ(surface->Input(N("light0"))->Connection(), light);

    // Cutting the inputs by hand makes the second wiring feed them afresh. The checks after it
    // compare pointers, so they hold only if the scheme reuses the same null light for the same
    // input instead of making another.
    for (const char* input : {"light0", "shadowIrradiance"}) {
        FragmentGraph::Disconnect(surface->Input(N(input)));
    }
    FragmentConnectData again;
    mScheme->ConnectFragments(&material, again);
    EXPECT_EQ(surface->Input(N("light0"))->Connection(), light);
    EXPECT_EQ(surface->Input(N("shadowIrradiance"))->Connection(), shadow);
    // The record does not hold these connections, so the test cuts them itself before the surface
    // goes.
    for (const char* input : {"light0", "shadowIrradiance"}) {
        FragmentGraph::Disconnect(surface->Input(N(input)));
    }
}

TEST_F(Wiring, TheLoopTakesThePlaceOfTheLightsAndTheUndoGivesThemBack) {
    LoopMaterial material({});
    mScheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
    FragmentConnectData record;
    record.mRenderer = N("VyrRenderer");
    record.mLanguage = N("HLSL");
    record.mLanguageVersion = 10.0f;
    AFragment* root = Connect(material, record);
    // The loop's wiring returns a new root that joins four results: the ambient specular result,
    // normal and depth, the diffuse result and the diffuse coefficients.
    ASSERT_EQ(TextOf(root->Name()), "multiOut4");
    // Walks back from the root's first input through "specularColor" and "brdf" to the loop. Each
    // step follows the connection without a check, so the whole chain must be wired for the test
    // to get as far as the table.
    const AFragment* loop = root->Input(0)
                                ->Connection()
                                ->Parent()
                                ->Input(N("specularColor"))
                                ->Connection()
                                ->Parent()
                                ->Input(N("brdf"))
                                ->Connection()
                                ->Parent();
    const AFragment* preLoop = loop->Input(N("preloop"))->Connection()->Parent();
    const AFragment* normalDepth = root->Input(1)->Connection()->Parent();
    const AFragment* diffuseResult = root->Input(2)->Connection()->Parent();
    const AFragment* coefficients = root->Input(3)->Connection()->Parent();
    // The same walk on the light's side: from the material's first light input to the intensity,
    // to the light data, to the access that reads it. The access takes its "i" from GetLightNum,
    // as the loop takes its "N".
    const AFragment* intensity = material.Member("lights")->Input(0)->Connection()->Parent();
    const AFragment* data = intensity->Input(0)->Connection()->Parent();
    const AFragment* access = data->Input(0)->Connection()->Parent();
    using Expected = std::tuple<const AFragment*, const char*, const char*>;
    // The first row spells out Expected because the list's element type is deduced from it; the
    // bare braces of the other rows then convert to it. "null" as a source stands for an input
    // with nothing connected, as on the selector's light inputs, which the loop has relieved.
    for (const auto& [fragment, input, source] : {
             Expected{root, "in0", "GIAmbientSpecularResult.out"},
             {root, "in1", "GINormalDepth.out"},
             {root, "in2", "GIDiffuseResult.out"},
             {root, "in3", "GIDiffuseCoef.out"},
             {loop, "N", "GetLightNum.N"},
             {loop, "preloop", "PreLoop.out"},
             {loop, "res", "irradianceSource.out"},
             {loop, "diffuseColor", "diffuseSource.out"},
             {preLoop, "in0", "GINormalDepth.out"},
             {preLoop, "in1", "envSource.out"},
             {preLoop, "in2", "GIDiffuseCoef.out"},
             {material.Member("selector"), "lightIrradiance", "null"},
             {material.Member("selector"), "lightDiffuse", "null"},
             {material.Member("surface"), "brdf", "ManyLightLoop.res"},
             {material.Member("surface"), "outRadianceEnv", "null"},
             {normalDepth, "specNormal", "normal.out"},
             {normalDepth, "diffNormal", "faceForwardIntrinsicConditional.out"},
             {diffuseResult, "diffNormal", "faceForwardIntrinsicConditional.out"},
             {diffuseResult, "diffuseColor", "diffuseSource.out"},
             {coefficients, "diffuseCoef", "diffuseCoefSource.out"},
             {coefficients, "specCoef", "albedoSource.out"},
             {material.Member("lights"), "light0", "GetLightIntensity.irradiance"},
             {access, "i", "GetLightNum.N"},
         }) {
        // All rows fail on this one line, so the message names the fragment and input concerned.
        EXPECT_EQ(SourceOf(fragment, input), source) << TextOf(fragment->Name()) << "." << input;
    }
    EXPECT_EQ(record.mConnectedInputs.Count(), 1);
    Disconnect(material, root, record);
}

// The light is made with its second argument true, and a shadower then stands between its
// intensity and the material. The record is left without renderer or language, which does not keep
// the loop from being used.
TEST_F(Wiring, AShadowedLightFeedsTheLoopThroughACopyOfItsShadower) {
    LoopMaterial material({});
    mScheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, true)));
    FragmentConnectData record;
    AFragment* root = Connect(material, record);
    ASSERT_EQ(TextOf(root->Name()), "multiOut4");
    const AFragment* shadower = material.Member("lights")->Input(0)->Connection()->Parent();
    // The suffix tells the copy from the registered prototype, which is named plain
    // "shadowerPCF4".
    EXPECT_EQ(TextOf(shadower->Name()), "shadowerPCF4_0_fiu");
    EXPECT_EQ(SourceOf(shadower, "irradianceIn"), "GetLightIntensity.irradiance");
    // One more than for the unshadowed light, whose intensity feeds the material directly: here
    // the intensity feeds the shadower and the shadower feeds "light0".
    EXPECT_EQ(record.mConnectedInputs.Count(), 2);
    Disconnect(material, root, record);
}

// Without a diffuse source the loop's specular part is zero and the surface itself is the first result; the
// specular BRDF that is then not needed goes, as the leak check sees.
TEST_F(Wiring, WithoutADiffuseSourceTheSurfaceIsTheFirstResult) {
    LoopMaterial material({.diffuseSource = false});
    mScheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
    FragmentConnectData record;
    record.mRenderer = N("VyrRenderer");
    record.mLanguage = N("HLSL");
    record.mLanguageVersion = 10.0f;
    AFragment* root = Connect(material, record);
    ASSERT_EQ(TextOf(root->Name()), "multiOut4");
    EXPECT_EQ(SourceOf(root, "in0"), "surface.out");
    const AFragment* diffuseResult = root->Input(2)->Connection()->Parent();
    EXPECT_EQ(SourceOf(diffuseResult, "diffuseColor"), "Zero3.value");
    // The root's first input is now the surface, so the loop is reached from the material's side
    // and not by the longer walk through "specularColor".
    const AFragment* loop = material.Member("surface")->Input(N("brdf"))->Connection()->Parent();
    // The missing colour is treated in two ways: the diffuse result gets Zero3 in its place, while
    // the loop's own input stays unconnected.
    EXPECT_EQ(SourceOf(loop, "diffuseColor"), "null");
    Disconnect(material, root, record);
}

// Where nothing feeds the irradiance's diffuse part and albedo, nor a diffuse source the selector, the global
// illumination's coefficients, normals and diffuse colour are zero.
TEST_F(Wiring, WithoutTheIrradiancesInputsTheCoefficientsAreZero) {
    LoopMaterial material({.diffuseSource = false, .irradianceInputsFed = false});
    mScheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
    FragmentConnectData record;
    record.mRenderer = N("VyrRenderer");
    record.mLanguage = N("HLSL");
    record.mLanguageVersion = 10.0f;
    AFragment* root = Connect(material, record);
    ASSERT_EQ(TextOf(root->Name()), "multiOut4");
    const AFragment* normalDepth = root->Input(1)->Connection()->Parent();
    const AFragment* diffuseResult = root->Input(2)->Connection()->Parent();
    const AFragment* coefficients = root->Input(3)->Connection()->Parent();
    using Expected = std::tuple<const AFragment*, const char*, const char*>;
    for (const auto& [fragment, input, source] : {
             // The specular normal still comes from the normal shader; of the two normals it is
             // the diffuse one that falls back to Zero3.
             Expected{normalDepth, "specNormal", "normal.out"},
             {normalDepth, "diffNormal", "Zero3.value"},
             {diffuseResult, "diffNormal", "Zero3.value"},
             {diffuseResult, "diffuseColor", "Zero3.value"},
             {coefficients, "diffuseCoef", "Zero3.value"},
             {coefficients, "specCoef", "Zero3.value"},
         }) {
        EXPECT_EQ(SourceOf(fragment, input), source) << TextOf(fragment->Name()) << "." << input;
    }
    Disconnect(material, root, record);
}

// Whatever the loop would lack, the lights are wired one by one, and nothing of the loop is left.
TEST_F(Wiring, WithoutWhatTheLoopNeedsTheLightsAreWiredOneByOne) {
    // One thing that rules the loop out. The defaults change nothing: a null prototype name
    // removes none, and a null language leaves the record's compile fields unset.
    struct Case {
        const char* what;
        LoopMaterial::Options options;
        const char* missingPrototype = nullptr;
        bool transparency = false;
        const char* language = nullptr;
    };
    for (const Case& test : {
             Case{"no selector input", {.selectorInput = false}},
             Case{"an irradiance that feeds nothing", {.irradianceFeedsSurface = false}},
             Case{"no normal shader", {.normalShader = false}},
             Case{"no Zero3 in the library", {}, "Zero3"},
             Case{"no GIDiffuseCoef in the library", {}, "GIDiffuseCoef"},
             Case{"transparency", {}, nullptr, true},
             Case{"a compile in GLSL, which the light data's fragments have no form in",
                  {},
                  nullptr,
                  false,
                  "GLSL"},
         }) {
        SCOPED_TRACE(test.what);
        LoopMaterial material(test.options);
        // Each case has a scheme of its own, so neither the lights nor the transparency mode of
        // one case reaches the next.
        const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        scheme->ManyLightEnable(true);
        scheme->RemoveAllInstances();
        scheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
        if (test.transparency) {
            // The mode stays set while its instance is taken out, so the transparency case differs
            // from the others by the mode and not by an extra instance to wire.
            scheme->OITMode(EOITMode::WeightedAverage);
            scheme->RemoveInstance(scheme->GetOITInstance());
        }
        IClone* removed = nullptr;
        if (test.missingPrototype) {
            // The object is created before its name is removed, since afterwards the factory could
            // not make it. It is what goes back in at the end of the case.
            removed = ObjModel::Factory().Create(N(test.missingPrototype));
            ObjModel::Factory().RemoveObject(N(test.missingPrototype));
        }
        const std::vector<std::string> before = Connections(material);
        FragmentConnectData record;
        if (test.language) {
            record.mRenderer = N("VyrRenderer");
            record.mLanguage = N(test.language);
            record.mLanguageVersion = 3.0f;
        }
        // The material's own graph comes back as the root, where the loop would have returned
        // "multiOut4".
        EXPECT_EQ(scheme->ConnectFragments(material.instance, record), material.graph.Get());
        // No operations and no made fragments: the loop is turned down without leaving half of its
        // wiring in the record.
        EXPECT_EQ(record.mOperations.Count(), 0);
        EXPECT_EQ(record.mMadeFragments.Count(), 0);
        EXPECT_EQ(SourceOf(material.Member("lights"), "light0"), "distantLight_0_fiu.out");
        // These connections are undone from the record alone, with no compiled graph passed.
        scheme->DisconnectFragments(nullptr, record);
        EXPECT_EQ(Connections(material), before);
        // The factory outlives the case, and without this the GIDiffuseCoef case would run with
        // Zero3 missing as well and prove nothing of its own. The checks above are EXPECT and not
        // ASSERT, so a failed one still gets here.
        if (test.missingPrototype) {
            ObjModel::Factory().AddObject(N(test.missingPrototype), removed);
        }
    }
}

} // namespace
} // namespace Vyr::Test
