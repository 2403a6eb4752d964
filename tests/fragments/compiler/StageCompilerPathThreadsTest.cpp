// Compiles of two devices on two threads take turns in the shared fragments.

#include "fragments/Builders.h"
#include "fragments/compiler/PathSupport.h"
#include "support/RunThreads.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

#include <array>

namespace Vyr::Test {
namespace {

using namespace Devices;

using StageCompilerPathThreads = SystemTest;

TEST_F(StageCompilerPathThreads, TwoDevicesCompileOneMaterialAtOnce) {
    const AutoPtr<AFragment> surface = ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface"));
    const AutoPtr<MaterialInstance> material = new MaterialInstance(surface);
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
    scheme->AddInstance(AutoPtr(new LightInstance(ELightType::Spot, false)));
    // The two devices write different languages, so a text that mixed up the two compiles would
    // not match its reference.
    const std::array<AVirtualDevice*, 2> devices{CreateDiagDevice({.className = N("VirtualDeviceDx11")}),
                                                 CreateDiagDevice({.className = N("VirtualDeviceGLCore")})};
    // The result is local to each call; the threads share only the material, the scheme and the
    // devices. Renumbering is needed because fragment ids differ from one compile to the next.
    const auto generate = [&](int device) {
        GeneratedEffectSource out;
        Paths::GenerateStageCompilerSource(material, nullptr, devices[device], InternA("lit"), scheme,
                                           nullptr, &out);
        return Renumbered(std::string(out.Source.View()));
    };
    // The reference texts are made one after the other, before any thread starts.
    const std::array<std::string, 2> alone{generate(0), generate(1)};
    // Failed compiles give empty texts, which would compare equal below and prove nothing.
    ASSERT_FALSE(alone[0].empty());
    ASSERT_FALSE(alone[1].empty());

    constexpr int kRounds = 4;
    std::array<std::vector<std::string>, 2> texts;
    // Each thread appends only to the list at its own index, so the lists need no lock.
    RunThreads(2, [&](int device) {
        for (int round = 0; round < kRounds; ++round) {
            texts[device].push_back(generate(device));
        }
    });
    for (int device = 0; device < 2; ++device) {
        // Each of a device's four rounds must give the text it gave alone.
        EXPECT_EQ(texts[device], std::vector<std::string>(kRounds, alone[device])) << device;
    }
}

} // namespace
} // namespace Vyr::Test
