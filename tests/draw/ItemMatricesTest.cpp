#include "draw/GlmMatrices.h"
#include "draw/ItemMatrices.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/JitteredCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/LODEffectInstance.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/math/Locale.h"

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using glm::dmat4;

using Bits = std::array<float, 16>;

/// As many matrices as an item keeps, that between them derive from every input.
constexpr SharedMatrix* (ADrawContext::*kDerived[])() const = {
    &ADrawContext::WorldInverse,
    &ADrawContext::WorldAdjoint,
    &ADrawContext::WorldNormalMatrix,
    &ADrawContext::WorldViewMatrix,
    &ADrawContext::WorldViewProjMatrix,
    &ADrawContext::DeviceDependentWorldViewProjMatrix,
    &ADrawContext::DeviceDependentWorldViewProjInverse,
    &ADrawContext::DeviceDependentWorldViewProjAdjoint,
};

dmat4 Placement(double turn, double x) {
    return glm::scale(glm::rotate(glm::translate(dmat4(1), {x, 0.5 * turn, -1}), turn, {0.3, 1, 0.2}),
                      {1.5, 0.75, 1});
}

/// Runs `read` in place of its passes: an item's standard draw calls it once the item is active.
class ReadingInstance : public LODEffectInstance {
public:
    using LODEffectInstance::LODEffectInstance;
    const EffectInstance* InstanceForDraw(int) const override { return this; }
    bool DrawOwnRounds(ADrawContext& context) const override {
        read(context);
        return true;
    }
    std::function<void(ADrawContext&)> read;
};

class ItemMatrices;

/// A way by which an input of the item's matrices changes between two frames.
struct Route {
    const char* name;
    std::function<void(ItemMatrices&)> change;
};

void PrintTo(const Route& route, std::ostream* stream) {
    *stream << route.name;
}

/// Items drawn frame after frame under a jittered camera on a device whose depth runs from -w to w.
class ItemMatrices : public DeviceTest, public testing::WithParamInterface<Route> {
public:
    ItemMatrices()
        : DeviceTest(DiagnosticSetup{.caps = {.pixelCenterOffset = 0.5f, .clipDepthZeroToOne = false}}) {
        Viewport(80, 60);
        mCamera->SetJitterMode(EJitterMode::Static, 4);
        mCamera->Activate(*mContext);
        for (int i = 0; i < 2; ++i) {
            const AutoPtr<RenderItem> item = new RenderItem;
            item->WorldMatrix()->Set(ADevMatrix(FromGlm(Placement(0.4 + i, i))));
            item->RenderGeometry(new SimpleMesh);
            item->EffectInst(mInstance);
            mItems.push_back(item);
        }
    }

    void Viewport(float width, float height) {
        const _Box2 viewport(0, 0, width, height);
        mDevice->SetViewport(&viewport);
    }

    /// What each item's draw reads, drawn through `context`, with each item as `itemFor` gives it.
    std::vector<Bits> Read(ADrawContext& context, const std::function<IRenderItem*(RenderItem*)>& itemFor) {
        std::vector<Bits> read;
        for (RenderItem* item : mItems) {
            const auto readItem = [&](ADrawContext& active) {
                if (mOffset) {
                    active.SetWorldMatrixWithOffset(item->WorldMatrix(), *mOffset);
                }
                for (const auto get : kDerived) {
                    Bits& bits = read.emplace_back();
                    std::memcpy(bits.data(), (active.*get)()->m, sizeof(Bits));
                }
            };
            IRenderItem* drawn = itemFor(item);
            if (mThroughDraw) {
                mInstance->read = readItem;
                drawn->Draw(context, true);
            } else {
                context.ActiveItem(drawn);
                readItem(context);
            }
        }
        return read;
    }

    std::vector<Bits> Frame() {
        return Read(*mContext, [](RenderItem* item) { return item; });
    }

    /// The same draws computed afresh: by a copy of the context, of items that share the worlds but have
    /// nothing kept.
    std::vector<Bits> Afresh() {
        const AutoPtr<ADrawContext> copy = mContext->Clone();
        std::vector<AutoPtr<RenderItem>> fresh;
        return Read(*copy, [&](RenderItem* item) { return fresh.emplace_back(new RenderItem(*item)).Get(); });
    }

