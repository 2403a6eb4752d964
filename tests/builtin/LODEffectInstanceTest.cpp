/*
 * Checks an effect instance that holds other instances by level of detail and passes work on to
 * one of them. The fixture starts each test with an empty set of levels and two solid instances to
 * fill it with. A level without an entry of its own is served by the nearest one, and general
 * questions go to the finest, the one with the highest level number. Drawing goes by the context's
 * level instead.
 */
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectData.h"
#include "vyr/effects/builtin/LODEffectInstance.h"
#include "vyr/system/Sys.h"
#include "vyr/textures/Raster.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

class LODInstances : public DeviceTest {
protected:
    /// One letter for each level: a for the coarse instance, b for the fine one.
    std::string Choices() const {
        // Instances are compared by address, so equal values do not make two of them the same; a
        // level without an instance gives '-'.
        std::string letters;
        for (int lod = 0; lod < LODEffectInstance::LEVEL_COUNT; ++lod) {
            const EffectInstance* instance = mLevels->EffectInstanceByLOD(lod);
            letters += instance == mCoarse ? 'a' : instance == mFine ? 'b' : '-';
        }
        return letters;
    }

    AutoPtr<SolidEffectInstance> mCoarse = NewSolid(mDevice), mFine = NewSolid(mDevice, {1, 0, 0, 1});
    AutoPtr<LODEffectInstance> mLevels = new LODEffectInstance(*mDevice);
};

// Levels 0 to 15 are accepted, and a level that is taken refuses a second instance. With b at 8
// and a at 2 and 15, level 5 is 3 away from both 2 and 8 and goes to b, which was added first.
// Level 11 is 3 from 8 and 4 from 15, so b; level 12 turns to a.
TEST_F(LODInstances, EachLevelTakesTheNearestInstanceAndATieTheOlder) {
    EXPECT_FALSE(mLevels->AddEffectInstance(16, mFine));
    EXPECT_TRUE(mLevels->AddEffectInstance(8, mFine));
    EXPECT_FALSE(mLevels->AddEffectInstance(8, mCoarse));
    EXPECT_TRUE(mLevels->AddEffectInstance(2, mCoarse));
    EXPECT_TRUE(mLevels->AddEffectInstance(15, mCoarse));
    {
        TestAllocator allocator;
        // The refused entry must leave no trace: with a at 12, level 11 would read a in the string
        // below.
        allocator.Fail(true);
        EXPECT_FALSE(mLevels->AddEffectInstance(12, mCoarse)) << "without memory";
    }
    EXPECT_EQ(Choices(), "aaaaabbbbbbbaaaa");

    // Removing by instance takes it from each level it has, here 2 and 15, which is why the
    // removal at level 2 that follows finds nothing.
    EXPECT_TRUE(mLevels->RemoveEffectInstance(mCoarse));
    EXPECT_EQ(Choices(), "bbbbbbbbbbbbbbbb");
    EXPECT_FALSE(mLevels->RemoveEffectInstance(2));
    EXPECT_TRUE(mLevels->RemoveEffectInstance(8));
    EXPECT_EQ(Choices(), "----------------");
    EXPECT_EQ(mLevels->TextureCount(), -1);
    EXPECT_EQ(mLevels->RequiredFeatureLevel(), EFeatureLevel::Null);
    EXPECT_EQ(mLevels->RequiredVertexFormat().FieldCount(), 0);
}

TEST_F(LODInstances, ACloneIsEqualAndLetsTheBestInstanceAnswer) {
    mFine->ColorSource(SolidEffect::ColorSource::VertexColors);
    mFine->PNTriangleEnabled(true);
    mLevels->AddEffectInstance(0, mCoarse);
    mLevels->AddEffectInstance(9, mFine);
    const AutoPtr<EffectInstance> clone = mLevels->Clone();
    EXPECT_TRUE(clone->ValueEquals(mLevels));
    EXPECT_TRUE(clone->RequiredVertexFormat(nullptr).Contains(EVertexFieldUsage::Color));
    EXPECT_EQ(clone->RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr), PatchList(3));

    // Puts the same instance back under the same level, so that just the order differs: the entry
    // at 9 is now older than the one at 0. The order matters because it settles ties.
    mLevels->RemoveEffectInstance(0);
    mLevels->AddEffectInstance(0, mCoarse);
    EXPECT_FALSE(clone->ValueEquals(mLevels)) << "the order counts";
    EXPECT_FALSE(clone->ValueEquals(mFine));
}

