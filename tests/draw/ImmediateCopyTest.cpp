// What an immediate draw tells the host when its data cannot be copied to the device.

#include "immediate/DiagnosticFixture.h"
#include "vyr/buffers/dynamic/ConsolidateDynamicBuffer.h"
#include "vyr/buffers/dynamic/DynamicBuffer.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;
using testing::IsEmpty;

// The missing spaces are the system's own: a host may match these texts.
constexpr const char* kVerticesFailed =
    "Copy vertices data fail, immediate mode might not work correctlybecause "
    "of some problems of graphic system.";
constexpr const char* kVertexBatchFailed =
    "Copy vertices data fail, immediate mode might not work correctly "
    "because of some problems of graphic system.";
constexpr const char* kIndicesFailed =
    "Copy indices data fail, immediate mode might not work correctlybecause "
    "of some problems of graphic system.";

class ImmediateCopies : public ImmediateTest {
protected:
    // Five points to a batch of vertices, six indices to a batch of indices.
    ImmediateCopies() { DescribeAll(64, 24); }

    static void FailMaps(AVirtualDevice* device, bool fail) {
        Diag(device).FailCalls("Buffer.MapWrite", fail);
        Diag(device).FailCalls("Buffer.MapRead", fail);
    }

    /// Maps fail from the end of the first batch's draw on.
    const AutoPtr<EffectInstance> mFailingAfterOne =
        new Watching(*mSolid, [this] { FailMaps(mDevice, true); });
};

// The draw ends at the batch that cannot be copied, with a warning for it.
TEST_F(ImmediateCopies, ThatFailEndTheDrawWithAWarning) {
    const struct {
        int count;
        std::vector<int> indices;
        bool failsAtOnce;
        const char* warning;
        Calls draws; ///< Before the failure.
    } cases[] = {
        {12, {}, false, kVertexBatchFailed, {"Draw(1, 0, 5)"}},
        {4, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1}, false, kIndicesFailed, {"Draw(1, 0, 6)"}},
        {4, {0, 1, 2, 3}, true, kVerticesFailed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        FailMaps(mDevice, c.failsAtOnce);
        DrawPoints(PointList, c.count, c.indices, /*direct=*/true, c.failsAtOnce ? mSolid : mFailingAfterOne);
        EXPECT_THAT(Messages(), ElementsAre(c.warning));
        EXPECT_EQ(Draws(), c.draws);
        EXPECT_FALSE(mDevice->DynamicBufferManager(false)->NeedReleaseSharedBuffer())
            << "the shared buffer that the draw borrowed is given back";
        FailMaps(mDevice, false);
    }
    DrawPoints(PointList, 2);
    EXPECT_THAT(DrawnXs(), ElementsAre(0, 1));
    EXPECT_THAT(Messages(), IsEmpty());
}

// A consolidated buffer that is reset forgets what it gathered and its instance, and draws nothing.
TEST_F(ImmediateTest, AResetConsolidatedBufferDrawsNothingOfWhatItGathered) {
    ConsolidateDynamicBuffer consolidated(std::make_unique<DynamicBuffer>(mDevice, 120, 40, false, false));
    const ConsolidatedDraw draw{mSolid, PointList, AcquireFormat(mDevice, EVertexFormat::Position), 12};
    consolidated.Begin(*mContext, draw);
    ASSERT_TRUE(consolidated.Buffer().WriteVertices(12, 0, [](float* vertices) { vertices[0] = 1; }));
    consolidated.Commit(1, 0);
    ASSERT_TRUE(consolidated.HasPendingData());
    ASSERT_EQ(consolidated.EffectInst(), mSolid.Get());

    consolidated.Reset();
    EXPECT_EQ(consolidated.VertexCount(), 0);
    EXPECT_EQ(consolidated.EffectInst(), nullptr);
    EXPECT_EQ(consolidated.AvailableVertexBytes(), 120);
    consolidated.Draw(*mContext);
    EXPECT_THAT(Draws(), IsEmpty());
}

using BatchesInLists = CommandListTest;

// A device that records command lists is given each full batch before the buffer is written again; after the
// last, the list is closed, so that the fence of the shared buffer that the draw borrowed is known.
TEST_F(BatchesInLists, EachFullBatchIsSubmittedBeforeTheBufferIsWrittenAgain) {
    DescribeAll(64, 24);
    DrawPoints(PointList, 12);
    Calls calls = TakeCalls(mDevice);
    std::erase_if(calls, [](const std::string& call) {
        return !call.starts_with("Draw(") && !call.starts_with("FinishCommands") &&
               !call.starts_with("Buffer.Map");
    });
    // Each batch is written from the start of the buffer, whose contents the submitted list may still read.
    EXPECT_THAT(calls, ElementsAre("Buffer.MapWrite(4, 0, 15)", "Draw(1, 0, 5)", "FinishCommands(2)",
                                   "Buffer.MapWrite(4, 0, 15)", "Draw(1, 0, 5)", "FinishCommands(2)",
                                   "Buffer.MapWrite(4, 0, 6)", "Draw(1, 0, 2)", "FinishCommands(1)"));
}

// A buffer that holds draws and has no room for the next is fenced with the list that reads it.
TEST_F(BatchesInLists, ABufferLeftForAnotherIsFencedFirst) {
    DescribeAll(64, 24);
    DrawPoints(PointList, 4);
    TakeCalls(mDevice);
    DrawPoints(PointList, 4);
    Calls calls = TakeCalls(mDevice);
    std::erase_if(calls, [](const std::string& call) {
        return !call.starts_with("Draw(") && !call.starts_with("FinishCommands") &&
               !call.starts_with("Buffer.Map");
    });
    EXPECT_THAT(calls, ElementsAre("FinishCommands(1)", "Buffer.MapWrite(4, 0, 12)", "Draw(1, 0, 4)"));
}

} // namespace
} // namespace Vyr::Test
