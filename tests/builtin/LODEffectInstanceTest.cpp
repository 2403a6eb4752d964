#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/builtin/LODEffectInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

class LODInstances : public DeviceTest {
protected:
    /// One letter for each level: a for the coarse instance, b for the fine one.
    std::string Choices() const {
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

TEST_F(LODInstances, EachLevelTakesTheNearestInstanceAndATieTheOlder) {
    EXPECT_FALSE(mLevels->AddEffectInstance(16, mFine));
    EXPECT_TRUE(mLevels->AddEffectInstance(8, mFine));
    EXPECT_FALSE(mLevels->AddEffectInstance(8, mCoarse));
    EXPECT_TRUE(mLevels->AddEffectInstance(2, mCoarse));
    EXPECT_TRUE(mLevels->AddEffectInstance(15, mCoarse));
    EXPECT_EQ(Choices(), "aaaaabbbbbbbaaaa");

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

    mLevels->RemoveEffectInstance(0);
    mLevels->AddEffectInstance(0, mCoarse);
    EXPECT_FALSE(clone->ValueEquals(mLevels)) << "the order counts";
    EXPECT_FALSE(clone->ValueEquals(mFine));
}

} // namespace
} // namespace Vyr::Test
