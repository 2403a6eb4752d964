// Two devices on two threads ask their effect caches for the effects of materials on one shared surface.

#include "fragments/compiler/PathSupport.h"
#include "support/RunThreads.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/caches/CacheManager.h"

#include <array>

namespace Vyr::Test {
namespace {

using namespace Devices;

using MaterialRoadThreads = SystemTest;

/// A material of its own on a device of its own, lit by lights of its own.
struct Side {
    Side(AVirtualDevice* on, AFragment* surface) : device(on), effect(new AFragmentEffect(*on)) {
        effect->Initialize(surface);
        instance = effect->NewInstance();
        scheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
        scheme->AddInstance(AutoPtr(new LightInstance(ELightType::Point, false)));
        scheme->UpdateActivateCompositeKey(device->SceneStamp());
    }

    /// The texts of the plain and the instanced variant.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const bool instanced : {false, true}) {
            instance->InstancedFlag(instanced);
            const IRenderEffect* compiled = device->Caches().Effects().Acquire(
                effect->Material(), dynamic_cast<const AFragmentEffectInstance&>(*instance), scheme, nullptr);
            const EffectBufferHashKey* source = compiled ? &compiled->GetBufferHashKey() : nullptr;
            texts.push_back(source ? Renumbered(std::string(static_cast<const char*>(source->Buffer()),
                                                            static_cast<std::size_t>(source->Size())))
                                   : std::string());
        }
        return texts;
    }

    AVirtualDevice* device;
    AutoPtr<AFragmentEffect> effect;
    AutoPtr<EffectInstance> instance;
    AutoPtr<GraphicScheme> scheme = new GraphicScheme;
};

TEST_F(MaterialRoadThreads, TwoDevicesAcquireMaterialsOnOneSurfaceAtOnce) {
    const AutoPtr<AFragment> surface = ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface"));
    const auto device = [](const char* className) { return CreateDiagDevice({.className = N(className)}); };
    std::array<Side, 2> alone{Side(device("VirtualDeviceDx11"), surface),
                              Side(device("VirtualDeviceGLCore"), surface)};
    const std::array<std::vector<std::string>, 2> expected{alone[0].Texts(), alone[1].Texts()};
    ASSERT_FALSE(expected[0][0].empty());
    ASSERT_FALSE(expected[1][1].empty());

    std::array<Side, 2> sides{Side(device("VirtualDeviceDx11"), surface),
                              Side(device("VirtualDeviceGLCore"), surface)};
    std::array<std::vector<std::string>, 2> texts;
    RunThreads(2, [&](int side) { texts[side] = sides[side].Texts(); });
    EXPECT_EQ(texts[0], expected[0]);
    EXPECT_EQ(texts[1], expected[1]);
}

} // namespace
} // namespace Vyr::Test
