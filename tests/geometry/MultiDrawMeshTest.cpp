/*
 * Draws multi-draw meshes, direct and indirect, on a recording device and checks which draws reach
 * it, what the inventories store and when argument buffers are rewritten. A mesh takes its draws
 * from an inventory and issues the window of them set by an offset and a count. Both kinds of mesh
 * go through the same window check, which needs an inventory of exactly five draws. The indirect
 * fixture gives its five draws the instance counts 1 to 5, so that a draw can still be recognised
 * after others are hidden or removed.
 */
#include "geometry/MeshFixture.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/MultiDrawIndirectMesh.h"
#include "vyr/geometry/MultiDrawMesh.h"

#include <bit>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;
using testing::IsEmpty;

class MultiDrawTest : public MeshTest {
protected:
    /// The first draw and the number of draws of each device call.
    using Windows = std::vector<std::pair<int, int>>;

    // Takes the calls out of the device's record, so that successive uses do not see each other's
    // draws. An empty result means that the mesh issued no draw call at all.
    static Windows Drawn(IRenderGeom& mesh, AVirtualDevice* device) {
        mesh.Draw(*AutoPtr(new ADrawContext(device)), 0);
        Windows windows;
        for (const DeviceCall& call : Diag(device).TakeCalls()) {
            if (call.name.starts_with("Draw")) {
                windows.emplace_back(call.Integer(2), call.Integer(3));
            }
        }
        return windows;
    }

    /// For a mesh of five draws.
    template <class Mesh>
    void ExpectWindowsAreCutToTheInventory(Mesh& mesh) {
        // A count of 0 means every draw from the offset on: offset 2 leaves 5 - 2 = 3 draws. A
        // larger count is cut the same way, and the greatest int checks that adding the offset to
        // it does not overflow. An offset at the end, a negative offset and a negative count each
        // give no call.
        const struct {
            int offset, count;
            Windows expected;
        } cases[] = {{0, 0, {{0, 5}}}, {2, 0, {{2, 3}}},
                     {1, 2, {{1, 2}}}, {2, std::numeric_limits<int>::max(), {{2, 3}}},
                     {5, 0, {}},       {-1, 0, {}},
                     {0, -1, {}}};
        for (const auto& [offset, count, expected] : cases) {
            mesh.DrawOffset(offset);
            mesh.DrawCount(count);
            EXPECT_EQ(Drawn(mesh, mDevice), expected) << offset << ", " << count;
        }
        // The last case left the offset at 0, so with this count the mesh would draw all five. An
        // empty result is therefore due to the device, which has neither multi-draw capability.
        mesh.DrawCount(0);
        EXPECT_THAT(Drawn(mesh, CreateDiagDevice({.caps = {.multiDraw = false, .multiDrawIndirect = false}})),
                    IsEmpty());
    }
};

using MultiDrawMeshes = MultiDrawTest;

TEST_F(MultiDrawMeshes, AnInventoryKeepsRecordsInTheOrderOfIndirectArguments) {
    const AutoPtr<AMultiDrawInventory> plain = mDevice->NewMultiDrawInventory(false);
    // An inventory without draws has no data, so a reader has to expect null here.
    EXPECT_FALSE(plain->Data());
    EXPECT_EQ(plain->AddDraw(10, 1, 5, 7, 2), 0);
    // A record without indices has four words: element count, instance count, start vertex and
    // start instance. The third argument of AddDraw, the start index 5, has no place in it and is
    // dropped, which is why GetDraw reports 0 for it below.
    EXPECT_THAT(Indices(plain->Data(), plain->Data() + 4), ElementsAre(10, 1, 7, 2));
    // The 99s show which values GetDraw writes: the start index must come back as 0 and not be
    // left alone.
    Indices draw(5, 99);
    EXPECT_FALSE(plain->GetDraw(1, draw[0], draw[1], draw[2], draw[3], draw[4]));
    EXPECT_TRUE(plain->GetDraw(0, draw[0], draw[1], draw[2], draw[3], draw[4]));
    EXPECT_THAT(draw, ElementsAre(10, 1, 0, 7, 2));

    const AutoPtr<AMultiDrawInventory> indexed = mDevice->NewMultiDrawInventory(true);
    // Setting a draw past the end grows the inventory and fills the gap with zeros. Draw 1 of an
    // empty inventory therefore yields two records of five words, the first all 0.
    indexed->SetDraw(1, 9, 1, 2, 3, 4);
    EXPECT_THAT(Indices(indexed->Data(), indexed->Data() + 10), ElementsAre(0, 0, 0, 0, 0, 9, 1, 2, 3, 4));
    indexed->SetDraw(0, 6, 1, 0, 0, 0);
    // Both draws together have 6 + 9 = 15 elements. Two draws counted from draw 1 would run past
    // the end, and the result is 0 rather than the 9 of the draw that exists.
    EXPECT_EQ(indexed->PrimitiveCount(0, 2), 15);
    EXPECT_EQ(indexed->PrimitiveCount(1, 2), 0);
}

