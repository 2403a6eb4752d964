/*
 * Lets four threads ask the light cache for the same three lights over and over, then checks that
 * all ended with one buffer and that its records are in order. The list of lights is shared and
 * only read, while each thread has a drawing context, an atlas and a buffer slot of its own.
 */
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/LightCache.h"
#include "vyr/textures/TextureInstance.h"

#include <gmock/gmock.h>

namespace Vyr::Test {
namespace {

using namespace Devices;

class LightRecordThreads : public DeviceTest {};

// Drawing threads that ask for the same lights at once share one buffer, which holds the sorted records.
TEST_F(LightRecordThreads, ShareOneBuffer) {
    std::vector<AutoPtr<LightInstance>> held;
    _ArrayList<LightInstance*> lights;
    // Added in the reverse of the sorted order, so that the last check proves the sorting.
    for (const ELightType type : {ELightType::Spot, ELightType::Point, ELightType::Directional}) {
        BasicLightValues values;
        values.type = type;
        lights.Add(held.emplace_back(new LightInstance(values)));
    }
    constexpr int kThreads = 4;
    AutoPtr<AVertexBuffer> buffers[kThreads];
    RunThreads(kThreads, [&](int thread) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
        AutoPtr<TextureInstance> atlas;
        for (int round = 0; round < 20; ++round) {
            // Each thread writes only to its own slot, so the array needs no lock.
            mDevice->Caches().LightShadingData().Acquire(*context, lights, buffers[thread], atlas);
        }
    });
    // Without this, four null pointers would pass as one shared buffer.
    ASSERT_NE(buffers[0], nullptr);
    for (const auto& buffer : buffers) {
        EXPECT_EQ(buffer.Get(), buffers[0].Get());
    }
    const MappedStream mapped(buffers[0].Get(), 0, EAccessFlags::Read);
    ASSERT_TRUE(mapped);
    const auto* records = reinterpret_cast<const LightShadingData*>(mapped.Data());
    EXPECT_THAT((std::vector<std::uint32_t>{records[0].kind, records[1].kind, records[2].kind}),
                testing::ElementsAre(LightShadingData::KIND_DIRECTIONAL, LightShadingData::KIND_POINT,
                                     LightShadingData::KIND_SPOT));
}

} // namespace
} // namespace Vyr::Test