// The questions about the item's effect go to the instance of the finest level, and a draw applies the one
// of the context's level; without instances each has its own answer.
TEST_F(LODInstances, TheFinestInstanceAnswersAndTheContextsLevelIsApplied) {
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);
    EXPECT_EQ(mLevels->MarginSize({64, 32}), vec2<int>(-1, -1));
    EXPECT_EQ(mLevels->InstanceID(), 0u);
    EXPECT_EQ(mLevels->Effect(), nullptr);
    EXPECT_FALSE(mLevels->IsTransparent(*context, nullptr));
    mLevels->Apply(*context);
    EXPECT_THAT(TakeCalls(mDevice, "Activate"), testing::IsEmpty());

    // Makes the coarse instance transparent while the fine one stays opaque, so the answers below
    // show which one was asked.
    mCoarse->Opacity(0.5f);
    const AutoPtr<TextureInstance> texture = new TextureInstance(new DummyOwner(1, 1));
    mFine->Texture(texture);
    mLevels->AddEffectInstance(1, mCoarse);
    mLevels->AddEffectInstance(12, mFine);
    EXPECT_EQ(mLevels->Texture(0), texture);
    EXPECT_EQ(mLevels->InstanceID(), mFine->InstanceID());
    EXPECT_NE(mFine->InstanceID(), mCoarse->InstanceID());
    EXPECT_EQ(mLevels->Effect(), mFine->Effect());
    EXPECT_EQ(mLevels->Effect(*mDevice), mFine->Effect());
    EXPECT_EQ(mLevels->MarginSize({64, 32}), mFine->MarginSize({64, 32}));
    EXPECT_FALSE(mLevels->IsTransparent(*context, nullptr));
    EXPECT_TRUE(mCoarse->IsTransparent(*context, nullptr));
    const AutoPtr<EffectInstance> fineBefore = static_cast<EffectInstance*>(mFine->Clone());
    mLevels->IsTransparent(true);
    EXPECT_FALSE(mFine->ValueEquals(fineBefore)) << "the fine instance is told";
    mLevels->RequiredFeatureLevel(EFeatureLevel::Level5_1);
    EXPECT_EQ(mFine->RequiredFeatureLevel(), EFeatureLevel::Level5_1);
    EXPECT_EQ(mLevels->RequiredFeatureLevel(), EFeatureLevel::Level5_1);
    IEffectData* data = new NestedEffectData;
    mLevels->EffectData(data);
    EXPECT_EQ(mFine->EffectData(), data);
    EXPECT_EQ(mLevels->EffectData(), data);
    for (const EMemoryScope scope : {EMemoryScope::All, EMemoryScope::Device}) {
        EXPECT_EQ(mLevels->SizeInMemory(scope), (scope == EMemoryScope::All ? sizeof(LODEffectInstance) : 0) +
                                                    mCoarse->SizeInMemory(scope) +
                                                    mFine->SizeInMemory(scope));
    }

    const int frame = Sys::FrameStamp();
    // Level 3 is 2 away from the coarse instance at 1 and 9 from the fine one at 12, so opacity
    // 0.5 is expected; level 9 is 8 and 3 away and gives 1. The stamp differs in each round, which
    // shows that Apply records the current frame.
    for (const auto& [lod, opacity] : {std::pair{3, "0.5"}, std::pair{9, "1"}}) {
        context->ActiveShaderLOD(lod);
        Sys::FrameStamp(frame + lod);
        TakeCalls(mDevice);
        mLevels->Apply(*context);
        EXPECT_THAT(TakeCalls(mDevice, "Activate"), testing::Contains(testing::HasSubstr(opacity))) << lod;
        EXPECT_EQ(mLevels->FrameStamp(), frame + lod);
    }
    Sys::FrameStamp(frame);
    // Outside a draw nothing ends the effect's hold on the instance applied last.
    mFine->Effect()->ActiveInstance(nullptr);
}

} // namespace
} // namespace Vyr::Test
