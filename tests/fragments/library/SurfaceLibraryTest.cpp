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

// Interning gives equal texts one pointer, which is why the tests below can compare a parameter's
// or a fragment's name with == instead of comparing its characters.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// Writes each implementation as its language, a space and its version as a number, such as "HLSL
// 9", in the order in which the fragment holds them. The number is the value of the version's
// enumerator. A fragment without implementations gives an empty list, which is what the rows for
// the selector and the accumulator expect.
std::vector<std::string> Forms(const ShadeFragment& fragment) {
    std::vector<std::string> forms;
    for (int i = 0; i < fragment.ImplementationCount(); ++i) {
        const ABaseImplementation* implementation = fragment.Implementation(i);
        forms.push_back(ToUtf8(implementation->Language()->View()) + " " +
                        std::to_string(static_cast<int>(implementation->LanguageVersion())));
    }
    return forms;
}

// Takes the base class, so that one helper serves both the shade fragments and the graphs. The
// order of the keywords is kept, because the tests compare it.
std::vector<std::string> Keywords(const AFragment& fragment) {
    std::vector<std::string> keywords;
    for (int i = 0; i < fragment.KeywordCount(); ++i) {
        keywords.push_back(ToUtf8(fragment.Keyword(i)->View()));
    }
    return keywords;
}

// Adds nothing to the system fixture; it gives the tests of this library a suite name of their
// own.
class SurfaceLibrary : public SystemTest {};

// One row of expected properties. The level is compared with the required feature level cast to
// int, and the keywords and forms must match in number and in order.
struct KindCase {
    const char* fragment;
    int level;
    std::vector<std::string> keywords;
    EFragmentType type;
    std::vector<std::string> forms;
};

// The order counts as much as the entries: rows such as "layerIn" and "shadowPCF4" have the same
// four forms in another order, and therefore spell out their own lists.
const std::vector<std::string> kFour = {"HLSL 9", "HLSL 10", "GLSL 2", "GLSL 3"};

