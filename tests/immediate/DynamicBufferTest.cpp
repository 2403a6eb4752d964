/*
 * Checks where the vertices and indices of immediate draws are put: which buffer a request gets,
 * how that buffer maps its storage, when gathered draws are flushed, and how vertex data moves
 * between formats. A manager serves requests from its own sets and from a shared pool; a buffer is
 * written, advanced past what was written, and bound by setting a vertex format. Many tests judge
 * by the device's record of calls, which is emptied whenever calls are taken. DynamicBuffer sizes
 * are in bytes, but a recorded MapWrite gives start and length in floats or indices, so 120 bytes
 * appear as 30.
 */
#include "DiagnosticFixture.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"
#include "vyr/buffers/dynamic/DynamicBufferPool.h"
#include "vyr/buffers/dynamic/SharedDynamicBufferManager.h"
#include "vyr/buffers/dynamic/VertexCopy.h"
#include "vyr/draw/SimpleDrawManager.h"
#include "vyr/geometry/SimpleMesh.h"

#include <numeric>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

// Starts each test with a manager that has no sets and a pool that has no buffers, so whatever a
// request gets was added by the test. This manager belongs to the test and is not the one that the
// device holds for the draw manager.
class DynamicBuffers : public ImmediateTest {
protected:
    // The result tells whether the set was accepted. A second set of the same two sizes and the
    // same stream kind is refused, even if its count differs.
    bool Add(int count, int vertexBytes, int indexBytes, bool multiStream = false,
             bool perCommandList = false) {
        return mManager.AddDynamicBufferSet(mDevice, count, vertexBytes, indexBytes, multiStream,
                                            perCommandList);
    }

    /// The vertex capacity of the buffer that a fresh request gets; negative if it is insufficient.
    int Served(int vertexBytes, int indexBytes, bool multiStream = false) {
        // Sizes of -1 match no set, so the sets stay and can still answer the request below.
        mManager.RemoveDynamicBufferSet(mDevice, -1, -1, false);
        // The request itself is there even when no buffer is, but its buffer is read here without
        // a check, so a set or a filled pool must exist before this is called.
        const DynamicBufferRequest& request = *mManager.RequestBuffer(vertexBytes, indexBytes, multiStream);
        return request.mBuffer->VertexCapacity() * (request.mIsInsufficient ? -1 : 1);
    }

    // Declared before the manager, so that it is destroyed after it: the manager may still point
    // to this pool.
    SharedDynamicBufferManager mPool;
    DynamicBufferManager mManager{mDevice};
};

TEST_F(DynamicBuffers, ARequestTakesTheSmallestBufferThatFits) {
    // With neither sets nor a pool, a request is still returned, but it holds no buffer.
    EXPECT_EQ(mManager.RequestBuffer(4, 0, false)->mBuffer, nullptr);
    EXPECT_EQ(mManager.MaxVertexBufferSize(), 0);
    EXPECT_EQ(mManager.MaxIndexBufferSize(), 0);
    EXPECT_TRUE(Add(1, 400, 40));
    EXPECT_TRUE(Add(1, 100, 8));
    // A set of no buffers is accepted and serves nothing: the request for 104 bytes below gets
    // 400, not these 200.
    EXPECT_TRUE(Add(0, 200, 40));
    // The same sizes as the set before it, yet accepted, because the stream kind differs. The next
    // one repeats sizes and kind and is refused.
    EXPECT_TRUE(Add(1, 100, 8, /*multiStream=*/true));
    EXPECT_FALSE(Add(3, 100, 8));
    EXPECT_EQ(mManager.Limits().ConsolidatedVertexSize, 100);

    EXPECT_EQ(Served(100, 8), 100);
    // Both sizes have to fit. The vertices would fit into 100 bytes, but 12 index bytes exceed
    // that buffer's 8, so the buffer of 400 is taken.
    EXPECT_EQ(Served(100, 12), 400);
    EXPECT_EQ(Served(104, 0), 400);
    // Nothing holds 404 bytes. The request still gets a buffer, one of 100, and is marked
    // insufficient, which Served shows as a negative capacity.
    EXPECT_EQ(Served(404, 0), -100);

    mPool.Initialize(mDevice, 1, 800, 40, false, false);
    mManager.SetSharedDynamicBufferManager(&mPool);
    // The sets go up to 400 bytes, so a request for 404 now falls through to the pool's buffer of
    // 800. An exact fit of 800 and 40 is sufficient too.
    EXPECT_EQ(Served(404, 0), 800);
    EXPECT_EQ(Served(800, 40), 800);
    // The one set of several streams has 100 bytes and the pool is of the single-stream kind, so
    // neither suits. The pool's buffer is handed out all the same, marked insufficient, as it also
    // is for the 804 bytes below.
    EXPECT_EQ(Served(104, 0, /*multiStream=*/true), -800);
    EXPECT_EQ(Served(804, 0), -800);
    EXPECT_EQ(mManager.MaxVertexBufferSize(), 800);
    EXPECT_EQ(mManager.MaxIndexBufferSize(), 40);

    // Without sets, the pool's sizes are the largest.
    mManager.RemoveAllDynamicBufferSets();
    // Emptied before it is set up again, since setting up a pool that has buffers changes nothing.
    mPool.RemoveAllSharedBuffers();
    mPool.Initialize(mDevice, 1, 600, 30, false, false);
    EXPECT_EQ(mManager.MaxVertexBufferSize(), 600);
    EXPECT_EQ(mManager.MaxIndexBufferSize(), 30);

    // Only a set of fewer vertex bytes sets the consolidation limits; one of as many keeps those of the
    // first.
    EXPECT_TRUE(Add(1, 60, 8));
    // 60 is below the 100 of the earlier sets, so the first of these two sets the limits whether
    // or not removing those sets had cleared them. The second has fewer index bytes, and the limit
    // of 8 stays.
    EXPECT_TRUE(Add(1, 60, 4));
    EXPECT_EQ(std::pair(mManager.Limits().ConsolidatedVertexSize, mManager.Limits().ConsolidatedIndexSize),
              std::pair(60, 8));
}

