/*
 * Tests a vertex buffer set, which presents several vertex buffers as one with a stream for each,
 * and then the buffers for multi-draw matrices and instance transforms. Most tests start from the
 * BufferSet fixture and compare what the set answers with what its members answer. The device
 * records its calls as text, and TakeCalls returns and clears that record, so it has to be emptied
 * before the step whose calls matter. Guards such as MappedStream unmap when they are destroyed,
 * which makes their scope part of the order. Values come from Ramp, whose numbers rise by one, so
 * a value read back tells its index.
 */
#include "buffers/BufferFixture.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/buffers/MultiDrawParamBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/DevMatrix.h"

#include <glm/ext.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <map>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::IsEmpty;
using enum EVertexFieldUsage;
using enum EVertexFieldType;

/// Two vertices: positions and normals in stream 0, texture coordinates in stream 1.
class BufferSet : public BufferTest {
protected:
    // Stream 0 gets six floats a vertex, the position at 0 and the normal at 3, filled with 0 to
    // 11. Stream 1 gets two a vertex, filled with 100 to 103. With more than one stream in the
    // format, the cache's answer can be cast to a set. The calls made on the way are dropped at
    // the end, so each test sees its own alone.
    BufferSet() {
        VertexField uv(TexCoord, Float2, 0);
        uv.StreamIndex(1);
        for (const VertexField& field :
             {VertexField(Position, Float3, 0), VertexField(Normal, Float3, 3), uv}) {
            mFormat->AddField(field);
        }
        const auto first = Ramp<float>(12), second = Ramp<float>(4, 100);
        const float* const streams[] = {first.data(), second.data()};
        mSet = InterfaceCast<VertexBufferSet>(
            Cache().Acquire(mFormat, 2, {}, {}, EBufferState::Device, streams));
        TakeCalls(mDevice);
    }

    // This body runs before mSet and mFormat are destroyed, so the device is told to let go of its
    // vertex buffers while they still exist.
    ~BufferSet() override { mDevice->SetVertexBuffers(1, nullptr, nullptr); }

    AutoPtr<AVertexFormat> mFormat = new VertexFormat;
    AutoPtr<VertexBufferSet> mSet;
};

TEST_F(BufferSet, MapsEachStreamOnceForAllItsFields) {
    const EVertexFieldUsage usages[] = {Position, TexCoord, Normal};
    const EAccessFlags access[] = {EAccessFlags::Read, EAccessFlags::Write, EAccessFlags::Write};
    // One pointer for each field, but each is the start of the field's stream and not of the
    // field: position and normal get the same address although the normal begins three floats
    // later.
    float* streams[3];
    mSet->Map(streams, usages, access, 3);
    EXPECT_EQ(streams[0], streams[2]);
    EXPECT_EQ(streams[1][0], 100);
    mSet->UnMap(usages, 3);
    // Stream 0 is read for the position and written for the normal, which gives access 3; stream 1
    // is written only, which gives 2. Three fields make two maps and two unmaps.
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("Buffer.MapWrite(3, 0, 0)", "Buffer.MapWrite(2, 0, 0)",
                                                "Buffer.UnMap()", "Buffer.UnMap()"));

    // The last field alone names the second stream.
    const EVertexFieldUsage streamLast[] = {Position, Normal, TexCoord};
    mSet->Map(streams, streamLast, access, 3);
    EXPECT_EQ(streams[0], streams[1]);
    mSet->UnMap(streamLast, 3);
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("Buffer.MapWrite(3, 0, 0)", "Buffer.MapWrite(2, 0, 0)",
                                                "Buffer.UnMap()", "Buffer.UnMap()"));
    EXPECT_TRUE(MappedStream(mSet, 1, EAccessFlags::Write)) << "every stream is free again";
}

// Two fields of one stream are mapped once, with an access that serves both.
TEST_F(BufferSet, FieldsOfOneStreamShareAnAccessThatServesBoth) {
    using enum EAccessFlags;
    // The accesses of both fields are joined: a read and a write give 3, writes alone give 2,
    // reads alone give 1, and None adds nothing. Discard and no-overwrite survive only if both
    // fields ask for them, so WriteDiscard with Write becomes the plain write, 2.
    const struct {
        EAccessFlags first, second;
        const char* map;
    } cases[] = {
        {Read, Read, "Buffer.MapRead(1, 0, 0)"},
        {Read, Write, "Buffer.MapWrite(3, 0, 0)"},
        {Write, Read, "Buffer.MapWrite(3, 0, 0)"},
        {Write, Write, "Buffer.MapWrite(2, 0, 0)"},
        {Write, None, "Buffer.MapWrite(2, 0, 0)"},
        {WriteDiscard, ReadWrite, "Buffer.MapWrite(3, 0, 0)"},
        {WriteNoOverwrite, Write, "Buffer.MapWrite(2, 0, 0)"},
        {WriteDiscard, Write, "Buffer.MapWrite(2, 0, 0)"},
        {ReadWrite, Write, "Buffer.MapWrite(3, 0, 0)"},
    };
    const EVertexFieldUsage usages[] = {Position, Normal};
    for (const auto& c : cases) {
        // Each case unmaps before the next one maps, and TakeCalls empties the record, so a case
        // is judged by its own pair of calls.
        const EAccessFlags access[] = {c.first, c.second};
        float* streams[2] = {};
        mSet->Map(streams, usages, access, 2);
        EXPECT_EQ(streams[0], streams[1]);
        mSet->UnMap(usages, 2);
        EXPECT_THAT(TakeCalls(mDevice), ElementsAre(c.map, "Buffer.UnMap()"))
            << int(c.first) << int(c.second);
    }
}

