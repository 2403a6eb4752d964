// Whole meshes through the pool of the simple draw manager.

#include "DiagnosticFixture.h"
#include "vyr/buffers/dynamic/DynamicBufferPool.h"
#include "vyr/draw/ImmediateDrawHandler.h"
#include "vyr/draw/SimpleDrawManager.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAre;

class Queue : public ImmediateTest {
protected:
    AutoPtr<SimpleMesh> Mesh(EPrimitiveType type, int vertexCount, const std::vector<int>& indices = {}) {
        return new SimpleMesh(type, NewVertices(mDevice, EVertexFormat::Position, Points(vertexCount)),
                              NewIndices(mDevice, indices));
    }

    Calls Flushed(std::initializer_list<AutoPtr<SimpleMesh>> meshes) {
        for (SimpleMesh* mesh : meshes) {
            mDrawing.EnqueueImmediateDraw(mSolid, mesh, nullptr);
        }
        mDrawing.FlushQueue(*mContext);
        return Draws();
    }
};

TEST_F(Queue, GroupsByClassOfPrimitiveAndWaitsForThePool) {
    const AutoPtr<SimpleMesh> strip = Mesh(TriangleStrip, 5);
    EXPECT_FALSE(mDrawing.EnqueueImmediateDraw(nullptr, strip, nullptr));
    EXPECT_FALSE(mDrawing.EnqueueImmediateDraw(mSolid, nullptr, nullptr));
    EXPECT_THAT(Flushed({strip, Mesh(LineStrip, 3), Mesh(TriangleList, 3, {0, 1, 2, 1})}), IsEmpty());
    mDrawing.ReserveDynamicBufferPool(mDevice, 256, 256, 0, /*ring=*/true);
    EXPECT_THAT(Flushed({}), UnorderedElementsAre("Draw(4, 0, 4)", "Draw(2, 0, 2)"));
    EXPECT_EQ(strip->RefCount(), 1);
}

TEST_F(Queue, PiecesThatOneCallCannotDrawAreKeptApart) {
    mDrawing.SimpleDrawManager().InitializeDynamicBufferPool(mDevice, 300000, 256, 1, true,
                                                             /*shortIndices=*/true, false, true);
    const AutoPtr<SimpleMesh> withNormals = new SimpleMesh(
        PointList, NewVertices(mDevice, EVertexFormat::Position | EVertexFormat::Normal, Points(4)));
    const std::pair<AutoPtr<SimpleMesh>, AutoPtr<SimpleMesh>> kUnlike[] = {
        {Mesh(PointList, 1), withNormals},
        {Mesh(PointList, 1), Mesh(PointList, 1, {0})},
        {Mesh(PointList, 1, {0}), Mesh(PointList, 1)},
        {Mesh(PointList, 40000, {0}), Mesh(PointList, 40000, {39999})},
        {Mesh(LineListAdjacency, 4), Mesh(TriangleListAdjacency, 6)},
        {Mesh(LineStripAdjacency, 4), Mesh(LineStripAdjacency, 4)},
    };
    for (const auto& pair : kUnlike) {
        EXPECT_THAT(Flushed({pair.first, pair.second}), SizeIs(2)) << &pair - kUnlike;
    }
}

// A pool that stages its data in memory sends the indices too, down to a single one.
TEST_F(Queue, AStagingPoolDrawsTheIndicesItWasGiven) {
    for (const bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic);
        mDrawing.FreeReserveDynamicBufferPool();
        mDrawing.SimpleDrawManager().InitializeDynamicBufferPool(mDevice, 256, 256, 1, /*ring=*/true, false,
                                                                 /*staging=*/true, dynamic);
        // The pool lets go of its buffers after each draw, so each is read as it begins.
        std::vector<Binding> found;
        const AutoPtr<EffectInstance> watching = new Watching(*mSolid, [&] { found.push_back(BoundNow()); });
        for (const std::vector<int>& indices : {std::vector{2, 0}, std::vector{1}}) {
            mDrawing.EnqueueImmediateDraw(watching, Mesh(PointList, 3, indices), nullptr);
            mDrawing.FlushQueue(*mContext);
            std::vector<DeviceCall> draws = Diag(mDevice).TakeCalls();
            std::erase_if(draws, [](const DeviceCall& call) { return call.name != "Draw"; });
            ASSERT_THAT(draws, SizeIs(1));
            ASSERT_THAT(found, SizeIs(1));
            EXPECT_EQ(XsOf(draws[0], found[0]), indices);
            found.clear();
        }
    }
}