TEST_F(MultiDrawMeshes, DrawTheirWindowOfASharedInventory) {
    const AutoPtr<MultiDrawMesh> mesh =
        new MultiDrawMesh(TriangleList, MakeZigzag(3), nullptr, nullptr, nullptr, mDevice);
    const AutoPtr<MultiDrawMesh> clone = mesh->Clone();
    EXPECT_THAT(Drawn(*clone, mDevice), IsEmpty());
    // Setting draw 4 makes five draws, the first four empty, as the window check needs. They are
    // set through the mesh and drawn through the clone, so the check passes only if the two share
    // one inventory.
    mesh->Inventory()->SetDraw(4, 3, 1, 0, 0, 0);
    ExpectWindowsAreCutToTheInventory(*clone);

    // An inventory given is shared even where a device could make one.
    const AutoPtr<MultiDrawMesh> sharing =
        new MultiDrawMesh(TriangleList, MakeZigzag(3), nullptr, nullptr, mesh->Inventory(), mDevice);
    EXPECT_EQ(sharing->Inventory(), mesh->Inventory());

    const AutoPtr<MultiDrawMesh> single =
        new MultiDrawMesh(TriangleList, MakeZigzag(3), nullptr, nullptr, nullptr, mDevice);
    single->Inventory()->SetDraw(0, 3, 1, 0, 0, 0);
    EXPECT_EQ(Drawn(*single, mDevice), (Windows{{0, 1}})) << "a single draw";
}

TEST_F(MultiDrawMeshes, NormalsFollowEachDrawsStartIndexAndBaseVertex) {
    // The first three vertices lie in the plane z = 0 and the last three in x = 5, so each
    // triangle has a normal of its own. The second three indices run the other way round, so
    // reading them from the wrong start would turn a normal about.
    const Floats facingZThenX = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 5, 1, 0, 5, 0, 1};
    const Indices indices = {0, 1, 2, 0, 2, 1};
    const AutoPtr<MultiDrawMesh> mesh =
        new MultiDrawMesh(TriangleList, MakeVertices(EVertexFormat::Position, facingZThenX),
                          NewIndices(mDevice, indices, EElementFormat::Index16), nullptr, nullptr, mDevice);
    AVertexFormat* required = AcquireFormat(mDevice, EVertexFormat::Normal);
    // With no draws in the inventory there are no triangles to derive normals from, and the call
    // reports failure.
    EXPECT_FALSE(mesh->ComputeMissingVertexData(required, 0));

    // The element count runs far past the six indices and is cut to the three left after index 3.
    // These are 0, 2, 1, and with base vertex 3 they name the vertices 3, 5, 4.
    mesh->Inventory()->AddDraw(/*elementCount=*/1000, 1, /*startIndex=*/3, /*baseVertex=*/3, 0);
    mesh->Inventory()->AddDraw(3, 1, 0, 0, 0);
    // A start index beyond the six indices adds no triangle and does not make the call fail.
    mesh->Inventory()->AddDraw(3, 1, 50, 0, 0);
    ASSERT_TRUE(mesh->ComputeMissingVertexData(required, 0));
    EXPECT_TRUE(mesh->ComputeMissingVertexData(required, 0)) << "nothing is missing any more";

    // The same two triangles written out with plain indices give the normals to compare with.
    const AutoPtr<SimpleMesh> plain =
        new SimpleMesh(TriangleList, MakeVertices(EVertexFormat::Position, facingZThenX),
                       NewIndices(mDevice, {0, 1, 2, 3, 5, 4}));
    ASSERT_TRUE(plain->ComputeMissingVertexData(required, 0));
    EXPECT_EQ(WordsIn(mesh->VertexBuffer()), WordsIn(plain->VertexBuffer()));
    // Base vertices are applied while deriving; the index buffer itself stays as it was given.
    EXPECT_EQ(IndicesOf(*mesh), indices);

    // The draws of an inventory without start indices follow one another through the indices.
    const AutoPtr<MultiDrawMesh> following =
        new MultiDrawMesh(TriangleList, MakeVertices(EVertexFormat::Position, facingZThenX),
                          NewIndices(mDevice, indices, EElementFormat::Index16), nullptr,
                          mDevice->NewMultiDrawInventory(false), mDevice);
    following->Inventory()->AddDraw(3, 1, 0, /*startVertex=*/0, 0);
    // The first draw used up indices 0 to 2, so this one reads 3 to 5, which are 0, 2, 1. Its
    // start vertex serves as the base: 3, 5, 4 again.
    following->Inventory()->AddDraw(3, 1, 0, /*startVertex=*/3, 0);
    ASSERT_TRUE(following->ComputeMissingVertexData(required, 0));
    EXPECT_EQ(WordsIn(following->VertexBuffer()), WordsIn(plain->VertexBuffer()));
}

