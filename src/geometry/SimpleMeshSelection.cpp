// The one place where a simple mesh calls up into the selection area.

#include "selection/PrimitivePick.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Tables.h"
#include "vyr/selection/SelectionRegion2D.h"

namespace Vyr::Devices {

namespace {

/// A flag of the primitive type: the mesh is tested at item level however near the best hit so far is.
constexpr auto kIgnoresNearerHits = static_cast<EPrimitiveType>(0x1000);

/// One selection test of one mesh. The buffers are mapped only once the mesh's box has left the answer open.
class MeshPick {
public:
    // The pick is copied because SelectTestWithin builds it as a temporary. The two AutoPtrs hold
    // the mesh's buffers for the length of the test, which runs after SelectTest has released the
    // mesh's lock.
    MeshPick(const PrimitivePick& pick, const Box3& box, const IConsolidateableGeom& mesh)
        : mPick(pick),
          mRegion(pick.region),
          mSelection(pick.request.selection),
          mState(pick.request.state),
          mType(pick.request.elements.type),
          mBox(box),
          mVertices(mesh.SafeVertexBuffer()),
          mIndices(mesh.SafeIndexBuffer()) {}

    bool ObjectTest();
    // Lines and points have no facets, so for them this ends before the box is compared or a
    // buffer is mapped.
    bool CollectFacets() { return IsTriangles(mType) && CollectPrimitives(ESelectionLevel::Facet); }
    bool CollectEdges() { return !IsPoints(mType) && CollectPrimitives(ESelectionLevel::Edge); }
    bool CollectVertices();

private:
    EISect CompareBox();
    bool MapBuffers();
    BitArray IndexedVertices() const;
    bool CullsTriangles() const { return IsTriangles(mType) && mSelection.IsCullBackFace(); }

    bool TestElements();
    bool TestCrossing();
    bool TestContainment();

    bool CollectPrimitives(ESelectionLevel level);
    bool CollectAllInside(ESelectionLevel level);