// The pool has a single buffer, so any path that fails to give it back shows at once: the pool
// stays empty, or still has a buffer after it was cleared.
TEST_F(DynamicBuffers, TheSharedBufferIsNeverLost) {
    Add(1, 100, 8, /*multiStream=*/true);
    mPool.Initialize(mDevice, 1, 800, 40, false, false);
    mManager.SetSharedDynamicBufferManager(&mPool);
    DynamicBuffer* const shared = mManager.RequestBuffer(500, 0, false)->mBuffer;
    EXPECT_TRUE(mManager.NeedReleaseSharedBuffer());
    EXPECT_EQ(mManager.RequestBuffer(900, 0, false)->mBuffer, shared); // It would wait for itself.
    // A request for several streams is met from the manager's own set. Moving on to that buffer
    // gives the shared one back, which the pool confirms by no longer being empty.
    EXPECT_NE(mManager.RequestBuffer(4, 0, true)->mBuffer, shared);
    EXPECT_FALSE(mPool.IsEmpty());

    // It is on loan when the pool is emptied, and so is deleted the next time.
    mManager.RequestBuffer(500, 0, false);
    mPool.RemoveAllSharedBuffers();
    mManager.RemoveAllDynamicBufferSets();
    mPool.RemoveAllSharedBuffers();
    EXPECT_FALSE(mPool.HasBuffers());
    EXPECT_EQ(mManager.RequestBuffer(500, 0, false)->mBuffer, nullptr);
}

// An emptied pool forgets its sizes and can be filled again, once.
TEST_F(DynamicBuffers, AnEmptiedPoolIsFilledAgainAsNew) {
    // Buffers can be added directly as well as through Initialize; either way the pool then has
    // one to lend.
    EXPECT_TRUE(mPool.AddDynamicBuffers(mDevice, 1, 400, 20, false, false));
    EXPECT_FALSE(mPool.IsEmpty());
    mPool.RemoveAllSharedBuffers();
    mPool.Initialize(mDevice, 1, 800, 40, /*multiStream=*/true, false);
    EXPECT_TRUE(mPool.SupportsMultiStream());
    mPool.RemoveAllSharedBuffers();
    EXPECT_FALSE(mPool.HasBuffers());
    EXPECT_EQ(mPool.VertexBufferSize() + mPool.IndexBufferSize(), 0);
    EXPECT_FALSE(mPool.SupportsMultiStream());

    mPool.Initialize(mDevice, 2, 400, 20, false, false);
    // The pool already has buffers, so this call is ignored as a whole: sizes, stream kind and
    // count remain those of the line above.
    mPool.Initialize(mDevice, 1, 800, 40, true, false);
    EXPECT_EQ(mPool.VertexBufferSize(), 400);
    EXPECT_EQ(mPool.IndexBufferSize(), 20);
    EXPECT_FALSE(mPool.SupportsMultiStream());
    mManager.SetSharedDynamicBufferManager(&mPool);
    DynamicBuffer* const first = mManager.RequestBuffer(500, 0, false)->mBuffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->VertexCapacity(), 400);
    // 500 bytes were asked for and the pool's buffers hold 400, so the loan is marked insufficient
    // but made.
    EXPECT_TRUE(mManager.CurrentBuffer().mIsInsufficient);
    // Two buffers were made and one is on loan. Had the second set-up replaced the first, its
    // single buffer would be out and the pool empty.
    EXPECT_FALSE(mPool.IsEmpty()) << "the second buffer waits";
}

// A shared buffer is neither lent again nor deleted before the device has passed its fence.
TEST_F(DynamicBuffers, ASharedBufferWaitsForItsFence) {
    mPool.Initialize(mDevice, 1, 800, 40, false, false);
    DynamicBufferRequest request;
    mPool.RequestBuffer(request, 100, 0, false);
    request.mBuffer->Fence(7);
    // Giving the buffer back does not wait. The wait is put off until the buffer is lent again or
    // deleted, and the calls are taken just after this line so that it is seen to come from the
    // next request.
    mPool.ReleaseBuffer(request.mBuffer);
    TakeCalls(mDevice);
    // The pool's only buffer has to be lent again, so the request waits for fence 7 first.
    mPool.RequestBuffer(request, 100, 0, false);
    EXPECT_THAT(TakeCalls(mDevice, "WaitForExecution"), ElementsAre("WaitForExecution(7)"));
    request.mBuffer->Fence(9);
    mPool.ReleaseBuffer(request.mBuffer);
    mPool.RemoveAllSharedBuffers();
    EXPECT_THAT(TakeCalls(mDevice, "WaitForExecution"), ElementsAre("WaitForExecution(9)"));
    EXPECT_FALSE(mPool.HasBuffers());

    {
        // The same rule for a pool that is destroyed while the device may still use its buffer:
        // the end of this scope waits for fence 11.
        SharedDynamicBufferManager going;
        going.Initialize(mDevice, 1, 800, 40, false, false);
        going.RequestBuffer(request, 100, 0, false);
        request.mBuffer->Fence(11);
        going.ReleaseBuffer(request.mBuffer);
    }
    EXPECT_THAT(TakeCalls(mDevice, "WaitForExecution"), ElementsAre("WaitForExecution(11)"));
}

// A buffer handed to a device of another root ends its mappings in the storage that it leaves, and writes
// its next draws into storage of the new device.
TEST_F(DynamicBuffers, ABufferThatChangesItsDeviceWritesIntoItsNewStorage) {
    // 120 bytes are room for ten points of 12 bytes each, or 30 floats.
    DynamicBuffer buffer(mDevice, 120, 40, false, /*perCommandList=*/false);
    buffer.HoldMappings(true);
    const auto append = [&](float x) {
        // Writing does not move the buffer's position; Advance does. Both are needed, or the
        // second point would overwrite the first.
        EXPECT_TRUE(buffer.WriteVertices(sizeof(Point), 0, [&](float* vertices) { vertices[0] = x; }));
        buffer.Advance(*AcquireFormat(mDevice, EVertexFormat::Position), 1, 0);
    };
    append(1);
    TakeCalls(mDevice);
    const AutoPtr<AVirtualDevice> other = CreateDiagDevice();
    buffer.VirtualDevice(other);
    // One unmap, not two: no index was written, so no index mapping was ever opened.
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.UnMap"), testing::SizeIs(1));
    append(2);
    // The position survives the change of device. One point of 3 floats was appended, so the new
    // storage is mapped from float 3 for the remaining 27, and the second point is found there as
    // vertex 1.
    EXPECT_THAT(TakeCalls(other, "Buffer.MapWrite"), ElementsAre("Buffer.MapWrite(5, 3, 27)"));
    ADrawContext context(other);
    buffer.SetVertexFormat(context, AcquireFormat(other, EVertexFormat::Position), sizeof(Point), 1, false);
    EXPECT_EQ(MappedStream(other->BoundVertexBuffer(0)).Vertex(1)[0], 2);
    // Unbinds the storage before the buffer and its second device go out of scope, so that the
    // device does not end with the buffer still bound.
    other->SetVertexBuffers(1, nullptr, nullptr);
}

