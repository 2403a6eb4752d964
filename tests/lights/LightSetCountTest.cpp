#include "lights/LightFragments.h"
#include "lights/LightSplitter.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Draws items through the standard draw and counts, through the effects, how often light sets are computed.
class LightSetCount : public DeviceTest {
protected:
    LightSetCount() {
        mPrototypes.AddStandardLights();
        // The second scheme has a light more, so that its key differs.
        for (int i = 0; i < 2; ++i) {
            mSchemes[i]->UnlimitedLightEnable(true);
            AddLights(*mSchemes[i], 12 + i);
        }
    }

    static void AddLights(GraphicScheme& scheme, int count) {
        for (int i = 0; i < count; ++i) {
            BasicLightValues light;
            light.type = static_cast<ELightType>(1 + i % 3);
            light.color = {0.1f * i, 0.5f, 0.2f};
            scheme.AddInstance(AutoPtr<LightInstance>(new LightInstance(light)));
        }
    }

    /// One frame: every item, under every scheme.
    void Frame(const std::vector<AutoPtr<RenderItem>>& items) {
        for (const AutoPtr<GraphicScheme>& scheme : mSchemes) {
            mContext->LocalGraphicScheme(scheme);
            for (const AutoPtr<RenderItem>& item : items) {
                item->Draw(*mContext, /*makeActive=*/true);
            }
        }
    }

    AutoPtr<RenderItem> Item(LightSplitter& effect) {
        AutoPtr<RenderItem> item = new RenderItem;
        item->RenderGeometry(new SimpleMesh);
        item->EffectInst(AutoPtr<EffectInstance>(effect.NewInstance()));
        return item;
    }

    Prototypes mPrototypes;
    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    const std::vector<AutoPtr<GraphicScheme>> mSchemes{new GraphicScheme, new GraphicScheme};
};

TEST_F(LightSetCount, EachPairOfKeysIsSplitOnceAndAgainOnlyAfterAChangeOrAClearedTable) {
    // Two effects of their own keys, one of them on two items.
    const AutoPtr eights = new LightSplitter(*mDevice, Intern(L"sets of 8"), 8);
    const AutoPtr fives = new LightSplitter(*mDevice, Intern(L"sets of 5"), 5);
    const std::vector<AutoPtr<RenderItem>> items{Item(*eights), Item(*eights), Item(*fives)};
    for (int frame = 0; frame < 5; ++frame) {
        Frame(items);
    }
    ASSERT_NE(mSchemes[0]->CompositeKey(), mSchemes[1]->CompositeKey());
    EXPECT_EQ(eights->Computed(), 2) << "once for each scheme key";
    EXPECT_EQ(fives->Computed(), 2);
    EXPECT_EQ(eights->PassesDrawn(), 5 * 2 * 2 * 2)
        << "two sets of 8 for 12 or 13 lights, drawn by two items";
    EXPECT_EQ(fives->PassesDrawn(), 5 * 2 * 3);

    // Two further lights change the first scheme's key from the next scene on: only its pairs are split
    // again.
    AddLights(*mSchemes[0], 2);
    mDevice->NextSceneStamp();
    Frame(items);
    Frame(items);
    EXPECT_EQ(eights->Computed(), 3);
    EXPECT_EQ(fives->Computed(), 3);

    // Emptying the table makes every pair split again, once.
    GraphicScheme::ClearLightSetTable();
    Frame(items);
    Frame(items);
    EXPECT_EQ(eights->Computed(), 5);
    EXPECT_EQ(fives->Computed(), 5);
    // An effect holds the instance it drew last, which holds the effect.
    for (LightSplitter* effect : {eights.Get(), fives.Get()}) {
        effect->ActiveInstance(nullptr);
    }
}

} // namespace
} // namespace Vyr::Test