TEST_F(BufferSet, GuardsFindFieldsInTheirStreams) {
    {
        // The guard holds both streams until the end of this block. The writes have to be finished
        // and unmapped before the set is mapped again below.
        MappedVertices vertices(mSet, EAccessFlags::ReadWrite);
        // Vertex 1 starts at float 6 and its normal at 9, so y is float 10 of stream 0, where the
        // -1 is looked for later.
        vertices.Field<vec3<float>>(Normal)[1].y = -1;
        EXPECT_EQ(vertices.Field<const vec3<float>>(Position)[1], vec3<float>(6, 7, 8));
        // A field asked for with a type that does not match its format, or one that the format
        // lacks, comes back empty and converts to false.
        EXPECT_FALSE(vertices.Field<vec4<float>>(Position));
        EXPECT_FALSE(vertices.Field<float>(Color));
        // The streams are still held by `vertices`, so a second guard gets nothing.
        EXPECT_FALSE(MappedField<const vec3<float>>(mSet, Normal));
        vertices.Field<vec2<float>>(TexCoord)[1].y = -3;
    }
    // The temporary guard lives as long as the loop and unmaps after it. Setting x alone leaves
    // 101 and the -3 written above.
    for (vec2<float>& uv : MappedField<vec2<float>>(mSet, TexCoord)) {
        uv.x = 0;
    }
    EXPECT_EQ(Contents(mSet, 0)[10], -1);
    EXPECT_THAT(Contents(mSet, 1), ElementsAre(0, 101, 0, -3));
}

TEST_F(BufferSet, EachStreamAnswersForItsOwnMember) {
    // The set was made on the device only. SysBuffer would have nothing to return without this
    // copy in system memory.
    ASSERT_TRUE(mSet->RealizeToSysMemory(false));
    // Two vertices of six and of two floats give capacities of 12 and 4. Vertex 1 begins one
    // stride in, at 6 and at 2, while the start offsets are still 0.
    const struct {
        int capacity, stride, secondVertex;
    } expected[] = {{12, 6, 6}, {4, 2, 2}};
    for (int stream = 0; stream < 2; ++stream) {
        SCOPED_TRACE(stream);
        AVertexBuffer* member = (*mSet)[stream];
        EXPECT_EQ(mSet->CapacityInFloats(stream), expected[stream].capacity);
        EXPECT_EQ(mSet->Stride(stream), expected[stream].stride);
        EXPECT_EQ(mSet->VertexToBufferIndex(stream, 1), expected[stream].secondVertex);
        EXPECT_EQ(mSet->SysBuffer(stream), member->SysBuffer(0));
        EXPECT_EQ(mSet->AsDeviceTexture(stream), member->AsDeviceTexture(0));
        EXPECT_EQ(mSet->AsDeviceTarget(stream), member->AsDeviceTarget(0));
        EXPECT_NE(mSet->SysBuffer(stream), nullptr);
        EXPECT_NE(mSet->AsDeviceTexture(stream), nullptr);
        EXPECT_NE(mSet->AsDeviceTarget(stream), nullptr);
    }
    EXPECT_NE(mSet->SysBuffer(0), mSet->SysBuffer(1));
    // Passed on to the member, which knows the offset as that of its own stream 0. Stream 0 of the
    // set is not touched.
    mSet->StartOffset(1, 2);
    EXPECT_EQ(mSet->StartOffset(1), 2);
    EXPECT_EQ((*mSet)[1]->StartOffset(0), 2);
    EXPECT_EQ(mSet->StartOffset(0), 0);
    EXPECT_NE(mSet->AsDeviceTexture(0), mSet->AsDeviceTexture(1));

    ASSERT_TRUE(mSet->PageToDisk());
    for (int stream = 0; stream < 2; ++stream) {
        EXPECT_EQ(mSet->PageFileHandle(stream), (*mSet)[stream]->PageFileHandle(0));
        EXPECT_NE(mSet->PageFileHandle(stream), nullptr);
    }
    // Two members have two device objects, and there is no single one to give. Each question
    // returns null and logs a message of its own.
    EXPECT_EQ(mSet->DeviceObject(), nullptr);
    EXPECT_EQ(mSet->DeviceBuffer(), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("no device object in a set", "no device buffer in a set"));
    {
        // An assigned set takes the other's name with its members.
        VertexBufferSet assigned(mDevice, nullptr, 0);
        mSet->Name(VYR_NAME(L"Ribbon"));
        assigned = *mSet;
        EXPECT_EQ(assigned.Name(), VYR_NAME(L"Ribbon"));
        EXPECT_EQ(assigned[1], (*mSet)[1]);
    }
    // The pointer keeps the handle alive while it is shared by both members.
    const AutoPtr<PageHandle> first = mSet->PageFileHandle(0);
    mSet->PageFileHandle(1, first);
    EXPECT_EQ((*mSet)[1]->PageFileHandle(0), first);

    // A stream with no member answers nothing.
    EXPECT_EQ(mSet->CapacityInFloats(2), -1);
    EXPECT_EQ(mSet->StartOffset(2), -1);
    EXPECT_EQ(mSet->VertexToBufferIndex(2, 1), -1);
    EXPECT_EQ(mSet->SysBuffer(2), nullptr);
    EXPECT_EQ(mSet->AsDeviceTexture(2), nullptr);
    EXPECT_EQ(mSet->AsDeviceTarget(2), nullptr);
    EXPECT_EQ(mSet->PageFileHandle(2), nullptr);
}

