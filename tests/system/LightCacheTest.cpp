#include "support/SystemFixture.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/LightCache.h"
#include "vyr/textures/TextureInstance.h"

#include <utility>

namespace Vyr::Test {
namespace {

using namespace Devices;

class LightCacheEntries : public DeviceTest {
protected:
    LightCacheEntries() {
        for (const ELightType type : {ELightType::Point, ELightType::Spot}) {
            BasicLightValues values;
            values.type = type;
            mLights.Add(mHeld.emplace_back(new LightInstance(values)));
        }
    }

    LightCache& Cache() { return mDevice->Caches().LightShadingData(); }

    /// The kinds of the records that the buffer holds, and how often it was written to get them.
    std::pair<std::vector<std::uint32_t>, std::size_t> Acquire() {
        TakeCalls(mDevice);
        Cache().Acquire(*mContext, mLights, mBuffer, mAtlas);
        const std::size_t writes = TakeCalls(mDevice, "Buffer.MapWrite").size();
        std::vector<std::uint32_t> kinds;
        const MappedStream mapped(mBuffer.Get(), 0, EAccessFlags::Read);
        const auto* records = reinterpret_cast<const LightShadingData*>(mapped.Data());
        for (int i = 0; records && i < mLights.Count(); ++i) {
            kinds.push_back(records[i].kind);
        }
        return {kinds, writes};
    }

    std::vector<AutoPtr<LightInstance>> mHeld;
    _ArrayList<LightInstance*> mLights;
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    AutoPtr<AVertexBuffer> mBuffer;
    AutoPtr<TextureInstance> mAtlas;
};

// Clearing one client's entries leaves the records alone; clearing all lets go of the buffer, and the same
// lights are written afresh into a new one.
TEST_F(LightCacheEntries, AClearedCacheWritesTheSameLightsAgain) {
    const std::vector<std::uint32_t> kinds = {LightShadingData::KIND_POINT, LightShadingData::KIND_SPOT};
    EXPECT_EQ(Acquire(), std::pair(kinds, std::size_t{1}));
    const AVertexBuffer* first = mBuffer;

    Cache().Clear(this);
    EXPECT_EQ(Acquire(), std::pair(kinds, std::size_t{0}));
    EXPECT_EQ(mBuffer.Get(), first);

    const AutoPtr<AVertexBuffer> old = std::exchange(mBuffer, nullptr);
    Cache().Clear(nullptr);
    EXPECT_EQ(old->RefCount(), 1) << "the cache let go of its buffer";
    EXPECT_EQ(Acquire(), std::pair(kinds, std::size_t{1}));
    EXPECT_EQ(Acquire(), std::pair(kinds, std::size_t{0}));
}

} // namespace
} // namespace Vyr::Test
