/*
 * Runs four threads at once against a shared buffer pool and then against the draw manager, and
 * checks by exact totals that no turn and no draw is lost.
 */
#include "DiagnosticFixture.h"
#include "support/RunThreads.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"
#include "vyr/buffers/dynamic/SharedDynamicBufferManager.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

constexpr int kThreads = 4;
constexpr int kRounds = 50;

using ImmediateThreads = ImmediateTest;

TEST_F(ImmediateThreads, ManagersTakeTurnsWithOneSharedBuffer) {
    SharedDynamicBufferManager pool;
    int turns = 0; // Only the buffer guards it.
    RunThreads(kThreads, [&](int) {
        pool.Initialize(mDevice, 1, 64, 0, false, false);
        DynamicBufferManager manager(mDevice);
        manager.SetSharedDynamicBufferManager(&pool);
        for (int i = 0; i < kRounds; ++i) {
            // The pool has one buffer, so a thread has to wait here until the holder releases it;
            // that alone keeps the increment below from racing.
            ASSERT_TRUE(manager.RequestBuffer(64, 0, false)->mIsShared);
            ++turns;
            manager.ReleaseSharedBuffer();
        }
    });
    EXPECT_EQ(turns, kThreads * kRounds);
}

TEST_F(ImmediateThreads, NoDrawIsLostWhenThreadsEnqueueAndDrawAtOnce) {
    const AutoPtr<SimpleMesh> point =
        new SimpleMesh(EPrimitiveType::PointList, NewVertices(mDevice, EVertexFormat::Position, Points(1)));
    RunThreads(kThreads, [&](int) {
        const AutoPtr<ADrawContext> context = mContext->Clone();
        for (int i = 0; i < kRounds; ++i) {
            mDrawing.EnqueueImmediateDraw(mSolid, point, nullptr);
            mDrawing.ImmediateDraw(*context, mSolid, point, nullptr);
        }
    });
    // Queued draws have not reached the device yet, so these are the immediate ones: 4 threads by
    // 50 rounds is 200. The flush then joins the 200 queued points into one draw.
    EXPECT_THAT(Draws(), testing::SizeIs(kThreads * kRounds));
    mDrawing.FlushQueue(*mContext);
    EXPECT_THAT(Draws(), testing::ElementsAre("Draw(1, 0, 200)"));
}

} // namespace
} // namespace Vyr::Test