// A buffer of a stream per field binds the streams of its new storage, also for a format bound before; the
// set of the old streams goes with them, not at the next bind.
TEST_F(DynamicBuffers, ABufferOfSeveralStreamsThatChangesItsDeviceBindsItsNewStreams) {
    DynamicBuffer buffer(mDevice, 120, 0, /*multiStream=*/true, false);
    const AutoPtr<AVertexFormat> format = new VertexFormat(EVertexFormat::Position | EVertexFormat::Normal);
    buffer.SetVertexFormat(*mContext, format, 0, 1, false);
    // Unbound before the sets are counted, so that a binding on the old device cannot keep the old
    // set alive and hide whether the buffer let go of it.
    mDevice->SetVertexBuffers(1, nullptr, nullptr);
    const int sets = VertexBufferSet::NetObjectCount();
    const AutoPtr<AVirtualDevice> other = CreateDiagDevice();
    buffer.VirtualDevice(other);
    // Checked before anything is bound on the new device: the old set has to go with the change
    // itself.
    EXPECT_EQ(VertexBufferSet::NetObjectCount(), sets - 1);
    ADrawContext context(other);
    buffer.SetVertexFormat(context, format, 0, 1, false);
    for (int stream = 0; stream < 2; ++stream) {
        const AVertexBuffer* bound = other->BoundVertexBuffer(stream);
        ASSERT_NE(bound, nullptr) << stream;
        EXPECT_EQ(bound->DeviceBuffer()->VirtualDevice(), other) << stream;
    }
    other->SetVertexBuffers(1, nullptr, nullptr);
}

// The index room is counted in the device's index width, and a remainder of bytes counts as indices too.
TEST_F(DynamicBuffers, IndexRoomIsCountedInTheDevicesWidth) {
    TakeCalls(mDevice);
    // With indices of 4 bytes, 6 bytes give one whole index and a remainder of 2, which counts as
    // two more. Three indices take the 12 bytes seen in the call below; rounding up would give 8.
    const DynamicBuffer odd(mDevice, 120, 6, false, false);
    const DynamicBuffer none(mDevice, 120, 0, false, false);
    EXPECT_EQ(odd.IndexSize(), 4);
    EXPECT_THAT(TakeCalls(mDevice, "CreateIndexBufferObject"),
                ElementsAre(testing::StartsWith("CreateIndexBufferObject(12,")));
    // A buffer without index room makes no index storage, which is why the record above has a
    // single creation for the two buffers.
    EXPECT_EQ(none.FreeIndexBytes(), 0);
}

TEST_F(ShortIndexTest, IndexRoomIsCountedInShortIndices) {
    TakeCalls(mDevice);
    // 0x18000 is 98304 bytes, or 49152 indices of 2 bytes with no remainder, so the storage gets
    // exactly the size that was asked for.
    const DynamicBuffer buffer(mDevice, 120, 0x18000, false, false);
    EXPECT_EQ(buffer.IndexSize(), 2);
    EXPECT_THAT(TakeCalls(mDevice, "CreateIndexBufferObject"),
                ElementsAre(testing::StartsWith("CreateIndexBufferObject(98304,")));
}

// The first argument of a recorded MapWrite is 4 where the mapping discards the old contents and 5
// where it keeps them. Without held mappings each write maps its own 3 floats and no more.
TEST_F(DynamicBuffers, OnlyTheFirstMapOfAFillOrACommandListDiscards) {
    DynamicBuffer buffer(mDevice, 120, 0, false, /*perCommandList=*/true);
    const auto append = [&] {
        EXPECT_TRUE(buffer.WriteVertices(sizeof(Point), 0, [](float*) {}));
        buffer.Advance(*AcquireFormat(mDevice, EVertexFormat::Position), 1, 0);
    };
    append();
    append();
    // Closing the command list makes the next map discard again but does not move the position:
    // the third point goes to float 6. Reset does move it, and so the last map starts at 0.
    mDevice->FinishCommands(EFinishCommandOptions::Close);
    append();
    append();
    buffer.Reset();
    append();
    EXPECT_THAT(
        TakeCalls(mDevice, "Buffer.MapWrite"),
        ElementsAre("Buffer.MapWrite(4, 0, 3)", "Buffer.MapWrite(5, 3, 3)", "Buffer.MapWrite(4, 6, 3)",
                    "Buffer.MapWrite(5, 9, 3)", "Buffer.MapWrite(4, 0, 3)"));
    // 124 bytes exceed the whole buffer, and there is no index room at all. Such writes return
    // false, and the caller has to find another buffer.
    EXPECT_FALSE(buffer.WriteVertices(124, 0, [](float*) {}));
    EXPECT_FALSE(buffer.WriteIndices(4, [](void*) {}));

    // A buffer made after a command list has ended is stale only once another ends.
    const DynamicBuffer later(mDevice, 120, 0, false, true);
    EXPECT_FALSE(later.IsStale());
    mDevice->FinishCommands(EFinishCommandOptions::Close);
    EXPECT_TRUE(later.IsStale());
}

// A held mapping spans all the room that is left, so later writes of the same command list need no
// map of their own. 120 and 40 bytes appear as 30 floats and 10 indices.
TEST_F(DynamicBuffers, HeldMappingsOpenOncePerBatchAndPerCommandList) {
    DynamicBuffer buffer(mDevice, 120, 40, false, /*perCommandList=*/true);
    buffer.HoldMappings(true);
    int written = 0;
    const auto append = [&] {
        EXPECT_TRUE(
            buffer.WriteVertices(sizeof(Point), 0, [&](float* vertices) { vertices[0] = ++written; }));
        EXPECT_TRUE(buffer.WriteIndices(buffer.IndexSize(), [](void*) {}));
        buffer.Advance(*AcquireFormat(mDevice, EVertexFormat::Position), 1, 1);
    };
    append();
    append();
    // The mappings do not outlast the command list. The third append maps anew behind the two
    // points and two indices already there: from float 6 for 24, and from index 2 for 8.
    mDevice->FinishCommands(EFinishCommandOptions::Close);
    append();
    buffer.Reset();
    append();
    // Refused before anything is mapped, so it leaves no trace in the calls below.
    EXPECT_FALSE(buffer.WriteVertices(124, 0, [](float*) {}));
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.MapWrite"),
                ElementsAre("Buffer.MapWrite(4, 0, 30)", "Buffer.MapWrite(4, 0, 10)", // 4 discards
                            "Buffer.MapWrite(4, 6, 24)", "Buffer.MapWrite(4, 2, 8)",
                            "Buffer.MapWrite(4, 0, 30)", "Buffer.MapWrite(4, 0, 10)"));

    // Binding the buffer commits what was written, and the draw finds it.
    buffer.SetVertexFormat(*mContext, AcquireFormat(mDevice, EVertexFormat::Position), 0, 1, true);
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.UnMap"), testing::SizeIs(2));
    // The reset put the fourth point at the start of the buffer, and the refused write did not
    // count, so vertex 0 has an x of 4.
    EXPECT_THAT(Bound<Point>(EVertexFieldUsage::Position), ElementsAre(Point(4, 0, 0)));
}

