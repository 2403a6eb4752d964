/*
 * Builds multi meshes from named vertex streams and sub-geometries and checks the instances that
 * they hand out for a required format. An acquire matches each required field to a stream by usage
 * and name, binds the streams found together with one sub-geometry, and lists the instance so that
 * a like request finds it again. While an instance is listed, the mesh keeps what that instance
 * uses, so tests take instances out before they swap or remove such streams. A box given with a
 * stream has to stay with that stream through copies, removals and replacements.
 */
#include "geometry/MeshFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/MultiMesh.h"
#include "vyr/system/caches/ResourceCache.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EVertexFieldType;
using EPrimitiveType::LineStrip, EPrimitiveType::TriangleList;
using enum EVertexFieldUsage;
using testing::ElementsAre;

class MultiMeshes : public MeshTest {
protected:
    // The order matters, since the tests use these positions: uv is stream 0 and xyz stream 1,
    // faces is sub-geometry 0 and outline 1. The outline has no indices and draws the vertices in
    // their own order.
    MultiMeshes() {
        mMesh->AddVertexStream(mUVs, Intern(L"uv"));
        mMesh->AddVertexStream(mPositions, Intern(L"xyz"));
        mMesh->AddSubGeom(NewIndices(mDevice, {0, 1, 2, 2, 1, 3}), TriangleList, Intern(L"faces"));
        mMesh->AddSubGeom(nullptr, LineStrip, Intern(L"outline"));
    }

    AutoPtr<GeomInstance> Acquire(const std::vector<VertexField>& fields, int subGeom = 0) {
        return mMesh->AcquireGeomInstance(nullptr, AutoPtr(NewFormat(fields)), subGeom);
    }

    // Eight floats are four texture coordinates, one for each of the four positions below.
    const AutoPtr<AVertexBuffer> mUVs = MakeVertices(TexCoordBit(0), Floats(8));
    const AutoPtr<AVertexBuffer> mPositions = MakeZigzag(4);
    const AutoPtr<MultiMesh> mMesh = new MultiMesh(mDevice);
};

TEST_F(MultiMeshes, AnInstanceHasJustTheStreamsThatItsFormatNeeds) {
    const AutoPtr<GeomInstance> instance = Acquire({{Position, Float3}});
    ASSERT_EQ(instance->VertexBuffer()->StreamCount(), 1);
    EXPECT_EQ((*instance->VertexBuffer())[0], mPositions);
    // No box was given, so it is measured from the four zigzag vertices, which run from 0 to 3 in
    // x and from 0 to 1 in y.
    EXPECT_EQ(instance->ModelBox(), Box3(0, 0, 0, 3, 1, 0));
    EXPECT_EQ(instance->PrimitiveCount(), 2);
    EXPECT_FALSE(InterfaceCast<SimpleMesh>(instance.Get()));
    EXPECT_TRUE(InterfaceCast<IConsolidateableGeom>(instance.Get()));

    // A request fails as a whole when one field has no stream, the sub-geometry does not exist or
    // there is no format. Failed requests add nothing to the list, so the count below stays at 1.
    EXPECT_FALSE(Acquire({{Position, Float3}, {Normal, Float3}}));
    EXPECT_FALSE(Acquire({{Position, Float3}}, 2));
    EXPECT_FALSE(mMesh->AcquireGeomInstance(nullptr, nullptr, 0));
    EXPECT_EQ(mMesh->GeomInstanceCount(), 1);
}