TEST_F(BufferSet, BindsAllStreamsOrNone) {
    ADrawContext context(mDevice);
    // Paging out takes both members off the device. Member 0 then loses its page too and cannot
    // come back, while member 1 still can.
    EXPECT_TRUE(mSet->PageToDisk());
    (*mSet)[0]->DisposeResource();
    // The set returns itself even when a member could not be moved. Activate is what reports the
    // failure, and it does so before binding: member 1 is back on the device, but no vertex buffer
    // was set.
    EXPECT_EQ(mSet->ToDeviceBuffer(mDevice), mSet);
    EXPECT_FALSE(mSet->Activate(context));
    EXPECT_TRUE((*mSet)[1]->IsHwBuffer());
    EXPECT_THAT(TakeCalls(mDevice, "SetVertex"), IsEmpty());

    // The new member is in system memory only and has no format of its own. Activate moves it to
    // the device and binds the format of the set.
    mSet->SetBuffer(0, MakeVertices(Ramp<float>(12), EBufferState::System));
    EXPECT_TRUE(mSet->Activate(context));
    EXPECT_EQ(mDevice->BoundVertexFormat(), mFormat);
    EXPECT_EQ(mDevice->BoundVertexBuffer(1), (*mSet)[1]);
}

/// A host's vertex buffer that is another buffer once on the device.
struct ReplacedOnTheDevice : VertexBuffer {
    ReplacedOnTheDevice(AVirtualDevice* device, AVertexBuffer* replacement)
        : VertexBuffer(nullptr, 0, 0, nullptr, {}, {}, EBufferState::System, device, false),
          mReplacement(replacement) {}
    // Ignores the device and answers with the other buffer, so a caller that goes on using the old
    // pointer would miss the one that is really on the device.
    ReturnPtr<AVertexBuffer> ToDeviceBuffer(AVirtualDevice*) override { return mReplacement; }
    AutoPtr<AVertexBuffer> mReplacement;
};

TEST_F(BufferSet, TakesTheBufferThatAMemberBecomesOnTheDevice) {
    const AutoPtr<AVertexBuffer> replacement = MakeVertices(Ramp<float>(4, 200), EBufferState::Device);
    mSet->SetBuffer(1, AutoPtr<AVertexBuffer>(new ReplacedOnTheDevice(mDevice, replacement)));
    // The set itself stays the same object; it is the entry of stream 1 that has to change to the
    // returned buffer.
    EXPECT_EQ(mSet->ToDeviceBuffer(mDevice), mSet);
    EXPECT_EQ((*mSet)[1], replacement);
}

TEST_F(BufferSet, ANullMemberIsAStreamThatIsNotThere) {
    // A set of one stream is its member's device buffer.
    AVertexBuffer* const only[] = {(*mSet)[1]};
    const AutoPtr<VertexBufferSet> single = new VertexBufferSet(mDevice, only[0]->VertexFormat(), 1, only);
    EXPECT_EQ(single->DeviceObject(), only[0]->DeviceObject());
    EXPECT_EQ(single->DeviceBuffer(), only[0]->DeviceBuffer());
    EXPECT_NE(single->DeviceObject(), nullptr);

    Box3 box;
    mSet->ComputeBoundingBox(box);
    // The positions are floats 0 to 2 and 6 to 8 of stream 0, which are the two corners of the
    // box.
    EXPECT_EQ(box, Box3({0, 1, 2}, {6, 7, 8}));
    EXPECT_EQ(mSet->AsTexture(1), (*mSet)[1]->AsTexture(0));
    EXPECT_NE(mSet->AsTexture(1), nullptr);

    // Removes the member but keeps the stream: the set still has two, and stream 1 does not move
    // down. The old buffer has no owner left, so the cache counts one.
    mSet->SetBuffer(0, nullptr);
    mSet->ComputeBoundingBox(box);
    EXPECT_TRUE(box.IsEmpty()) << "no stream holds positions";
    EXPECT_EQ(Cache().Count(), 1);
    EXPECT_EQ(mSet->VertexCount(), 2);
    EXPECT_EQ(mSet->Stride(0), -1);
    EXPECT_FALSE(MappedStream(mSet, 0));
    EXPECT_TRUE(mSet->PageToDisk());
    // Only the texture coordinates are paged: 4 floats of 4 bytes.
    EXPECT_EQ(mSet->SizeInMemory(EMemoryScope::PageFile), 16u);
    // One member is left, but in a set of two streams, so this is not the case of `single` above
    // and the answer is null with a message.
    EXPECT_EQ(mSet->DeviceObject(), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("no device object in a set"));

    // Nor does a set without a format know a stream of any field.
    const AutoPtr<VertexBufferSet> bare = new VertexBufferSet(mDevice, nullptr, 2);
    EXPECT_EQ(bare->StreamIndex(Position), -1);
    EXPECT_EQ(bare->ElementCount(), 0);
    // A format without a member, or a member without a format, holds no elements either.
    const AutoPtr<VertexBufferSet> empty = new VertexBufferSet(mDevice, mFormat, 2);
    EXPECT_EQ(empty->ElementCount(), 0);
    // Added after the two empty streams. Its two vertices count for nothing, since the set has no
    // format to tell the elements of a vertex.
    bare->Add((*mSet)[1]);
    EXPECT_EQ(bare->ElementCount(), 0);
    EXPECT_EQ(mSet->StreamIndex(TexCoord), 1);
}