class MultiDrawIndirectMeshes : public MultiDrawTest {
protected:
    // The mesh member already exists when this body runs. It was given no inventory, so the draws
    // go into the one it made itself.
    MultiDrawIndirectMeshes() {
        for (const unsigned draw : {0, 1, 2, 3, 4}) {
            Inventory().AddIndexedDraw(3, 1 + draw, 0, 0, 0);
        }
    }

    AMultiDrawIndirectInventory& Inventory() { return *mMesh->Inventory(); }

    MultiDrawInstanceBuffer* NewInstances() {
        return new MultiDrawInstanceBuffer(NewStream(mDevice, NewMatrixFormat(), Translations({{0, 0}})));
    }

    /// The instance counts that the device has after a draw.
    Indices InstanceCountsDrawn() {
        // Drawing brings the argument buffer up to date with the inventory, so it has to come
        // before the buffer is read.
        Drawn(*mMesh, mDevice);
        AVertexBuffer* arguments = Inventory().IndexedDrawArgBuffer();
        const MappedStream words(arguments, 0, EAccessFlags::Write);
        Indices counts;
        // Each indexed record has five words with the instance count second, so the counts are at
        // words 1, 6, 11 and so on.
        for (int word = 1; word < words.VertexCount(); word += 5) {
            // The buffer is mapped as floats but holds integers, so the bits are taken over and
            // not the numeric value.
            counts.push_back(std::bit_cast<std::uint32_t>(words.Data()[word]));
        }
        return counts;
    }

    static _ArrayList<int> List(const std::vector<int>& numbers) {
        _ArrayList<int> list;
        std::ranges::for_each(numbers, [&](int number) { list.Add(number); });
        return list;
    }

    AutoPtr<MultiDrawIndirectMesh> mMesh =
        new MultiDrawIndirectMesh(TriangleList, MakeZigzag(3), NewIndices(mDevice, {0, 1, 2}), NewInstances(),
                                  nullptr, nullptr, mDevice);
};

TEST_F(MultiDrawIndirectMeshes, DrawTheirWindow) {
    ExpectWindowsAreCutToTheInventory(*mMesh);
    // Drawing must leave nothing behind: the instance buffer is no longer marked as in use and no
    // vertex buffer stays bound.
    EXPECT_FALSE(HasAny(mMesh->SafeInstanceBuffer()->State(), EResourceState::InUse));
    EXPECT_EQ(mDevice->BoundVertexBufferCount(), 0);
}

TEST_F(MultiDrawIndirectMeshes, WithoutRoomForTheirArgumentsDrawNothing) {
    // With these, the arguments take 100,005 records of 20 bytes, about 2 MB and well above the 1
    // << 20 given to the allocator below. The draws are added first, so that the inventory's own
    // growth is not what fails.
    for (int draw = 0; draw < 100000; ++draw) {
        Inventory().AddIndexedDraw(3, 1, 0, 0, 0);
    }
    {
        TestAllocator allocator;
        allocator.FailFrom(1 << 20);
        EXPECT_THAT(Drawn(*mMesh, mDevice), IsEmpty());
    }
    Messages();
    // With the allocator gone the same mesh draws again, so a failed attempt leaves no lasting
    // mark on it.
    EXPECT_FALSE(Drawn(*mMesh, mDevice).empty());
}