TEST_F(DynamicBuffers, HeldMappingsDoNotOutliveTheStorageTheyPointInto) {
    DynamicBuffer buffer(mDevice, 120, 40, false, /*perCommandList=*/false);
    buffer.HoldMappings(true);
    const auto append = [&](float x) {
        EXPECT_TRUE(buffer.WriteVertices(sizeof(Point), 0, [&](float* vertices) { vertices[0] = x; }));
        buffer.Advance(*AcquireFormat(mDevice, EVertexFormat::Position), 1, 0);
    };
    append(1);
    // The host loses the device while the buffer gathers, and the storage of its mapping goes.
    mDevice->Caches().NotifyDeviceLost();
    mDevice->Caches().NotifyDeviceRestored();
    // This write must not go through the pointer of the mapping opened for the first point, since
    // the storage behind it is gone.
    append(2);
    buffer.SetVertexFormat(*mContext, AcquireFormat(mDevice, EVertexFormat::Position), sizeof(Point), 1,
                           false);
    // The second point has to be somewhere in the bound storage; what stands in the place of the
    // first is left open.
    EXPECT_THAT(Bound<Point>(EVertexFieldUsage::Position), testing::Contains(Point(2, 0, 0)));
}

// A held mapping that cannot be made is ended at once, and the next write asks again.
TEST_F(DynamicBuffers, AHeldMappingThatCannotBeMadeIsEndedAndAskedForAgain) {
    DynamicBuffer buffer(mDevice, 120, 40, false, /*perCommandList=*/false);
    buffer.HoldMappings(true);
    TakeCalls(mDevice);
    Diag(mDevice).FailCalls("Buffer.MapWrite");
    {
        TestAllocator allocator;
        allocator.Fail(true);
        EXPECT_FALSE(buffer.WriteVertices(sizeof(Point), 0, [](float*) {}));
        EXPECT_FALSE(buffer.WriteIndices(buffer.IndexSize(), [](void*) {}));
    }
    // One message for each write: the vertices and the indices are mapped separately and fail
    // separately.
    EXPECT_THAT(Messages(), ElementsAre("Out of memory.", "Out of memory."));
    Diag(mDevice).FailCalls("Buffer.MapWrite", false);
    TakeCalls(mDevice);
    // The failed mapping is not remembered as open, nor as the first of the fill, so the retry
    // maps the full room and still discards.
    EXPECT_TRUE(buffer.WriteVertices(sizeof(Point), 0, [](float*) {}));
    EXPECT_TRUE(buffer.WriteIndices(buffer.IndexSize(), [](void*) {}));
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.MapWrite"),
                ElementsAre("Buffer.MapWrite(4, 0, 30)", "Buffer.MapWrite(4, 0, 10)"));

    // Likewise past the start.
    buffer.Advance(*AcquireFormat(mDevice, EVertexFormat::Position), 1, 1);
    // Ends the working mappings, so that the next write needs a new one, this time with a point
    // already in the buffer.
    buffer.ReleaseMappings();
    Diag(mDevice).FailCalls("Buffer.MapWrite");
    {
        TestAllocator allocator;
        allocator.Fail(true);
        EXPECT_FALSE(buffer.WriteVertices(sizeof(Point), 0, [](float*) {}));
    }
    EXPECT_THAT(Messages(), ElementsAre("Out of memory."));
    Diag(mDevice).FailCalls("Buffer.MapWrite", false);
    TakeCalls(mDevice);
    EXPECT_TRUE(buffer.WriteVertices(sizeof(Point), 0, [](float*) {}));
    // The retry starts behind the first point, at float 3 with 27 left, and keeps the contents,
    // since that point may still have to be drawn.
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.MapWrite"), ElementsAre("Buffer.MapWrite(5, 3, 27)"));
}

// A buffer that goes, or stops holding its mappings, ends them first, and commits what was written.
TEST_F(DynamicBuffers, ABufferEndsTheMappingsItHoldsAsItGoes) {
    // Opens both mappings, one by a vertex and one by an index, then takes the calls, so that the
    // unmaps counted afterwards are those of the step under test.
    const auto holdAndWrite = [&](DynamicBuffer& buffer) {
        buffer.HoldMappings(true);
        EXPECT_TRUE(buffer.WriteVertices(sizeof(Point), 0, [](float* vertices) { vertices[0] = 1; }));
        EXPECT_TRUE(buffer.WriteIndices(buffer.IndexSize(), [](void*) {}));
        buffer.Advance(*AcquireFormat(mDevice, EVertexFormat::Position), 1, 1);
        TakeCalls(mDevice);
    };
    {
        DynamicBuffer buffer(mDevice, 120, 40, false, /*perCommandList=*/false);
        holdAndWrite(buffer);
    }
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.UnMap"), testing::SizeIs(2));

    DynamicBuffer buffer(mDevice, 120, 40, false, /*perCommandList=*/false);
    holdAndWrite(buffer);
    // Ends the mappings at once while the buffer lives on, without waiting for a bind or a reset.
    buffer.HoldMappings(false);
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.UnMap"), testing::SizeIs(2));
}

// A buffer taken out of its set for gathering is never handed out by the set, which goes on round the
// others in their order.
TEST_F(DynamicBuffers, ABufferTakenForGatheringLeavesTheRingInOrder) {
    Add(3, 120, 8);
    const ConsolidatedDraw draw{mSolid, EPrimitiveType::PointList,
                                AcquireFormat(mDevice, EVertexFormat::Position), 12};
    const auto next = [&] {
        DynamicBuffer* const buffer = mManager.RequestBuffer(120, 0, false)->mBuffer;
        // Each request asks for the full 120 bytes, so a single point of 12 leaves too little room
        // and the set has to move on.
        buffer->Advance(*draw.format, 1, 0); // so that the next request needs another
        return buffer;
    };
    DynamicBuffer* const first = next();
    DynamicBuffer* const second = next();
    ConsolidateDynamicBuffer* const gathering = mManager.RequestConsolidateBuffer(*mContext, draw);
    ASSERT_NE(gathering, nullptr);
    DynamicBuffer* const third = next();
    EXPECT_EQ(&gathering->Buffer(), first) << "the buffer after the last handed out";
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    // Two buffers are left in the ring, so it alternates between them: third, second, third.
    EXPECT_EQ(next(), second);
    EXPECT_EQ(next(), third);
}