// What a set answers of itself is what its members answer together.
TEST_F(BufferSet, AnswersForAllItsMembersTogether) {
    // Elements are counted in floats over all streams, 6 + 2 for each of the two vertices.
    EXPECT_EQ(mSet->ElementCount(), 2 * 8);
    EXPECT_EQ(mSet->SizeInMemory(EMemoryScope::All), (12u + 4u) * sizeof(float));
    EXPECT_TRUE(mSet->IsHwBuffer());
    EXPECT_EQ(mSet->BufferState(), EBufferState::Device);

    (*mSet)[1]->VertexCount(1);
    EXPECT_EQ(mSet->VertexCount(), 2) << "the most vertices of any member";
    // Setting the count reaches each member, whereas reading it gives the largest. One vertex is
    // then 6 + 2 = 8 elements.
    mSet->VertexCount(1);
    EXPECT_EQ((*mSet)[0]->VertexCount(), 1);
    EXPECT_EQ(mSet->ElementCount(), 8);

    mSet->State(EResourceState::InUse);
    EXPECT_EQ((*mSet)[1]->State(), EResourceState::InUse);
    EXPECT_EQ(mSet->State(), EResourceState::InUse);

    // With one member off the device the set is not a hardware buffer, yet BufferState still says
    // Device because it asks the first member alone. Use IsHwBuffer to learn about all of them.
    ASSERT_TRUE((*mSet)[1]->PageToDisk());
    EXPECT_FALSE(mSet->IsHwBuffer());
    EXPECT_EQ(mSet->BufferState(), EBufferState::Device) << "the first member's";
    EXPECT_TRUE(mSet->TransferToHWMemory());
    EXPECT_TRUE(mSet->IsHwBuffer());
}

// Each residency operation moves every member; a member that cannot move stops the set there.
TEST_F(BufferSet, EachResidencyOperationMovesEveryMember) {
    using enum EBufferState;
    // The steps are a chain: each starts from the state that the one before it left, so they
    // cannot be reordered or run alone. The states are flags. A copy read from disk adds System
    // and keeps Disk, while the move to the device with true, and the page-out with
    // FreeSystemCopy, drop the system copy.
    const struct {
        const char* what;
        std::function<bool()> move;
        EBufferState first, second;
    } steps[] = {
        {"device to disk", [&] { return mSet->PageHWToDisk(); }, Disk, Disk},
        {"disk to system", [&] { return mSet->PageToSysMemory(System); }, Disk | System, Disk | System},
        {"system to device", [&] { return mSet->RealizeToHWMemory(true); }, Disk | Device, Disk | Device},
        {"disk to system again", [&] { return mSet->PageToSysMemory(System); }, Disk | System | Device,
         Disk | System | Device},
        {"system to disk", [&] { return mSet->PageSysToDisk(FreeSystemCopy); }, Disk | Device, Disk | Device},
        {"disk to device", [&] { return mSet->PageToHWMemory(); }, Disk | Device, Disk | Device},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(step.move());
        EXPECT_EQ((*mSet)[0]->BufferState(), step.first);
        EXPECT_EQ((*mSet)[1]->BufferState(), step.second);
        EXPECT_TRUE(mSet->HasValidDiskBuffer());
    }
    // Compared after the whole chain, so data lost or swapped between the members in any of the
    // moves would show here.
    EXPECT_EQ(Contents(mSet, 0), Ramp<float>(12));
    EXPECT_EQ(Contents(mSet, 1), Ramp<float>(4, 100));

    // A write to one member is the set's latest change.
    const unsigned before = mSet->BufferUpdateTimeStamp();
    EXPECT_EQ(before, std::max((*mSet)[0]->BufferUpdateTimeStamp(), (*mSet)[1]->BufferUpdateTimeStamp()));
    const float uv[] = {7, 8};
    // Writes two floats at offset 2 of stream 1, turning 102 and 103 into 7 and 8. Stream 2 has no
    // member, so the next call is refused.
    EXPECT_TRUE(mSet->Update(1, 2, 2, uv));
    EXPECT_FALSE(mSet->Update(2, 0, 2, uv));
    EXPECT_THAT(Contents(mSet, 1), ElementsAre(100, 101, 7, 8));
    EXPECT_GT(mSet->BufferUpdateTimeStamp(), before);
    EXPECT_EQ(mSet->BufferUpdateTimeStamp(), (*mSet)[1]->BufferUpdateTimeStamp());
    EXPECT_FALSE(mSet->HasValidDiskBuffer()) << "the pages of the second member are stale";

    // A member with no system copy and no page stops the set where it stands.
    (*mSet)[0]->DisposeResource();
    EXPECT_FALSE(mSet->PageToSysMemory(System));
    // The members are moved in order and the first one fails, so the second must not have gained a
    // system copy.
    EXPECT_FALSE(HasAny((*mSet)[1]->BufferState(), System));
    mSet->BufferState(Transient);
    EXPECT_TRUE(HasAll((*mSet)[0]->BufferState(), Transient) && HasAll((*mSet)[1]->BufferState(), Transient));

    // A member set with its tag can be found by it.
    mSet->Set(0, VYR_NAME(L"positions"), (*mSet)[1]);
    EXPECT_EQ(mSet->Buffer(VYR_NAME(L"positions")), (*mSet)[1]);
    EXPECT_EQ(mSet->SafeBuffer(0), (*mSet)[1]);
    EXPECT_EQ(mSet->SafeBuffer(2), nullptr);
}