// A ring draws what it has gathered before a draw that finds no empty buffer, and passes every notification
// to each buffer.
TEST_F(Queue, APoolDrawsWhatItGatheredBeforeADrawThatFindsNoEmptyBuffer) {
    DynamicBufferPool pool;
    pool.Initialize(mDevice, 64, 64, 1, /*ring=*/true, false, false, /*dynamic=*/true);
    pool.Draw(*mContext, ImmediateDrawKey(mSolid, PointList), Mesh(PointList, 2), nullptr);
    EXPECT_THAT(Draws(), IsEmpty());
    EXPECT_TRUE(pool.ImmediateDraw(*mContext, mSolid, Mesh(PointList, 3), nullptr));
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 2)", "Draw(1, 0, 3)"));

    // With another buffer empty, what was gathered waits for the end of its group.
    DynamicBufferPool two;
    two.Initialize(mDevice, 64, 64, 2, /*ring=*/true, false, false, /*dynamic=*/true);
    two.Draw(*mContext, ImmediateDrawKey(mSolid, PointList), Mesh(PointList, 2), nullptr);
    EXPECT_TRUE(two.ImmediateDraw(*mContext, mSolid, Mesh(PointList, 3), nullptr));
    two.FlushAll(*mContext);
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 3)", "Draw(1, 0, 2)"));

    // The end of a group draws what is left of it and ends the device's commands, and at the last buffer
    // submits them.
    TakeCalls(mDevice);
    for (const char* finished : {"FinishCommands(0)", "FinishCommands(2)"}) {
        two.Draw(*mContext, ImmediateDrawKey(mSolid, PointList), Mesh(PointList, 1), nullptr);
        two.Advance(*mContext);
        Calls calls = TakeCalls(mDevice);
        std::erase_if(calls, [](const std::string& call) {
            return !call.starts_with("Draw(") && !call.starts_with("FinishCommands");
        });
        EXPECT_THAT(calls, ElementsAre("Draw(1, 0, 1)", finished));
    }

    // Cleared at its second buffer, a pool that is made again starts at its first.
    two.Draw(*mContext, ImmediateDrawKey(mSolid, PointList), Mesh(PointList, 1), nullptr);
    two.Advance(*mContext);
    two.Clear();
    two.Initialize(mDevice, 64, 64, 2, /*ring=*/true, false, false, /*dynamic=*/true);
    TakeCalls(mDevice);
    two.Draw(*mContext, ImmediateDrawKey(mSolid, PointList), Mesh(PointList, 1), nullptr);
    two.Advance(*mContext);
    EXPECT_THAT(TakeCalls(mDevice, "FinishCommands"), ElementsAre("FinishCommands(0)"));

    EXPECT_TRUE(pool.OnDeviceLost());
    EXPECT_TRUE(pool.OnDeviceDispose());
    EXPECT_TRUE(pool.OnDeviceRestored());
    pool.Clear();
    EXPECT_FALSE(pool.IsInitialized());
}

TEST_F(Queue, AMeshThatIsTooLargeIsNotDrawn) {
    mDrawing.ReserveDynamicBufferPool(mDevice, 12, 5, 2, /*ring=*/true);
    EXPECT_THAT(Flushed({Mesh(PointList, 3), Mesh(PointList, 5), Mesh(PointList, 4), Mesh(PointList, 1)}),
                ElementsAre("Draw(1, 0, 3)", "Draw(1, 0, 4)", "Draw(1, 0, 1)"));
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("Mesh is too large to fit in Dynamic Buffer")));

    EXPECT_FALSE(mDrawing.ImmediateDraw(*mContext, mSolid, Mesh(PointList, 5), nullptr));
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("Insufficient Dynamic Buffers in Pool")));
    // Each attempt whose buffer then finds no room submits what the device holds before the next.
    TakeCalls(mDevice);
    EXPECT_FALSE(mDrawing.ImmediateDraw(*mContext, mSolid, Mesh(TriangleStrip, 4), nullptr));
    EXPECT_THAT(TakeCalls(mDevice, "FinishCommands"), ElementsAre("FinishCommands(2)", "FinishCommands(2)"));
    EXPECT_THAT(Messages(),
                testing::Contains(HasSubstr("Insufficient Dynamic Index Buffer Memory. REQ:6 AVAIL:5")));

    // The refusal leaves the pool at the buffer where it was: of the draws after it, the third reaches the
    // last buffer.
    mDrawing.FreeReserveDynamicBufferPool();
    mDrawing.ReserveDynamicBufferPool(mDevice, 12, 5, 3, /*ring=*/false);
    EXPECT_FALSE(mDrawing.ImmediateDraw(*mContext, mSolid, Mesh(PointList, 5), nullptr));
    Messages();
    Calls finished;
    for (int draw = 0; draw < 3; ++draw) {
        TakeCalls(mDevice);
        EXPECT_TRUE(mDrawing.ImmediateDraw(*mContext, mSolid, Mesh(PointList, 1), nullptr));
        const Calls calls = TakeCalls(mDevice, "FinishCommands");
        finished.insert(finished.end(), calls.begin(), calls.end());
    }
    EXPECT_THAT(finished, ElementsAre("FinishCommands(0)", "FinishCommands(0)", "FinishCommands(2)"));

    mDrawing.FreeReserveDynamicBufferPool();
    mDrawing.ReserveDynamicBufferPool(mDevice, 12, 5, 2, /*ring=*/false);
    EXPECT_THAT(Flushed({Mesh(PointList, 1), Mesh(PointList, 5), Mesh(PointList, 2)}),
                ElementsAre("Draw(1, 0, 1)", "Draw(1, 0, 2)"));
}