TEST_F(MultiMeshes, AFieldThatNamesAStreamReadsItUnderItsOwnUsage) {
    const AutoPtr<GeomInstance> instance =
        Acquire({{Position, Float3}, {TexCoordUsage(3), Float2, -1, 0, Intern(L"uv")}});
    // The name picks the stream, although its own field has usage index 0; the instance's format
    // then presents it as index 3. The stream itself is shared, not converted.
    EXPECT_EQ(instance->VertexBuffer()->GetSubBuffer(TexCoordUsage(3)), mUVs);
    EXPECT_EQ(instance->VertexFormat()->Offset(TexCoordUsage(3)), 0);

    mMesh->AddVertexStream(MakeVertices(TexCoordBit(0), Floats(8)), Intern(L"detail"));
    // Without a name, the first stream with the usage wins. With a name, that must match too, so
    // an unknown one gives -1 even though two streams have the usage.
    EXPECT_EQ(mMesh->IndexOfVertexStream(TexCoord, nullptr), 0);
    EXPECT_EQ(mMesh->IndexOfVertexStream(TexCoord, Intern(L"detail")), 2);
    EXPECT_EQ(mMesh->IndexOfVertexStream(TexCoord, Intern(L"other")), -1);
    // A named usage is looked up by name alone, whatever the stream's own usage; without a name
    // there is nothing to go by.
    EXPECT_EQ(mMesh->IndexOfVertexStream(Named, Intern(L"xyz")), 1);
    EXPECT_EQ(mMesh->IndexOfVertexStream(Named, nullptr), -1);
    EXPECT_EQ(mMesh->IndexOfIndirectStream(Named, nullptr), -1);

    // A named field goes by its field's name where it has one, and else by its usage's.
    for (UString* const fieldName : {Intern(L"xyz"), static_cast<UString*>(nullptr)}) {
        // In the first pass the usage is named "elsewhere", which is no stream, so finding one
        // proves that the field's name comes first. In the second pass the usage's name is all
        // there is.
        const AutoPtr<GeomInstance> named =
            Acquire({{fieldName ? Intern(L"elsewhere") : Intern(L"xyz"), Float3, fieldName}});
        ASSERT_TRUE(named) << (fieldName != nullptr);
        EXPECT_EQ((*named->VertexBuffer())[0], mPositions);
        mMesh->RemoveGeomInstance(named);
    }
    // Of two streams under one name, the usage chooses.
    mMesh->AddVertexStream(MakeVertices(TexCoordBit(0), Floats(8)), Intern(L"xyz"));
    // Streams 1 and 3 are now both called xyz. Texture coordinates single out stream 3, while a
    // named usage cannot tell them apart and takes the first.
    EXPECT_EQ(mMesh->IndexOfVertexStream(TexCoord, Intern(L"xyz")), 3);
    EXPECT_EQ(mMesh->IndexOfVertexStream(Named, Intern(L"xyz")), 1);
}

TEST_F(MultiMeshes, AnInstanceIsFoundAgainByFormatObjectSubGeometryAndName) {
    const AutoPtr<AVertexFormat> format = NewFormat({{Position, Float3}});
    UString* const name = Intern(L"shaded");
    const AutoPtr<GeomInstance> first = mMesh->AcquireGeomInstance(name, format, Intern(L"faces"));
    // Sub-geometry 0 is the one called faces, so asking by index finds the same instance as asking
    // by name.
    EXPECT_EQ(mMesh->AcquireGeomInstance(name, format, 0), first);
    // A null instance name matches an instance of any name, as long as format and sub-geometry
    // agree.
    EXPECT_EQ(mMesh->AcquireGeomInstance(nullptr, format, 0), first);
    EXPECT_EQ(mMesh->AcquireGeomInstance(name), first);

    // Each of these differs from the first in one respect: the name, the sub-geometry, or the
    // format object. The last has equal fields, but formats are compared as objects, so it is a
    // new instance.
    const AutoPtr<GeomInstance> others[] = {mMesh->AcquireGeomInstance(Intern(L"flat"), format, 0),
                                            mMesh->AcquireGeomInstance(name, format, 1),
                                            Acquire({{Position, Float3}})};
    EXPECT_EQ(mMesh->GeomInstanceCount(), 4);
    EXPECT_EQ(mMesh->AcquireGeomInstance(nullptr), nullptr) << "no instance goes by no name";
    mMesh->RemoveGeomInstance(first);
    // Of the two instances called shaded, the one on sub-geometry 1 is left, so the name now leads
    // to it.
    EXPECT_EQ(mMesh->AcquireGeomInstance(name), others[1]);
}