// The device's notifications reach every member, and a member whose back-end lets go of it holds nothing.
TEST_F(BufferSet, PassesTheDevicesNotificationsToEachMember) {
    AVertexBuffer* const first = (*mSet)[0];
    auto* const second = static_cast<VertexBuffer*>((*mSet)[1]);
    // The back-end buffer made with the set is deleted by hand, because the loop puts others in
    // its place and the member would no longer refer to it.
    second->DeviceBuffer()->Delete();
    // Both notifications are called through pointers to members. Each round needs a new device
    // buffer, as the member has let go of the last one by the end of the round.
    for (const auto notify : {&IDeviceResource::OnDeviceLost, &IDeviceResource::OnDeviceDispose}) {
        second->DeviceBuffer(new PaddedDeviceBuffer);
        EXPECT_TRUE(((*mSet).*notify)());
        EXPECT_EQ(second->DeviceBuffer(), nullptr);
        EXPECT_TRUE(first->IsHwBuffer());
    }

    const AutoPtr<AVertexBuffer> dynamic = Cache().Acquire(nullptr, 0, 8, nullptr, EResourceUsage::Dynamic,
                                                           EAccessFlags::Write, EBufferState::Device);
    mSet->SetBuffer(1, dynamic);
    // Disposal clears both members. OnDeviceRestored rebuilds only what can come back without its
    // old contents: the dynamic buffer returns, the other stays empty until it is filled again.
    mSet->DisposeResource();
    EXPECT_FALSE(first->IsHwBuffer() || dynamic->IsHwBuffer());
    EXPECT_TRUE(mSet->OnDeviceRestored());
    EXPECT_TRUE(dynamic->IsHwBuffer()) << "a dynamic member comes back with the device";
    EXPECT_FALSE(first->IsHwBuffer());
}