TEST_F(MultiDrawIndirectMeshes, HidingPatchesTheArgumentBufferAndOtherEditsReplaceIt) {
    EXPECT_THAT(InstanceCountsDrawn(), ElementsAre(1, 2, 3, 4, 5));
    // Holding a reference keeps the buffer alive, so a new one cannot turn up at the same address
    // and pass for it.
    const AutoPtr<AVertexBuffer> first = Inventory().IndexedDrawArgBuffer();
    // Hiding sets a draw's instance count to 0 and keeps its place in the order. The indices 7 and
    // -1 name no draw and are ignored.
    Inventory().HideDraws(List({1, 7, -1}));
    EXPECT_THAT(InstanceCountsDrawn(), ElementsAre(1, 0, 3, 4, 5));
    EXPECT_EQ(Inventory().IndexedDrawArgBuffer(), first);

    // A buffer of the host's that is too small for the draws is made anew rather than patched.
    Inventory().IndexedDrawArgBuffer(
        AutoPtr(NewStream(mDevice, NewFormat({{TexCoordUsage(0), EVertexFieldType::Float1}}), Floats(5))));
    ASSERT_TRUE(Inventory().ArgBufferValid());
    // The instance count of draw 4 is word 4 * 5 + 1 = 21, but the buffer just given has five
    // words. It becomes invalid, and the next draw makes one from the inventory, where draw 1 is
    // still hidden.
    Inventory().HideDraws(List({4, 0}));
    EXPECT_FALSE(Inventory().ArgBufferValid());
    EXPECT_THAT(InstanceCountsDrawn(), ElementsAre(0, 0, 3, 4, 0));

    Inventory().RemoveDraw(0);
    // Four draws are left after the first removal, so index 4 names none and nothing more goes.
    Inventory().RemoveDraw(4);
    EXPECT_THAT(InstanceCountsDrawn(), ElementsAre(0, 3, 4, 0));
    Inventory().SetIndexedDraw(3, 3, 9, 0, 0, 0);
    EXPECT_THAT(InstanceCountsDrawn(), ElementsAre(0, 3, 4, 9));

    // Down to one draw, and to none.
    for (int left = 3; left > 0; --left) {
        Inventory().RemoveDraw(0);
    }
    EXPECT_EQ(Drawn(*mMesh, mDevice), (Windows{{0, 1}}));
    Inventory().RemoveDraw(0);
    EXPECT_THAT(Drawn(*mMesh, mDevice), IsEmpty());
}

TEST_F(MultiDrawIndirectMeshes, HidingTheDrawsOfACopyLeavesTheSourceAlone) {
    // Drawing first gives the source a valid argument buffer. A copy that shared it would patch
    // the source's instance counts as well.
    Drawn(*mMesh, mDevice);
    AutoPtr(new AMultiDrawIndirectInventory(Inventory()))->HideDraws(List({0}));
    // A mesh built from an inventory works on a copy of it, unlike MultiDrawMesh, which shares the
    // one it is given.
    const AutoPtr<MultiDrawIndirectMesh> other =
        new MultiDrawIndirectMesh(TriangleList, nullptr, nullptr, nullptr, &Inventory(), nullptr, mDevice);
    other->Inventory()->HideDraws(List({1}));
    EXPECT_EQ(other->Inventory()->Count(), 5);
    EXPECT_THAT(InstanceCountsDrawn(), ElementsAre(1, 2, 3, 4, 5));
}