// A buffer takes a piece only under a key, and only with room for its vertices and, when strict, for the
// indices that unrolling its strip makes.
TEST_F(Queue, ABufferFitsAPieceOnlyUnderAKeyAndWithRoom) {
    DynamicBuffer2 buffer(mDevice, 12, 5, false, false, /*dynamic=*/true);
    const AutoPtr<SimpleMesh> strip = Mesh(TriangleStrip, 4);
    EXPECT_FALSE(buffer.CanFit(strip, false));
    buffer.Key(ImmediateDrawKey(mSolid, TriangleStrip));
    EXPECT_FALSE(buffer.CanFit(nullptr, false));
    EXPECT_TRUE(buffer.CanFit(strip, false));
    EXPECT_FALSE(buffer.CanFit(strip, true));
    EXPECT_TRUE(buffer.CanFit(Mesh(TriangleStrip, 3), true));
    EXPECT_FALSE(buffer.CanFit(Mesh(PointList, 5), false));

    // What cannot fit or join is refused, and only the lack of room is told.
    EXPECT_FALSE(buffer.Append(Mesh(PointList, 5)));
    EXPECT_THAT(Messages(),
                ElementsAre(HasSubstr("Insufficient Dynamic Vertex Buffer Memory. REQ:15 AVAIL:12")));
    EXPECT_FALSE(buffer.Append(Mesh(TriangleStrip, 4)));
    EXPECT_THAT(Messages(),
                ElementsAre(HasSubstr("Insufficient Dynamic Index Buffer Memory. REQ:6 AVAIL:5")));
    EXPECT_TRUE(buffer.Append(Mesh(TriangleStrip, 3)));
    EXPECT_FALSE(buffer.Append(Mesh(PointList, 1)));
    EXPECT_THAT(Messages(), IsEmpty());
    buffer.Flush(*mContext);
    EXPECT_THAT(Draws(), ElementsAre("Draw(4, 0, 1)"));
    EXPECT_TRUE(buffer.OnDeviceLost());
    EXPECT_TRUE(buffer.OnDeviceDispose());
    EXPECT_TRUE(buffer.OnDeviceRestored());
}

TEST_F(Queue, ATransparentPassDrawsTheQueueFirstAndThenAtOnce) {
    mDrawing.ReserveDynamicBufferPool(mDevice, 64, 64, 2, true);
    mContext->OverrideEffectInstance(mSolid);
    DeferredImmediateDraw handler;
    EXPECT_TRUE(handler.Draw(*mContext, Mesh(PointList, 1), nullptr));
    EXPECT_THAT(Draws(), IsEmpty());
    mContext->TransparentPass(true);
    EXPECT_TRUE(handler.Draw(*mContext, Mesh(PointList, 2), nullptr));
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 1)", "Draw(1, 0, 2)"));
}

// A buffer is the device's that made it, and says so when another device draws it.
TEST_F(Queue, ABufferDrawnOnAnotherDeviceWarns) {
    DynamicBuffer2 buffer(mDevice, 12, 5, false, false, /*dynamic=*/true);
    buffer.Key(ImmediateDrawKey(mSolid, PointList));
    ASSERT_TRUE(buffer.Append(Mesh(PointList, 1)));
    const AutoPtr<ADrawContext> other = new ADrawContext(CreateDiagDevice());
    other->ViewMatrix(nullptr);
    other->ProjMatrix(nullptr);
    buffer.Flush(*other);
    EXPECT_THAT(Messages(), ElementsAre("DynamicBuffer2 does not support sharing between VirtualDevices"));
}

