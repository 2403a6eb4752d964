// How a polygon classifies scene nodes, their geometries and the cells of those.

#include "foundation/NewOrNull.h"
#include "selection/screen/Outline.h"
#include "selection/screen/Projection.h"
#include "vyr/selection/AccGrid.h"
#include "vyr/selection/PolygonRegion.h"

#include <memory>

namespace Vyr::Devices {

namespace {

/// The outline of a box on the screen.
struct Silhouette {
    // The first `count` corners are in use, in NDC like the polygon's points.
    vec2<float> corners[HitTest::MAX_SILHOUETTE_CORNERS];
    int count = 0;
    _Box2 bounds;
};

// Numbers of the outline's edges that touch the silhouette. The callback returns false even on a
// hit, because all of them are wanted and not just the first.
ListOfInts GetIntersectedEdges(const Outline& outline, const Silhouette& silhouette) {
    ListOfInts edges;
    outline.FindEdge([&](int edge, const vec2<float>& a, const vec2<float>& b) {
        if (HitTest::SegmentPolygonOverlap(a, b, silhouette.corners, silhouette.count, silhouette.bounds)) {
            edges.Add(edge);
        }
        return false;
    });
    return edges;
}

Box3 CellBox(const Box3& whole, const vec3<int>& dimensions, int cell) {
    // Cells are numbered with x running fastest, then y, then z. With dimensions (4, 3, 2), cell
    // 17 is at x = 17 % 4 = 1, y = 4 % 3 = 1, z = 4 / 3 = 1.
    const vec3<int> place(cell % dimensions.x, cell / dimensions.x % dimensions.y,
                          cell / dimensions.x / dimensions.y);
    const vec3<float> size = whole.Size() / vec3<float>(dimensions);
    const vec3<float> min = whole.min + size * vec3<float>(place);
    return {min, min + size};
}

// Narrows later tests to what the cell holds: vertices when those are being selected, otherwise
// triangles together with the vertices they use.
void RestrictToCell(NodeState& state, AccGridCell& cell) {
    if (state.SelectionLevel() == ESelectionLevel::Vertex) {
        state.IndexArray(&cell.mTriangleVertexIndices);
        state.VertexIndexArray(&cell.mVertices);
    } else {
        state.FaceIndexArray(&cell.mTriangles);
        state.VertexIndexArray(&cell.mTriangleVertices);
    }
}

} // namespace

EISect PolygonRegion::CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                           const SBox3& box) {
    // The planes tested here enclose the polygon's bounding box. Only a box inside all of them can
    // be settled by the outline; for the others the coarser answer stands.
    if (const EISect toBounds = ISelectionRegion2D::CompareToBoundingBox(selection, state, box);
        toBounds != EISect::Inside) {
        return toBounds;
    }
    const _Box2 onScreen = ProjectBox(box);
    // If no edge meets the box's rectangle, the rectangle is wholly on one side of the outline,
    // and its centre can speak for all of it.
    if (Outline{mPointsNDC, mIsClosed}.BoxIntersects(onScreen)) {
        return EISect::Intersect;
    }
    const bool selectsInterior = selection.SelectionType() != ESelectionType::Crossing;
    return selectsInterior && PointIn(onScreen.Center()) ? EISect::Inside : EISect::Outside;
}

bool PolygonRegion::IsWithinDepthRange(const Box3& box, const ADevMatrix& world,
                                       const ALocale* locale) const {
    const ADevMatrix toClip = ProjectionOf(*this, world, locale);
    for (int corner = 0; corner < 8; ++corner) {
        const vec4<float> clip = toClip.Transform(vec4<float>(box[corner], 1));
        // Tested before any division by w. Written as a negated conjunction, so that a NaN fails
        // as well. The range is convex: with all eight corners in it, the whole box is.
        if (!(clip.z >= 0 && clip.z <= clip.w)) {
            return false;
        }
    }
    return !box.IsEmpty();
}

EISect PolygonRegion::CompareToModelBox(const Box3& box, const ADevMatrix& world, const ALocale* locale,
                                        const SelectionContext&, NodeState& state) {
    Silhouette silhouette;
    // Intersect here means "not settled". A box that leaves the depth range, or has no silhouette,
    // is left to the finer tests with its edge list untouched.
    if (!IsWithinDepthRange(box, world, locale) ||
        !HitTest::Get2DProjectionOfBox(box, mEye, &world, locale, ViewLocale(), ViewProjMatrix(),
                                       silhouette.corners, silhouette.count, silhouette.bounds)) {
        return EISect::Intersect;
    }

    // A silhouette around the whole polygon has every edge near it, so there is nothing to narrow.
    if (!HitTest::BoxInPolygon(ClipBox(), silhouette.corners, silhouette.count)) {
        // Starts from the edges that an earlier, larger box left over, so the list shrinks from a
        // geometry to its cells.
        const Outline candidates{mPointsNDC, mIsClosed, state.IsTestAll() ? nullptr : &state.EdgeList()};
        // The candidates may refer to this very list, so the result is built separately and
        // assigned when the walk is over. The flag that gives the list its meaning changes only
        // after that.
        state.EdgeList() = GetIntersectedEdges(candidates, silhouette);
        state.IsTestAll(false);
    }
    if (state.IsTestAll() || !state.EdgeList().IsEmpty()) {
        return EISect::Intersect;
    }
    // No edge touches the silhouette, so any one corner decides for the whole. An open outline
    // encloses nothing.
    if (!mIsClosed || !PointIn(silhouette.corners[0])) {
        return EISect::Outside;
    }
    state.IsAllInside(true);
    return EISect::Inside;
}

EGridTestStatus PolygonRegion::TestToAccGrid(const Box3& box, EPrimitiveType type, const ADevMatrix& world,
                                             const ALocale* locale, AccGrid* grid,
                                             const SelectionContext& selection, NodeState& state,
                                             _ArrayList<NodeState*>& cells) {
    if (!grid) {
        return EGridTestStatus::NotTested;
    }
    for (int number = 0; number < std::ssize(grid->Cells()); ++number) {
        AccGridCell& cell = grid->Cells()[number];
        if (cell.mTriangleVertices.IsEmpty()) {
            continue;
        }
        // Each cell works on its own copy, since CompareToModelBox narrows the edge list and the
        // next cell must start from the geometry's.
        auto cellState = MakeUnique<NodeState>(state);
        const EISect status =
            CompareToModelBox(CellBox(box, grid->Dimensions(), number), world, locale, selection, *cellState);
        if (status == EISect::Outside) {
            // The cell holds triangles, and an item that has to be contained fails with the first
            // part outside. For other tests the cell is merely dropped.
            if (IsItemContainmentTest(selection, state)) {
                return EGridTestStatus::Rejected;
            }
            continue;
        }
        // A cell that is not empty and lies inside has a vertex inside, which is enough for a
        // touch test without culling of triangles.
        if (status == EISect::Inside && VertexSettlesItem(type, selection, state)) {
            return EGridTestStatus::Accepted;
        }
        cellState->CellStatus(status);
        RestrictToCell(*cellState, cell);
        // Ownership passes to the list only if the entry was added; otherwise the unique pointer
        // deletes the state. Cells added before an early return stay in the list.
        if (cells.Add(cellState.get())) {
            cellState.release();
        }
    }
    return EGridTestStatus::CellsCollected;
}

} // namespace Vyr::Devices
