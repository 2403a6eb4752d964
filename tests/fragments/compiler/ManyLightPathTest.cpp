// A material made for the light loop compiles in many-light mode with every light in one shader loop.

#include "fragments/Builders.h"
#include "fragments/compiler/PathSupport.h"
#include "support/Glslang.h"
#include "support/ShaderTextCheck.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

using ManyLightPath = SystemTest;

// Source is generated directly from a material, an instance and a scheme, without going through
// the effect cache. The resulting text is then searched for names, handed to glslang and compared
// with a second generation from the same inputs.
TEST_F(ManyLightPath, LoopsOverTheLightDataInOneHLSLText) {
    AVirtualDevice* device = CreateDiagDevice({.className = N("VirtualDeviceDx11")});
    MarvaneMaterial marvane;
    const AutoPtr<EffectInstance> instance = marvane.ToEffectInstance(*device);
    ASSERT_TRUE(instance);
    auto* effect = dynamic_cast<AFragmentEffect*>(instance->Effect());
    ASSERT_NE(effect, nullptr);
    // The reference form of the cast throws std::bad_cast on a wrong type, where the pointer form
    // above gives null and needs its own check.
    const auto& drawn = dynamic_cast<const AFragmentEffectInstance&>(*instance);

    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->ManyLightEnable(true);
    // Three lights of one kind: fragment names count from 0, so with a fragment for each light the
    // third would bring the suffix _2 that is searched for below.
    for (int light = 0; light < 3; ++light) {
        scheme->AddInstance(AutoPtr(new LightInstance(ELightType::Point, false)));
    }
    // Each call fills a fresh result, so a second run cannot pick up text left by the first.
    const auto generate = [&] {
        GeneratedEffectSource out;
        Paths::GenerateStageCompilerSource(effect->Material(), &drawn, device, InternA("loop"), scheme,
                                           nullptr, &out);
        return out;
    };
    // Taken before the first generation, since the comparison after it shows whether generating
    // altered the material's own graphs.
    const std::vector<std::string> before =
        Snapshot({effect->Material()->ShaderFragment(), effect->Material()->NormalShader()});
    const GeneratedEffectSource out = generate();
    EXPECT_EQ(Snapshot({effect->Material()->ShaderFragment(), effect->Material()->NormalShader()}), before);
    const std::string text(out.Source.View());
    ASSERT_FALSE(text.empty()) << out.Errors.View();
    for (const char* part : {"GetLightNum", "GetLightShadingData", "GIDiffuseCoef", "GINormalDepth"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // One loop, not a light fragment for each light.
    EXPECT_EQ(text.find("pointLight_2"), std::string::npos);
    EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
    // Both texts pass through the same renumbering, so they must agree in everything but the
    // numbers within names.
    EXPECT_EQ(Renumbered(std::string(generate().Source.View())), Renumbered(text));
}

} // namespace
} // namespace Vyr::Test
