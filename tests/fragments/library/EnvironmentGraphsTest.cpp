/*
 * Creates environment lighting graphs by class name through the object model's factory and checks
 * the inputs they expose. A table pairs a graph name with the input names expected of it; the test
 * builds the graph, collects its names as UTF-8 and compares both lists without regard to order.
 * It then looks up single texture inputs by name to check their types. The check that the fixture
 * holds no messages comes last, so it covers the creations before it.
 */
#include "support/SystemFixture.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using EType = AParameter::EType;

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

std::vector<std::string> InputNames(const AFragment& fragment) {
    std::vector<std::string> names;
    for (int i = 0; i < fragment.InputCount(); ++i) {
        names.push_back(ToUtf8(fragment.Input(i)->Name()->View()));
    }
    return names;
}

class EnvironmentGraphs : public SystemTest {};

// Image-based lighting finds the textures by these names, and one exponent and one normal drive every copy.
TEST_F(EnvironmentGraphs, ExposeTheNamesThatLightingLooksFor) {
    struct Row {
        const char* graph;
        std::vector<std::string> inputs;
    };
    const Row rows[] = {
        {"environmentRadiance",
         {"cube", "samp", "transform", "reflectionCoeff", "Vw", "Nw", "isLogLuv", "gain"}},
        {"environmentIrradianceLatLong", {"tex", "samp", "transform", "Nw", "gain"}},
        {"environmentSpecular",
         {"exponent", "maxExponent", "glossy_tex", "glossy_samp", "glossy_transform",
          "glossy_reflectionCoeff", "Vw", "Nw", "minExponent", "exponentCount", "glossy_gain", "radiance_tex",
          "radiance_samp", "radiance_transform", "radiance_reflectionCoeff", "isLogLuv", "radiance_gain"}},
        {"environmentSpecularCube",
         {"exponent", "glossy_tex", "glossy_samp", "glossy_transform", "glossy_reflectionCoeff", "Vw", "Nw",
          "isLogLuv", "glossy_gain", "radiance_tex", "radiance_samp", "radiance_transform",
          "radiance_reflectionCoeff", "radiance_gain"}},
        {"environmentSpecularImportanceSampling",
         {"numSamples", "importanceSamplingTex", "importanceSamplingSampler",
          "importanceSamplingTexInvTextureSize", "importanceSamplingTransform", "tangentRotationAngle",
          "reflect", "roughness", "anisotropy", "Vw", "Nw", "Tw", "Bw", "importanceSampling_gain"}},
    };
    for (const Row& row : rows) {
        const AutoPtr<FragmentGraph> graph = ObjModel::Factory().CreateAs<FragmentGraph>(N(row.graph));
        // Stops the test here, because the next line dereferences the graph.
        ASSERT_TRUE(graph) << row.graph;
        // Order is free, but a missing, an additional or a repeated name fails.
        EXPECT_THAT(InputNames(*graph), testing::UnorderedElementsAreArray(row.inputs)) << row.graph;
    }
    const AutoPtr<FragmentGraph> specular =
        ObjModel::Factory().CreateAs<FragmentGraph>(N("environmentSpecular"));
    // The same input name can differ in type between graphs: glossy_tex is a volume texture here
    // and a cube in environmentSpecularCube.
    EXPECT_EQ(specular->Input(N("radiance_tex"))->Type(), EType::TextureCube);
    EXPECT_EQ(specular->Input(N("glossy_tex"))->Type(), EType::Texture3);
    const AutoPtr<FragmentGraph> cube =
        ObjModel::Factory().CreateAs<FragmentGraph>(N("environmentSpecularCube"));
    EXPECT_EQ(cube->Input(N("glossy_tex"))->Type(), EType::TextureCube);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
