/*
 * Checks meshes made of other meshes: one that chooses a part by level, and one that draws a range
 * of its parts. The drawing tests give the parts different numbers of points, draw through a
 * context and read back the calls the device recorded, so that the primitive counts tell which
 * parts were drawn and in what order. The other tests compare boxes, formats, frame stamps and
 * memory sizes with those of the parts, which the composites share. After a refusal the state is
 * checked to be as before.
 */
#include "geometry/MeshFixture.h"
#include "support/TestAllocator.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/geometry/GeometryHelper.h"
#include "vyr/geometry/LODMesh.h"
#include "vyr/geometry/SplitMesh.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;
using testing::IsEmpty;

class CompositeMeshTest : public MeshTest {
protected:
    /// Can be told by its number of points in a draw call.
    AutoPtr<SimpleMesh> Points(int count) {
        const AutoPtr<SimpleMesh> mesh = MakeMesh(PointList, count);
        mesh->VertexBuffer()->ToDeviceBuffer(mDevice);
        return mesh;
    }

    /// The primitive count of each draw call.
    template <class... Arguments>
    std::vector<int> Drawn(IRenderGeom& geometry, Arguments... arguments) {
        // The arguments go on as given, so a call with only a level also tests what Draw does when
        // the range is left out.
        geometry.Draw(*mContext, arguments...);
        std::vector<int> counts;
        for (const DeviceCall& call : Diag(mDevice).TakeCalls()) {
            if (call.name == "Draw") {
                counts.push_back(call.Integer(2));
            }
        }
        return counts;
    }

    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

class LODMeshes : public CompositeMeshTest {
protected:
    /// The mesh of level n has 100 + n points.
    void AddLevels(const std::vector<int>& lods) {
        for (const int lod : lods) {
            mMesh->AddMesh(lod, Points(100 + lod));
        }
    }

