/*
 * Draws instanced meshes on a diagnostic device that logs its calls as text, and compares those
 * calls, the bindings, sizes, boxes and merged formats with literal values. A mesh pairs a vertex
 * buffer with a buffer of per-instance records, and the fixture has short ways to make both and to
 * fetch the draw calls. The derived fixture adds a mesh whose records are edited in an array and
 * reach the stream through Commit, so its tests edit, commit and then read back or draw.
 */
#include "geometry/MeshFixture.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/DynamicInstancedMesh.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EVertexFieldType;
using EPrimitiveType::LineList, EPrimitiveType::PointList, EPrimitiveType::TriangleList;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class InstancedMeshes : public MeshTest {
protected:
    // Each offset becomes one record, a matrix of sixteen floats; an empty list gives a buffer
    // whose stream holds no records.
    BaseInstanceBuffer* Moved(const std::vector<vec2<float>>& offsets) {
        return new BaseInstanceBuffer(NewStream(mDevice, NewMatrixFormat(), Translations(offsets)));
    }

    /// Of four triangles over (0, 0) to (11, 1).
    AutoPtr<InstancedMesh> MakeInstanced(BaseInstanceBuffer* instances) {
        return new InstancedMesh(TriangleList, MakeZigzag(12), nullptr, instances);
    }

    // Start and count are in primitives, and a count of 0 runs to the end: start 1 of four
    // triangles begins at vertex 3 and covers 3 triangles. Taking the calls also empties the log,
    // so successive uses do not see each other's draws.
    std::vector<std::string> DrawCalls(IRenderGeom& mesh, int start = 0, int count = 0) {
        mesh.Draw(*mContext, 0, start, count);
        return TakeCalls(mDevice, "Draw");
    }

    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

TEST_F(InstancedMeshes, DrawARangeOfEveryInstanceInOneCall) {
    const AutoPtr<InstancedMesh> mesh = MakeInstanced(Moved({{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_THAT(DrawCalls(*mesh), ElementsAre("DrawInstanced(4, 3, 0, 4, 0)"));
    EXPECT_THAT(DrawCalls(*mesh, 1), ElementsAre("DrawInstanced(4, 3, 3, 3, 0)"));
    EXPECT_EQ(mesh->ConstantsPerInstance(), 16);

    // There are three ways to have no instances: a stream of zero records, a buffer without a
    // stream, and no buffer. The null comes last, because the checks after the loop look at the
    // mesh as that round leaves it.
    for (BaseInstanceBuffer* none :
         {Moved({}), new BaseInstanceBuffer, static_cast<BaseInstanceBuffer*>(nullptr)}) {
        mesh->InstanceBuffer(none);
        EXPECT_THAT(DrawCalls(*mesh), IsEmpty());
    }
    EXPECT_EQ(mesh->ConstantsPerInstance(), 0);
    EXPECT_EQ(mesh->SizeInMemory(EMemoryScope::All), mesh->VertexBuffer()->SizeInMemory(EMemoryScope::All))
        << "no records";
}

TEST_F(InstancedMeshes, ADrawLeavesBindingsAndMarksAsItFoundThem) {
    // These buffers are bound by hand so that the draw has something to restore. On a bare device,
    // a draw that merely unbound its own streams would pass.
    const AutoPtr<SimpleMesh> earlier = MakeMesh(LineList, 2, {0, 1});
    ASSERT_TRUE(earlier->VertexBuffer()->Activate(*mContext) && earlier->IndexBuffer()->Activate(*mContext));
    const AutoPtr<InstancedMesh> mesh = MakeInstanced(Moved({{0, 0}}));
    AVertexBuffer* records = mesh->InstanceBuffer()->Buffer();
    // The records enter the draw marked and must stay so, while the vertices enter unmarked. A
    // draw that cleared both marks at its end, or left both set, would fail one of the last two
    // checks.
    records->State(records->State() | EResourceState::InUse);

    EXPECT_EQ(DrawCalls(*mesh).size(), 1u);
    EXPECT_EQ(mDevice->BoundVertexFormat(), earlier->VertexFormat());
    EXPECT_EQ(mDevice->BoundIndexBuffer(), earlier->IndexBuffer());
    EXPECT_EQ(mDevice->BoundVertexBufferCount(), 1);
    EXPECT_EQ(mDevice->BoundVertexBuffer(0), earlier->VertexBuffer());
    EXPECT_TRUE(HasAny(records->State(), EResourceState::InUse));
    EXPECT_FALSE(HasAny(mesh->VertexBuffer()->State(), EResourceState::InUse));
}

// While they are bound for the draw, the vertices and the records are marked in use, so that paging leaves
// them be.
TEST_F(InstancedMeshes, MarkTheirBuffersInUseWhileTheyAreBound) {
    // Notes whether the in-use mark is set when the buffer is asked for its start offset. Binding
    // asks for it in the middle of the draw; once the draw returns, the mark is gone and there is
    // nothing left to see.
    struct Watched : Devices::VertexBuffer {
        // The stride counts floats, so 36 words at three per position make 12 vertices, and the
        // sixteen words of one matrix make one record.
        Watched(AVirtualDevice* device, AVertexFormat* format, const Floats& words)
            : Devices::VertexBuffer(format, std::ssize(words) / format->Stride(), 0, words.data(), {},
                                    EAccessFlags::ReadWrite, EBufferState::System, device, true) {}
        int StartOffset(int stream) const override {
            inUse = HasAny(State(), EResourceState::InUse);
            return Devices::VertexBuffer::StartOffset(stream);
        }
        mutable bool inUse = false;
    };
    const AutoPtr<AVertexFormat> matrix = NewMatrixFormat();
    const AutoPtr<Watched> vertices =
        new Watched(mDevice, AcquireFormat(mDevice, EVertexFormat::Position), Floats(36));
    const AutoPtr<Watched> records = new Watched(mDevice, matrix, Translations({{0, 0}}));
    const AutoPtr<InstancedMesh> mesh =
        new InstancedMesh(TriangleList, vertices, nullptr, new BaseInstanceBuffer(records));
    EXPECT_EQ(DrawCalls(*mesh).size(), 1u);
    EXPECT_TRUE(vertices->inUse);
    EXPECT_TRUE(records->inUse);
    EXPECT_FALSE(HasAny(vertices->State(), EResourceState::InUse) ||
                 HasAny(records->State(), EResourceState::InUse));
}

// The vertices and the records are bound each from its own start.
TEST_F(InstancedMeshes, BindTheirStreamsFromTheirStarts) {
    const AutoPtr<InstancedMesh> mesh = MakeInstanced(Moved({{0, 0}, {1, 0}}));
    // The starts differ, 3 and 1, so that swapped offsets would show in the last two numbers of
    // the binding call.
    mesh->VertexBuffer()->StartOffset(0, 3);
    mesh->InstanceBuffer()->Buffer()->StartOffset(0, 1);
    TakeCalls(mDevice);
    mesh->Draw(*mContext, 0);
    EXPECT_THAT(TakeCalls(mDevice, "SetVertexBuffers"),
                ElementsAre("SetVertexBuffers(2, ptr, ptr, 3, 1)", "SetVertexBuffers(0)"));
}

TEST_F(InstancedMeshes, DrawNothingWhileTheDeviceRefusesTheirIndices) {
    // Three indices make one triangle, which tells the indexed draw from an unindexed one of four
    // triangles.
    const AutoPtr<InstancedMesh> mesh =
        new InstancedMesh(TriangleList, MakeZigzag(12), NewIndices(mDevice, {0, 1, 2}), Moved({{0, 0}}));
    Diag(mDevice).FailCalls("CreateIndexBufferObject");
    EXPECT_THAT(DrawCalls(*mesh), IsEmpty());
    Diag(mDevice).FailCalls("CreateIndexBufferObject", false);
    EXPECT_THAT(DrawCalls(*mesh), ElementsAre("DrawInstanced(4, 1, 0, 1, 0)"));
}

TEST_F(InstancedMeshes, RecordsMoveToTheDeviceOnlyIfItWantsThem) {
    const AutoPtr<InstancedMesh> mesh = MakeInstanced(Moved({{0, 0}}));
    const AutoPtr<ADrawContext> unwilling =
        new ADrawContext(CreateDiagDevice({.caps = {.instanceDataOnDevice = false}}));
    // The unwilling device has to draw first, while the records still lie in system memory; the
    // willing one moves them for good.
    mesh->Draw(*unwilling, 0);
    EXPECT_FALSE(mesh->InstanceBuffer()->Buffer()->IsHwBuffer());
    mesh->Draw(*mContext, 0);
    EXPECT_TRUE(mesh->InstanceBuffer()->Buffer()->IsHwBuffer());
}

TEST_F(InstancedMeshes, TheMergedFormatTakesFromTheInstancesWhatTheyProvide) {
    using enum EVertexFieldUsage;
    const AutoPtr<AVertexBuffer> positions = MakeZigzag(1);
    AVertexFormat* const otherFields = NewFormat({{Tangent, Float1},
                                                  {TexCoordUsage(1), Float1},
                                                  {TexCoordUsage(2), Float1},
                                                  {Intern(L"age"), Float1}});
    (*otherFields)[1].InstanceCount(1); // A step of the vertices' own is not kept.
    const AutoPtr<AVertexBuffer> others = NewStream(mDevice, otherFields, {0, 0, 0, 0});
    AVertexBuffer* const streams[] = {positions, others};
    // Set 2 displaces the vertices' set 2 and set 6 displaces their tangent, but the named fields
    // stay side by side because age and mass are different names.
    AVertexFormat* perInstance =
        NewFormat({{TexCoordUsage(2), Float1}, {TexCoordUsage(6), Float1}, {Intern(L"mass"), Float1}});
    const AutoPtr<InstancedMesh> mesh =
        new InstancedMesh(PointList, mDevice->Caches().Buffers().Acquire(streams, 2), nullptr,
                          new BaseInstanceBuffer(NewStream(mDevice, perInstance, {0, 0, 0})));

    using Place = std::tuple<EVertexFieldUsage, int, int>; // With stream and instance step.
    const auto placesOf = [](const InstancedMesh& instanced) {
        std::vector<Place> places;
        for (const VertexField& field : instanced.MergedVertexFormat()->Fields()) {
            places.emplace_back(field.FieldUsage(), field.StreamIndex(), field.InstanceCount());
        }
        return places;
    };
    // Fields of the vertices get step 0 and fields of the records step 1. Set 1 ends at 0 although
    // its own format asked for 1, and the records follow the two vertex streams as stream 2.
    EXPECT_THAT(placesOf(*mesh), UnorderedElementsAre(Place(Position, 0, 0), Place(TexCoordUsage(1), 1, 0),
                                                      Place(Named, 1, 0), Place(TexCoordUsage(2), 2, 1),
                                                      Place(TexCoordUsage(6), 2, 1), Place(Named, 2, 1)));

    // Set 7 stands in for the binormal alone; other fields leave the tangent alone.
    const AutoPtr<AVertexBuffer> frames =
        NewStream(mDevice, NewFormat({{Tangent, Float1}, {Binormal, Float1}}), {0, 0});
    AVertexBuffer* const framed[] = {positions, frames};
    const AutoPtr<InstancedMesh> other = new InstancedMesh(
        PointList, mDevice->Caches().Buffers().Acquire(framed, 2), nullptr,
        new BaseInstanceBuffer(NewStream(mDevice, NewFormat({{TexCoordUsage(7), Float1}}), {0})));
    EXPECT_THAT(placesOf(*other), UnorderedElementsAre(Place(Position, 0, 0), Place(Tangent, 1, 0),
                                                       Place(TexCoordUsage(7), 2, 1)));

    // The instances' tangent stands in for the vertices' set 6 too; a colour of another index is another
    // input.
    AVertexFormat* const sets = NewFormat({{TexCoordUsage(6), Float1}, {Color, Float1}});
    (*sets)[1].UsageIndex(1);
    const AutoPtr<AVertexBuffer> sixth = NewStream(mDevice, sets, {0, 0});
    AVertexBuffer* const withSets[] = {positions, sixth};
    const AutoPtr<InstancedMesh> third = new InstancedMesh(
        PointList, mDevice->Caches().Buffers().Acquire(withSets, 2), nullptr,
        new BaseInstanceBuffer(NewStream(mDevice, NewFormat({{Tangent, Float1}, {Color, Float1}}), {0, 0})));
    EXPECT_THAT(placesOf(*third), UnorderedElementsAre(Place(Position, 0, 0), Place(Color, 1, 0),
                                                       Place(Tangent, 2, 1), Place(Color, 2, 1)));

    // Without vertices the records are the first stream.
    const AutoPtr<InstancedMesh> bare = new InstancedMesh(
        PointList, nullptr, nullptr,
        new BaseInstanceBuffer(NewStream(mDevice, NewFormat({{TexCoordUsage(2), Float1}}), {0})));
    EXPECT_THAT(placesOf(*bare), ElementsAre(Place(TexCoordUsage(2), 0, 1)));
}

TEST_F(InstancedMeshes, DeriveOnlyWhatTheInstancesDoNotProvide) {
    const AutoPtr<InstancedMesh> mesh = MakeInstanced(Moved({{0, 0}}));
    // A normal and set 2 are asked for. The records already bring set 2, so the vertices gain the
    // normal and nothing else.
    EXPECT_TRUE(
        mesh->ComputeMissingVertexData(AcquireFormat(mDevice, EVertexFormat::Normal | TexCoordBit(2)), 0));
    EXPECT_EQ(mesh->VertexFormat()->FormatBits(), EVertexFormat::Position | EVertexFormat::Normal);
    EXPECT_TRUE(mesh->MergedVertexFormat()->Contains(EVertexFieldUsage::Normal));
    EXPECT_TRUE(mesh->ComputeMissingVertexData(AcquireFormat(mDevice, EVertexFormat::Normal), 0))
        << "nothing is missing";
    EXPECT_FALSE(MakeInstanced(nullptr)->ComputeMissingVertexData(mesh->VertexFormat(), 0));
}

TEST_F(InstancedMeshes, TheModelBoxCoversAllInstancesAndStaysUntilItIsEmptied) {
    // The vertices span 0 to 11 in x and 0 to 1 in y. Moved by (10, 0) they end at x 21; moved by
    // (-10, 5) they start at x -10 and reach y 6.
    const AutoPtr<InstancedMesh> mesh = MakeInstanced(Moved({{10, 0}, {-10, 5}}));
    // New instances leave the measured box as it was. Storing an empty box makes the next query
    // measure again, here from (1, 1) to (12, 2).
    mesh->InstanceBuffer(Moved({{1, 1}}));
    EXPECT_EQ(mesh->ModelBox(), Box3(-10, 0, 0, 21, 6, 0));
    mesh->ModelBox(Box3());
    EXPECT_EQ(mesh->ModelBox(), Box3(1, 1, 0, 12, 2, 0));

    // A record is seven floats, the scale in the first field and the offset in the second. Scale 2
    // and offset (0, 0, 5) take the corner (11, 1, 0) to (22, 2, 5).
    const auto records = [&](const Floats& words) {
        return NewStream(mDevice, NewFormat({{TexCoordUsage(2), Float4}, {TexCoordUsage(3), Float3}}), words);
    };
    EXPECT_EQ(MakeInstanced(new ScaleAndOffsetInstanceBuffer(records({2, 2, 2, 1, 0, 0, 5})))->ModelBox(),
              Box3(0, 0, 5, 22, 2, 5));
    // Seven floats hold no matrix.
    EXPECT_EQ(MakeInstanced(new BaseInstanceBuffer(records(Floats(7))))->ModelBox(), Box3(0, 0, 0, 11, 1, 0));
}

TEST_F(InstancedMeshes, CopiesDifferInWhatTheyTakeAlong) {
    const AutoPtr<InstancedMesh> mesh = MakeInstanced(Moved({{0, 0}, {1, 0}}));
    AVertexFormat* other = NewMatrixFormat();
    mesh->OverrideInstanceFormat(other);

    // Twelve vertices of three floats, and two records of sixteen.
    EXPECT_EQ(mesh->SizeInMemory(EMemoryScope::System), 12 * 12u + 2 * 64u);
    const AutoPtr<InstancedMesh> copy = new InstancedMesh(*mesh);
    // The copy constructor leaves the overriding format behind, while the assignment below takes
    // it along.
    EXPECT_NE(copy->InstanceFormat(), other);
    EXPECT_THAT(DrawCalls(*copy), ElementsAre("DrawInstanced(4, 2, 0, 4, 0)"));
    *copy = *mesh;
    EXPECT_EQ(copy->InstanceFormat(), other);
    EXPECT_FALSE(InterfaceCast<InstancedMesh>(AutoPtr(mesh->Clone()).Get()));
}

class DynamicInstancedMeshes : public InstancedMeshes {
protected:
    static Floats Uploaded(const InstancedMesh& mesh) { return WordsIn(mesh.InstanceBuffer()->Buffer()); }

    // Three instances of two constants each, so constant c of instance i has the flat index 2 * i
    // + c; constant 1 of instance 2 is the sixth float.
    AutoPtr<DynamicInstancedMesh> mMesh = new DynamicInstancedMesh(
        TriangleList, MakeZigzag(3), nullptr, NewFormat({{TexCoordUsage(2), Float2}}), 3);
};

TEST_F(DynamicInstancedMeshes, CommitUploadsOnlyDirtyConstants) {
    EXPECT_TRUE(mMesh->ConstantsDirty()) << "nothing is uploaded yet";
    EXPECT_THAT(DrawCalls(*mMesh), IsEmpty());
    mMesh->ConstantAt(2, 1, 7.0f);
    mMesh->Commit(*mContext);
    EXPECT_THAT(Uploaded(*mMesh), ElementsAre(0, 0, 0, 0, 0, 7));
    EXPECT_THAT(DrawCalls(*mMesh), ElementsAre("DrawInstanced(4, 3, 0, 1, 0)"));

    const AVertexBuffer* stream = mMesh->InstanceBuffer()->Buffer();
    // Writing through the returned reference does not mark the constants dirty, so this commit
    // uploads nothing. The 1 waits in the array and goes up with the next marked change, the
    // SetInstance below.
    mMesh->ConstantAt(0) = 1;
    mMesh->Commit(*mContext);
    EXPECT_THAT(Uploaded(*mMesh), ElementsAre(0, 0, 0, 0, 0, 7));
    mMesh->SetInstance(1, Floats{3, 4}.data());
    mMesh->Commit(*mContext);
    EXPECT_THAT(Uploaded(*mMesh), ElementsAre(1, 0, 3, 4, 0, 7));
    mMesh->ConstantAt(3, 5.0f);
    mMesh->Commit(*mContext);
    EXPECT_THAT(Uploaded(*mMesh), ElementsAre(1, 0, 3, 5, 0, 7));
    mMesh->ConstantAt(2, 0, 6.0f);
    mMesh->Commit(*mContext);
    EXPECT_THAT(Uploaded(*mMesh), ElementsAre(1, 0, 3, 5, 6, 7));
    EXPECT_EQ(mMesh->InstanceBuffer()->Buffer(), stream);
    EXPECT_FALSE(mMesh->ConstantsDirty());
    // Three vertices of three floats and the stream of three records of two, wherever they are, and the array
    // that the records come from.
    EXPECT_EQ(mMesh->SizeInMemory(EMemoryScope::All), 36u + 24u + 24u);
    EXPECT_EQ(mMesh->SizeInMemory(EMemoryScope::System), 24u) << "the others are on the device";

    // Clearing also marks the constants dirty; without that, the commit would leave the old values
    // in the stream.
    mMesh->ClearConstants();
    mMesh->Commit(*mContext);
    EXPECT_THAT(Uploaded(*mMesh), ElementsAre(0, 0, 0, 0, 0, 0));
}

TEST_F(DynamicInstancedMeshes, AdoptTheRecordsOfABufferAndCopyThemOnAssignment) {
    const AutoPtr<DynamicInstancedMesh> adopter =
        new DynamicInstancedMesh(TriangleList, MakeZigzag(3), nullptr, Moved({{1, 2}, {3, 4}}));
    EXPECT_FALSE(adopter->ConstantsDirty());
    *mMesh = *adopter;
    const AutoPtr<DynamicInstancedMesh> copy = new DynamicInstancedMesh(*adopter);
    adopter->ClearConstants();
    for (DynamicInstancedMesh* mesh : {mMesh.Get(), copy.Get()}) {
        EXPECT_EQ(mesh->InstanceCount(), 2);
        // Constant 13 is the y offset in a matrix of sixteen floats, so the instance moved by (3,
        // 4) holds 4 there.
        EXPECT_EQ(mesh->ConstantAt(1, 13), 4);
    }

    // The stream is cut to one record without the mesh being told, and the commit brings both
    // records back.
    mMesh->InstanceBuffer()->Buffer()->VertexCount(1);
    mMesh->Commit(*mContext);
    EXPECT_EQ(Uploaded(*mMesh), Translations({{1, 2}, {3, 4}}));

    // The constants mirror the records as they lie in the stream, whatever format overrides theirs.
    mMesh->OverrideInstanceFormat(NewFormat({{TexCoordUsage(2), Float2}}));
    // This leaves a change pending, which the records of the new buffer replace along with its
    // dirty mark. The constants per instance then follow the record, 16 floats, and not the 2 of
    // the overriding format.
    mMesh->ConstantAt(0, 1.0f);
    mMesh->InstanceBuffer(Moved({{5, 6}, {7, 8}}));
    EXPECT_EQ(mMesh->ConstantsPerInstance(), 16);
    EXPECT_EQ(mMesh->ConstantAt(1, 13), 8);
    EXPECT_FALSE(mMesh->ConstantsDirty()) << "they are the records";
}

TEST_F(DynamicInstancedMeshes, AFormatOfSeveralStreamsDrawsNothing) {
    AVertexFormat* format = NewMatrixFormat();
    // The records have to lie in one stream, so a format split over several yields no buffer, and
    // Commit and Draw must cope without one.
    format->ToMultiStream();
    mMesh = new DynamicInstancedMesh(TriangleList, MakeZigzag(3), nullptr, format, 2);
    mMesh->Commit(*mContext);
    EXPECT_FALSE(mMesh->InstanceBuffer()->Buffer());
    EXPECT_FALSE(mMesh->MergedVertexFormat()) << "there are no records to merge";
    EXPECT_THAT(DrawCalls(*mMesh), IsEmpty());
}

TEST_F(DynamicInstancedMeshes, NoInstancesDrawNothing) {
    // The default mesh lacks vertices as well as instances. The loop supplies vertices and leaves
    // the count at fault, and a negative count is taken as 0.
    mMesh = new DynamicInstancedMesh;
    mMesh->Commit(*mContext);
    EXPECT_EQ(mMesh->InstanceCount(), 0);
    EXPECT_THAT(DrawCalls(*mMesh), IsEmpty());
    for (const int count : {0, -2}) {
        mMesh = new DynamicInstancedMesh(TriangleList, MakeZigzag(3), nullptr,
                                         NewFormat({{TexCoordUsage(2), Float2}}), count);
        mMesh->Commit(*mContext);
        EXPECT_EQ(mMesh->InstanceCount(), 0);
        EXPECT_THAT(DrawCalls(*mMesh), IsEmpty()) << count;
    }
}

} // namespace
} // namespace Vyr::Test