// A stream of several fields, asked for by one of them under the stream's name, comes whole; that field takes
// the name, the others keep their own.
TEST_F(MultiMeshes, AStreamOfSeveralFieldsBringsThemAllUnderTheRequiredName) {
    const AutoPtr<MultiMesh> mesh = new MultiMesh(mDevice);
    UString* const name = Intern(L"both");
    // Eighteen floats are three vertices of a position and a normal each.
    mesh->AddVertexStream(MakeVertices(EVertexFormat::Position | EVertexFormat::Normal, Floats(18)), name);
    mesh->AddSubGeom(NewIndices(mDevice, {0, 1, 2}), TriangleList, nullptr);
    const AutoPtr<GeomInstance> instance =
        mesh->AcquireGeomInstance(nullptr, AutoPtr(NewFormat({{Normal, Float3, -1, 0, name}})), 0);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->VertexBuffer()->StreamCount(), 1);
    EXPECT_EQ((*instance->VertexBuffer())[0], mesh->VertexStream(0));
    const AVertexFormat& format = *instance->VertexFormat();
    ASSERT_EQ(format.FieldCount(), 2);
    EXPECT_EQ(format.Field(0).FieldUsage(), Position);
    EXPECT_EQ(format.Field(0).FieldName(), nullptr);
    EXPECT_EQ(format.Field(1).FieldUsage(), Normal);
    EXPECT_EQ(format.Field(1).FieldName(), name);
    // Offsets count floats, not bytes, so the normal comes at 3, right after the position's three.
    EXPECT_EQ(std::pair(format.Field(0).Offset(), format.Field(1).Offset()), std::pair(0, 3));
}

// An instance answers to the required fields and the parent that it is given, made on its own or assigned.
TEST_F(MultiMeshes, AnInstanceAnswersToTheFieldsAndParentItIsGiven) {
    const AutoPtr<GeomInstance> instance = Acquire({{Position, Float3}});
    const AutoPtr<AVertexFormat> other = NewFormat({{Position, Float3}});
    // The mesh finds instances by the format object that they hold, so exchanging that object
    // changes which request leads here.
    instance->RequiredFields(other);
    EXPECT_EQ(mMesh->AcquireGeomInstance(nullptr, other, 0), instance.Get());

    const AutoPtr<MultiMesh> parent = new MultiMesh(mDevice);
    // An instance made on its own knows its parent but has no buffers until something is assigned
    // to it.
    const AutoPtr<GeomInstance> alone = new GeomInstance(parent);
    EXPECT_EQ(alone->ParentMesh(), parent.Get());
    EXPECT_EQ(alone->VertexBuffer(), nullptr);
    *alone = *instance;
    EXPECT_EQ(alone->ParentMesh(), mMesh.Get());
    EXPECT_EQ(alone->RequiredFields(), other.Get());
    EXPECT_EQ(alone->VertexBuffer(), instance->VertexBuffer());
    // The stamp must go to the parent set last, not to the one taken over by the assignment
    // before.
    alone->ParentMesh(parent);
    alone->StampSubResource(0, 9);
    EXPECT_EQ(std::pair(parent->FrameStamp(), mMesh->FrameStamp() == 9), std::pair(9, false));
}

