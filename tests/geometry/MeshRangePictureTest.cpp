#include "support/PictureTest.h"
#include "support/StockEffects.h"

#include <numeric>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;

/// A mesh that draws only its third and fourth primitive.
class Excerpt : public SimpleMesh {
public:
    explicit Excerpt(const SimpleMesh& mesh) : SimpleMesh(mesh) {}

    using SimpleMesh::Draw;
    void Draw(ADrawContext& context, int lod) override { Draw(context, lod, 2, 2); }
};

struct Range {
    EPrimitiveType type;
    int firstElement, elementCount;
};

class MeshRanges : public PictureTest, public testing::WithParamInterface<Range> {
protected:
    MeshRanges() : PictureTest(64, 32) {}

    /// Vertices from left to right in three rows, so that neither neighbours nor every other one are in line.
    static std::vector<float> Zigzag(int first, int count) {
        constexpr float kRows[] = {-0.71f, 0.73f, 0.41f};
        std::vector<float> vertices;
        for (int i = first; i < first + count; ++i) {
            vertices.insert(vertices.end(), {-0.95f + 0.061f * i, kRows[(i + 3) % 3], 0.5f, 0, 0, -1});
        }
        return vertices;
    }

    Image Picture(IRenderGeom* geometry) {
        const AutoPtr<SolidEffectInstance> solid = NewSolid(mDevice, kRed);
        solid->PNTriangleEnabled(IsPatchList(GetParam().type));
        return Render([&] {
            UseState("FillNoCull");
            Draw(geometry, solid);
        });
    }
};

TEST_P(MeshRanges, DrawWhatAMeshOfThoseElementsAloneDraws) {
    constexpr EVertexFormat kFormat = EVertexFormat::Position | EVertexFormat::Normal;
    const auto [type, first, count] = GetParam();
    const Image expected = Picture(MakeMesh(type, kFormat, Zigzag(first, count)));
    ASSERT_GE(expected.Count(kRed), 2);

    // The indexed mesh has one more vertex in front, so that an index is never its own position.
    std::vector<std::uint32_t> indices(30);
    std::iota(indices.begin(), indices.end(), 1);
    for (const auto& whole :
         {MakeMesh(type, kFormat, Zigzag(0, 30)), MakeMesh(type, kFormat, Zigzag(-1, 31), indices)}) {
        EXPECT_THAT(Picture(AutoPtr<Excerpt>(new Excerpt(*whole))), SamePixels(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Topologies, MeshRanges,
                         testing::Values(Range{PointList, 2, 2}, Range{LineList, 4, 4},
                                         Range{LineStrip, 2, 3}, Range{TriangleList, 6, 6},
                                         Range{TriangleStrip, 2, 4}, Range{LineListAdjacency, 8, 8},
                                         Range{LineStripAdjacency, 2, 5},
                                         Range{TriangleListAdjacency, 12, 12},
                                         Range{TriangleStripAdjacency, 4, 8}, Range{PatchList(3), 6, 6}));

} // namespace
} // namespace Vyr::Test
