/*
 * Checks how primitives become plain index lists, how a position is traced to a line, and how
 * chosen primitives are extracted into a mesh of their own. An extracted mesh shares the vertex
 * buffer of its source and differs in its indices, so most checks read those back. Line mappings
 * attached to a mesh change what an id means, from a primitive to a whole line. Extraction that
 * cannot be done gives null.
 */
#include "geometry/MeshFixture.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/geometry/GeometryHelper.h"
#include "vyr/geometry/LineMappings.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;

TEST(CreateIndices, UnrollsStripsAddsTheBaseAndWraps) {
    std::array<std::uint16_t, 9> output = {};
    const std::uint32_t source[] = {5, 7, 0x10009};
    const std::uint32_t* const none = nullptr;
    int count = -1;

    // With no source the numbers count up from the base, 10. The middle triangle is 13, 12, 11 and
    // not 11, 12, 13: every second triangle of a strip is turned so that all face the same way.
    GeometryHelper::CreateIndices(output.data(), count, none, 10, 3, TriangleStrip);
    EXPECT_THAT(output, ElementsAre(10, 11, 12, 13, 12, 11, 12, 13, 14));
    // Two lines of a strip repeat the middle point: 5, 7, 7, 0x10009, each with 1 added. The last
    // becomes 0x1000A, of which 16 bits keep 10.
    GeometryHelper::CreateIndices(output.data(), count, source, 1, 2, LineStrip);
    EXPECT_THAT(std::span(output).first(count), ElementsAre(6, 8, 8, 10));

    // Without an output this only counts: 5 lines make 10. The source has three entries, too few
    // for five lines, so it must not be read. The next call has a type that is not handled and
    // leaves the count at 10.
    GeometryHelper::CreateIndices(static_cast<std::uint32_t*>(nullptr), count, source, 0, 5, LineList);
    GeometryHelper::CreateIndices(output.data(), count, source, 0, 1, LineListAdjacency);
    EXPECT_EQ(count, 10);
}

TEST(LineMappings, APositionGivesTheLineOfTheRunThatHoldsIt) {
    const AutoPtr<LineMappings> mappings = new LineMappings;
    mappings->Add({.rangeStart = 0, .rangeEnd = 1, .firstVertex = 0, .lastVertex = 5, .line = 7});
    mappings->Add({.rangeStart = 4, .rangeEnd = 9, .firstVertex = 6, .lastVertex = 8, .line = 3});
    constexpr unsigned kUntouched = 99;
    const struct {
        int position, line;
        unsigned first, last;
    } cases[] = {{0, 7, 0, 5},
                 {1, 7, 0, 5},
                 {2, -1, kUntouched, kUntouched},
                 {4, 3, 6, 8},
                 {9, 3, 6, 8},
                 {10, -1, kUntouched, kUntouched},
                 {-1, -1, kUntouched, kUntouched}};
    // Both ends of a run belong to it, so 1 and 9 are found, while 2 lies in the gap. Outside the
    // runs the result is -1 and the two vertex numbers stay as they came in.
    for (const auto& [position, line, first, last] : cases) {
        unsigned ends[2] = {kUntouched, kUntouched};
        EXPECT_EQ(mappings->GetLineIndices(position, ends[0], ends[1]), line) << position;
        EXPECT_THAT(ends, ElementsAre(first, last)) << position;
    }
}

class Extraction : public MeshTest {
protected:
    AutoPtr<SimpleMesh> Extract(SimpleMesh* mesh, const std::vector<int>& ids) {
        return GeometryHelper::ExtractMeshPrimitives(mDevice, mesh, ids.data(), std::ssize(ids));
    }
};

TEST_F(Extraction, GivesTheChosenPrimitivesAsAList) {
    const Indices reversed = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    const struct {
        EPrimitiveType type;
        Indices indices;
        EPrimitiveType listType;
        Indices expected;
    } cases[] = {{PointList, reversed, PointList, {2, 1}},
                 {LineList, reversed, LineList, {4, 3, 6, 5}},
                 {LineStrip, {}, LineList, {2, 3, 1, 2}},
                 {TriangleList, reversed, TriangleList, {2, 1, 0, 5, 4, 3}},
                 {TriangleStrip, {}, TriangleList, {2, 3, 4, 1, 3, 2}}};
    for (const auto& [type, indices, listType, expected] : cases) {
        const AutoPtr<SimpleMesh> mesh = MakeMesh(type, 9, indices, EElementFormat::Index16);
        const AutoPtr<SimpleMesh> extracted = Extract(mesh, {2, 1});
        EXPECT_EQ(IndicesOf(*extracted), expected);
        EXPECT_EQ(extracted->PrimitiveType(), listType);
        EXPECT_EQ(extracted->VertexBuffer(), mesh->VertexBuffer());
        // Of the width of the mesh's own indices, which points do not look at.
        EXPECT_EQ(extracted->IndexBuffer()->ElementFormat(),
                  indices.empty() || type == PointList ? EElementFormat::Index32 : EElementFormat::Index16);
        EXPECT_EQ(Extract(mesh, {9}), nullptr);
        EXPECT_EQ(Extract(mesh, {-1}), nullptr);
    }
    const AutoPtr<SimpleMesh> wide = MakeMesh(TriangleList, 3 * 23334);
    EXPECT_THAT(IndicesOf(*Extract(wide, {23333})), ElementsAre(69999, 70000, 70001))
        << "the vertices of a mesh without indices may pass 16 bits";
    EXPECT_EQ(Extract(MakeMesh(PatchList(3), 3), {0}), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("Invalid primitive type"));

    // Nor while the indices are mapped elsewhere.
    const AutoPtr<SimpleMesh> busy = MakeMesh(LineList, 9, reversed);
    const MappedIndices writing(busy->IndexBuffer(), EAccessFlags::Write);
    ASSERT_TRUE(writing);
    EXPECT_EQ(Extract(busy, {1}), nullptr);
}

