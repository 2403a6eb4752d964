/*
 * Grows one shared layered instance by one textured layer at a time and, after each addition, has
 * four threads read its texture count and newest texture while they also invalidate its layer
 * maps.
 */
#include "support/RunThreads.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/effects/builtin/LayeredEffect.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using LayeredThreads = DeviceTest;

TEST_F(LayeredThreads, AllSeeTheTexturesOfAChangedInstance) {
    const auto layered = NewStockInstance<LayeredEffectInstance>(mDevice, L"Stock_Layered");
    for (int layer = 0; layer < 10; ++layer) {
        const auto solid = NewSolid(mDevice);
        solid->Texture(new TextureInstance);
        layered->AddLayer(solid);
        RunThreads(4, [&](int) {
            // Each layer brings one texture, so after layer 0 the count is 1.
            EXPECT_EQ(layered->TextureCount(), layer + 1);
            layered->InvalidateLayerMaps();
            EXPECT_EQ(layered->Texture(layer), solid->Texture());
        });
    }
}

} // namespace
} // namespace Vyr::Test
