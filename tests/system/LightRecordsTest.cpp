/*
 * Checks when light records are written, in which order, and how a graphic scheme passes them and
 * the photometric atlas on. The first tests ask the device's light cache directly and count
 * "Buffer.MapWrite" calls; the later ones go through a scheme, which looks for changes once per
 * frame, so frames have to be run between the questions. Lights, context, buffer and atlas are
 * shared through the fixture.
 */
#include "lights/IESFiles.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"
#include "vyr/system/caches/LightCache.h"
#include "vyr/textures/TextureInstance.h"

#include <cstring>

namespace Vyr::Test {
namespace {

using namespace Devices;

class LightRecords : public DeviceTest {
protected:
    LightRecords() {
        // The reverse of the order expected in the buffer, so that records left unsorted would be
        // noticed.
        for (const ELightType type : {ELightType::Spot, ELightType::Point, ELightType::Directional}) {
            BasicLightValues values;
            values.type = type;
            // The count is read before the light is added, which puts the lights at x = 0, 1 and 2
            // and makes their records differ in more than kind.
            values.position = {1.0f * mLights.Count(), 0, 0};
            mLights.Add(mHeld.emplace_back(new LightInstance(values)));
        }
    }

    /// Acquires the buffer, and answers how often it was written.
    int Acquire(const _ArrayList<LightInstance*>& lights) {
        // Drops earlier calls, so that only writes of this acquisition are counted.
        TakeCalls(mDevice);
        mDevice->Caches().LightShadingData().Acquire(*mContext, lights, mBuffer, mAtlas);
        return static_cast<int>(TakeCalls(mDevice, "Buffer.MapWrite").size());
    }

    // Reads the kinds back in buffer order; a failed mapping gives an empty list.
    std::vector<std::uint32_t> Kinds() {
        std::vector<std::uint32_t> kinds;
        const MappedStream mapped(mBuffer.Get(), 0, EAccessFlags::Read);
        const auto* records = reinterpret_cast<const LightShadingData*>(mapped.Data());
        for (int i = 0; mapped && i < mLights.Count(); ++i) {
            kinds.push_back(records[i].kind);
        }
        return kinds;
    }