// Emptying a gathering buffer counts as its use; strips and draws without an instance are never gathered.
TEST_F(DynamicBuffers, AnEmptiedGatheringBufferIsTheLastToBeFlushed) {
    Add(3, 120, 8);
    mManager.Limits().MaxNumberOfConsolidatedBuffers = 2;
    AVertexFormat* const format = AcquireFormat(mDevice, EVertexFormat::Position);
    const ConsolidatedDraw points{mSolid, EPrimitiveType::PointList, format, 12};
    const ConsolidatedDraw lines{mSolid, EPrimitiveType::LineList, format, 24};
    // Indices are left out of these draws, so the index bytes take their default.
    EXPECT_EQ(mManager.RequestConsolidateBuffer(*mContext, {nullptr, EPrimitiveType::PointList, format, 12}),
              nullptr);
    EXPECT_EQ(mManager.RequestConsolidateBuffer(*mContext, {mSolid, EPrimitiveType::LineStrip, format, 24}),
              nullptr);
    ConsolidateDynamicBuffer* const first = mManager.RequestConsolidateBuffer(*mContext, points);
    ConsolidateDynamicBuffer* const second = mManager.RequestConsolidateBuffer(*mContext, lines);
    ASSERT_TRUE(first && second && first != second);
    first->Buffer().Advance(*format, 1, 0);
    first->Commit(1, 0);
    // This buffer was asked for before the other one, yet emptying it moves it behind that one.
    mManager.ResetBuffer(first);
    EXPECT_FALSE(first->HasPendingData());
    // Null is accepted and changes nothing: both buffers are still there, in the same order.
    mManager.ResetBuffer(nullptr);
    EXPECT_EQ(mManager.ConsolidateBufferCount(), 2);
    EXPECT_EQ(mManager.GetConsolidateBufferByIndex(0), second) << "the least used is now the other";
}

// At the most buffers, a new kind of draw flushes the least used one, and gathers in it again while it has
// more room than the draw asks for.
TEST_F(DynamicBuffers, AFlushedBufferWithRoomGathersTheNextKindOfDraw) {
    AVertexFormat* const format = AcquireFormat(mDevice, EVertexFormat::Position);
    const struct {
        int vertexBytes, indexBytes;
        bool gathersAgain;
    } cases[] = {{24, 0, true}, {95, 0, true}, {96, 0, false}, {24, 8, false}}; // 96 bytes are left
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertexBytes << " and " << c.indexBytes << " bytes");
        // A manager of its own for each case, with its limits as made. One gathering buffer is
        // already the most it allows, so the second kind of draw forces a flush.
        DynamicBufferManager manager{mDevice};
        manager.AddDynamicBufferSet(mDevice, 3, 120, 8, false, false);
        ConsolidateDynamicBuffer* const first =
            manager.RequestConsolidateBuffer(*mContext, {mSolid, EPrimitiveType::PointList, format, 12});
        ASSERT_NE(first, nullptr);
        // Noted before the second request, after which `first` is not used again.
        DynamicBuffer* const storage = &first->Buffer();
        first->Buffer().Advance(*format, 1, 0);
        first->Commit(1, 0);
        ConsolidateDynamicBuffer* const second = manager.RequestConsolidateBuffer(
            *mContext, {mSolid, EPrimitiveType::LineList, format, c.vertexBytes, c.indexBytes});
        // Topology 1 is the point list, here with one point from element 0. The flush happens in
        // each case, whether or not the same storage is used again.
        EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 1)"));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(&second->Buffer() == storage, c.gathersAgain);
        EXPECT_EQ(manager.ConsolidateBufferCount(), 1);
    }
}

// A gathering buffer is full once either of its rooms falls below its least.
TEST_F(DynamicBuffers, AGatheringBufferIsFullWhenEitherRoomIsBelowItsLeast) {
    Add(1, 120, 8);
    // Nothing is written into the buffer, so its room is the full 120 and 8 bytes. Room equal to
    // the least is still enough; one byte less is not.
    ConsolidateDynamicBuffer* const buffer = mManager.RequestConsolidateBuffer(
        *mContext, {mSolid, EPrimitiveType::PointList, AcquireFormat(mDevice, EVertexFormat::Position), 12});
    ASSERT_NE(buffer, nullptr);
    const struct {
        int vertexBytes, indexBytes;
        bool full;
    } cases[] = {{120, 8, false}, {121, 8, true}, {120, 9, true}, {121, 9, true}};
    for (const auto& c : cases) {
        mManager.Limits().MinConsolidatedVertexSize = c.vertexBytes;
        mManager.Limits().MinConsolidatedIndexSize = c.indexBytes;
        EXPECT_EQ(mManager.IsBufferFull(buffer), c.full) << c.vertexBytes << ", " << c.indexBytes;
    }
}

TEST_F(DynamicBuffers, ASetsLastBufferGoesBackAtTheNextFlush) {
    Add(1, 120, 8);
    const ConsolidatedDraw draw{mSolid, EPrimitiveType::PointList,
                                AcquireFormat(mDevice, EVertexFormat::Position), 12};
    ConsolidateDynamicBuffer* const buffer = mManager.RequestConsolidateBuffer(*mContext, draw);
    buffer->Commit(1, 0);
    mManager.LastConsolidateBuffer(buffer);
    // The set's one buffer is out for gathering, so there is nothing to hand out, not even a
    // buffer marked insufficient.
    EXPECT_EQ(mManager.RequestBuffer(12, 0, false)->mBuffer, nullptr);

    // The flush counts the one buffer that it drew, clears the note of the last gathering buffer
    // and returns the storage to its set, from which the next request is served.
    EXPECT_EQ(mManager.FlushConsolidated(*mContext), 1);
    EXPECT_EQ(mManager.LastConsolidateBuffer(), nullptr);
    EXPECT_NE(mManager.RequestBuffer(12, 0, false)->mBuffer, nullptr);
}

