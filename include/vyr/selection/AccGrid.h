#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Box.h"

#include <span>
#include <vector>

namespace Vyr::Devices {

/// What one cell of an `AccGrid` holds. A region points the index arrays of a node state at these lists.
struct AccGridCell {
    _ArrayList<int> mTriangleVertices;      ///< The vertices of the cell's own triangles, each once.
    _ArrayList<int> mVertices;              ///< Every vertex that lies in the cell.
    _ArrayList<int> mTriangles;             ///< The triangles whose three vertices all lie in the cell.
    _ArrayList<int> mTriangleVertexIndices; ///< Three for each of those triangles.
};

/// A uniform grid over a mesh's box that sorts its vertices and triangles into cells, so that a region can
/// test a large mesh cell by cell. It is built on one thread and only read afterwards.
class VYR_DEVICES_API AccGrid : public IBaseInterface {
public:
    VYR_INTERFACE(AccGrid, IBaseInterface, L"Vyr.Devices.AccelerationGrid")

    /// The grid gets about one cell for so many triangles; at least 1.
    explicit AccGrid(int primitivesPerCell = 256);

    /// `stride` counts floats; without `indices` the vertices are used in order. Only triangle lists and
    /// strips give triangles. False, with the grid as it was, when there are too few for one cell.
    bool Build(int triangleCount, EPrimitiveType type, int vertexCount, int stride, const float* vertices,
               int indexCount, bool indices16, const void* indices, const Box3& box);

    /// The number of cells along x, y and z.
    const vec3<int>& Dimensions() const { return mDimensions; }
    /// All cells, x running fastest and z slowest.
    std::span<AccGridCell> Cells() { return mCells; }
    std::span<const AccGridCell> Cells() const { return mCells; }

    /// The triangles that span several cells, and so are in none.
    const _ArrayList<int>& CrossingTriangles() const { return mCrossingTriangles; }
    /// Three for each of those triangles.
    const _ArrayList<int>& CrossingTriangleVertices() const { return mCrossingTriangleVertices; }
    /// The same vertices in ascending order, each once.
    const _ArrayList<int>& CrossingVertices() const { return mCrossingVertices; }

private:
    bool ChooseDimensions(int triangleCount, const Box3& box);
    /// The cell of each vertex.
    std::vector<int> AssignVertices(const Box3& box, int vertexCount, int stride,
                                    const float* vertices) const;
    void FillCells(int indexCount, bool indices16, const void* indices, EPrimitiveType type,
                   const std::vector<int>& cellOf);

    vec3<int> mDimensions;
    _ArrayList<int> mCrossingVertices;
    _ArrayList<int> mCrossingTriangles;
    _ArrayList<int> mCrossingTriangleVertices;
    std::vector<AccGridCell> mCells;
    int mPrimitivesPerCell;
};

} // namespace Vyr::Devices
