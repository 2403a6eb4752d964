/*
 * Checks how a grid divides a box into cells and sorts vertices and triangles into them. The first
 * test passes no geometry and looks at cell counts alone. The second places a few points by hand
 * and compares the lists held by each cell with the grid's own lists of triangles that span cells.
 */
#include "vyr/selection/AccGrid.h"

#include <gmock/gmock.h>

#include <cstdint>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::vector<int> Items(const _ArrayList<int>& list) {
    return {list.begin(), list.end()};
}

TEST(AccGrid, CellsAreAsNearToCubesAsTheBoxAllows) {
    // With ten triangles to a cell, 1000 triangles give 100 cells, which fill 10 by 10 by 1 with
    // unit cubes. An axis without extent gets one cell: 320 triangles give 32 cells over 8 by 4.
    const struct {
        int triangles;
        vec3<float> extents;
        vec3<int> cells;
    } cases[] = {{1000, {10, 10, 1}, {10, 10, 1}},
                 {80, {3, 3, 3}, {2, 2, 2}},
                 {320, {8, 0, 4}, {8, 1, 4}},
                 {70, {0, 5, 0}, {1, 7, 1}},
                 {19, {1, 2, 3}, {1, 1, 1}}};
    for (const auto& c : cases) {
        AccGrid grid(10);
        ASSERT_TRUE(grid.Build(c.triangles, EPrimitiveType::TriangleList, 0, 3, nullptr, 0, false, nullptr,
                               {{}, c.extents}));
        EXPECT_EQ(grid.Dimensions(), c.cells) << c.triangles << " triangles";
        EXPECT_EQ(std::ssize(grid.Cells()), c.cells.x * c.cells.y * c.cells.z);
    }
    // Nine triangles do not fill one cell of ten, so no grid is built.
    EXPECT_FALSE(AccGrid(10).Build(9, EPrimitiveType::TriangleList, 0, 3, nullptr, 0, false, nullptr, {}));
}

TEST(AccGrid, SortsVerticesAndTrianglesIntoCells) {
    // Two cells that meet at x = 2, where vertex 2 lies. Vertex 4 is beyond the box; nothing uses vertex 5.
    const float vertices[] = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 9, 0, 0, 3, 0, 0};
    const std::uint16_t strip[] = {0, 1, 2, 3, 4};
    AccGrid grid(1);
    // The second round would double the lists if a build kept the earlier contents.
    for (int build = 0; build < 2; ++build) {
        ASSERT_TRUE(
            grid.Build(2, EPrimitiveType::TriangleStrip, 6, 3, vertices, 5, true, strip, {0, 0, 0, 4, 1, 0}));
    }
    ASSERT_EQ(grid.Dimensions(), vec3<int>(2, 1, 1));

    const AccGridCell &left = grid.Cells()[0], &right = grid.Cells()[1];
    EXPECT_THAT(Items(left.mVertices), ElementsAre(0, 1, 2));
    EXPECT_THAT(Items(left.mTriangles), ElementsAre(0));
    EXPECT_THAT(Items(left.mTriangleVertexIndices), ElementsAre(0, 1, 2));
    EXPECT_THAT(Items(left.mTriangleVertices), ElementsAre(0, 1, 2));
    // Vertex 4, at x = 9, still goes to the last cell, and vertex 5 is listed although no triangle
    // uses it.
    EXPECT_THAT(Items(right.mVertices), ElementsAre(3, 4, 5));
    EXPECT_THAT(Items(right.mTriangleVertices), IsEmpty());
    EXPECT_THAT(Items(grid.CrossingTriangles()), ElementsAre(1, 2));
    // Triangle 1 keeps the order of the strip, 1, 2, 3, although it is an odd one.
    EXPECT_THAT(Items(grid.CrossingTriangleVertices()), ElementsAre(1, 2, 3, 2, 3, 4));
    EXPECT_THAT(Items(grid.CrossingVertices()), ElementsAre(1, 2, 3, 4));

    // The first vertex too goes by where it lies: here, with its triangle, on the right.
    const float mirrored[] = {3, 0, 0, 4, 1, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t list[] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(
        grid.Build(2, EPrimitiveType::TriangleList, 6, 3, mirrored, 6, true, list, {0, 0, 0, 4, 1, 0}));
    EXPECT_THAT(Items(grid.Cells()[1].mVertices), ElementsAre(0, 1, 2));
    EXPECT_THAT(Items(grid.Cells()[1].mTriangles), ElementsAre(0));
    EXPECT_THAT(Items(grid.Cells()[0].mTriangles), ElementsAre(1));
    EXPECT_THAT(Items(grid.CrossingTriangles()), IsEmpty());
}

} // namespace
} // namespace Vyr::Devices
