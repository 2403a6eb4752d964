#include "draw/GlmMatrices.h"
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

using DrawContextThreads = SystemTest;

TEST_F(DrawContextThreads, ShareWhatDerivesFromTheCamera) {
    const AutoPtr<ADrawContext> context =
        new ADrawContext(CreateDiagDevice({.caps = {.clipDepthZeroToOne = false}}));
    for (int round = 1; round <= 50; ++round) {
        const glm::dmat4 view = glm::translate(glm::dmat4(1), {round, 0, 0});
        context->ViewMatrix(Shared(view));
        context->ProjMatrix(Shared(glm::perspectiveLH_ZO(1.0, 1.0, 1.0, 9.0)));
        const glm::dmat4 expected =
            glm::transpose(glm::inverse(glm::perspectiveLH_NO(1.0, 1.0, 1.0, 9.0) * view));
        RunThreads(
            4, [&](int) { EXPECT_TRUE(SameMatrix(*context->DeviceDependentViewProjAdjoint(), expected)); });
    }
}

TEST_F(DrawContextThreads, ACopyDrawsOnItsOwnThreadsDevice) {
    AVirtualDevice* root = CreateDiagDevice({.className = DeviceNames::Dx11()});
    DeviceContextCache& devices = root->Caches().DeviceContexts();
    RunThreads(1, [&](int) {
        const AutoPtr<ADrawContext> context = new ADrawContext(devices.Acquire());
        RunThreads(3, [&](int) {
            const AutoPtr<ADrawContext> copy = context->Clone();
            EXPECT_NE(&copy->VirtualDevice(), &context->VirtualDevice());
            EXPECT_EQ(&copy->VirtualDevice(), devices.Acquire());
        });
    });
}

} // namespace
} // namespace Vyr::Test