    AutoPtr<LODMesh> mMesh = new LODMesh;
};

TEST_F(LODMeshes, DrawTheNearestLevelAndOfTwoTheEarlier) {
    EXPECT_THAT(Drawn(*mMesh, 0), IsEmpty());
    EXPECT_EQ(mMesh->VertexCountByLOD(0), 0);
    EXPECT_EQ(mMesh->PrimitiveType(), None);
    AddLevels({6, 4, 10});
    // Level 5 is as near to 4 as to 6, and 8 as near to 6 as to 10. Both times 6 wins because it
    // was added before the other, not because it is lower or higher.
    const int nearest[] = {4, 4, 4, 4, 4, 6, 6, 6, 6, 10, 10, 10, 10, 10, 10, 10};
    for (int lod = 0; lod < LODMesh::kLevelCount; ++lod) {
        EXPECT_THAT(Drawn(*mMesh, lod), ElementsAre(100 + nearest[lod]));
        EXPECT_EQ(mMesh->ClosestLODValue(lod), nearest[lod]);
        EXPECT_EQ(mMesh->VertexCountByLOD(lod), 100 + nearest[lod]);
    }
    // Level 7 goes to the mesh of level 6 with its 106 points. Starting at primitive 6 with a
    // count of 0 draws all that is left, 106 - 6 = 100.
    EXPECT_THAT(Drawn(*mMesh, 7, 6, 0), ElementsAre(100));
    // Levels run from 0 to 15. One outside is not moved to the nearest end but draws nothing.
    EXPECT_THAT(Drawn(*mMesh, 16), IsEmpty());
    EXPECT_THAT(Drawn(*mMesh, -1), IsEmpty());
}

TEST_F(LODMeshes, RemovalClosesUpAndLeavesACloneAlone) {
    AddLevels({6, 4});
    mMesh->Name(Intern(L"levels"));
    const AutoPtr<LODMesh> clone = mMesh->Clone();
    EXPECT_EQ(clone->Name(), nullptr);
    mMesh->RemoveMesh(mMesh->MeshByLOD(6));
    EXPECT_THAT(Drawn(*mMesh, 6), ElementsAre(104));
    EXPECT_EQ(mMesh->LODToIndex(4), 0);
    EXPECT_EQ(mMesh->IndexToLOD(1), -1);
    EXPECT_EQ(mMesh->PrimitiveCount(), 104);
    EXPECT_EQ(mMesh->VertexCount(), 104);
    // The box is not measured anew on removal: it still reaches 105, the last x of the 106 points
    // taken away.
    EXPECT_EQ(mMesh->ModelBox().max.x, 105);
    // A level whose mesh had no box when it came is measured as it is now when another comes.
    const AutoPtr<LODMesh> growing = new LODMesh;
    const AutoPtr<SimpleMesh> late = new SimpleMesh;
    growing->AddMesh(1, late);
    late->VertexBuffer(MakeZigzag(50));
    growing->AddMesh(2, Points(3));
    EXPECT_EQ(growing->ModelBox().max.x, 49);
    const Box3 given(-5, 0, 0, 1, 1, 1);
    // The mesh itself would reach x = 2 and be flat in z. The least x of -5 and the depth of 1 can
    // only come from the box given, and 49 from the late mesh.
    growing->AddMesh(3, Points(3), &given);
    EXPECT_EQ(growing->ModelBox(), Box3(-5, 0, 0, 49, 1, 1)) << "a box given stands for the mesh";

    // The nearest level is found again among those that are left.
    const AutoPtr<LODMesh> three = new LODMesh;
    for (const int lod : {4, 6, 10}) {
        three->AddMesh(lod, Points(100 + lod));
    }
    three->RemoveMesh(three->MeshByLOD(6));
    EXPECT_THAT(Drawn(*three, 6), ElementsAre(104));

    mMesh->Clear();
    EXPECT_EQ(mMesh->VertexCount(), 0);
    EXPECT_TRUE(mMesh->ModelBox().IsEmpty());
    EXPECT_FALSE(mMesh->BestMesh());
    EXPECT_THAT(Drawn(*clone, 6), ElementsAre(106));
    EXPECT_EQ(clone->VertexCount(), 210);
}

// A level that has levels of its own is drawn, described and stamped at the level asked for.
TEST_F(LODMeshes, PassTheLevelOnToTheMeshThatHoldsIt) {
    const AutoPtr<SimpleMesh> coarse = Points(102);
    const AutoPtr<SimpleMesh> fine = new SimpleMesh(
        PointList, MakeVertices(EVertexFormat::Position | EVertexFormat::Normal, Floats(6 * 109)));
    fine->VertexBuffer()->ToDeviceBuffer(mDevice);
    const AutoPtr<LODMesh> inner = new LODMesh;
    inner->AddMesh(2, coarse);
    inner->AddMesh(9, fine);
    mMesh->AddMesh(6, inner);
    // The outer mesh has one level and so takes 9 to the inner one, where 9 is an exact match.
    // Were the level lost on the way and 0 passed, the inner mesh would choose 2 and draw 102.
    EXPECT_THAT(Drawn(*mMesh, 9), ElementsAre(109));
    EXPECT_THAT(Drawn(*mMesh, 9, 0, 0), ElementsAre(109));
    EXPECT_EQ(mMesh->VertexFormat(9), fine->VertexFormat());
    mMesh->StampSubResource(9, 5);
    EXPECT_EQ(fine->VertexBuffer()->FrameStamp(), 5);
    EXPECT_NE(coarse->VertexBuffer()->FrameStamp(), 5);
}

TEST_F(LODMeshes, RefuseWhatTheyCannotHold) {
    // Levels -1 and 16 are refused without a message; only the second 0 gives one.
    AddLevels({-1, 16, 0, 0});
    EXPECT_THAT(Messages(), ElementsAre("lod exists, remove first"));
    // Levels 1 to 15 fill the sixteen places. The last 3 is both a repeat and one too many, and
    // the message shows that room is checked first.
    AddLevels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 3});
    EXPECT_THAT(Messages(), ElementsAre("attempt to add too many LODs"));
    EXPECT_EQ(mMesh->MeshCount(), 16);

    mMesh->PrimitiveType(LineList);
    EXPECT_THAT(Messages(), ElementsAre("The Primitive Type is not settable for an LODMesh."));
    EXPECT_EQ(mMesh->PrimitiveType(), PointList);
}