TEST_F(BufferSet, TagsStayWithTheirMembers) {
    const auto extra = MakeVertices(Ramp<float>(8), EBufferState::System);
    mSet->Add(extra, VYR_NAME(L"extra"));
    // The clone has its own lists of members and tags but shares the buffers. Removing stream 0
    // from the original moves "extra" from 2 to 1 there and leaves it at 2 in the clone.
    const AutoPtr<VertexBufferSet> clone = mSet->Clone();
    EXPECT_EQ(clone->VertexFormat(), mFormat);
    mSet->Remove((*mSet)[0]);
    EXPECT_EQ(mSet->IndexOf(VYR_NAME(L"extra")), 1);
    EXPECT_EQ(clone->Buffer(VYR_NAME(L"extra")), extra);
    EXPECT_EQ(clone->IndexOf(extra.Get()), 2);

    // A tag is read and replaced by its index; an index outside the set reads nothing and changes nothing.
    mSet->SetTag(0, VYR_NAME(L"first"));
    // The set has two members at this point, so 2 is the first index outside it.
    mSet->SetTag(2, VYR_NAME(L"outside"));
    EXPECT_EQ(mSet->Tag(0), VYR_NAME(L"first"));
    EXPECT_EQ(mSet->Tag(1), VYR_NAME(L"extra"));
    EXPECT_EQ(mSet->Tag(2), nullptr);
    EXPECT_EQ(mSet->Tag(-1), nullptr);

    // A member that finds no room leaves no tag behind to be taken by the next.
    // Some count fills the lists, and then the tags grow but the members do not.
    for (int filled = 0; filled < 6; ++filled) {
        const AutoPtr<VertexBufferSet> grown = mSet->Clone();
        for (int i = 0; i < filled; ++i) {
            grown->Add(extra);
        }
        TestAllocator allocator;
        // Lets one allocation pass and fails the next. It is set after the clone and the filling,
        // so only the Add below it can run short.
        allocator.FailAfter(1);
        grown->Add(extra, VYR_NAME(L"lost"));
        allocator.Fail(false);
        // Memory is available again. Had "lost" stayed in the list of tags, this member would be
        // found under it, one place before "kept".
        grown->Add(extra, VYR_NAME(L"kept"));
        EXPECT_EQ(grown->Tag(grown->StreamCount() - 1), VYR_NAME(L"kept")) << filled;
    }

    // A single-buffer set keeps the offsets itself, and a range that it maps is the range that it commits.
    extra->RealizeToHWMemory(false);
    mSet->IsSingleBufferMultiStream(true);
    mSet->StartOffset(1, 4);
    TakeCalls(mDevice);
    // The set's offset 4 plus the first mapped float, 1, is index 5, and the ramp holds 5 there.
    // The guard is a temporary, so the range of 2 is committed at the end of this statement,
    // before the calls are taken.
    EXPECT_EQ(MappedStream(mSet, 1, EAccessFlags::Write, 1, 2).Data()[0], 5);
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("Buffer.Update(5, 2, 0)"));
    EXPECT_EQ(extra->StartOffset(0), 0);
    // Once the set is not single any more, those offsets no longer count.
    mSet->IsSingleBufferMultiStream(false);
    EXPECT_EQ(MappedStream(mSet, 1, EAccessFlags::Write, 1, 2).Data()[0], 1);
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("Buffer.Update(1, 2, 0)"));
}

// A set given another by assignment takes its name, state, owner and host pointer as well as its members.
TEST_F(BufferSet, AnAssignedSetTakesTheOthersNameStateOwnerAndHostPointer) {
    const AutoPtr<VertexBufferSet> other = mSet->Clone();
    AVirtualDevice* elsewhere = CreateDiagDevice();
    int host = 0;
    mSet->Name(VYR_NAME(L"named"));
    mSet->Owner(BufferCache::Of(elsewhere));
    mSet->Client(&host);
    // The qualified call sets the state kept in the set itself. The set's own BufferState would
    // pass it to the members, which both sets share, and prove nothing about the assignment.
    mSet->IBuffer::BufferState(EBufferState::Evicted);
    *other = *mSet;
    EXPECT_EQ(other->Name(), VYR_NAME(L"named"));
    EXPECT_EQ(other->Owner(), BufferCache::Of(elsewhere));
    EXPECT_EQ(other->Client(), &host);
    EXPECT_EQ(other->IBuffer::BufferState(), mSet->IBuffer::BufferState());
}

TEST_F(BufferSet, TheCacheAnswersAWholeSetOrNothing) {
    // Plain pointers that own nothing; they stay valid because mSet holds both members throughout.
    AVertexBuffer* members[] = {(*mSet)[0], (*mSet)[1]};
    {
        // A set of given members takes its usage and access from the first.
        const AutoPtr<AVertexBuffer> dynamic = Cache().Acquire(
            nullptr, 0, 8, nullptr, EResourceUsage::Dynamic, EAccessFlags::Write, EBufferState::Device);
        AVertexBuffer* const given[] = {dynamic, members[1]};
        const AutoPtr<VertexBufferSet> made = new VertexBufferSet(mDevice, mFormat, 2, given);
        EXPECT_EQ(made->Usage(), EResourceUsage::Dynamic);
        EXPECT_EQ(made->Access(), EAccessFlags::Write);
    }
    // The cache puts a format together from those of the members, so it equals mFormat in value
    // but need not be the same object.
    EXPECT_TRUE(AutoPtr<AVertexBuffer>(Cache().Acquire(members, 2))->VertexFormat()->ValueEquals(mFormat));
    // One member in use is enough to refuse the whole set.
    members[1]->State(EResourceState::InUse);
    EXPECT_EQ(Cache().Acquire(members, 2), nullptr);

    members[0]->PageToDisk();
    // The first page is good and the second is missing. The answer must be null, and the count of
    // 2 shows that no buffer made from the first page was left behind.
    PageHandle* const pages[] = {mSet->PageFileHandle(0), nullptr};
    EXPECT_EQ(Cache().Acquire(mFormat, 2, {}, {}, EBufferState::Disk, pages), nullptr);
    EXPECT_EQ(Cache().Count(), 2);
}