// The device's notifications reach every buffer; once it is back, nothing of what they held is drawn.
TEST_F(DynamicBuffers, NotificationsReachEveryBufferAndAnswerForAll) {
    // Two buffers, so that one can gather while the other is handed out: both kinds have to be
    // reached.
    Add(2, 120, 8);
    const ConsolidatedDraw draw{mSolid, EPrimitiveType::PointList,
                                AcquireFormat(mDevice, EVertexFormat::Position), 12};
    ConsolidateDynamicBuffer* const consolidated = mManager.RequestConsolidateBuffer(*mContext, draw);
    consolidated->Buffer().Advance(*draw.format, 1, 0);
    consolidated->Commit(1, 0);
    DynamicBuffer* const requested = mManager.RequestBuffer(12, 0, false)->mBuffer;
    requested->Advance(*draw.format, 2, 0);

    EXPECT_TRUE(mManager.OnDeviceLost());
    EXPECT_TRUE(mManager.OnDeviceDispose());
    // Two points of 12 bytes were appended, hence 24. Losing or disposing of the device leaves
    // this position as it is.
    EXPECT_EQ(requested->StreamOffset(0), 24) << "only a restored device starts the buffers again";
    EXPECT_TRUE(mManager.OnDeviceRestored());
    EXPECT_EQ(requested->StreamOffset(0), 0);
    EXPECT_EQ(consolidated->Buffer().StreamOffset(0), 0);
    EXPECT_FALSE(consolidated->HasPendingData());
    EXPECT_EQ(mManager.FlushConsolidated(*mContext), 0);
    EXPECT_THAT(Draws(), testing::IsEmpty());
}

TEST_F(DynamicBuffers, ADeviceThatIsMadeCurrentHasItsManagerAtOnce) {
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice();
    // Passing false asks for the manager without making one, so this looks without changing what
    // is tested.
    EXPECT_EQ(device->DynamicBufferManager(false), nullptr);
    mDrawing.VirtualDevice(device);
    EXPECT_NE(device->DynamicBufferManager(false), nullptr);
    // Leaves no current device behind, so that the draw manager does not keep the local one.
    mDrawing.VirtualDevice(nullptr);
}

TEST_F(DynamicBuffers, AnUndescribedDeviceGetsTheBuiltInSetsAndPool) {
    Sys::DynamicBufferSetDescription({});
    mDrawing.InitDynamicBuffers(mDevice);
    EXPECT_EQ(mDrawing.DynamicBufferSetCount(mDevice), 2);
    const DynamicBufferManager& buffers = *mDevice->DynamicBufferManager(false);
    // Both maxima come from the pool: 40 MiB of vertices and 16 MiB of indices, far more than
    // either set below has.
    EXPECT_EQ(buffers.MaxVertexBufferSize(), 0x2800000);
    EXPECT_EQ(buffers.MaxIndexBufferSize(), 0x1000000);
    // Removing succeeds for a set of exactly these sizes and fails otherwise, so each removal also
    // checks the sizes of a built-in set.
    EXPECT_TRUE(mDrawing.RemoveDynamicBufferSet(mDevice, 0x40000, 0x18000, false));
    EXPECT_TRUE(mDrawing.RemoveDynamicBufferSet(mDevice, 0x200000, 0xBF000, false));
    EXPECT_EQ(mDrawing.DynamicBufferSetCount(mDevice), 0);
}

TEST_F(DynamicBuffers, AKindThatIsDescribedOnlyInPartTakesItsDefault) {
    // A zero among the figures makes the description incomplete. The kind then takes its built-in
    // sizes as a whole, so the 4096 is not used either.
    Describe(DynamicBufferSetDesc::kSmall, 3, 0, 4096);
    // Without a manager there is nothing to remove, and asking does not make one, as the next line
    // checks.
    EXPECT_FALSE(mDrawing.RemoveDynamicBufferSet(mDevice, 0x40000, 0x18000, false));
    EXPECT_EQ(mDevice->DynamicBufferManager(false), nullptr);
    mDrawing.InitDynamicBuffers(mDevice);
    EXPECT_EQ(mDrawing.DynamicBufferSetCount(mDevice), 2);
    EXPECT_TRUE(mDrawing.RemoveDynamicBufferSet(mDevice, 0x40000, 0x18000, false));

    mDrawing.UseMultiStreamBuffers(mDevice, true, /*removeSets=*/true);
    DrawPoints(EPrimitiveType::PointList, 1);
    EXPECT_EQ(mDrawing.DynamicBufferSetCount(mDevice), 3);
}

// A pool has the buffers that it is given, four where it is given none and never more than it can hold, and
// a second set-up changes nothing.
TEST_F(DynamicBuffers, APoolHasTheBuffersItIsGivenWithinItsBounds) {
    constexpr unsigned kMost = DynamicBufferPool::kMaxBuffers;
    const std::pair<unsigned, int> cases[] = {{0, 4}, {3, 3}, {kMost + 1, int(kMost)}};
    for (const auto& [asked, made] : cases) {
        DynamicBufferPool pool;
        pool.Initialize(mDevice, 12, 12, asked, /*ring=*/true, false, false, true);
        // Must be ignored. The 2 asked for here differs from each expected count, so a second
        // set-up that took effect would show.
        pool.Initialize(mDevice, 12, 12, 2, /*ring=*/true, false, false, true);
        EXPECT_EQ(pool.BufferCount(), made) << asked;
    }
}

// A flushed ring draws each buffer that holds something, finishing the commands after each, and starts again
// at its first buffer; a draw of nothing to draw is refused.
TEST_F(DynamicBuffers, AFlushedRingDrawsEachBufferAndStartsAgainAtTheFirst) {
    DynamicBufferPool pool;
    // Room for 12 floats in each buffer, which is four points. The three points drawn first take
    // 9, and two more would need 15.
    pool.Initialize(mDevice, 12, 12, 3, /*ring=*/true, false, false, true);
    const ImmediateDrawKey key(mSolid, EPrimitiveType::PointList);
    const auto points = [&](int count) {
        return AutoPtr<SimpleMesh>(new SimpleMesh(
            EPrimitiveType::PointList, NewVertices(mDevice, EVertexFormat::Position, Points(count))));
    };
    // Keeps the calls whose order matters here. Taking calls empties the record, so each use also
    // starts the next step afresh.
    const auto drawn = [&] {
        Calls calls;
        for (const std::string& call : TakeCalls(mDevice)) {
            if (call.starts_with("Draw(") || call.starts_with("FinishCommands") ||
                call.starts_with("Buffer.MapWrite")) {
                calls.push_back(call);
            }
        }
        return calls;
    };
    pool.Draw(*mContext, key, points(3), nullptr);
    drawn();
    pool.Draw(*mContext, key, points(2), nullptr); // Too many for the first buffer, which is drawn.
    // The last draw the device has made is that of the full first buffer, so this is the first
    // buffer of the ring, although the two new points already wait in the second.
    const AVertexBuffer* const first = mDevice->BoundVertexBuffer(0);
    pool.FlushAll(*mContext);
    EXPECT_THAT(drawn(), ElementsAre("Draw(1, 0, 3)", "FinishCommands(0)", "Buffer.MapWrite(4, 0, 6)",
                                     "Draw(1, 0, 2)", "FinishCommands(0)"));
    EXPECT_NE(mDevice->BoundVertexBuffer(0), first);
    pool.Draw(*mContext, key, points(1), nullptr);
    pool.FlushAll(*mContext);
    EXPECT_THAT(drawn(), ElementsAre("Buffer.MapWrite(4, 0, 3)", "Draw(1, 0, 1)", "FinishCommands(0)"));
    // With three buffers in the ring, merely going on would have led to the third. Being bound
    // again shows that the flush went back to the first.
    EXPECT_EQ(mDevice->BoundVertexBuffer(0), first);

    EXPECT_FALSE(pool.ImmediateDraw(*mContext, mSolid, nullptr, nullptr));
    EXPECT_FALSE(pool.ImmediateDraw(*mContext, nullptr, points(1), nullptr));
    EXPECT_THAT(drawn(), testing::IsEmpty());
}