TEST_F(LODMeshes, PrimitivesAreExtractedFromTheMeshAtAnIndex) {
    AddLevels({6, 4});
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(mMesh);
    const int id = 0;
    // The last argument is an index, not a level: 1 is the second mesh added, that of level 4, and
    // 2 is past the end.
    const AutoPtr<RenderItem> extracted = GeometryHelper::ExtractRenderItem(mDevice, item, &id, 1, 1);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->RenderGeometry()->VertexCount(), 104);
    EXPECT_FALSE(GeometryHelper::ExtractRenderItem(mDevice, item, &id, 1, 2));
}

// A composite answers for the memory of all its parts, and stamps, describes or completes only the part
// named.
TEST_F(CompositeMeshTest, AnswerForAllTheirPartsAndStampTheOneNamed) {
    const AutoPtr<SimpleMesh> parts[] = {
        MakeMesh(TriangleList, 6, {0, 1, 2}),
        new SimpleMesh(TriangleList,
                       MakeVertices(EVertexFormat::Position | EVertexFormat::Normal, Floats(18)))};
    const auto size = [&](EMemoryScope scope) {
        return parts[0]->SizeInMemory(scope) + parts[1]->SizeInMemory(scope);
    };
    const auto stamps = [&] {
        return std::vector{parts[0]->VertexBuffer()->FrameStamp(), parts[0]->IndexBuffer()->FrameStamp(),
                           parts[1]->VertexBuffer()->FrameStamp()};
    };
    const AutoPtr<LODMesh> levels = new LODMesh;
    levels->AddMesh(4, parts[0]);
    levels->AddMesh(6, parts[1]);
    const AutoPtr<ASplitMesh> split = new ASplitMesh;
    split->AddMesh(parts[0]);
    split->AddMesh(parts[1]);
    // Part 0 has 6 vertices of 12 bytes and 3 indices of 4 bytes; part 1 has 18 / 6 = 3 vertices
    // of 24 bytes. This pins the sum that the composites are compared with.
    EXPECT_EQ(size(EMemoryScope::System), 6 * 12u + 3 * 4u + 3 * 24u);
    for (IRenderGeom* composite : std::initializer_list<IRenderGeom*>{levels, split}) {
        EXPECT_EQ(composite->SizeInMemory(EMemoryScope::System), size(EMemoryScope::System));
        EXPECT_EQ(composite->SizeInMemory(EMemoryScope::Device), 0u);
    }

    parts[0]->StampSubResource(0, 1);
    parts[1]->StampSubResource(0, 1);
    levels->StampSubResource(6, 7);
    EXPECT_EQ(stamps(), (std::vector{1, 1, 7}));
    // Level 16 and index 2 name no part, so the stamps 8 and 10 must not turn up. Index 0 of the
    // split mesh is part 0, whose vertices and indices are both stamped.
    levels->StampSubResource(16, 8);
    split->StampSubResource(0, 9);
    split->StampSubResource(2, 10);
    EXPECT_EQ(stamps(), (std::vector{9, 9, 7}));

    EXPECT_EQ(levels->VertexFormat(), parts[1]->VertexFormat()) << "that of the highest level";
    EXPECT_EQ(levels->VertexFormat(4), parts[0]->VertexFormat());
    EXPECT_EQ(levels->VertexFormat(16), nullptr);
    EXPECT_TRUE(levels->ComputeMissingVertexData(AcquireFormat(mDevice, EVertexFormat::DrawOrderZ), 6));
    EXPECT_TRUE(parts[1]->VertexFormat()->Contains(EVertexFieldUsage::DrawOrderZ));
    EXPECT_FALSE(parts[0]->VertexFormat()->Contains(EVertexFieldUsage::DrawOrderZ));
    EXPECT_FALSE(levels->ComputeMissingVertexData(AcquireFormat(mDevice, EVertexFormat::DrawOrderZ), 16));

    // A copy of a split mesh holds the same parts, under no name.
    split->Name(Intern(L"split"));
    const AutoPtr<ASplitMesh> copy = split->Clone();
    EXPECT_EQ(copy->Name(), nullptr);
    ASSERT_EQ(copy->MeshCount(), 2);
    EXPECT_EQ((*copy)[1], parts[1].Get());
}