    std::vector<AutoPtr<LightInstance>> mHeld;
    _ArrayList<LightInstance*> mLights;
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    AutoPtr<AVertexBuffer> mBuffer;
    AutoPtr<TextureInstance> mAtlas;
};

TEST_F(LightRecords, AreWrittenSortedAndOnlyWhenTheyChange) {
    EXPECT_EQ(Acquire(mLights), 1);
    ASSERT_NE(mBuffer, nullptr);
    EXPECT_THAT(Kinds(), testing::ElementsAre(LightShadingData::KIND_DIRECTIONAL,
                                              LightShadingData::KIND_POINT, LightShadingData::KIND_SPOT));
    const AVertexBuffer* first = mBuffer;
    // Nothing changed since the last call, so the cache has to recognise the records and leave the
    // buffer alone.
    EXPECT_EQ(Acquire(mLights), 0);

    _ArrayList<LightInstance*> reversed;
    for (int i = mLights.Count() - 1; i >= 0; --i) {
        reversed.Add(mLights[i]);
    }
    EXPECT_EQ(Acquire(reversed), 0) << "the same records in another order";
    EXPECT_EQ(mBuffer.Get(), first);

    // Changes one light in place; the list still holds the same pointers, so the cache must notice
    // by the contents.
    mLights[0]->LightProperties().AmbientColor({1, 0, 0});
    EXPECT_EQ(Acquire(mLights), 1);
    EXPECT_EQ(mBuffer.Get(), first) << "as many records fit the same buffer";

    _ArrayList<LightInstance*> none;
    // An empty list writes nothing and also resets the buffer and atlas handed in, which still
    // held the earlier results.
    EXPECT_EQ(Acquire(none), 0);
    EXPECT_EQ(mBuffer, nullptr);
    EXPECT_EQ(mAtlas, nullptr);
}

TEST_F(LightRecords, AreWrittenAgainAfterAFailedMapping) {
    Acquire(mLights);
    // Makes the records differ from those in the buffer; otherwise the next call would have
    // nothing to write and could not fail.
    mLights[1]->LightProperties().AmbientColor({0, 1, 0});
    {
        // Neither the device nor a copy in system memory can take the records.
        TestAllocator allocator;
        // Three lights make three records, so the limit is exactly the size of one full set.
        allocator.FailFrom(3 * sizeof(LightShadingData));
        Diag(mDevice).FailCalls("Buffer.MapWrite");
        Acquire(mLights);
        // Mapping has to work again before the retry below.
        Diag(mDevice).FailCalls("Buffer.MapWrite", false);
    }
    EXPECT_THAT(Messages(), testing::Contains(testing::HasSubstr("Out of memory")));
    // The failed attempt must not count as done: the same lights are written once now, and not
    // again after that.
    EXPECT_EQ(Acquire(mLights), 1) << "the records that were not written";
    EXPECT_EQ(Acquire(mLights), 0);
}

TEST_F(LightRecords, ASchemeRefreshesThemOncePerFrame) {
    GraphicScheme scheme;
    for (LightInstance* light : mLights) {
        scheme.AddInstance(light);
    }
    AVertexBuffer* buffer = scheme.GetLightInfoArray(*mContext);
    ASSERT_NE(buffer, nullptr);
    mLights[2]->LightProperties().AmbientColor({0, 0, 1});
    // Forgets the writes of the first request, so that the empty list below speaks for the second
    // one alone.
    TakeCalls(mDevice);
    EXPECT_EQ(scheme.GetLightInfoArray(*mContext), buffer);
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.MapWrite"), testing::IsEmpty()) << "within the same frame";
    // Only a new frame makes the scheme look at its lights again, and it then finds the changed
    // colour.
    RunFrames(1);
    scheme.GetLightInfoArray(*mContext);
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.MapWrite"), testing::SizeIs(1));
}

TEST_F(LightRecords, ASchemeAnswersTheAtlasOfItsWebsOncePerFrameAndItsLinearBorderSampler) {
    GraphicScheme scheme;
    // This also settles the answer for the current frame, which is why the light added below goes
    // unseen until the next one.
    EXPECT_EQ(scheme.GetIESAtlasTexture(*mContext), nullptr) << "no photometric light";

    const ScratchFolder folder;
    const AutoPtr ies = new IESLightingMode(Intern(folder.Write("lamp.ies", IESFile().Text()).View()));
    ASSERT_TRUE(ies->GenerateTexture(mDevice));
    const AutoPtr light =
        new PhotometricLight(Intern(L"lamp"), ies, AutoPtr<ALightShape>(new PointLightShape));
    scheme.AddInstance(AutoPtr<LightInstance>(new PhotometricLightInstance(light)));
    EXPECT_EQ(scheme.GetIESAtlasTexture(*mContext), nullptr) << "within the same frame";
    RunFrames(1);
    const TextureInstance* atlas = scheme.GetIESAtlasTexture(*mContext);
    ASSERT_NE(atlas, nullptr);
    AutoPtr<TextureInstance> ofTheWeb;
    // Asks the cache for the atlas of a set with just this web, which must be the very object the
    // scheme gave.
    ASSERT_TRUE(mDevice->Caches().IESLightingModes().Acquire(IESModeSet{ies.Get()}, ofTheWeb));
    EXPECT_EQ(atlas, ofTheWeb.Get());

    ASamplerState* sampler = GraphicScheme::GetIESAtlasSampler(*mContext);
    ASSERT_NE(sampler, nullptr);
    // Comparing pointers is enough, since the state cache hands out one object for the same filter
    // and address mode.
    EXPECT_EQ(sampler,
              mDevice->Caches().SamplerStates().Acquire(ETextureFilter::Linear, ETextureAddress::Border));
}

} // namespace
} // namespace Vyr::Test