TEST_F(MultiMeshes, WhatAnInstanceUsesStays) {
    const AutoPtr<GeomInstance> instance = Acquire({{Position, Float3}});
    // A copy lists the instance too, and so keeps what it uses.
    const AutoPtr<MultiMesh> copy = new MultiMesh(*mMesh);
    EXPECT_EQ(copy->GeomInstanceAt(0), instance.Get());
    EXPECT_TRUE(copy->IsSubGeomUsed(copy->SubGeom(0)));
    // The set is still empty here; it is refused now because of the instance and filled and
    // accepted further down.
    const AutoPtr<VertexBufferSet> replacement = new VertexBufferSet(mDevice, nullptr, 1);
    mMesh->VertexStreams(replacement);
    mMesh->RemoveVertexStream(mPositions);
    mMesh->RemoveSubGeom(mMesh->SubGeom(0));
    // Neither the exchange nor the removals took effect, because the instance uses the positions
    // and the faces. Refusal is silent, so the counts are what tells.
    EXPECT_EQ(mMesh->VertexStreamCount(), 2);
    EXPECT_EQ(mMesh->SubGeomCount(), 2);

    // The instance uses neither the outline nor the texture coordinates, so these can go while it
    // is listed.
    mMesh->RemoveSubGeom(mMesh->SubGeom(Intern(L"outline")));
    mMesh->RemoveVertexStream(mUVs);
    EXPECT_FALSE(mMesh->SubGeom(1));
    // With the uv stream gone the positions move from index 1 to 0, so a stream index must not be
    // kept across a removal.
    EXPECT_EQ(mMesh->IndexOfVertexStream(Position, Intern(L"xyz")), 0);
    EXPECT_EQ(Acquire({{Position, Float3}})->ModelBox(), instance->ModelBox());

    // Once no instance is left, a new set takes the place of the streams, with the box it is given.
    mMesh->ClearGeomInstances();
    const Box3 given(-1, -1, -1, 1, 1, 1);
    replacement->Add(mPositions, Intern(L"xyz"));
    mMesh->VertexStreams(replacement, &given);
    EXPECT_EQ(mMesh->VertexStreams(), replacement.Get());
    EXPECT_EQ(mMesh->VertexStream(Position, nullptr), mPositions.Get());
    EXPECT_EQ(mMesh->VertexStream(TexCoord, nullptr), nullptr);
    // The box given with the set wins over measuring, which would have yielded 0 to 3 in x.
    EXPECT_EQ(Acquire({{Position, Float3}})->ModelBox(), given);

    mMesh->ClearGeomInstances();
    mMesh->ClearVertexStreams();
    EXPECT_EQ(mMesh->VertexStreamCount(), 0);
    EXPECT_FALSE(Acquire({{Position, Float3}}));
    mMesh->RemoveVertexStream(mPositions);
    EXPECT_EQ(mMesh->VertexStreamCount(), 0) << "nothing to take out";
}

// As a device resource, a multi mesh answers for its streams and the indices of its sub-geometries, and an
// instance for what it binds; an instance's stamp reaches the multi mesh too.
TEST_F(MultiMeshes, AnswerForEveryBufferTheyHold) {
    const AutoPtr<AVertexBuffer> indirect = NewStream(mDevice, NewFormat({{Position, Int1}}), Floats(6));
    mMesh->AddIndirectStream(indirect, nullptr);
    // Uvs 32 bytes, positions 48, indirect indices 24 and sub-geometry indices 24.
    EXPECT_EQ(mMesh->SizeInMemory(EMemoryScope::System), 128u);
    // Nothing has been drawn yet, so no buffer takes up device memory.
    EXPECT_EQ(mMesh->SizeInMemory(EMemoryScope::Device), 0u);

    const AutoPtr<GeomInstance> instance = Acquire({{Position, Float3}});
    // The instance binds the positions with 48 bytes, the indirect indices with 24 and the faces'
    // indices with 24, together 96. The texture coordinates are not part of it.
    EXPECT_EQ(instance->SizeInMemory(EMemoryScope::System), 96u);
    instance->StampSubResource(0, 7);
    EXPECT_EQ(instance->VertexBuffer()->FrameStamp(), 7);
    EXPECT_EQ(instance->IndexBuffer()->FrameStamp(), 7);
    EXPECT_EQ(mMesh->FrameStamp(), 7);

    // The indirect streams stay while an instance uses them.
    const AutoPtr<VertexBufferSet> others = new VertexBufferSet(mDevice, nullptr, 1);
    mMesh->IndirectStreams(others);
    // Both the exchange and the removal are refused, just as with the vertex streams.
    EXPECT_NE(mMesh->IndirectStreams(), others.Get());
    mMesh->RemoveIndirectStream(indirect);
    EXPECT_EQ(mMesh->IndirectStreamCount(), 1);

    EXPECT_TRUE(mMesh->OnDeviceLost() && mMesh->OnDeviceDispose() && mMesh->OnDeviceRestored());
    // Losing and restoring the device leaves the system copies alone, whereas DisposeResource
    // below empties the buffers themselves, as the indirect stream's own size shows.
    EXPECT_EQ(mMesh->SizeInMemory(EMemoryScope::System), 128u);
    mMesh->DisposeResource();
    EXPECT_EQ(mMesh->SizeInMemory(EMemoryScope::System), 0u);
    EXPECT_EQ(indirect->SizeInMemory(EMemoryScope::System), 0u);

    // Once the instance is off the list, the same removal and exchange go through.
    mMesh->RemoveGeomInstance(instance);
    mMesh->RemoveIndirectStream(indirect);
    EXPECT_EQ(mMesh->IndirectStreamCount(), 0);
    mMesh->IndirectStreams(others);
    EXPECT_EQ(mMesh->IndirectStreams(), others.Get());
}