class SplitMeshes : public CompositeMeshTest {
protected:
    AutoPtr<ASplitMesh> Coherent(EPrimitiveType type, int vertexCount, const Indices& indices, int limit) {
        const AutoPtr<AVertexBuffer> vertices = MakeZigzag(vertexCount);
        const AutoPtr<AIndexBuffer> indexBuffer = NewIndices(mDevice, indices);
        return new CoherentSplitMesh(type, vertices, indexBuffer, limit);
    }

    AutoPtr<ASplitMesh> mMesh = new ASplitMesh;
};

TEST_F(SplitMeshes, ARangeChoosesWholeSubMeshes) {
    for (const int count : {10, 11, 12, 13}) {
        EXPECT_TRUE(mMesh->AddMesh(Points(count)));
    }
    EXPECT_THAT(Drawn(*mMesh, 0), ElementsAre(10, 11, 12, 13));
    // The last two arguments are the first sub-mesh and how many: 1 and 2 give those of 11 and 12
    // points.
    EXPECT_THAT(Drawn(*mMesh, 0, 1, 2), ElementsAre(11, 12));
    // The range is cut to what exists: of -1 and 0 only index 0 is left.
    EXPECT_THAT(Drawn(*mMesh, 0, -1, 2), ElementsAre(10));
    // Here first plus count does not fit in an int, so the end of the range must not be computed
    // as a plain sum.
    EXPECT_THAT(Drawn(*mMesh, 0, 3, std::numeric_limits<int>::max()), ElementsAre(13));
    // A count of 0 is an empty range here, whereas for a mesh of levels it means all the rest.
    EXPECT_THAT(Drawn(*mMesh, 0, 0, 0), IsEmpty());

    mMesh->RemoveMesh((*mMesh)[1]);
    EXPECT_THAT(Drawn(*mMesh, 0), ElementsAre(10, 12, 13));
    EXPECT_EQ(std::pair(mMesh->PrimitiveCount(), mMesh->VertexCount()), std::pair(35, 35));
}

TEST_F(SplitMeshes, ARefusedMeshChangesNothing) {
    const AutoPtr<SimpleMesh> lines = MakeMesh(LineList, 8);
    {
        TestAllocator allocator;
        // The failed addition must leave the type unset as well: had the empty mesh kept LineList,
        // the points added next would be refused.
        allocator.Fail(true);
        EXPECT_FALSE(mMesh->AddMesh(lines));
    }
    EXPECT_TRUE(mMesh->AddMesh(Points(3)));
    EXPECT_FALSE(mMesh->AddMesh(lines));
    EXPECT_FALSE(mMesh->AddMesh(nullptr));
    mMesh->PrimitiveType(LineList);
    EXPECT_EQ(mMesh->PrimitiveType(), PointList);
    EXPECT_EQ(mMesh->VertexCount(), 3);
    EXPECT_EQ(mMesh->ModelBox().max.x, 2);

    mMesh->Clear();
    EXPECT_EQ(mMesh->PrimitiveType(), EPrimitiveType::None);
    // Empty, it takes the type it is given, and then only meshes of that type.
    mMesh->PrimitiveType(TriangleList);
    EXPECT_EQ(mMesh->PrimitiveType(), TriangleList);
    EXPECT_FALSE(mMesh->AddMesh(MakeMesh(LineList, 2)));
    mMesh->PrimitiveType(LineList);
    EXPECT_TRUE(mMesh->AddMesh(MakeMesh(LineList, 2)));
    EXPECT_EQ(mMesh->PrimitiveCount(), 1);
    EXPECT_EQ(mMesh->ModelBox(), Box3(0, 0, 0, 1, 1, 0));
    // A box given with a mesh stands for it; an empty one does not.
    const Box3 given(5, 5, 5, 6, 6, 6), none;
    EXPECT_TRUE(mMesh->AddMesh(MakeMesh(LineList, 2), &given));
    // The boxes so far span 0 to 6 and this mesh reaches only x = 3, so the result does not tell
    // whether it was measured. The same addition to an emptied mesh below does.
    EXPECT_TRUE(mMesh->AddMesh(MakeMesh(LineList, 4), &none));
    EXPECT_EQ(mMesh->ModelBox(), Box3(0, 0, 0, 6, 6, 6));
    mMesh->Clear();
    EXPECT_TRUE(mMesh->AddMesh(MakeMesh(LineList, 4), &none));
    EXPECT_EQ(mMesh->ModelBox(), Box3(0, 0, 0, 3, 1, 0));
}

