#include "lights/LightFragments.h"
#include "vyr/effects/parameters/EnvironmentMaps.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

AutoPtr<ShadeFragment> Environment(std::string_view name,
                                   std::initializer_list<std::string_view> textures = {}) {
    AutoPtr<ShadeFragment> fragment = MakeFragment(name, {}, {});
    for (const std::string_view texture : textures) {
        AddInput(*fragment, texture, EType::Texture2);
    }
    AddOutput(*fragment, "out", EType::Float3);
    return fragment;
}

class ImageBasedLighting : public SystemTest {
protected:
    /// The names that a scheme gives the instance, and those that its wiring gave each fragment.
    std::pair<std::vector<std::string>, std::vector<std::string>> Wire(IBLInstance& ibl, Material& material) {
        AFragmentInstance::UniqueIDGenerator generator;
        ListOfPUStrings names;
        ibl.UniqueID(generator, names);
        AAttachable scratch;
        AFragment* root = material.surface;
        ibl.ConnectToGraph(root, material.instance, scratch, mConnected, names.Data(), mScheme);
        std::vector<std::string> given, wired;
        for (UString* name : names) {
            given.push_back(TextOf(name));
        }
        for (AFragment* fragment : {ibl.IrradianceShader(), ibl.SpecularShader(), ibl.SpecularCopy(),
                                    ibl.TransmittedIrradianceShader()}) {
            if (fragment) {
                wired.push_back(TextOf(fragment->Name()));
            }
        }
        return {given, wired};
    }

    ~ImageBasedLighting() override {
        for (InParameter* input : mConnected) {
            FragmentGraph::Disconnect(input);
        }
    }

    GraphicScheme mScheme;
    _ArrayList<InParameter*> mConnected;
};

TEST_F(ImageBasedLighting, WithoutShadersItOnlyChoosesTheEnvironment) {
    Material material({"IrradianceEnv"});
    InParameter* selector = AddInput(*material.surface, "environmentSelector", EType::Int);
    const AutoPtr ibl = new IBLInstance;
    const auto [given, wired] = Wire(*ibl, material);
    EXPECT_THAT(given, ElementsAre("IBLInstance_0_fiu"));
    EXPECT_EQ(selector->AsInt(), 1);
    EXPECT_TRUE(mConnected.IsEmpty());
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
    ASSERT_NE(ibl->SpecularCopy(), nullptr);
    const auto [given, wired] = Wire(*ibl, material);
    EXPECT_THAT(given, ElementsAre("IBLInstance_0_fiu", "irr_0_fiu", "shine_0_fiu",
                                   "environmentSpecular2_0_fiu", "trans_0_fiu"));
    EXPECT_EQ(std::vector<std::string>(given.begin() + 1, given.end()), wired);
    EXPECT_EQ(SourceOf(material.surface, "SpecularEnv1"), "environmentSpecular2_0_fiu.out");
    EXPECT_EQ(SourceOf(material.surface, "TransIrradianceEnv"), "trans_0_fiu.out");
    EXPECT_EQ(&ibl->Parameters(IBLInstance::TRANSMITTED), &transmitted->Inputs());

    ibl->SpecularShader(nullptr);
    EXPECT_EQ(ibl->SpecularCopy(), nullptr) << "the second lobe goes with the first";
}

TEST_F(ImageBasedLighting, TheKeyNamesEveryFragmentThatChangesTheGraph) {
    const AutoPtr ibl = new IBLInstance;
    ibl->ImportanceSamplingShader(Environment("sampled"));
    const std::string sampled = TextOf(ibl->Key(1, mScheme));
    EXPECT_NE(sampled, "IBLInstance") << "an importance-sampling fragment alone";
    ibl->UseImportanceSampling(true);
    ibl->StampModified(AFragmentInstance::WHOLE_INSTANCE, 2);
    EXPECT_NE(TextOf(ibl->Key(2, mScheme)), sampled);

    const auto graph = MakeGraph("sky");
    for (const int value : {2, 0, 1}) {
        const auto selector = MakeFragment("selector", {});
        selector->FragmentType(EFragmentType::Selector);
        AddInput(*selector, "choice", EType::Int)->AsInt(value);
        graph->AddFragment(selector);
    }
    const AutoPtr other = new IBLInstance;
    other->IrradianceShader(graph);
    EXPECT_EQ(TextOf(other->Key(1, mScheme)), "IBLInstance_sky_2_0_1_____");

    const AutoPtr<AShadower> shadower = new IBLShadower;
    other->Shadower(shadower);
    other->Shadower(shadower);
    EXPECT_EQ(TextOf(other->Key(1, mScheme)), "IBLInstance_sky_2_0_1_____") << "the shadower has no fragment";
}

TEST_F(ImageBasedLighting, TheSchemesMapsComeFromTheLastImageBasedLightingElseFromItsEnvironments) {
    const AutoPtr<TextureInstance> radiance = new TextureInstance, irradiance = new TextureInstance;
    const auto specular = Environment("shine", {"radiance_tex"});
    specular->Input(N("radiance_tex"))->AsTexture(radiance);
    const AutoPtr ibl = new IBLInstance;
    ibl->SpecularShader(specular);
    mScheme.AddInstance(ibl);
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Radiance), radiance.Get());
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Glossy), nullptr);
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Irradiance), nullptr) << "its last one has no irradiance";

    mScheme.RemoveInstance(ibl);
    const AutoPtr environment = new EnvironmentInstance;
    const auto fragment = Environment("env", {"map"});
    fragment->Input(N("map"))->AsTexture(irradiance);
    environment->ShaderFragment(fragment);
    environment->TargetParamName(N("IrradianceEnv"));
    mScheme.AddInstance(environment);
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Irradiance), irradiance.Get());
    EXPECT_EQ(FindIBLMap(mScheme, EEnvironmentMap::Radiance), nullptr);
}

} // namespace
} // namespace Vyr::Test