TEST_F(MultiMeshes, ACopyKeepsItsNameAndTheBoxThatAStreamCameWith) {
    // Deliberately unlike the measured box of 0 to 3, so that a lost box shows in the result.
    const Box3 given(-1, -2, -3, 5, 5, 5);
    const AutoPtr<MultiMesh> mesh = new MultiMesh(mDevice);
    mesh->AddVertexStream(mPositions, Intern(L"xyz"), &given);
    mesh->AddSubGeom(NewIndices(mDevice, {0, 1, 2}), TriangleList, Intern(L"faces"));
    const AutoPtr<AVertexFormat> format = NewFormat({{Position, Float3}});
    mesh->Name(Intern(L"wheel"));
    ResourceCache<ResourceListWithoutOwning> owner(mDevice);
    mesh->Owner(&owner);
    const AutoPtr<MultiMesh> copy = new MultiMesh(*mesh);
    EXPECT_EQ(copy->Name(), Intern(L"wheel"));
    EXPECT_EQ(copy->Owner(), &owner);
    // The cache is declared after the mesh and so destroyed before it; the mesh must not point to
    // it by then.
    mesh->Owner(nullptr);
    copy->Owner(nullptr);
    const AutoPtr<GeomInstance> instances[] = {copy->AcquireGeomInstance(nullptr, format, 0),
                                               mesh->AcquireGeomInstance(nullptr, format, 0)};
    EXPECT_EQ(instances[0]->ModelBox(), given);
    EXPECT_EQ(instances[1]->ModelBox(), given);

    // A stream that the copy adds to the set they share, and the mesh takes out again.
    const AutoPtr<AVertexBuffer> detail = MakeVertices(TexCoordBit(0), Floats(8));
    copy->AddVertexStream(detail, Intern(L"detail"));
    // Taking the instance out makes the next acquire build a new one, which has to look up the box
    // again instead of returning the old result.
    mesh->RemoveGeomInstance(instances[1]);
    mesh->RemoveVertexStream(detail);
    EXPECT_EQ(mesh->VertexStreamCount(), 1);
    const AutoPtr<GeomInstance> again = mesh->AcquireGeomInstance(nullptr, format, 0);
    EXPECT_EQ(again->ModelBox(), given);
    mesh->RemoveGeomInstance(again); // The mesh's list holds no reference of its own.

    // One that the copy adds without a box is measured before the mesh adds another with its box.
    copy->AddVertexStream(MakeZigzag(6), Intern(L"far"));
    // The two meshes share the set, so this stream lands behind the copy's. Its box must go to the
    // stream near and not to far, which this mesh has not yet seen.
    mesh->AddVertexStream(MakeZigzag(2), Intern(L"near"), &given);
    // The name is needed here: without it the first stream with positions, xyz, would be taken.
    const AutoPtr<AVertexFormat> farFormat = NewFormat({{Position, Float3, -1, 0, Intern(L"far")}});
    const AutoPtr<GeomInstance> far = mesh->AcquireGeomInstance(nullptr, farFormat, 0);
    ASSERT_TRUE(far);
    // Measured from six zigzag vertices, 0 to 5 in x, which shows that far did not receive the
    // given box.
    EXPECT_EQ(far->ModelBox(), Box3(0, 0, 0, 5, 1, 0));

    // A stream taken out before another leaves that one its box.
    const AutoPtr<MultiMesh> shifted = new MultiMesh(mDevice);
    shifted->AddVertexStream(mUVs, Intern(L"uv"));
    shifted->AddVertexStream(mPositions, Intern(L"xyz"), &given);
    shifted->AddSubGeom(NewIndices(mDevice, {0, 1, 2}), TriangleList, Intern(L"faces"));
    // The positions move from index 1 to 0 and their box has to move with them; otherwise they
    // would be measured as 0 to 3.
    shifted->RemoveVertexStream(mUVs);
    const AutoPtr<GeomInstance> kept = shifted->AcquireGeomInstance(nullptr, format, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ModelBox(), given);
    shifted->RemoveGeomInstance(kept);

    // Streams cleared take their boxes with them.
    shifted->ClearVertexStreams();
    shifted->AddVertexStream(MakeZigzag(3), Intern(L"xyz"));
    const AutoPtr<GeomInstance> measured = shifted->AcquireGeomInstance(nullptr, format, 0);
    ASSERT_TRUE(measured);
    // The new stream has the same name and index as the old one but three vertices, so a box left
    // over from before would show.
    EXPECT_EQ(measured->ModelBox(), Box3(0, 0, 0, 2, 1, 0));
    shifted->RemoveGeomInstance(measured);
}