// Indices looked up through the mesh's own are made as those were; ids of points, and mapped lines, are made
// for reading and writing.
TEST_F(Extraction, IndicesTakeTheUseAndAccessOfTheMeshsOwn) {
    const Indices six = {0, 1, 2, 3, 4, 5};
    const auto meshOf = [&](EPrimitiveType type) {
        return AutoPtr(
            new SimpleMesh(type, MakeZigzag(6),
                           mDevice->Caches().Buffers().Acquire(6, EElementFormat::Index32, false, six.data(),
                                                               EResourceUsage::Dynamic, EAccessFlags::Read,
                                                               EBufferState::System)));
    };
    const AutoPtr<SimpleMesh> mapped = meshOf(LineList);
    const AutoPtr<LineMappings> mappings = new LineMappings;
    mappings->Add({.rangeStart = 0, .rangeEnd = 1, .line = 7});
    mapped->AddRefCountedAttachment(LineMappings::AttachmentName(), mappings);
    const std::pair<AutoPtr<SimpleMesh>, bool> cases[] = {
        {meshOf(LineList), true}, {meshOf(TriangleList), true}, {meshOf(PointList), false}, {mapped, false}};
    for (const auto& [mesh, likeItsOwn] : cases) {
        // With mappings attached, the id is a line number and not the place of a primitive.
        const AutoPtr<SimpleMesh> extracted = Extract(mesh, {mesh == mapped ? 7 : 0});
        ASSERT_TRUE(extracted);
        const AIndexBuffer& indices = *extracted->IndexBuffer();
        EXPECT_EQ(std::pair(indices.Usage(), indices.Access()),
                  likeItsOwn ? std::pair(EResourceUsage::Dynamic, EAccessFlags::Read)
                             : std::pair(EResourceUsage::Default, EAccessFlags::ReadWrite))
            << ToBits(mesh->PrimitiveType());
    }
}

TEST_F(Extraction, TakesAMappedLineWholeAtEveryIndexWidth) {
    const AutoPtr<LineMappings> mappings = new LineMappings;
    mappings->Add({.rangeStart = 0, .rangeEnd = 1, .line = 7});
    mappings->Add({.rangeStart = 2, .rangeEnd = 3, .firstVertex = 2, .lastVertex = 3, .line = 8});
    mappings->Add({.rangeStart = 6, .rangeEnd = 7, .line = 7});
    const Indices plain = {0, 1, 2, 3, 4, 5, 6, 7};
    for (const auto& mesh : {MakeMesh(LineList, 8), MakeMesh(LineList, 8, plain),
                             MakeMesh(LineList, 8, plain, EElementFormat::Index16)}) {
        mesh->AddRefCountedAttachment(LineMappings::AttachmentName(), mappings);
        EXPECT_THAT(IndicesOf(*Extract(mesh, {7})), ElementsAre(0, 1, 6, 7));
    }
    // A line that runs past the mesh's elements cannot be taken.
    const AutoPtr<SimpleMesh> shorter = MakeMesh(LineList, 7);
    shorter->AddRefCountedAttachment(LineMappings::AttachmentName(), mappings);
    // The last of 7 elements is 6, and the second run ends at 7. The line is refused, not cut to
    // its first run.
    EXPECT_EQ(Extract(shorter, {7}), nullptr);
    EXPECT_THAT(IndicesOf(*Extract(shorter, {8})), ElementsAre(2, 3));

    unsigned first = 0, last = 0;
    EXPECT_EQ(mappings->GetLineIndices(3, first, last), 8);
    // Position 4 lies between runs, so first and last keep the 2 and 3 of the lookup before. The
    // final check needs the calls in this order.
    EXPECT_EQ(mappings->GetLineIndices(4, first, last), -1);
    EXPECT_EQ(mappings->BinarySearch(8), -1);
    EXPECT_EQ(std::pair(first, last), std::pair(2u, 3u));
}

TEST_F(Extraction, ClonesTheItemAroundTheExtractedMesh) {
    const AutoPtr<RenderItem> item = new RenderItem;
    const int id = 1;
    // An item that has no geometry yet gives null.
    EXPECT_EQ(GeometryHelper::ExtractRenderItem(mDevice, item, &id, 1, 0), nullptr);

    item->RenderGeometry(MakeMesh(TriangleList, 9));
    // Triangle 1 of nine vertices without indices is 3, 4, 5. Only the clone gets the new mesh;
    // the item passed in keeps its three triangles.
    const AutoPtr<RenderItem> extracted = GeometryHelper::ExtractRenderItem(mDevice, item, &id, 1, 0);
    EXPECT_EQ(extracted->ObjectID(), item->ObjectID());
    EXPECT_THAT(IndicesOf(*InterfaceCast<SimpleMesh>(extracted->RenderGeometry())), ElementsAre(3, 4, 5));
    EXPECT_EQ(item->RenderGeometry()->PrimitiveCount(), 3);
}

} // namespace
} // namespace Vyr::Test
