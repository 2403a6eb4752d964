// The extended builders' prototypes: what their texts cannot show, the parameters that graphs and hosts
// find by name, and the graphs' members and open inputs.

#include "fragments/library/SurfaceNames.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/BuiltInFragments.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAreArray;

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

std::vector<std::string> Forms(const ShadeFragment& fragment) {
    std::vector<std::string> forms;
    for (int i = 0; i < fragment.ImplementationCount(); ++i) {
        const ABaseImplementation* implementation = fragment.Implementation(i);
        forms.push_back(ToUtf8(implementation->Language()->View()) + " " +
                        std::to_string(static_cast<int>(implementation->LanguageVersion())));
    }
    return forms;
}

std::vector<std::string> Keywords(const AFragment& fragment) {
    std::vector<std::string> keywords;
    for (int i = 0; i < fragment.KeywordCount(); ++i) {
        keywords.push_back(ToUtf8(fragment.Keyword(i)->View()));
    }
    return keywords;
}

class SurfaceLibrary : public SystemTest {};

struct KindCase {
    const char* fragment;
    int level;
    std::vector<std::string> keywords;
    EFragmentType type;
    std::vector<std::string> forms;
};

const std::vector<std::string> kFour = {"HLSL 9", "HLSL 10", "GLSL 2", "GLSL 3"};

TEST_F(SurfaceLibrary, EachFamilyHasItsLevelKeywordsKindAndForms) {
    const KindCase kinds[] = {
        {"lambertianDiffuse", 20, {"diffuse"}, EFragmentType::Surface, kFour},
        {"orenNayarAB", 20, {"plumbing"}, EFragmentType::Plumbing, kFour},
        {"rotateHTHB", 20, {"specular"}, EFragmentType::Plumbing, kFour},
        {"dBrdfIso", 20, {"specular"}, EFragmentType::Surface, kFour},
        {"layerIn", 20, {"layers"}, EFragmentType::Structure, {"HLSL 9", "HLSL 10", "GLSL 3", "GLSL 2"}},
        {"endTransparentLayer",
         20,
         {"layers"},
         EFragmentType::Plumbing,
         {"HLSL 9", "HLSL 10", "GLSL 3", "GLSL 2"}},
        {"addMetalADSR", 20, {"plumbing"}, EFragmentType::Plumbing, kFour},
        {"lightSelector8", 20, {"plumbing"}, EFragmentType::Selector, {}},
        {"accumLight", 20, {"plumbing"}, EFragmentType::Accum, {}},
        {"ManyLightLoop", 20, {"plumbing"}, EFragmentType::UnnamedShader, {}},
        {"GetLightNum", 20, {"light", "lightShader"}, EFragmentType::Lighting, {"HLSL 9", "HLSL 10"}},
        {"GIAmbientSpecularResult", 20, {"light", "lightShader"}, EFragmentType::Lighting, {"HLSL 10"}},
        {"LightShadingData", 20, {"light"}, EFragmentType::Structure, {"HLSL 9", "HLSL 10", "HLSL 11"}},
        {"GetLightIntensity", 20, {"GetLightIntensity"}, EFragmentType::Lighting, {"HLSL 9", "HLSL 10"}},
        {"NDotV", 20, {"light", "lightShader"}, EFragmentType::Lighting, kFour},
        {"MarvaneEnvShadowFrac", 0, {"EnvFactor"}, EFragmentType::Plumbing, kFour},
        {"ambientShader", 20, {"light", "ambientShader"}, EFragmentType::Plumbing, kFour},
        {"PhotoIES", 20, {"PhotoLight"}, EFragmentType::Lighting, kFour},
        {"superQuadAtten", 20, {"light"}, EFragmentType::Lighting, kFour},
        {"shadowPCF4",
         20,
         {"light", "shadowShader"},
         EFragmentType::Lighting,
         {"HLSL 10", "HLSL 9", "GLSL 2", "GLSL 3"}},
        {"expVarianceShadowWrapDepth", 30, {"light", "shadowShader"}, EFragmentType::Lighting, {"HLSL 10"}},
        {"shadowPCSS", 20, {"light", "shadowShader"}, EFragmentType::Lighting, kFour},
        {"gobo1", 20, {"light"}, EFragmentType::Lighting, kFour},
    };
    for (const KindCase& row : kinds) {
        SCOPED_TRACE(row.fragment);
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(row.fragment));
        ASSERT_TRUE(fragment);
        EXPECT_EQ(static_cast<int>(fragment->RequiredFeatureLevel()), row.level);
        EXPECT_EQ(fragment->FragmentType(), row.type);
        EXPECT_THAT(Keywords(*fragment), ElementsAreArray(row.keywords));
        EXPECT_THAT(Forms(*fragment), ElementsAreArray(row.forms));
    }
}

