#include "draw/GlmMatrices.h"
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"

#include <atomic>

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

// Each thread draws the same items under a camera of its own: what one context keeps with an item must never
// serve another's draw.
TEST_F(DrawContextThreads, ContextsThatDrawTheSameItemsEachReadTheirOwnCamera) {
    std::vector<AutoPtr<RenderItem>> items;
    std::vector<glm::dmat4> worlds;
    for (int i = 0; i < 4; ++i) {
        worlds.push_back(glm::rotate(glm::translate(glm::dmat4(1), {i, 1, 2}), 0.3 * i, {0, 1, 1}));
        items.emplace_back(new RenderItem)->WorldMatrix(Shared(worlds.back()));
    }
    RunThreads(4, [&](int thread) {
        const AutoPtr<ADrawContext> context = new ADrawContext(nullptr);
        const glm::dmat4 view = glm::translate(glm::dmat4(1), {thread, -thread, 5});
        const glm::dmat4 projection = glm::perspectiveLH_ZO(0.5 + 0.2 * thread, 1.0, 1.0, 9.0);
        context->ViewMatrix(Shared(view));
        context->ProjMatrix(Shared(projection));
        for (int frame = 0; frame < 200 && !HasFailure(); ++frame) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                context->ActiveItem(items[i]);
                EXPECT_TRUE(SameMatrix(*context->WorldViewProjMatrix(), projection * view * worlds[i], 1e-4));
                EXPECT_TRUE(SameMatrix(*context->WorldViewInverse(), glm::inverse(view * worlds[i]), 1e-4));
            }
        }
    });
}

// A context whose projection changes while an item is active reads the item's kept matrices again; it must
// not take over a matrix that it still holds from what another context writes meanwhile.
TEST_F(DrawContextThreads, AContextRereadingWhatAnItemKeptKeepsTheMatricesItHolds) {
    const glm::dmat4 world = glm::rotate(glm::translate(glm::dmat4(1), {1, 2, 3}), 0.4, {0, 1, 1});
    const AutoPtr<RenderItem> item = new RenderItem;
    item->WorldMatrix(Shared(world));
    std::atomic<bool> done = false;
    RunThreads(2, [&](int thread) {
        const AutoPtr<ADrawContext> context = new ADrawContext(nullptr);
        const glm::dmat4 view = glm::translate(glm::dmat4(1), {thread, -3 * thread, 5});
        context->ViewMatrix(Shared(view));
        const glm::dmat4 projection = glm::perspectiveLH_ZO(0.5 + 0.4 * thread, 1.0, 1.0, 9.0);
        context->ProjMatrix(Shared(projection));
        for (int round = 0; thread == 1 ? !done.load() : round < 100000 && !HasFailure(); ++round) {
            context->ActiveItem(item);
            context->WorldViewMatrix();
            if (thread == 0) {
                context->ProjMatrix(Shared(projection));
                context->WorldViewProjMatrix();
                EXPECT_TRUE(SameMatrix(*context->WorldViewMatrix(), view * world, 1e-4)) << "round " << round;
            } else {
                context->WorldViewProjMatrix();
                context->WorldViewInverse();
            }
        }
        if (thread == 0) {
            done = true;
        }
    });
}

// The item and its geometry are replaced by exchange: another thread that asks for them meanwhile finds the
// old or the new one, and, though asking for the geometry may fill it in, every count stays as it was.
TEST_F(DrawContextThreads, AThreadAskingForTheActiveItemWhileAnotherDrawsFindsOneOfTheItems) {
    const AutoPtr<RenderItem> items[] = {new RenderItem, new RenderItem};
    const AutoPtr<SimpleMesh> meshes[] = {new SimpleMesh, new SimpleMesh};
    // Spare references, so that a count that goes astray is seen here rather than as an object freed early.
    constexpr int kSpare = 1 << 20;
    for (int i = 0; i < 2; ++i) {
        items[i]->RenderGeometry(meshes[i]);
        meshes[i]->RefCount(meshes[i]->RefCount() + kSpare);
    }
    const AutoPtr<ADrawContext> context = new ADrawContext(nullptr);
    std::atomic<bool> done = false;
    RunThreads(2, [&](int thread) {
        for (int round = 0; thread == 1 ? !done.load() : round < 100000; ++round) {
            if (thread == 0) {
                context->ActiveItem(items[round % 2]);
                context->ActiveGeometry();
            } else {
                IRenderItem* item = context->ActiveItem();
                EXPECT_TRUE(item == nullptr || item == items[0] || item == items[1]);
                IRenderGeom* geometry = context->ActiveGeometry();
                EXPECT_TRUE(geometry == nullptr || geometry == meshes[0] || geometry == meshes[1]);
            }
        }
        if (thread == 0) {
            done = true;
        }
    });
    context->ResetActiveItem();
    context->ResetActiveGeometry();
    for (int i = 0; i < 2; ++i) {
        // The test's and the item's.
        EXPECT_EQ(meshes[i]->RefCount() - kSpare, 2) << "mesh " << i;
        meshes[i]->RefCount(meshes[i]->RefCount() - kSpare);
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