    // A working copy: MapBuffers fills in its positions and elements, ObjectTest its distance and
    // point, ahead of the steps that read them.
    PrimitivePick mPick;
    ISelectionRegion& mRegion;
    const SelectionContext& mSelection;
    NodeState& mState;
    const EPrimitiveType mType;
    const Box3 mBox;
    const AutoPtr<AVertexBuffer> mVertices;
    const AutoPtr<AIndexBuffer> mIndices;
    // Declared after the buffers so that the mappings are destroyed first. Placed above mVertices
    // and mIndices, they would outlive the references that hold the buffers.
    MappedStream mMappedPositions;
    MappedIndices mMappedIndices;
};

// A state that is already all inside spares the region the question. Of the answers, Outside ends
// a test at once, while Inside can settle only an item test, and that not in every case.
EISect MeshPick::CompareBox() {
    return mState.IsAllInside()
               ? EISect::Inside
               : mRegion.CompareToModelBox(mBox, mPick.world, mPick.locale, mSelection, mState);
}

// Returns false without a vertex buffer, without readable positions, or if an existing index
// buffer yields no mapping. Without an index buffer the vertices are the elements themselves, so
// the element count becomes the vertex count: 36 positions make 36 elements.
bool MeshPick::MapBuffers() {
    constexpr EVertexFieldUsage kPosition = EVertexFieldUsage::Position;
    if (!mVertices) {
        return false;
    }
    mMappedPositions = MappedStream(*mVertices, mVertices->StreamIndex(kPosition));
    const auto field = mMappedPositions.Field<const vec3<float>>(kPosition);
    if (field.Count() == 0) {
        return false;
    }
    const bool hasW = static_cast<bool>(mMappedPositions.Field<const vec4<float>>(kPosition));
    mPick.positions = {field.Data(), field.Stride(), field.Count(), hasW};
    if (!mIndices) {
        mPick.request.elements.count = field.Count();
        return true;
    }
    mMappedIndices = MappedIndices(*mIndices);
    // This replaces the whole description of the elements, so the type has to be handed over
    // again.
    mPick.request.elements = {mMappedIndices.Count(), mMappedIndices.Data(), mMappedIndices.IsShort(), mType};
    return static_cast<bool>(mMappedIndices);
}

// Marks each vertex that some index names and skips indices past the last position. The bound is
// the set's own length: if the set got no memory, nothing is written, and TestCrossing notices the
// failure by comparing the lengths.
BitArray MeshPick::IndexedVertices() const {
    BitArray used(mPick.positions.count);
    mMappedIndices.Visit([&](auto indices) {
        for (const std::uint32_t vertex : indices) {
            if (vertex < static_cast<std::uint32_t>(used.Length())) {
                used.Set(static_cast<int>(vertex));
            }
        }
    });
    return used;
}

// An Inside box settles the test without mapping anything, unless a triangle must be looked at.
// That is so for triangles under a state that was all inside on entry, and otherwise when back
// faces are culled, since a box cannot tell which way a triangle faces.
bool MeshPick::ObjectTest() {
    if (!mVertices) {
        return false;
    }
    IIntersectionList* const hits = mPick.request.hits;
    if (hits && mSelection.HasHint(ESelectionHint::NearestOnly) && !HasAny(mType, kIgnoresNearerHits)) {
        hits->TryGetMinimumDistance(mPick.distance, mPick.context.MultiThread());
    }

    const bool needsTriangle = mState.IsAllInside() ? IsTriangles(mType) : CullsTriangles();
    const EISect overlap = CompareBox();
    if (overlap == EISect::Inside && !needsTriangle) {
        // No primitive has been tested on this path, so the region supplies the point of the hit.
        mPick.point = mRegion.GetIntersectionPoint(mPick.request.geometry, mState);
    } else if (overlap == EISect::Outside || !MapBuffers() || !TestElements()) {
        return false;
    }

    mPick.RecordItemHit();
    return true;
}

// Neither a polyline nor a point can contain anything, so Inside fails for both. Crossing is
// answered for polylines only and Touch for everything else; both then run the same test.
bool MeshPick::TestElements() {
    const bool isFence = mRegion.RegionType() == ERegionType::Polyline;
    switch (mSelection.SelectionType()) {
        case ESelectionType::Inside:
            return !isFence && mRegion.RegionType() != ERegionType::Point && TestContainment();
        case ESelectionType::Crossing: return isFence && TestCrossing();
        case ESelectionType::Touch: return !isFence && TestCrossing();
        default: ObjModel::Error(L"Invalid Selection Type"); return false;
    }
}

bool MeshPick::TestCrossing() {
    if (mState.IsAllInside()) {
        mPick.TransformVertices();
        return mPick.TestPrimitivesCrossing();
    }
    // Vertices that no index names belong to no primitive. Leaving them out keeps a stray one from
    // deciding the result.
    const BitArray indexed = mIndices ? IndexedVertices() : BitArray();
    if (mIndices && indexed.Length() != mPick.positions.count) {
        ObjModel::HandleOutOfMemory();
        return false;
    }
    const EVertexClip clip = mPick.TestVerticesToBox(mIndices ? &indexed : nullptr);
    // Only these two results leave the primitives to be tested. Any other result, and any result
    // for points, is final and goes to HitsAPoint.
    const bool isOpen = clip == EVertexClip::SomeInside || clip == EVertexClip::NoneInside;
    return isOpen && !IsPoints(mType) ? mPick.TestPrimitivesCrossing() : mPick.HitsAPoint(clip);
}

bool MeshPick::TestContainment() {
    if (mState.IsAllInside()) {
        mPick.TransformVertices();
    } else if (!mPick.TestVerticesIn()) {
        return false;
    }
    // With all vertices inside, points are done. So are lines and triangles in a convex region,
    // which holds everything between its points. An L-shaped region can hold both ends of a line
    // whose middle runs outside, so there the primitives are tested too, as they are when back
    // faces are culled.
    return IsPoints(mType) || (mRegion.IsConvex() && !mSelection.IsCullBackFace()) ||
           mPick.TestPrimitivesIn();
}

bool MeshPick::CollectVertices() {
    if (CompareBox() == EISect::Outside || !MapBuffers()) {
        return false;
    }
    if (mState.IsAllInside()) {
        return CollectAllInside(ESelectionLevel::Vertex);
    }
    mPick.TransformVertices();
    return mPick.Collect(ESelectionLevel::Vertex);
}

// Outside the all-inside case, TestVerticesToBox must run before Collect, and a Rejected result
// saves the collecting.
bool MeshPick::CollectPrimitives(ESelectionLevel level) {
    if (CompareBox() == EISect::Outside || !MapBuffers()) {
        return false;
    }
    if (!mState.IsAllInside()) {
        return mPick.TestVerticesToBox() != EVertexClip::Rejected && mPick.Collect(level);
    }
    // Even with everything inside, a 2D region needs projected vertices to measure the distance to
    // its center or to tell front faces from back faces. Other cases take the shorter way through
    // CollectAllInside.
    const bool needsProjection = FamilyOf(mRegion.RegionType()) == ERegionType::Region2D &&
                                 (mSelection.HasHint(ESelectionHint::DistanceToCenter) || CullsTriangles());
    if (!needsProjection) {
        return CollectAllInside(level);
    }
    mPick.TransformVertices();
    const SelectionTempData& data = mState.SelectionData();
    // Everything is known to be inside, so each vertex's clip flags are reset before Collect runs.
    std::fill_n(data.States(), data.Count(), ToBits(EClipFlag::None));
    return mPick.Collect(level);
}

// Collects without testing against the region. The point source is scoped and has to stay alive
// until the collector has returned.
bool MeshPick::CollectAllInside(ESelectionLevel level) {
    const ScopedPointSource source(mState, mPick.positions, mSelection, mPick.context, &mPick.world);
    Collector collector = Collector::Untested(mRegion, mPick.request, mPick.positions.count);
    if (level == ESelectionLevel::Vertex) {
        ADevMatrix toNDC;
        // Only a 2D region has a view to project with. For other regions the matrix is passed on
        // as constructed.
        if (const auto* onScreen = InterfaceCast<ISelectionRegion2D>(&mRegion)) {
            ISelectionRegion::SetWorldViewProj(toNDC, mPick.world, mPick.locale, onScreen->ViewLocale(),
                                               *onScreen->ViewProjMatrix());
        }
        return collector.AllVertices(mPick.positions, toNDC);
    }
    // The callers have sorted out the types: Facet arrives with triangles only, and Edge never
    // with points.
    if (IsTriangles(mType)) {
        return level == ESelectionLevel::Facet ? collector.Facets() : collector.Edges();
    }
    return IsLines(mType) ? collector.Lines() : RefusePrimitiveType();
}

} // namespace

bool SimpleMesh::SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                            const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                            IIntersectionList* hits) {
    // The box may have to be worked out first, and other threads may be picking this mesh too.
    Threads::Lock lock(SyncRoot());
    // The box is copied under the lock, so the lock can be released before the much longer test
    // begins.
    const Box3 box = ModelBox();
    lock.Release();
    return SelectTestWithin(box, context, selection, state, world, locale, item, hits);
}

// Without a selection region in the context nothing can be hit. The level to collect depends on
// the primitive type as well as on the state, so ResolveLevel decides before the switch.
bool SimpleMesh::SelectTestWithin(const Box3& box, ADrawContext& context, const SelectionContext& selection,
                                  NodeState& state, const ADevMatrix* world, const ALocale* locale,
                                  IRenderItem* item, IIntersectionList* hits) {
    ISelectionRegion* const region = context.SelectionRegion();
    if (!region) {
        return false;
    }
    const Collector::Request request{{.type = PrimitiveType()}, item, this, selection, state, hits};
    MeshPick pick({context, *region, request, {}, WorldOf(context, world, item), locale}, box, *this);

    switch (ResolveLevel(state.SelectionLevel(), PrimitiveType())) {
        case ESelectionLevel::Item: return pick.ObjectTest();
        case ESelectionLevel::Facet: return pick.CollectFacets();
        case ESelectionLevel::Edge: return pick.CollectEdges();
        case ESelectionLevel::Vertex: return pick.CollectVertices();
        default: ObjModel::Error(L"Invalid Selection Level"); return false;
    }
}

} // namespace Vyr::Devices