    Objects::GridLocaleStrategy mStrategy{4.0};
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    AutoPtr<JitteredCamera> mCamera =
        new JitteredCamera(Shared(glm::translate(dmat4(1), {0.2, -0.1, 6})),
                           Shared(glm::perspectiveLH_ZO(0.9, 80.0 / 60.0, 1.0, 20.0)));
    AutoPtr<ReadingInstance> mInstance = new ReadingInstance(*mDevice);
    std::vector<AutoPtr<RenderItem>> mItems;
    std::optional<vec3<float>> mOffset;
    /// Whether the items are read in their own draws, rather than made active one by one.
    bool mThroughDraw = false;

    void ChangeReachesTheNextFrame() {
        Frame();
        const std::vector<Bits> steady = Frame();
        ASSERT_EQ(steady, Afresh());

        GetParam().change(*this);
        const std::vector<Bits> changed = Frame();
        EXPECT_EQ(changed, Afresh());
        EXPECT_NE(changed, steady) << "the route changes nothing";
        // And once more, now that the changed values are kept.
        EXPECT_EQ(Frame(), changed);
    }
};

const Route kRoutes[] = {
    {"WorldWrittenInPlace",
     [](ItemMatrices& t) { t.mItems[1]->WorldMatrix()->Set(ADevMatrix(FromGlm(Placement(2.5, -1)))); }},
    {"AnotherWorld", [](ItemMatrices& t) { t.mItems[0]->WorldMatrix(Shared(Placement(-0.7, 2))); }},
    {"WorldOffset", [](ItemMatrices& t) { t.mOffset = vec3<float>(t.mOffset ? 3 : 1, 2, 0.25f); }},
    {"CameraMoved",
     [](ItemMatrices& t) {
         t.mContext->ViewMatrix(Shared(glm::translate(dmat4(1), {1, 0, 7})));
     }},
    {"CameraInAnotherLocale",
     [](ItemMatrices& t) {
         t.mContext->ViewMatrix(FromGlm(glm::translate(dmat4(1), {-9.5, 3, 7})), &t.mStrategy);
     }},
    {"Projection",
     [](ItemMatrices& t) { t.mContext->ProjMatrix(Shared(glm::perspectiveLH_ZO(0.6, 1.5, 0.5, 30.0))); }},
    {"JitterSample",
     [](ItemMatrices& t) {
         t.mCamera->CurrentSampleIndex(t.mCamera->CurrentSampleIndex() + 1);
         t.mCamera->Activate(*t.mContext);
     }},
    {"ViewportResized",
     [](ItemMatrices& t) {
         t.Viewport(40, 30);
         t.mCamera->Activate(*t.mContext);
     }},
    {"WorldLocale",
     [](ItemMatrices& t) {
         t.mContext->WorldLocale(t.mStrategy.LocaleForPoint({9, -5, 2}));
     }},
};

// Each route changes an input between two steady frames; the next frame must read what a context that kept
// nothing computes, to the bit, and the change must show.
TEST_P(ItemMatrices, AChangeBetweenFramesReachesTheNextDraw) {
    ChangeReachesTheNextFrame();
}

// The same where each item's standard draw hands the context what it holds at once.
TEST_P(ItemMatrices, AChangeBetweenFramesReachesTheNextItemDraw) {
    mThroughDraw = true;
    ChangeReachesTheNextFrame();
}