TEST_F(MultiMeshes, DerivedFieldsBecomeSharedStreams) {
    // Of a set of one stream as of one of several.
    const AutoPtr<MultiMesh> alone = new MultiMesh(mDevice);
    alone->AddVertexStream(mPositions, Intern(L"xyz"));
    alone->AddSubGeom(NewIndices(mDevice, {0, 1, 2, 2, 1, 3}), TriangleList, Intern(L"faces"));
    for (MultiMesh* mesh : {mMesh.Get(), alone.Get()}) {
        const int streams = mesh->VertexStreamCount();
        EXPECT_TRUE(
            mesh->ComputeMissingVertexData(mesh->SubGeom(0), AcquireFormat(mDevice, EVertexFormat::Normal)));
        // The normals are added behind the existing streams, where requests for any format can
        // find them.
        EXPECT_EQ(mesh->VertexStreamCount(), streams + 1);
        const AutoPtr<GeomInstance> instance =
            mesh->AcquireGeomInstance(nullptr, AutoPtr(NewFormat({{Position, Float3}, {Normal, Float3}})), 0);
        ASSERT_TRUE(instance) << streams << " streams";
        // Deriving adds a stream and leaves the positions as they are: the instance still binds
        // the very same buffer.
        EXPECT_EQ((*instance->VertexBuffer())[0], mPositions);
        // Word 2 is the z of the first normal. The zigzag lies in the plane z = 0, so it is 1 or
        // -1 depending on the winding, hence the absolute value.
        EXPECT_FLOAT_EQ(std::abs(WordsIn(instance->VertexBuffer(), 1)[2]), 1);
    }
}