// At the end of a transparent pass each handler sends the pool back to its first buffer.
TEST_F(Queue, ATransparentPassEndsWithThePoolAtItsFirstBuffer) {
    std::vector<AVertexBuffer*> bound;
    const AutoPtr<EffectInstance> watching =
        new Watching(*mSolid, [&] { bound.push_back(mDevice->BoundVertexBuffer(0)); });
    mContext->OverrideEffectInstance(watching);
    mContext->TransparentPass(true);
    SimpleImmediateDraw simple;
    DeferredImmediateDraw deferred;
    for (IImmediateDrawHandler* handler : std::initializer_list<IImmediateDrawHandler*>{&simple, &deferred}) {
        SCOPED_TRACE(handler == &simple ? "simple" : "deferred");
        mDrawing.FreeReserveDynamicBufferPool();
        mDrawing.ReserveDynamicBufferPool(mDevice, 64, 64, 2, true);
        bound.clear();
        EXPECT_TRUE(handler->Draw(*mContext, Mesh(PointList, 1), nullptr));
        handler->End(*mContext, nullptr);
        EXPECT_TRUE(handler->Draw(*mContext, Mesh(PointList, 2), nullptr));
        ASSERT_THAT(bound, SizeIs(2));
        EXPECT_EQ(bound[0], bound[1]) << "both are drawn from the same buffer";
    }
    mContext->OverrideEffectInstance(nullptr);
}

TEST_F(Queue, ACopyHasTheDrawsButNotThePools) {
    {
        SimpleDrawManager source;
        source.InitializeDynamicBufferPool(mDevice, 64, 64, 1, true, false, false, true);
        source.EnqueueImmediateDraw(mSolid, Mesh(PointList, 1), nullptr);
        source.EnqueueImmediateDraw(mSolid, Mesh(LineList, 2), nullptr);
        SimpleDrawManager copy(source);
        source.FlushQueue(*mContext);
        copy.Flush(*mContext);
    }
    EXPECT_THAT(Draws(), SizeIs(2));
    EXPECT_THAT(Messages(),
                ElementsAre(HasSubstr("Invalid DrawContext."), HasSubstr("still pending draw in queue"),
                            HasSubstr("still pending draw in queue")));
}

TEST_F(CommandListTest, APooledBufferIsWaitedForWhenItsTurnComesAgain) {
    mDrawing.ReserveDynamicBufferPool(mDevice, 64, 64, 2, true);
    const AutoPtr<SimpleMesh> mesh =
        new SimpleMesh(PointList, NewVertices(mDevice, EVertexFormat::Position, Points(1)));
    mDrawing.ImmediateDraw(*mContext, mSolid, mesh, nullptr);
    const std::uint64_t fence = mDevice->CommandListCounter();
    mDrawing.ImmediateDraw(*mContext, mSolid, mesh, nullptr);
    mDrawing.ImmediateDraw(*mContext, mSolid, mesh, nullptr);
    EXPECT_THAT(TakeCalls(mDevice, "WaitForExecution"),
                ElementsAre("WaitForExecution(" + std::to_string(fence) + ")"));
}

// Each mesh fills a buffer, so the queue moves on to the other, and waits for the first only at the third.
TEST_F(CommandListTest, AQueuesBufferIsWaitedForWhenItsTurnComesAgain) {
    const AutoPtr<SimpleMesh> mesh =
        new SimpleMesh(PointList, NewVertices(mDevice, EVertexFormat::Position, Points(3)));
    for (const bool ring : {false, true}) {
        SCOPED_TRACE(ring);
        mDrawing.FreeReserveDynamicBufferPool();
        mDrawing.ReserveDynamicBufferPool(mDevice, 12, 12, 2, ring);
        const std::uint64_t before = mDevice->CommandListCounter();
        for (int i = 0; i < 3; ++i) {
            mDrawing.EnqueueImmediateDraw(mSolid, mesh, nullptr);
        }
        mDrawing.FlushQueue(*mContext);
        Calls waits;
        int draws = 0;
        for (const std::string& call : TakeCalls(mDevice)) {
            draws += call.starts_with("Draw(");
            if (call.starts_with("WaitForExecution")) {
                waits.push_back(call);
            }
        }
        EXPECT_EQ(draws, 3);
        EXPECT_THAT(waits, ElementsAre("WaitForExecution(" + std::to_string(before + 1) + ")"));
    }
}

} // namespace
} // namespace Vyr::Test