INSTANTIATE_TEST_SUITE_P(Routes, ItemMatrices, testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

using ItemMatricesOfTwoContexts = SystemTest;

// Two contexts under cameras of their own have one item active at once. What the first derives after the
// second took the item's kept matrices over must not stand in them for the second's next draw.
TEST_F(ItemMatricesOfTwoContexts, WhatOneDerivesAfterTheOtherTookTheItemOverIsNotKept) {
    const dmat4 world = Placement(0.7, 1);
    const AutoPtr<RenderItem> item = new RenderItem;
    item->WorldMatrix(Shared(world));
    const dmat4 views[] = {glm::translate(dmat4(1), {0.5, 0, 6}), glm::translate(dmat4(1), {-2, 1, 9})};
    AutoPtr<ADrawContext> contexts[2];
    for (int i = 0; i < 2; ++i) {
        contexts[i] = new ADrawContext(nullptr);
        contexts[i]->ViewMatrix(Shared(views[i]));
        contexts[i]->ProjMatrix(Shared(glm::perspectiveLH_ZO(0.8 + 0.3 * i, 1.0, 1.0, 20.0)));
    }
    ADrawContext& first = *contexts[0];
    ADrawContext& second = *contexts[1];
    first.ActiveItem(item);
    first.WorldViewProjMatrix();
    second.ActiveItem(item);
    second.WorldViewProjMatrix();
    EXPECT_TRUE(SameMatrix(*first.WorldViewInverse(), glm::inverse(views[0] * world), 1e-5));

    second.ActiveItem(item);
    EXPECT_TRUE(SameMatrix(*second.WorldViewInverse(), glm::inverse(views[1] * world), 1e-5));
    first.ActiveItem(item);
    EXPECT_TRUE(SameMatrix(*first.WorldViewInverse(), glm::inverse(views[0] * world), 1e-5));
}

using ItemDrawsInTwoContexts = DeviceTest;

// Two contexts under cameras of their own draw the same item, and the first draws another item in between.
// The first's next standard draw of the item must not write its matrices into the block that the second
// has since taken over, whose versions come round to those the first noted in the other item's block: each
// draw here keeps one matrix.
TEST_F(ItemDrawsInTwoContexts, AStandardDrawKeepsNothingInABlockThatAnotherContextTookOver) {
    const AutoPtr<ReadingInstance> instance = new ReadingInstance(*mDevice);
    const SharedMatrix* drawn = nullptr;
    instance->read = [&](ADrawContext& context) { drawn = context.WorldViewProjMatrix(); };
    const dmat4 worlds[] = {Placement(0.7, 1), Placement(-0.4, 2)};
    AutoPtr<RenderItem> items[2];
    for (int i = 0; i < 2; ++i) {
        items[i] = new RenderItem;
        items[i]->WorldMatrix(Shared(worlds[i]));
        items[i]->RenderGeometry(new SimpleMesh);
        items[i]->EffectInst(instance);
    }
    const dmat4 views[] = {glm::translate(dmat4(1), {0.5, 0, 6}), glm::translate(dmat4(1), {-2, 1, 9})};
    const dmat4 projections[] = {glm::perspectiveLH_ZO(0.8, 1.0, 1.0, 20.0),
                                 glm::perspectiveLH_ZO(1.1, 1.0, 1.0, 20.0)};
    AutoPtr<ADrawContext> contexts[2];
    for (int i = 0; i < 2; ++i) {
        contexts[i] = new ADrawContext(nullptr);
        contexts[i]->ViewMatrix(Shared(views[i]));
        contexts[i]->ProjMatrix(Shared(projections[i]));
    }
    ADrawContext& first = *contexts[0];
    ADrawContext& second = *contexts[1];
    items[0]->Draw(first, true);
    for (int round = 0; round < 6; ++round) {
        second.ActiveItem(items[0]);
        EXPECT_TRUE(SameMatrix(*second.WorldViewProjMatrix(), projections[1] * views[1] * worlds[0], 1e-5))
            << "round " << round;
        items[1]->Draw(first, true);
        items[0]->Draw(first, true);
        ASSERT_TRUE(drawn);
        EXPECT_TRUE(SameMatrix(*drawn, projections[0] * views[0] * worlds[0], 1e-5)) << "round " << round;
    }
}

using SteadyItemDraws = DeviceTest;

// A steady draw of an item reads what the item kept rather than deriving it again: with a marker put in
// place of every kept matrix, the marker is what the draw reads.
TEST_F(SteadyItemDraws, ReadWhatTheItemKept) {
    const AutoPtr<ReadingInstance> instance = new ReadingInstance(*mDevice);
    float read[16] = {};
    instance->read = [&](ADrawContext& context) {
        std::memcpy(read, context.WorldViewProjMatrix()->m, sizeof read);
    };
    AutoPtr<RenderItem> items[2];
    for (int i = 0; i < 2; ++i) {
        items[i] = new RenderItem;
        items[i]->WorldMatrix(Shared(Placement(0.7 - i, i)));
        items[i]->RenderGeometry(new SimpleMesh);
        items[i]->EffectInst(instance);
    }
    const AutoPtr<ADrawContext> context = new ADrawContext(nullptr);
    context->ViewMatrix(Shared(glm::translate(dmat4(1), {0.5, 0, 6})));
    context->ProjMatrix(Shared(glm::perspectiveLH_ZO(0.8, 1.0, 1.0, 20.0)));
    items[0]->Draw(*context, true);
    items[1]->Draw(*context, true);

    Devices::ItemMatrices* kept = items[0]->KeptMatrices();
    ASSERT_TRUE(kept);
    const std::uint64_t kinds = kept->Kinds();
    ASSERT_NE(kinds, 0u) << "the first draw keeps what it derived";
    const std::uint32_t version = kept->Version();
    ASSERT_TRUE(kept->BeginWrite(version));
    const float marker[16] = {42};
    for (int index = 0; index < Devices::ItemMatrices::kCapacity; ++index) {
        if (const int kind = Devices::ItemMatrices::KindIn(kinds, index); kind != 0) {
            kept->Add(kind, marker);
        }
    }
    kept->EndWrite(version);

    items[0]->Draw(*context, true);
    EXPECT_EQ(read[0], 42) << "the steady draw derived its matrix afresh";
}

// A context assigned another's active item keeps what it derives for that item with the item, not in the
// block of the item it had before.
TEST_F(SteadyItemDraws, KeepWhatAnAssignedContextDerivesWithItsNewItem) {
    const dmat4 worlds[] = {Placement(0.7, 1), Placement(-0.4, 2)};
    const dmat4 views[] = {glm::translate(dmat4(1), {0.5, 0, 6}), glm::translate(dmat4(1), {-2, 1, 9})};
    AutoPtr<RenderItem> items[2];
    AutoPtr<ADrawContext> contexts[2];
    for (int i = 0; i < 2; ++i) {
        items[i] = new RenderItem;
        items[i]->WorldMatrix(Shared(worlds[i]));
        contexts[i] = new ADrawContext(nullptr);
        contexts[i]->ViewMatrix(Shared(views[i]));
        contexts[i]->ProjMatrix(Shared(glm::perspectiveLH_ZO(0.8, 1.0, 1.0, 20.0)));
        contexts[i]->ActiveItem(items[i]);
    }
    contexts[0]->WorldViewProjMatrix();
    const std::uint64_t keptBefore = items[0]->KeptMatrices()->Kinds();
    ASSERT_NE(keptBefore, 0u);

    *contexts[0] = *contexts[1];
    EXPECT_TRUE(SameMatrix(*contexts[0]->WorldViewProjMatrix(),
                           glm::perspectiveLH_ZO(0.8, 1.0, 1.0, 20.0) * views[1] * worlds[1], 1e-5));
    EXPECT_NE(items[1]->KeptMatrices()->Kinds(), 0u);
    EXPECT_EQ(items[0]->KeptMatrices()->Kinds(), keptBefore);
}

// A world that the host sets while an item draws takes the place of the item's, kept matrices and all.
TEST_F(SteadyItemDraws, GiveWayToAWorldThatTheHostSets) {
    const AutoPtr<ReadingInstance> instance = new ReadingInstance(*mDevice);
    const dmat4 view = glm::translate(dmat4(1), {0.5, 0, 6});
    const dmat4 projection = glm::perspectiveLH_ZO(0.8, 1.0, 1.0, 20.0);
    const dmat4 other = Placement(-0.4, 2);
    bool matched = false;
    instance->read = [&](ADrawContext& context) {
        context.WorldViewProjMatrix();
        context.WorldMatrix(Shared(other));
        matched = SameMatrix(*context.WorldViewProjMatrix(), projection * view * other, 1e-5);
    };
    const AutoPtr<RenderItem> item = new RenderItem;
    item->WorldMatrix(Shared(Placement(0.7, 0)));
    item->RenderGeometry(new SimpleMesh);
    item->EffectInst(instance);
    const AutoPtr<ADrawContext> context = new ADrawContext(nullptr);
    context->ViewMatrix(Shared(view));
    context->ProjMatrix(Shared(projection));
    for (int round = 0; round < 3; ++round) {
        matched = false;
        item->Draw(*context, true);
        EXPECT_TRUE(matched) << "round " << round;
    }
}

} // namespace
} // namespace Vyr::Test