// Each world matrix added has the next index, and indices outside the list change nothing.
TEST(MultiDrawParamBuffer, NumbersItsMatricesAndIgnoresIndicesOutsideThem) {
    const AutoPtr<MultiDrawParamBuffer> buffer = new MultiDrawParamBuffer;
    // Makes room only; the count stays 0 and the first index is still 0.
    buffer->Reserve(8);
    EXPECT_EQ(buffer->Count(), 0);
    EXPECT_EQ(buffer->AddWorldMatrix(Identity()), 0);
    EXPECT_EQ(buffer->AddWorldMatrix(Identity()), 1);
    // Two indices below the list, and 2, the first after its end.
    for (const int outside : {-1, -4, 2}) {
        buffer->UpdateWorldMatrix(outside, Identity());
    }
    EXPECT_EQ(buffer->Count(), 2);
    buffer->Reset();
    EXPECT_EQ(buffer->Count(), 0);
    EXPECT_EQ(buffer->AddWorldMatrix(Identity()), 0);
}

/// Keeps the matrix arrays that it is sent, by the parameter's semantic, and drops every other value.
class MatrixArrays : public IParameterActivationTarget {
public:
    using P = const AParameter&;
    // Copies the values, so they can be compared after the call has returned. A second array for
    // the same semantic replaces the first.
    void ActivateMatrixArray(P parameter, const mat4<float>* values, int count) override {
        sent[std::wstring(ViewOf(parameter.Semantic()))].assign(values, values + count);
    }
    void ActivateBool(P, bool) override {}
    void ActivateBoolArray(P, const bool*, int) override {}
    void ActivateInt(P, int) override {}
    void ActivateIntArray(P, const int*, int) override {}
    void ActivateFloat(P, float) override {}
    void ActivateFloatArray(P, const float*, int) override {}
    void ActivateFloat2(P, const vec2<float>&) override {}
    void ActivateFloat2Array(P, const vec2<float>*, int) override {}
    void ActivateFloat3(P, const vec3<float>&) override {}
    void ActivateFloat3Array(P, const vec3<float>*, int) override {}
    void ActivateFloat4(P, const vec4<float>&) override {}
    void ActivateFloat4Array(P, const vec4<float>*, int) override {}
    void ActivateMatrix(P, const mat4<float>&) override {}
    void ActivateTexture(P, IBaseRaster*, bool, bool) override {}
    void ActivateTextureArray(P, IBaseRaster* const*, const bool*, const bool*, int) override {}
    void ActivateSampler(P, ASamplerState*) override {}
    void ActivateStruct(P, const void*, int, int) override {}
    void ActivateStructArray(P, const void*, int) override {}

    std::map<std::wstring, std::vector<mat4<float>>> sent;
};

using MultiDrawMatrices = BufferTest;

