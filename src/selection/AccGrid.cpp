/*
 * Sorts the vertices and triangles of a mesh into a regular grid of cells over its bounding box.
 * Build picks the cell counts, finds the cell of each vertex and then files each triangle: under a
 * cell if its three corners share it, otherwise in the lists of crossing triangles. The steps
 * depend on that order, as vertices need the dimensions and triangles need the cells of their
 * vertices.
 */
#include "vyr/selection/AccGrid.h"

#include "selection/ElementStream.h"

#include <algorithm>
#include <array>

namespace Vyr::Devices {
namespace {

/// The axes from the thinnest to the longest.
std::array<int, 3> AxesByExtent(const vec3<float>& extents) {
    // The sort is stable, so axes of equal extent keep the order x, y, z.
    std::array axes{0, 1, 2};
    std::ranges::stable_sort(axes, {}, [&](int axis) { return extents[axis]; });
    return axes;
}

/// Gives an axis as many cells of the ideal size as it needs, and leaves in `remaining` what the other axes
/// are to share. A flat box has an ideal size of 0.
int TakeCells(float extent, float idealSize, int& remaining) {
    // Written as a negation so that a NaN size also ends up with one cell.
    if (!(idealSize > 0 && idealSize < extent)) {
        return 1;
    }
    // The limit is applied before the conversion, so a huge quotient cannot overflow the int.
    const int cells = static_cast<int>(Min(std::ceil(extent / idealSize), static_cast<float>(remaining)));
    // Division rounding up: 100 cells split by 3 leave 34 for the other axes. The total can thus
    // exceed the target slightly.
    remaining = (remaining - 1) / cells + 1;
    return cells;
}

/// A position on a boundary belongs to the lower cell, one outside the box to the cell at the border.
int CellAlongAxis(float offset, float cellSize, int cellCount) {
    int cell = 0;
    while (cell < cellCount - 1 && offset > static_cast<float>(cell + 1) * cellSize) {
        ++cell;
    }
    return cell;
}

} // namespace

// At least 1, because ChooseDimensions divides by it.
AccGrid::AccGrid(int primitivesPerCell) : mPrimitivesPerCell(Max(primitivesPerCell, 1)) {}

bool AccGrid::Build(int triangleCount, EPrimitiveType type, int vertexCount, int stride,
                    const float* vertices, int indexCount, bool indices16, const void* indices,
                    const Box3& box) {
    // Fails for a mesh with fewer triangles than one cell should hold, and leaves the previous
    // grid as it was.
    if (!ChooseDimensions(triangleCount, box)) {
        return false;
    }
    mCrossingVertices.Clear();
    mCrossingTriangles.Clear();
    mCrossingTriangleVertices.Clear();
    FillCells(indexCount, indices16, indices, type, AssignVertices(box, vertexCount, stride, vertices));
    return true;
}

bool AccGrid::ChooseDimensions(int triangleCount, const Box3& box) {
    int remaining = triangleCount / mPrimitivesPerCell;
    if (remaining < 1) {
        return false;
    }
    const vec3<float> extents = box.IsEmpty() ? vec3<float>() : box.Size();
    const auto [thin, middle, longest] = AxesByExtent(extents);

    // The edge of a cube if the volume were shared equally. A box of 1 by 2 by 5 with 100 cells
    // has an edge of about 0.46, so the thin axis gets 3 cells. The other two share 34: an edge of
    // about 0.54 gives 4, and the longest axis gets the remaining 9.
    const float cubeEdge =
        std::pow(extents.x * extents.y * extents.z / static_cast<float>(remaining), 1 / 3.0f);
    mDimensions[thin] = TakeCells(extents[thin], cubeEdge, remaining);
    const float squareEdge = std::sqrt(extents[middle] * extents[longest] / static_cast<float>(remaining));
    mDimensions[middle] = TakeCells(extents[middle], squareEdge, remaining);
    mDimensions[longest] = remaining;

    // A new vector also discards the contents of the old cells. The product is formed in size_t to
    // avoid int overflow.
    mCells = std::vector<AccGridCell>(std::size_t(mDimensions.x) * mDimensions.y * mDimensions.z);
    return true;
}

std::vector<int> AccGrid::AssignVertices(const Box3& box, int vertexCount, int stride,
                                         const float* vertices) const {
    const vec3<float> cellSize = box.Size() / vec3<float>(mDimensions);
    std::vector<int> cellOf(Max(vertexCount, 0));
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        // The stride counts floats, not bytes.
        const vec3<float> offset = vec3<float>::Load(vertices + std::ptrdiff_t(vertex) * stride) - box.min;
        // Going from z down to x makes x vary fastest: in a grid of 3 by 4 by 9, cell (2, 1, 5)
        // has index (5 * 4 + 1) * 3 + 2 = 65.
        for (int axis = 2; axis >= 0; --axis) {
            cellOf[vertex] = cellOf[vertex] * mDimensions[axis] +
                             CellAlongAxis(offset[axis], cellSize[axis], mDimensions[axis]);
        }
    }
    return cellOf;
}

void AccGrid::FillCells(int indexCount, bool indices16, const void* indices, EPrimitiveType type,
                        const std::vector<int>& cellOf) {
    // Triangles share vertices, so uses are only flagged here and each vertex is listed once
    // afterwards.
    std::vector<bool> usedInCell(cellOf.size()), usedAcrossCells(cellOf.size());
    const int vertexCount = static_cast<int>(cellOf.size());
    ElementStream{indexCount, indices, indices16, type}.Find<3>(
        nullptr, vertexCount, [&](const Triangle& triangle) {
            const auto [a, b, c] = triangle.vertices;
            AccGridCell& cell = mCells[cellOf[a]];
            const bool inOneCell = cellOf[a] == cellOf[b] && cellOf[a] == cellOf[c];
            (inOneCell ? cell.mTriangles : mCrossingTriangles).Add(triangle.number);
            // These lists take three entries per triangle, repeats included, in step with the
            // triangle numbers.
            for (const int vertex : {a, b, c}) {
                (inOneCell ? cell.mTriangleVertexIndices : mCrossingTriangleVertices).Add(vertex);
                (inOneCell ? usedInCell : usedAcrossCells)[vertex] = true;
            }
            return false;
        });

    // Ascending order keeps the vertex lists sorted. A vertex used both ways appears in its cell's
    // list and in the crossing one, and an unused vertex only in mVertices.
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        AccGridCell& cell = mCells[cellOf[vertex]];
        cell.mVertices.Add(vertex);
        if (usedInCell[vertex]) {
            cell.mTriangleVertices.Add(vertex);
        }
        if (usedAcrossCells[vertex]) {
            mCrossingVertices.Add(vertex);
        }
    }
}

} // namespace Vyr::Devices