// A pool that the host never reserved takes, for each of its buffers, twice the floats of the largest mesh
// that is kept off the device, or 2^20 floats where every mesh goes to the device.
TEST_F(DynamicBuffers, AnUnreservedPoolHoldsTwiceTheLargestMeshKeptOffTheDevice) {
    // 2^20 floats divided by 3 is 349525 whole points, which take 1048575 floats and fit. One
    // point more needs 1048578 and does not.
    constexpr int kRoomOfAMebifloat = 0x100000 / 3;
    const int minimum = AVertexBuffer::MinimumHardwareFloats();
    const struct {
        int minimum, points;
        // The room is twice the minimum: 2 floats are too few for a point of 3, while 12 hold four
        // points and not the 15 floats of five.
        bool drawn;
    } cases[] = {{1, 1, false},
                 {6, 4, true},
                 {6, 5, false},
                 {0, kRoomOfAMebifloat, true},
                 {0, kRoomOfAMebifloat + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " floats, " << c.points << " points");
        // This setting is shared by the whole program. It is changed before the pool is cleared,
        // because the next draw makes the pool anew and sizes it by the setting.
        AVertexBuffer::MinimumHardwareFloats(c.minimum);
        mDrawing.SimpleDrawManager().ClearDynamicBufferPool(mDevice);
        const AutoPtr<SimpleMesh> mesh = new SimpleMesh(
            EPrimitiveType::PointList, NewVertices(mDevice, EVertexFormat::Position, Points(c.points)));
        EXPECT_EQ(mDrawing.ImmediateDraw(*mContext, mSolid, mesh, nullptr), c.drawn);
        EXPECT_EQ(Draws().size(), c.drawn ? 1u : 0u);
        if (!c.drawn) {
            EXPECT_THAT(Messages(),
                        ElementsAre("ImmediateDraw failed: Insufficient Dynamic Buffers in Pool"));
        }
    }
    // Puts the setting back and drops the pool that was sized by the last case, so that later
    // tests are not affected. The checks above do not end the test when they fail, so this is
    // reached.
    AVertexBuffer::MinimumHardwareFloats(minimum);
    mDrawing.SimpleDrawManager().ClearDynamicBufferPool(mDevice);
}

// Read and written as plain floats in the tests below, so its members must keep the order and
// widths of the fixture's format: 4, 3, 3 and 1 words, 11 in all.
struct Vertex {
    vec4<float> position;
    Point normal;
    Point tangent;
    // Held as an integer, so that the comparison below is by bits. As a float, a colour that
    // happens to be a NaN would not even equal itself.
    std::uint32_t color;

    bool operator==(const Vertex&) const = default;
};

class VertexCopy : public SystemTest {
protected:
    VertexCopy() {
        mFormat.AddField({EVertexFieldUsage::Position, EVertexFieldType::Float4});
        mFormat.AddField({EVertexFieldUsage::Normal, EVertexFieldType::Float3});
        mFormat.AddField({EVertexFieldUsage::Tangent, EVertexFieldType::Float3});
        mFormat.AddField({EVertexFieldUsage::Color, EVertexFieldType::PackedColor});
        mFormat.SetStdOffsets();
    }

    std::vector<Vertex> Copied(const std::vector<Vertex>& vertices, const ADevMatrix& world) {
        std::vector<Vertex> copy(vertices.size());
        const auto* const source = reinterpret_cast<const float*>(vertices.data());
        // There is one source stream, so the address of its pointer serves as the array of
        // streams. The room of the destination is given in floats, not bytes: its vertex count
        // times 11.
        Utilities::CopyVertexData(&source, mFormat, reinterpret_cast<float*>(copy.data()),
                                  copy.size() * mFormat.Stride(), mFormat, copy.size(), nullptr, &world);
        return copy;
    }

    VertexFormat mFormat;
};