TEST_F(SplitMeshes, AddingToACoherentMeshKeepsItsPiecesInTheTotals) {
    const AutoPtr<ASplitMesh> mesh = Coherent(TriangleList, 12, {}, 6);
    EXPECT_TRUE(mesh->AddMesh(MakeMesh(TriangleList, 3)));
    EXPECT_EQ(mesh->PrimitiveCount(), 5);
    EXPECT_EQ(mesh->VertexCount(), 15);
    EXPECT_EQ(mesh->ModelBox(), Box3(0, 0, 0, 11, 1, 0));
}

TEST_F(SplitMeshes, PiecesOfAnIndexedStripAreLists) {
    // Only with indices are the pieces turned into lists; the strip without them stays a strip. A
    // patch list gives a mesh with no pieces, and a message.
    EXPECT_EQ((*Coherent(TriangleStrip, 5, {0, 1, 2, 3, 4}, 4))[1]->PrimitiveType(), TriangleList);
    EXPECT_EQ((*Coherent(TriangleStrip, 5, {}, 4))[1]->PrimitiveType(), TriangleStrip);
    EXPECT_EQ(Coherent(PatchList(3), 6, {}, 3)->MeshCount(), 0);
    EXPECT_THAT(Messages(), ElementsAre("Illegal PrimitiveType used with SimpleMesh"));
}

TEST_F(SplitMeshes, CompleteAndMeasureEverySubMesh) {
    const auto addTextured = [&](float u, float v) {
        mMesh->AddMesh(new SimpleMesh(
            PointList, MakeVertices(EVertexFormat::Position | TexCoordBit(0), {0, 0, 0, u, v})));
    };
    addTextured(2, 7);
    addTextured(5, 3);
    vec3<float> minimum, maximum;
    mMesh->GetTextureDomain(minimum, maximum);
    // Each component is taken by itself: no vertex has the pair (2, 3). The third, which the
    // vertices do not give, runs from 0 to 1.
    EXPECT_EQ(Box3(minimum, maximum), Box3(2, 3, 0, 5, 7, 1));

    AVertexFormat* const required = AcquireFormat(mDevice, EVertexFormat::DrawOrderZ);
    {
        // Any part that fails fails the whole.
        const MappedStream busy(static_cast<SimpleMesh*>((*mMesh)[0])->VertexBuffer(), 0,
                                EAccessFlags::Write);
        EXPECT_FALSE(mMesh->ComputeMissingVertexData(required, 0));
    }
    EXPECT_TRUE(mMesh->ComputeMissingVertexData(required, 0));
    EXPECT_TRUE((*mMesh)[1]->VertexFormat()->Contains(EVertexFieldUsage::DrawOrderZ));
    {
        // Asked for what it holds already, it has nothing to do, even with a part busy.
        const MappedStream busy(static_cast<SimpleMesh*>((*mMesh)[0])->VertexBuffer(), 0,
                                EAccessFlags::Write);
        EXPECT_TRUE(mMesh->ComputeMissingVertexData(required, 0));
    }
    EXPECT_FALSE(mMesh->ComputeMissingVertexData(nullptr, 0));

    // A part that had no box when it came is measured as it is now.
    const AutoPtr<ASplitMesh> growing = new ASplitMesh;
    const AutoPtr<SimpleMesh> late = new SimpleMesh;
    growing->AddMesh(late);
    late->VertexBuffer(MakeZigzag(5));
    EXPECT_EQ(growing->ModelBox(), Box3(0, 0, 0, 4, 1, 0));
}

} // namespace
} // namespace Vyr::Test
