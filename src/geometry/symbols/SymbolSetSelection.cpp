// The one place where a symbol set calls up into the selection area.

#include "selection/PrimitivePick.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/geometry/SymbolSet.h"

namespace Vyr::Devices {

namespace {

/// One selection test of one symbol set. The first vertex of each quad stands for its symbol.
class SymbolPick {
public:
    // mRequest refers to the request inside this object's own mPick, not to the argument, so mPick
    // has to be declared, and thus initialized, before it.
    SymbolPick(const PrimitivePick& pick, AVertexBuffer* quads)
        : mPick(pick), mRequest(mPick.request), mQuads(quads) {}

    bool ObjectTest();
    bool CollectSymbols();

private:
    EISect CompareBox();
    bool MapAnchors();
    bool TestAnchors();
    void CollectAllInside();

    PrimitivePick mPick;
    Collector::Request& mRequest;
    const AutoPtr<AVertexBuffer> mQuads;
    MappedStream mMapped;
};

EISect SymbolPick::CompareBox() {
    return mPick.region.CompareToModelBox(mRequest.geometry->ModelBox(), mPick.world, mPick.locale,
                                          mRequest.selection, mRequest.state);
}

// Makes mPick.positions a view of the first corner of each quad by stepping four vertices at a
// time. With 12 vertices it has 3 positions, at vertices 0, 4 and 8, so a position's index is its
// symbol's index. The view points into the mapped buffer and is valid while mMapped stays mapped.
// False means that there is not even one full quad.
bool SymbolPick::MapAnchors() {
    constexpr int kQuad = ASymbolSet::kVerticesPerSymbol;
    mMapped = MappedStream(*mQuads, mQuads->StreamIndex(EVertexFieldUsage::Position));
    const auto corners = mMapped.Field<const vec3<float>>(EVertexFieldUsage::Position);
    mPick.positions = {corners.Data(), corners.Stride() * kQuad, corners.Count() / kQuad};
    mRequest.elements.count = mPick.positions.count;
    return mPick.positions.count > 0;
}

// Tests the set as a whole and records at most one hit for it. The box decides the clear cases;
// the buffer is mapped only when the box is neither fully inside nor fully outside.
bool SymbolPick::ObjectTest() {
    if (!mQuads) {
        return false;
    }
    // Starts from the smallest distance already in the list, so that this set competes with
    // earlier hits.
    if (mRequest.hits && mRequest.selection.HasHint(ESelectionHint::NearestOnly)) {
        mRequest.hits->TryGetMinimumDistance(mPick.distance, mPick.context.MultiThread());
    }
    const EISect overlap = CompareBox();
    // The region encloses the box, so no vertex is tested and the hit point comes from the region
    // itself.
    if (overlap == EISect::Inside) {
        mPick.point = mPick.region.GetIntersectionPoint(mRequest.geometry, mRequest.state);
    } else if (overlap == EISect::Outside || !MapAnchors() || !TestAnchors()) {
        return false;
    }
    mMapped.UnMap();
    mPick.RecordItemHit();
    return true;
}

bool SymbolPick::TestAnchors() {
    switch (mRequest.selection.SelectionType()) {
        case ESelectionType::Inside:
            // A point region cannot enclose the anchors, so it fails here without a test.
            return mPick.region.RegionType() != ERegionType::Point && mPick.TestVerticesIn();
        case ESelectionType::Crossing:
        case ESelectionType::Touch: return mPick.HitsAPoint(mPick.TestVerticesToBox());
        default: ObjModel::Error(L"Invalid Selection Type"); return false;
    }
}

// Records hits for single symbols. The checks run from cheap to costly: a state already known to
// be all inside skips the box comparison, and a box outside the region avoids mapping the buffer.
bool SymbolPick::CollectSymbols() {
    if (!mQuads || (!mRequest.state.IsAllInside() && CompareBox() == EISect::Outside) || !MapAnchors()) {
        return false;
    }
    // The comparison may just have found the set to be all inside.
    if (mRequest.state.IsAllInside()) {
        CollectAllInside();
        return true;
    }
    // The partly covered case: the anchors are transformed first, then collected one by one as
    // vertex hits.
    mPick.TransformVertices();
    return mPick.Collect(ESelectionLevel::Vertex);
}

// Adds a hit for each symbol without testing its point. MapAnchors must have run, since the loop
// reads the mapped positions.
void SymbolPick::CollectAllInside() {
    const SelectionContext& selection = mRequest.selection;
    const AutoPtr<SharedMatrix> transform =
        ISelectionRegion::ComputeTransformMatrix(selection, mPick.context, &mPick.world);
    // Without a hit list the loop does not run, yet CollectSymbols still reports success.
    for (int symbol = 0; mRequest.hits && symbol < mPick.positions.count; ++symbol) {
        if (const AutoPtr<IIntersection> hit = mRequest.hits->NewVertexIntersection()) {
            NameHit(*hit, mRequest.item, mRequest.geometry, mRequest.state);
            // The number of the symbol, not of its vertex in the buffer, where symbol 3 starts at
            // vertex 12.
            hit->Index(symbol);
            hit->InstanceID(mRequest.state.InstanceID());
            hit->IntersectionPoint(ToOutputSpace(mPick.positions.Homogeneous(symbol), transform,
                                                 selection.WantsProjectedPoints()));
            mRequest.hits->Add(hit);
            hit->CheckOnHitCB(selection, mRequest.state);
        }
    }
}

} // namespace

// Item level asks for one hit on the whole set, while vertex and primitive level both collect
// symbols, each of which counts as a single point. Facets and edges are never hit.
bool ASymbolSet::SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                            const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                            IIntersectionList* hits) {
    ISelectionRegion* const region = context.SelectionRegion();
    if (!region) {
        return false;
    }
    const Collector::Request request{{.type = PrimitiveType()}, item, this, selection, state, hits};
    // Before Update has built a mesh the buffer is null, and both tests then return false.
    SymbolPick pick({context, *region, request, {}, WorldOf(context, world, item), locale},
                    mMesh ? mMesh->SafeVertexBuffer() : nullptr);

    switch (state.SelectionLevel()) {
        case ESelectionLevel::Item: return pick.ObjectTest();
        case ESelectionLevel::Facet:
        case ESelectionLevel::Edge: return false;
        case ESelectionLevel::Vertex:
        case ESelectionLevel::ByPrimitive: return pick.CollectSymbols();
        default: ObjModel::Error(L"Invalid Selection Level"); return false;
    }
}

} // namespace Vyr::Devices