TEST_F(VertexCopy, EachUsageIsMovedInItsOwnWay) {
    // As a float, these bits are a NaN whose quiet bit is clear. Moving it through a
    // floating-point register may set that bit and give 0xFFD02030, so the colour has to be copied
    // as plain bits.
    constexpr std::uint32_t kSignallingNaN = 0xFF902030;
    const Vertex vertex{{10, 20, 30, 7}, {0, 0.5f, 0}, {1, 1, 0}, kSignallingNaN};
    // A translation moves the position and leaves its w of 7 alone. Directions do not move, and
    // the normal even keeps its length of 0.5.
    EXPECT_THAT(Copied({vertex}, Translation(vec4<float>(1, 2, 3, 0))),
                ElementsAre(Vertex{{11, 22, 33, 7}, {0, 0.5f, 0}, {1, 1, 0}, kSignallingNaN}));

    // A shear along x leaves the normal of a floor as it is, and a w of 2 halves the positions.
    const ADevMatrix shear(1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 2);
    // The x is 10 + 20 + 2, halved to 16; the source's w of 7 takes no part and is kept. The
    // normal comes out with length 1, while the tangent is sheared from (1, 1, 0) to (2, 1, 0)
    // without being normalised. A normal of zero length stays zero and does not become a NaN.
    EXPECT_THAT(Copied({vertex, Vertex{}}, shear),
                ElementsAre(Vertex{{16, 10, 15, 7}, {0, 1, 0}, {2, 1, 0}, kSignallingNaN},
                            Vertex{{1, 0, 0, 0}, {}, {}, 0}));

    // A bitangent turns as a tangent does, weights stay as they are, and a field that the source has under
    // another name is taken from the first of its usage.
    VertexFormat source, destination;
    for (VertexFormat* format : {&source, &destination}) {
        format->AddField({EVertexFieldUsage::TexCoord, EVertexFieldType::Float2, -1, 0,
                          format == &destination ? VYR_NAME(L"uv") : nullptr});
        format->AddField({EVertexFieldUsage::Binormal, EVertexFieldType::Float3});
        format->AddField({EVertexFieldUsage::BlendWeights, EVertexFieldType::Float4});
        format->SetStdOffsets();
    }
    const float words[] = {3, 4, 1, 1, 0, 0.25f, 0.5f, 0.125f, 1};
    const float* const streams[] = {words};
    std::array<float, 9> copied;
    Utilities::CopyVertexData(streams, source, copied.data(), 9, destination, 1, nullptr, &shear);
    EXPECT_THAT(copied, ElementsAre(3, 4, 2, 1, 0, 0.25f, 0.5f, 0.125f, 1));

    // Of named fields that differ only in their field names, the namesake is taken.
    VertexFormat named, picked;
    for (UString* field : {VYR_NAME(L"x"), VYR_NAME(L"y")}) {
        named.AddField({VYR_NAME(L"a"), EVertexFieldType::Float1, field});
    }
    // Takes the second field, y. Matching by the name "a" alone would find x first and copy 1 in
    // place of 2.
    picked.AddField(named[1]);
    named.SetStdOffsets();
    picked.SetStdOffsets();
    const float pair[] = {1, 2};
    const float* const pairs[] = {pair};
    float taken = 0;
    Utilities::CopyVertexData(pairs, named, &taken, 1, picked, 1, nullptr, nullptr);
    EXPECT_EQ(taken, 2);
}

TEST_F(VertexCopy, ALargeCopyReachesEveryVertex) {
    // Many vertices, and an odd number of them, so that a copy done in pieces has a remainder it
    // must not drop. Each colour is the vertex's own index, which shows any that land in the wrong
    // place.
    std::vector<Vertex> vertices(120001);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].color = i;
    }
    const std::vector<Vertex> copy = Copied(vertices, Translation(vec4<float>(1, 0, 0, 0)));
    EXPECT_TRUE(std::ranges::equal(copy, vertices, [](const Vertex& moved, const Vertex& source) {
        return moved.color == source.color && moved.position.x == 1;
    }));

    // A stream of one field that nothing moves is copied as a block, piece by piece.
    VertexFormat ids;
    ids.AddField({EVertexFieldUsage::ObjectID, EVertexFieldType::Float1});
    std::vector<float> words(vertices.size());
    std::iota(words.begin(), words.end(), 0.0f);
    const float* const streams[] = {words.data()};
    // Filled with -1, which is not among the source values, so a word that was skipped cannot pass
    // as copied.
    std::vector<float> copied(words.size(), -1.0f);
    Utilities::CopyVertexData(streams, ids, copied.data(), std::ssize(copied), ids, std::ssize(copied),
                              nullptr, nullptr);
    EXPECT_EQ(copied, words);
}

TEST_F(VertexCopy, StreamsOfSeveralFieldsAreTakenApart) {
    VertexFormat source;
    source.AddField({EVertexFieldUsage::ObjectID, EVertexFieldType::Float1, 0});
    source.AddField({EVertexFieldUsage::TexCoord, EVertexFieldType::Float2, 1});
    source.AddField({EVertexFieldUsage::DrawOrderZ, EVertexFieldType::Float1, 0});
    // Stream 0 then has an id and a pair for each vertex, (1, 2, 3) and (4, 5, 6), and stream 1
    // has one float for each, 7 and 8.
    source[2].StreamIndex(1);
    const float first[] = {1, 2, 3, 4, 5, 6}, second[] = {7, 8};
    const float* const streams[] = {first, second};

    std::array<float, 8> packed;
    std::array<unsigned, 4> starts;
    // Given an array for the starts, the copy lays out one field after another: ids 1, 4, then
    // pairs 2, 3, 5, 6, then 7, 8. The array needs one entry more than there are fields, the last
    // being the end, 8.
    Utilities::CopyVertexData(streams, source, packed.data(), 8, source, 2, starts.data(), nullptr);
    EXPECT_THAT(packed, ElementsAre(1, 4, 2, 3, 5, 6, 7, 8));
    EXPECT_THAT(starts, ElementsAre(0, 2, 6, 8));
}

TEST_F(VertexCopy, AFieldLeftOutLeavesTheOthersWhole) {
    VertexFormat source, destination;
    for (const auto usage :
         {EVertexFieldUsage::Position, EVertexFieldUsage::TexCoord, EVertexFieldUsage::Normal}) {
        const auto type =
            usage == EVertexFieldUsage::TexCoord ? EVertexFieldType::Float2 : EVertexFieldType::Float3;
        source.AddField({usage, type});
        if (usage != EVertexFieldUsage::Normal) {
            destination.AddField({usage, type});
        }
    }
    source.SetStdOffsets();
    destination.SetStdOffsets();
    const float vertices[] = {1, 2, 3, 4, 5, 0, 0, 1, 6, 7, 8, 9, 10, 0, 0, 1};
    const float* const streams[] = {vertices};
    std::array<float, 11> packed;
    // A guard behind the 10 floats that two vertices of 5 take; it must still be there after the
    // copy.
    packed.back() = -1;
    Utilities::CopyVertexData(streams, source, packed.data(), 10, destination, 2, nullptr, nullptr);
    EXPECT_THAT(packed, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1));

    std::array<float, 10> untouched;
    untouched.fill(-1);
    // Two vertices need 10 floats. With room for 9 the copy writes nothing at all, not even the
    // first vertex, which would fit.
    Utilities::CopyVertexData(streams, source, untouched.data(), 9, destination, 2, nullptr, nullptr);
    EXPECT_THAT(untouched, testing::Each(-1)) << "a float short of the room that both vertices take";

    // A field that the source lacks is left as it was.
    const float* const fewer[] = {packed.data()};
    std::array<float, 16> wider;
    wider.fill(-1);
    // The formats change places: the packed vertices of 5 floats are spread to a stride of 8, and
    // the three floats of each missing normal keep their -1.
    Utilities::CopyVertexData(fewer, destination, wider.data(), 16, source, 2, nullptr, nullptr);
    EXPECT_THAT(wider, ElementsAre(1, 2, 3, 4, 5, -1, -1, -1, 6, 7, 8, 9, 10, -1, -1, -1));
}

} // namespace
} // namespace Vyr::Test