TEST_F(SurfaceLibrary, ParametersCarryTheirFlagsAndDefaults) {
    const AutoPtr<ShadeFragment> dgf = ObjModel::Factory().CreateAs<ShadeFragment>(N("DGF"));
    for (const char* input : {"D", "G", "F", "specularI"}) {
        EXPECT_TRUE(dgf->Input(N(input))->TestFlag(AParameter::FlagConstant)) << input;
    }
    const AutoPtr<ShadeFragment> oren = ObjModel::Factory().CreateAs<ShadeFragment>(N("orenNayarDiffuse"));
    EXPECT_EQ(oren->Input(N("ab"))->AsFloat2(), vec2<float>(0.5f, 0.5f));
    EXPECT_TRUE(oren->Input(N("Nw"))->IsVaryingInput());
    EXPECT_FALSE(oren->Input(N("Lw"))->IsVaryingInput());
    const AutoPtr<ShadeFragment> point = ObjModel::Factory().CreateAs<ShadeFragment>(N("pointLight"));
    EXPECT_TRUE(point->Input(N("position"))->TestFlag(AParameter::FlagNotSharable));
    EXPECT_TRUE(point->Input(N("position"))->TestFlag(AParameter::FlagLocaleDependent));
    EXPECT_FALSE(point->Input(N("Pw"))->TestFlag(AParameter::FlagNotSharable));
    const AutoPtr<ShadeFragment> accum = ObjModel::Factory().CreateAs<ShadeFragment>(N("accumLight"));
    ASSERT_EQ(accum->OutputCount(), 4);
    EXPECT_TRUE(accum->Output(3)->IsAliasParameter());
    EXPECT_EQ(accum->Input(N("selector"))->AsString()->View(), L"");
    const AutoPtr<ShadeFragment> ward =
        ObjModel::Factory().CreateAs<ShadeFragment>(N("expVarianceShadowCube"));
    EXPECT_EQ(ward->Input(N("expFactor"))->AsFloat2(), vec2<float>(20.0f, 5.0f));
    const AutoPtr<ShadeFragment> rectangle =
        ObjModel::Factory().CreateAs<ShadeFragment>(N("rectangularAreaGeom"));
    EXPECT_EQ(rectangle->Input(N("lightSize"))->AsFloat2(), vec2<float>(0.5f, 0.5f));
}

struct GraphCase {
    const char* graph;
    int members;
    int level;
    std::vector<std::string> keywords;
    std::vector<std::string> someInputs; ///< Open inputs that the graph must expose.
};

TEST_F(SurfaceLibrary, TheLightGraphsHoldTheirMembersAndShareTheirOpenInputs) {
    const GraphCase graphs[] = {
        {"shadowerPCF1", 3, 20, {"light", "shadowShader"}, {"irradianceIn", "shadowMap", "shadowBias", "Pw"}},
        {"shadowerVar4Cube", 2, 20, {"light", "shadowShader"}, {"irradianceIn", "shadowColor", "threshold"}},
        {"shadowerExpVar4",
         4,
         30,
         {"light", "shadowShader"},
         {"lightViewProj", "lightView", "range", "expFactor"}},
        {"spotLight",
         5,
         20,
         {"light", "lightShader"},
         {"intensity", "color", "position", "Pw", "coneCosIO", "diffSpecBalance"}},
        {"superSpotLight", 6, 20, {"light", "lightShader"}, {"superQuadParams", "lightViewProj"}},
        {"discAreaLight", 5, 20, {"light", "lightShader"}, {"direction", "lightSize", "distributionPower"}},
        {"spotLightS4",
         2,
         20,
         {"light", "lightShader"},
         {"shadowMap", "shadowSamp", "lightViewProj", "shadowMapSize", "shadowDensity", "shadowColor", "Pw"}},
    };
    for (const GraphCase& row : graphs) {
        SCOPED_TRACE(row.graph);
        const AutoPtr<FragmentGraph> graph = ObjModel::Factory().CreateAs<FragmentGraph>(N(row.graph));
        ASSERT_TRUE(graph);
        EXPECT_EQ(graph->FragmentCount(), row.members);
        EXPECT_EQ(static_cast<int>(graph->RequiredFeatureLevel()), row.level);
        EXPECT_THAT(Keywords(*graph), ElementsAreArray(row.keywords));
        for (const std::string& input : row.someInputs) {
            EXPECT_NE(graph->Input(N(input)), nullptr) << input;
        }
        int pw = 0;
        for (int i = 0; i < graph->InputCount(); ++i) {
            pw += graph->Input(i)->Name() == N("Pw");
        }
        EXPECT_LE(pw, 1);
    }
    // Every graph of the light builder is registered, and nothing in building them warned.
    for (const std::string& name : LightGraphNames()) {
        EXPECT_TRUE(AutoPtr<FragmentGraph>(ObjModel::Factory().CreateAs<FragmentGraph>(N(name)))) << name;
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