// An inventory is edited draw by draw, an edit that names no draw being ignored, and assigned whole.
TEST_F(MultiDrawIndirectMeshes, AnInventoryIsEditedDrawByDrawAndAssignedWhole) {
    const auto words = [](const AMultiDrawIndirectInventory& inventory) {
        const auto* first = static_cast<const std::uint32_t*>(inventory.Data());
        return first ? Indices(first, first + inventory.Count() * inventory.StrideBytes() / 4) : Indices();
    };
    // The offsets are added to the draw's own values: base vertex 0 - 5 = -5 and start index 0 + 6
    // = 6.
    Inventory().OffsetIndexedDraw(2, -5, 6);
    Inventory().OffsetIndexedDraw(5, 1, 1);
    unsigned count = 0, instances = 0, start = 0, startInstance = 0;
    int base = 0;
    Inventory().GetIndexedDraw(2, count, instances, start, base, startInstance);
    EXPECT_EQ(std::tuple(count, instances, start, base, startInstance), std::tuple(3u, 3u, 6u, -5, 0u));
    Inventory().GetIndexedDraw(5, count, instances, start, base, startInstance);
    EXPECT_EQ(count, 3u) << "left as it was";

    const AutoPtr<AMultiDrawIndirectInventory> plain = new AMultiDrawIndirectInventory(mDevice, false);
    EXPECT_EQ(plain->AddDraw(3, 1, 6, 0), 0) << "the index of the draw added";
    plain->DrawArgBuffer(
        AutoPtr(NewStream(mDevice, NewFormat({{TexCoordUsage(0), EVertexFieldType::Float1}}), Floats(4))));
    ASSERT_TRUE(plain->ArgBufferValid());
    EXPECT_EQ(plain->AddDraw(4, 2, 9, 1), 1);
    Drawn(*mMesh, mDevice);
    ASSERT_TRUE(Inventory().ArgBufferValid());
    EXPECT_EQ(Inventory().AddIndexedDraw(3, 6, 0, 0, 0), 5);
    EXPECT_FALSE(Inventory().ArgBufferValid() || plain->ArgBufferValid()) << "a draw added is written anew";
    Inventory().RemoveDraw(5);
    // Each target starts out as the opposite kind, so assignment has to bring over the record
    // layout, four words or five, along with the draws.
    for (AMultiDrawIndirectInventory* source : {plain.Get(), &Inventory()}) {
        const AutoPtr<AMultiDrawIndirectInventory> assigned =
            new AMultiDrawIndirectInventory(mDevice, !source->Indexed());
        *assigned = *source;
        EXPECT_EQ(assigned->Indexed(), source->Indexed());
        EXPECT_EQ(words(*assigned), words(*source));
        EXPECT_FALSE(assigned->ArgBufferValid());
    }
    EXPECT_THAT(words(*plain), ElementsAre(3, 1, 6, 0, 4, 2, 9, 1));

    Inventory().SetCapacity(100);
    EXPECT_EQ(Inventory().Count(), 5);
    Inventory().Clear();
    plain->Clear();
    EXPECT_EQ(Inventory().Count() + plain->Count(), 0);
    EXPECT_EQ(Inventory().Data(), nullptr);
}

TEST_F(MultiDrawIndirectMeshes, ACloneDrawsOnceItHasInstancesAndAnAssignedMeshAtOnce) {
    const AutoPtr<MultiDrawIndirectMesh> clone = mMesh->Clone();
    EXPECT_THAT(Drawn(*clone, mDevice), IsEmpty());
    clone->InstanceBuffer(NewInstances());
    EXPECT_EQ(Drawn(*clone, mDevice), (Windows{{0, 5}}));
    EXPECT_EQ(clone->ConstantsPerInstance(), 16);
    EXPECT_EQ(clone->MergedVertexFormat(), mMesh->MergedVertexFormat());
    // A format that overrides the records' takes their place in the merged one; without records there is
    // none.
    clone->OverrideInstanceFormat(AutoPtr(NewFormat({{TexCoordUsage(2), EVertexFieldType::Float4}})));
    ASSERT_TRUE(clone->UpdateFormat());
    EXPECT_TRUE(clone->MergedVertexFormat()->Contains(TexCoordUsage(2)));
    EXPECT_FALSE(clone->MergedVertexFormat()->Contains(TexCoordUsage(5)));
    clone->InstanceBuffer(nullptr);
    EXPECT_EQ(clone->MergedVertexFormat(), nullptr);

    // An assigned mesh shares everything, its window too, and draws at once.
    mMesh->DrawOffset(1);
    mMesh->DrawCount(2);
    // Made without a device, buffers or inventory, so whatever it draws with must come from the
    // assignment.
    const AutoPtr<MultiDrawIndirectMesh> assigned = new MultiDrawIndirectMesh;
    *assigned = *mMesh;
    EXPECT_EQ(assigned->Inventory(), mMesh->Inventory());
    EXPECT_EQ(Drawn(*assigned, mDevice), (Windows{{1, 2}}));
}

} // namespace
} // namespace Vyr::Test