// Normals derived for a new set of streams owe nothing to the set before: here a folded pair of triangles
// whose shared corners are smoothed, then the same vertices as two triangles apart.
TEST_F(MultiMeshes, ANewSetOfStreamsIsDerivedAfresh) {
    // Vertices 1 and 3 share a position, and so do 2 and 4. The indices keep them separate, so it
    // is by position that the two triangles are joined at the fold.
    const Floats folded = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1};
    const Floats apart = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 5, 1, 0, 6, 0, 0};
    const AutoPtr<AVertexFormat> format = NewFormat({{Position, Float3}, {Normal, Float3}});
    // Derives the normals, reads them from the instance's second stream and clears the instances
    // again. Without the clearing, the mesh would refuse the new set of streams further down.
    const auto normalsOf = [&](MultiMesh& mesh) {
        EXPECT_TRUE(
            mesh.ComputeMissingVertexData(mesh.SubGeom(0), AcquireFormat(mDevice, EVertexFormat::Normal)));
        const AutoPtr<GeomInstance> instance = mesh.AcquireGeomInstance(nullptr, format, 0);
        const Floats normals = instance ? WordsIn(instance->VertexBuffer(), 1) : Floats();
        mesh.ClearGeomInstances();
        return normals;
    };
    const auto meshOf = [&](const Floats& positions) {
        const AutoPtr<MultiMesh> mesh = new MultiMesh(mDevice);
        mesh->AddVertexStream(MakeVertices(EVertexFormat::Position, positions), Intern(L"xyz"));
        mesh->AddSubGeom(NewIndices(mDevice, {0, 1, 2, 3, 4, 5}), TriangleList, Intern(L"faces"));
        return mesh;
    };
    const AutoPtr<MultiMesh> mesh = meshOf(folded);
    const Floats foldedNormals = normalsOf(*mesh);
    // The comparisons below mean something only if the two shapes give different normals, so this
    // is checked first.
    ASSERT_NE(foldedNormals, normalsOf(*meshOf(apart)));

    const AutoPtr<VertexBufferSet> replacement = new VertexBufferSet(mDevice, nullptr, 1);
    replacement->Add(AutoPtr(MakeVertices(EVertexFormat::Position, apart)), Intern(L"xyz"));
    // This drops the derived normals along with the old positions, so the next call has to derive
    // them again, and must not join vertices 1 with 3 and 2 with 4 as before.
    mesh->VertexStreams(replacement);
    EXPECT_EQ(normalsOf(*mesh), normalsOf(*meshOf(apart)));
    // So for a mesh that takes another's streams by assignment.
    const AutoPtr<MultiMesh> assigned = meshOf(folded);
    // Deriving before the assignment gives the mesh results of its own that could wrongly outlast
    // it.
    EXPECT_EQ(normalsOf(*assigned), foldedNormals);
    *assigned = *meshOf(apart);
    EXPECT_EQ(normalsOf(*assigned), normalsOf(*meshOf(apart)));
}

TEST_F(MultiMeshes, IndirectStreamsAreTheVertexInputAndTheSharedOnesShaderResources) {
    // Nine words make nine vertices of one integer each, more than the four positions they refer
    // to.
    mMesh->AddIndirectStream(NewStream(mDevice, NewFormat({{Position, Int1}}), Floats(9)), nullptr);
    const AutoPtr<GeomInstance> instance = Acquire({{Position, Float3}}, 1);
    // The vertex input is now the integer index, not the three floats that were asked for; the
    // positions are bound as a shader resource instead.
    EXPECT_EQ(instance->VertexFormat()->Field(0).FieldType(), Int1);
    EXPECT_EQ(instance->VertexCount(), 9);

    const AutoPtr<GeomInstance> copy = new GeomInstance(*instance);
    // Drawn in a later frame, the shared streams, which nothing activates, are stamped with it.
    const int frame = Sys::FrameStamp();
    // The frame stamp is global, so it is put back right after the draw, before a check can end
    // the test early.
    Sys::FrameStamp(frame + 3);
    copy->Draw(*AutoPtr(new ADrawContext(mDevice)), 0);
    Sys::FrameStamp(frame);
    EXPECT_EQ(mPositions->FrameStamp(), frame + 3);
    std::vector<std::string> calls = TakeCalls(mDevice);
    // Keeps the calls that bind resources or indices or draw, so that other state changes do not
    // matter to the test.
    std::erase_if(calls, [](const std::string& call) {
        return !call.starts_with("SetShaderResource") && !call.starts_with("Draw") &&
               !call.starts_with("SetIndexBuffer");
    });
    // The outline has no indices, and a line strip through nine vertices has 8 lines. The
    // positions are bound before the draw and unbound after it, so that the slot is left empty.
    EXPECT_THAT(calls, ElementsAre("SetIndexBuffer(null)", testing::StartsWith("SetShaderResource(1, 0, ptr"),
                                   "Draw(3, 0, 8)", testing::StartsWith("SetShaderResource(1, 0, null")));
}

} // namespace
} // namespace Vyr::Test