// Takes samples from the builders' families instead of walking the name lists, since each row
// needs its expected values written out by hand.
TEST_F(SurfaceLibrary, EachFamilyHasItsLevelKeywordsKindAndForms) {
    // Empty braces in the last column state that the fragment has no implementation at all, not
    // that its forms go unchecked: a form added to "lightSelector8" would fail its row.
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
    // The trace puts the fragment's name into each failure message. The ASSERT leaves the whole
    // test when a prototype cannot be created, because the lines after it dereference the pointer;
    // the EXPECT lines let the other properties and rows go on.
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

// Checks flags and default values one by one, as the fragments' texts do not show them. Where a
// flag is expected on one input, a neighbouring input is often checked to lack it, so that a
// builder which sets the flag everywhere fails as well.
TEST_F(SurfaceLibrary, ParametersCarryTheirFlagsAndDefaults) {
    const AutoPtr<ShadeFragment> dgf = ObjModel::Factory().CreateAs<ShadeFragment>(N("DGF"));
    // All four factors of the DGF product carry the constant flag; the streamed name tells which
    // of them failed.
    for (const char* input : {"D", "G", "F", "specularI"}) {
        EXPECT_TRUE(dgf->Input(N(input))->TestFlag(AParameter::FlagConstant)) << input;
    }
    const AutoPtr<ShadeFragment> oren = ObjModel::Factory().CreateAs<ShadeFragment>(N("orenNayarDiffuse"));
    EXPECT_EQ(oren->Input(N("ab"))->AsFloat2(), vec2<float>(0.5f, 0.5f));
    // Both are inputs of the same fragment, but only the normal is a varying one. The pair fails
    // if the builder treats the two alike.
    EXPECT_TRUE(oren->Input(N("Nw"))->IsVaryingInput());
    EXPECT_FALSE(oren->Input(N("Lw"))->IsVaryingInput());
    const AutoPtr<ShadeFragment> point = ObjModel::Factory().CreateAs<ShadeFragment>(N("pointLight"));
    // The light's position may not be shared and depends on its locale, whereas the shaded point
    // Pw may be shared. That agrees with the graph test below, which finds at most one open Pw
    // however many members a light graph has.
    EXPECT_TRUE(point->Input(N("position"))->TestFlag(AParameter::FlagNotSharable));
    EXPECT_TRUE(point->Input(N("position"))->TestFlag(AParameter::FlagLocaleDependent));
    EXPECT_FALSE(point->Input(N("Pw"))->TestFlag(AParameter::FlagNotSharable));
    const AutoPtr<ShadeFragment> accum = ObjModel::Factory().CreateAs<ShadeFragment>(N("accumLight"));
    // An ASSERT, because the next line reads the output at index 3, the last of four, and must not
    // run when there are fewer.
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

// A row for both graph tests. The member count covers direct members only: "blinnDistantLight"
// counts 2, although the surface graph inside it has members of its own. The listed inputs are a
// selection, so a graph may expose others without failing.
struct GraphCase {
    const char* graph;
    int members;
    int level;
    std::vector<std::string> keywords;
    std::vector<std::string> someInputs; ///< Open inputs that the graph must expose.
};

// Checks a few of the light builder's graphs in detail, then only the existence of the rest by
// their names.
TEST_F(SurfaceLibrary, TheLightGraphsHoldTheirMembersAndShareTheirOpenInputs) {
    // The counts and levels describe the graph as a whole. "shadowerExpVar4", for example, must
    // hold 4 members and require level 30, while the other rows stay at 20.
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
            // Looking an input up by name yields one parameter or null, so this shows that the
            // input is open but not whether a second one bears the same name. The count of Pw
            // below covers that for the one name.
            EXPECT_NE(graph->Input(N(input)), nullptr) << input;
        }
        // Each comparison adds 0 or 1. A graph that does not need the point may end with 0, but 2
        // would mean that members which should share the input have each brought their own.
        int pw = 0;
        for (int i = 0; i < graph->InputCount(); ++i) {
            pw += graph->Input(i)->Name() == N("Pw");
        }
        EXPECT_LE(pw, 1);
    }
    // Every graph of the light builder is registered, and nothing in building them warned.
    for (const std::string& name : LightGraphNames()) {
        // The created graph is held only for the length of the check; a null pointer, for a name
        // that is unknown or is no graph, makes the condition false.
        EXPECT_TRUE(AutoPtr<FragmentGraph>(ObjModel::Factory().CreateAs<FragmentGraph>(N(name)))) << name;
    }
    // Comes last, so that it covers the messages of every creation above.
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

/// The names of a graph's members, and of the members of the graphs among them.
std::vector<std::string> MemberNames(const FragmentGraph& graph) {
    // Walks depth first: the names inside a nested graph follow directly after that graph's own
    // name. Nothing is removed, so a fragment that occurs in two nested graphs is listed twice.
    std::vector<std::string> names;
    for (const AFragment* member : graph.Fragments()) {
        names.push_back(ToUtf8(member->Name()->View()));
        // The cast gives null for a member that is not a graph, which ends the descent there.
        if (const auto* inner = InterfaceCast<FragmentGraph>(member)) {
            const std::vector<std::string> innerNames = MemberNames(*inner);
            names.insert(names.end(), innerNames.begin(), innerNames.end());
        }
    }
    return names;
}

// Counts instead of looking up, to tell a missing input (0) and a shared one (1) from one that
// several members expose separately (2 or more). A lookup by name could not show the last case.
int InputsNamed(const AFragment& fragment, std::string_view name) {
    int count = 0;
    for (int i = 0; i < fragment.InputCount(); ++i) {
        count += fragment.Input(i)->Name() == N(name);
    }
    return count;
}

// Has one row for each graph of the surface builder. The first keyword of a row also decides which
// extra inputs are demanded or forbidden.
TEST_F(SurfaceLibrary, TheSurfaceGraphsHoldTheirTermsAndExposeTheirLightsAndMaterials) {
    // Added to the inputs of each row whose first keyword is "surface": such a graph leaves its
    // lights and their selection open for whoever uses it.
    const std::vector<std::string> lights = {"light0", "light7", "selectionIndex"};
    // What a surface under one distant light exposes: the light's own parameters, prefixed with
    // its name, and light1, which stays open because the distant light feeds light0 only.
    const std::vector<std::string> distant = {"distantLight_intensity", "distantLight_color",
                                              "distantLight_specularColor", "distantLight_direction",
                                              "light1"};
    const GraphCase graphs[] = {
        {"blinnSurface", 9, 20, {"surface"}, {"diffuseColor", "specularColor", "Nw", "Vw"}},
        {"blinnDGFSurface", 11, 20, {"surface"}, {"diffuseColor", "f0"}},
        {"phongDGFSurface", 10, 20, {"surface"}, {"unused", "Nw", "Vw"}},
        {"orenNayar", 8, 20, {"surface"}, {"diffuseColor"}},
        {"ashikhminNayarIso", 12, 20, {"surface"}, {"diffuseColor"}},
        {"wardNayarIso", 11, 20, {"surface"}, {"G"}},
        {"wardNayarAniso", 12, 30, {"surface"}, {"G", "computeBw", "Tw"}},
        {"cook", 8, 20, {"surface"}, {"specularColor"}},
        {"ashikhminIso", 11, 20, {"surface"}, {"diffuseColor"}},
        {"blinnDistantLight", 2, 20, {"fullShader"}, distant},
        {"BlinnDGFDistantLight", 2, 20, {"fullShader"}, distant},
        {"orenNayarDistantLight", 2, 20, {"fullShader"}, distant},
        {"ashikhminNayarIsoDistantLight", 2, 20, {"fullShader"}, distant},
        {"wardNayarIsoDistantLight", 2, 20, {"fullShader"}, distant},
        {"wardNayarAnisoDistantLight", 2, 20, {"fullShader"}, distant},
        {"cookDistantLight", 2, 20, {"fullShader"}, distant},
        {"ashikhminIsoDistantLight", 2, 20, {"fullShader"}, distant},
        {"ashikhminIsoSpecOnlyDistantLight", 9, 20, {"fullShader"}, {"diffuseIn", "distantLight_direction"}},
        {"cook2LightTest",
         3,
         30,
         {"fullShader"},
         {"distantLight_direction", "pointLight_intensity", "pointLight_color", "pointLight_specularColor",
          "pointLight_position", "pointLight_attenuation", "pointLight_cutoffRange", "Pw", "light2",
          "light7"}},
        {"blinnDGFTexDistantLight",
         3,
         20,
         {"fullShader"},
         {"diffuse_map", "diffuse_samp", "diffuse_texTransform", "diffuse_texTint", "diffuse_texInvert", "U0",
          "distantLight_intensity"}},
        {"blinnDGFReflDistantLight", 3, 20, {"fullShader"}, {"reflection_cube", "reflectionCoeff", "f0"}},
        {"blinnDGFTwoSidedDistantLight", 3, 20, {"fullShader"}, {"facingFactor", "Nw", "Vw"}},
        {"blinnDGFNormalDistantLight",
         3,
         20,
         {"fullShader"},
         {"normals_map", "normals_samp", "normals_texTransform", "normals_bumpScale", "Tw", "computeBw",
          "Nw"}},
        {"phongDGFNormal", 2, 20, {"surface"}, {"normals_map", "computeBw", "unused", "diffuseColor"}},
        {"blinnDGFNormalReflDistantLight", 4, 30, {"fullShader"}, {"normals_map", "reflection_cube", "Nw"}},
        {"blinnDGFNormalTexDistantLight", 4, 20, {"fullShader"}, {"normals_map", "diffuse_map", "U0"}},
        {"testNormal", 2, 20, {"fullShader"}, {"Nm"}},
        {"testTangent", 2, 20, {"fullShader"}, {"Tm"}},
        {"testBiTangent", 2, 20, {"fullShader"}, {"Tm", "Nm"}},
        {"testMultiOut", 5, 20, {"fullShader"}, {"Nm", "Pm"}},
        {"ashikhminIsoLayer",
         8,
         20,
         {"layerShader"},
         {"layerIn", "diffuseIn", "ior", "thickness", "coeffOfAbsorbtion", "f0", "f1", "fresnelPower"}},
        {"lambertianOpaqueLayer", 4, 20, {"layerShader"}, {"layerIn", "specularIn", "unused"}},
        {"ashikhminIso2Layer",
         8,
         20,
         {"surface"},
         {"Nw", "Vw", "ior", "thickness", "coeffOfAbsorbtion", "diffuseIn", "specularIn", "unused"}},
        {"ashikhminNayarMaterial",
         22,
         20,
         {"surface"},
         {"selectDiffuse", "selectSpecular", "diffuseColor", "opacity", "computeBw", "f1", "fresnelPower"}},
        {"lambertNayarSelect", 4, 20, {"diffuse"}, {"selectDiffuse", "NL_NV_NH_VH", "diffuseI", "Lw"}},
        {"ashikhminIsoAnisoSelect",
         7,
         20,
         {"specular"},
         {"selectSpecular", "NL_NV_NH_VH", "Hw", "computeBw", "F", "specularI"}},
        {"fresnelSelect",
         9,
         20,
         {"specular"},
         {"selectFresnel", "NL_NV_NH_VH", "ior", "f0", "f1", "fresnelPower"}},
        {"ashikhminNayarMaterial2",
         10,
         20,
         {"surface"},
         {"selectDiffuse", "selectSpecular", "selectFresnel", "ior", "opacity", "computeBw"}},
    };
    // Makes a graph that is added to the name list fail until it has a row here, and the reverse.
    // Only the two sizes are compared, so a row with a wrong name shows up later, when its graph
    // cannot be created.
    ASSERT_EQ(std::size(graphs), SurfaceGraphNames().size());
    for (const GraphCase& row : graphs) {
        SCOPED_TRACE(row.graph);
        const AutoPtr<FragmentGraph> graph = ObjModel::Factory().CreateAs<FragmentGraph>(N(row.graph));
        ASSERT_TRUE(graph);
        EXPECT_EQ(graph->FragmentType(), EFragmentType::Graph);
        EXPECT_EQ(graph->FragmentCount(), row.members);
        EXPECT_EQ(static_cast<int>(graph->RequiredFeatureLevel()), row.level);
        EXPECT_THAT(Keywords(*graph), ElementsAreArray(row.keywords));
        // A copy, since the table is const and the light names are appended for some rows only.
        std::vector<std::string> inputs = row.someInputs;
        // Reading the first keyword needs a row with at least one, which the table provides. For
        // "cook" the list grows from specularColor to specularColor, light0, light7 and
        // selectionIndex.
        if (row.keywords[0] == "surface") {
            inputs.insert(inputs.end(), lights.begin(), lights.end());
        }
        for (const std::string& input : inputs) {
            // Exactly one: an input that is missing and one that is exposed twice both fail.
            EXPECT_EQ(InputsNamed(*graph, input), 1) << input;
        }
        // What the compiler feeds by name is one input, however many members take it.
        for (const char* fed : {"Nw", "Vw", "Hw"}) {
            // Zero is allowed here, as not every graph has a use for all three vectors.
            EXPECT_LE(InputsNamed(*graph, fed), 1) << fed;
        }
        // The lookup returns null for a name that is not an open input, so null is the wanted
        // result here and for light0 below.
        EXPECT_EQ(graph->Input(N("scaledDiffuse")), nullptr) << "the accumulator is fed inside";
        if (row.keywords[0] == "fullShader") {
            EXPECT_EQ(graph->Input(N("light0")), nullptr) << "the distant light feeds it";
        }
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// Looks inside the graphs, at nested members, default values and connections, where the tables
// above see only counts and open inputs.
TEST_F(SurfaceLibrary, TheSurfacesDifferInTheirTermsAndCarryTheirDefaults) {
    // Creates a new holder at each call. In a chained expression it lives until the end of the
    // full statement, so anything kept longer must be a copy, or the graph must be held in a
    // variable, as is done further down.
    const auto graph = [](const char* name) {
        return AutoPtr<FragmentGraph>(ObjModel::Factory().CreateAs<FragmentGraph>(N(name)));
    };
    // Both variants copy the plain Blinn surface.
    for (const char* variant : {"blinnDistantLight", "BlinnDGFDistantLight"}) {
        SCOPED_TRACE(variant);
        const std::vector<std::string> members = MemberNames(*graph(variant));
        // Order and further members do not matter here. The names come from two depths:
        // distantLight and blinnSurface are direct members, DGF_DOnly sits inside the surface,
        // which is why the recursive list is used.
        EXPECT_THAT(members, testing::IsSupersetOf({"distantLight", "blinnSurface", "DGF_DOnly"}));
        // Whole names are compared, so the DGF_DOnly required above does not count as a DGF.
        for (const char* absent : {"torranceG", "schlickF", "DGF"}) {
            EXPECT_THAT(members, testing::Not(testing::Contains(absent)));
        }
    }
    EXPECT_THAT(MemberNames(*graph("wardNayarAnisoDistantLight")), testing::Contains("wardNayarAniso"));
    EXPECT_THAT(MemberNames(*graph("cook")), testing::Not(testing::Contains("DGF")));

    // Returns the colour by value, which keeps it valid after the temporary graph is released on
    // return.
    const auto diffuseColor = [&](const char* name) {
        return graph(name)->Input(N("diffuseColor"))->AsFloat4();
    };
    EXPECT_EQ(diffuseColor("blinnSurface"), vec4<float>(0.72f, 0.517f, 0.257f, 1.0f));
    EXPECT_EQ(diffuseColor("blinnDGFSurface"), vec4<float>(0.167f, 0.211f, 0.28f, 1.0f));
    // The same colour as that of blinnSurface two lines up: the default must survive when the
    // surface becomes a member of a larger graph and its input is exposed again.
    EXPECT_EQ(diffuseColor("blinnDistantLight"), vec4<float>(0.72f, 0.517f, 0.257f, 1.0f));
    EXPECT_EQ(diffuseColor("ashikhminNayarIsoDistantLight"), vec4<float>(0.486f, 0.317f, 0.151f, 1.0f));
    EXPECT_EQ(graph("wardNayarIso")->Input(N("G"))->AsFloat(), 1.0f);

    // The accumulator sums over the selector of its own graph.
    const AutoPtr<FragmentGraph> blinn = graph("blinnSurface");
    // A plain pointer into the graph, valid because blinn is held in a variable for the rest of
    // the test.
    const AFragment* accumulator = blinn->Fragment(N("accumLight"));
    ASSERT_TRUE(accumulator);
    // The selector parameter holds the name of another fragment, not a connection, so the next
    // check has to make sure that a fragment of this name is a member of the same graph.
    EXPECT_EQ(ToUtf8(accumulator->Input(N("selector"))->AsString()->View()), "lightSelector8");
    EXPECT_TRUE(blinn->Contains(N("lightSelector8")));

    // The specular-only shader: a light feeds the record, and nothing the diffuse input.
    const AutoPtr<FragmentGraph> specular = graph("ashikhminIsoSpecOnlyDistantLight");
    const AFragment* irradiance = specular->Fragment(N("irradiance"));
    ASSERT_TRUE(irradiance);
    // Goes from the record's input to the output that feeds it, and from there to the fragment
    // which owns that output.
    EXPECT_EQ(irradiance->Input(N("irradiance"))->Connection()->Parent()->Name(), N("distantLight"));
    // With no connection the input stays open, which matches the diffuseIn listed for this graph
    // in the table of the previous test.
    EXPECT_EQ(specular->Fragment(N("addADSR"))->Input(N("diffuseIn"))->Connection(), nullptr);
    EXPECT_NE(specular->Fragment(N("addADSR"))->Input(N("specularIn"))->Connection(), nullptr);
}

TEST_F(SurfaceLibrary, TheSurfaceBuilderRunsOnceBehindItsGuard) {
    ClassFactory& factory = ObjModel::Factory();
    // Has to be taken before the removal, since afterwards the factory has no "cook" to create. It
    // is what restores the factory at the end.
    const AutoPtr<FragmentGraph> before = factory.CreateAs<FragmentGraph>(N("cook"));
    // If the removal failed, the check after the builder's second run would say nothing about the
    // guard, so the test stops here.
    ASSERT_TRUE(factory.RemoveObject(N("cook")));
    // The second run finds blinnSurface registered and leaves without adding anything; without
    // that guard, "cook" would be back.
    CreateSurfaceShaderGraphs();
    EXPECT_FALSE(factory.Contains(N("cook"))) << "blinnSurface still stands for the whole builder";
    // Gives the factory its full set of graphs again for whatever uses it after this test.
    factory.AddObject(before.Get());
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