// Used both for the semantic that is sent and for the key that is looked up, so the two agree
// whatever the case in the table.
std::wstring Lower(std::wstring_view text) {
    std::wstring lower(text);
    std::ranges::transform(lower, lower.begin(), [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return lower;
}

// Each array is the world matrices followed by the context's view or view and projection, inverted and
// transposed as its semantic, in any case, says; those of the world alone stay current as the worlds change.
TEST_F(MultiDrawMatrices, FollowTheWorldsAndTheCamera) {
    // Passes the sixteen doubles in the order in which glm stores them, column by column. The
    // results are compared in that same order, so no transposition is hidden here.
    const auto matrix = [](const glm::dmat4& m) { return mat4<float>(glm::value_ptr(m)); };
    const glm::dmat4 projection = glm::perspectiveLH_ZO(0.9, 1.5, 2.0, 50.0);
    glm::dmat4 view = glm::lookAtLH(glm::dvec3(3, 4, -5), {0, 1, 0}, {0, 1, 0});
    std::vector<glm::dmat4> worlds = {glm::translate(glm::dmat4(1), {1.0, 2.0, 3.0}) *
                                      glm::rotate(glm::dmat4(1), 0.5, {0.0, 0.0, 1.0})};
    ADrawContext context(mDevice);
    context.ViewMatrix(new SharedMatrix(matrix(view)));
    context.ProjMatrix(new SharedMatrix(matrix(projection)));
    const AutoPtr<MultiDrawParamBuffer> buffer = new MultiDrawParamBuffer;
    buffer->AddWorldMatrix(matrix(worlds[0]));

    // Captures by reference, so the second call works with the changed view and worlds. The target
    // is new on each call; arrays kept from the first could otherwise pass for fresh ones.
    const auto expectAll = [&] {
        MatrixArrays target;
        for (const MultiDrawMatrix& kind : MULTI_DRAW_MATRICES) {
            // The semantic is given in lower case, unlike in the table, to show that matching
            // ignores case.
            const AParameter parameter(VYR_NAME(L"p"), Intern(Lower(kind.Semantic).c_str()),
                                       EParameterType::Matrix, false, 8);
            buffer->ActivateParameter(context, parameter, &target);
        }
        // Begins like a known semantic but goes on after it. It must send nothing, which the count
        // of entries below confirms.
        const AParameter unknown(VYR_NAME(L"p"), VYR_NAME(L"WorldViewMDX"), EParameterType::Matrix, false, 8);
        buffer->ActivateParameter(context, unknown, &target);
        // Has to come before the loops: operator[] adds an empty array for a semantic that was not
        // sent, which would change the count.
        ASSERT_EQ(target.sent.size(), MULTI_DRAW_MATRICES.size());

        const std::pair<std::wstring, glm::dmat4> spaces[] = {
            {L"World", glm::dmat4(1)}, {L"WorldView", view}, {L"WorldViewProj", projection * view}};
        for (const auto& [space, camera] : spaces) {
            for (const std::wstring form : {L"", L"T", L"I", L"IT"}) {
                const std::wstring semantic = space + form + L"MD";
                std::vector<mat4<float>>& sent = target.sent[Lower(semantic)];
                ASSERT_EQ(sent.size(), worlds.size()) << std::string(semantic.begin(), semantic.end());
                for (std::size_t i = 0; i < worlds.size(); ++i) {
                    glm::dmat4 expected = camera * worlds[i];
                    expected = form.starts_with(L'I') ? glm::inverse(expected) : expected;
                    expected = form.ends_with(L'T') ? glm::transpose(expected) : expected;
                    for (int element = 0; element < 16; ++element) {
                        EXPECT_NEAR(sent[i].m[element], glm::value_ptr(expected)[element], 1e-4)
                            << std::string(semantic.begin(), semantic.end()) << " of world " << i
                            << ", element " << element;
                    }
                }
            }
        }
    };
    expectAll();

    // Changes matrix 0 in place after its products have been asked for once. An array remembered
    // from the first round would now be wrong.
    buffer->UpdateWorldMatrix(0, matrix(worlds[0] = glm::inverse(worlds[0])));
    // The three factors differ, so an inverse or a transpose that was left out cannot go
    // unnoticed.
    worlds.push_back(glm::scale(glm::dmat4(1), {2.0, 3.0, 0.5}));
    buffer->AddWorldMatrix(matrix(worlds[1]));
    view = glm::inverse(view);
    // The camera changes as well, so the arrays with a view in them must be worked out anew and
    // not only those of the world.
    context.ViewMatrix(new SharedMatrix(matrix(view)));
    expectAll();
}

using InstanceBuffer = BufferTest;

TEST_F(InstanceBuffer, ReadsTheTransformAtItsOwnField) {
    const AutoPtr<AVertexFormat> format = new VertexFormat;
    // Four floats come before the matrix, so its rows start at float 4 of a record of 20. A reader
    // that took the start of the record would get the tint.
    format->AddField({VYR_NAME(L"tint"), Float4});
    for (const wchar_t* row :
         {L"ZZZZinstancePosMtx0", L"ZZZZinstancePosMtx1", L"ZZZZinstancePosMtx2", L"ZZZZinstancePosMtx3"}) {
        format->AddField({Intern(row), Float4});
    }
    format->SetStdOffsets();
    // 80 words are four records of 20 floats.
    const auto words = Ramp<float>(80);
    const auto buffer = MakeVertices(words, EBufferState::System, format);

    ADevMatrix transform;
    BaseInstanceBuffer(buffer).GetTransform(words.data(), 3, transform);
    // Record 3 starts at 3 * 20 = 60, and its matrix four floats later, at 64.
    EXPECT_EQ(transform, ADevMatrix(&words[64]));
    ScaleAndOffsetInstanceBuffer(buffer).GetTransform(words.data(), 0, transform);
    // The two rows hold 4 to 7 and 8 to 11. The scale 4, 5, 6 goes on the diagonal, the offset 8,
    // 9, 10 into the last row, and the fourth value of the first row, 7, into the corner; 11 is
    // not used.
    EXPECT_EQ(transform, ADevMatrix(4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 6, 0, 8, 9, 10, 7));

    // A record has a transform when the whole of it lies within the record, here just so.
    const AutoPtr<AVertexFormat> shorter = new VertexFormat;
    // Copies the tint and two rows, which makes a record of 12 floats. After the tint there are 8:
    // just enough for scale and offset, too few for the 16 of a full matrix.
    for (int field = 0; field < 3; ++field) {
        shorter->AddField(format->Field(field));
    }
    shorter->SetStdOffsets();
    const auto cut = MakeVertices(words, EBufferState::System, shorter);
    EXPECT_TRUE(BaseInstanceBuffer(buffer).HasTransforms());
    EXPECT_FALSE(BaseInstanceBuffer(cut).HasTransforms());
    EXPECT_TRUE(ScaleAndOffsetInstanceBuffer(cut).HasTransforms());
    // With no buffer there is no record to look into, and the answer is false.
    EXPECT_FALSE(BaseInstanceBuffer().HasTransforms());

    // Without the field, the transform is the whole record.
    const AutoPtr<AVertexFormat> plain = new VertexFormat;
    for (const wchar_t* row : {L"row0", L"row1", L"row2", L"row3"}) {
        plain->AddField({Intern(row), Float4});
    }
    plain->SetStdOffsets();
    const BaseInstanceBuffer whole(MakeVertices(words, EBufferState::System, plain));
    EXPECT_TRUE(whole.HasTransforms());
    whole.GetTransform(words.data(), 1, transform);
    // The record is 16 floats here, so record 1 starts at 16, with no field offset to add.
    EXPECT_EQ(transform, ADevMatrix(&words[16]));
}

} // namespace
} // namespace Vyr::Test
