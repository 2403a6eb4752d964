/*
 * Collects what a pick has found and reports it to the client's callback. The creator's methods
 * allocate the hit objects, the setters fill them and mark in the type which pointers are present,
 * and CheckOnHitCB hands the hit over. The callback receives the object itself, so what it is to
 * see must be set before that call.
 */
#include "vyr/selection/Intersection.h"

#include "vyr/draw/RenderGeom.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/selection/NodeState.h"

namespace Vyr::Devices {

IIntersection::IIntersection() = default;
IIntersection::IIntersection(EHitType type) : mType(type) {}
IIntersection::IIntersection(const IIntersection& other) = default;
IIntersection& IIntersection::operator=(const IIntersection& other) = default;
IIntersection::~IIntersection() = default;

// Only an item that is not null adds the flag; null is stored without touching the type.
void IIntersection::HitItem(IRenderItem* item) {
    if (item) {
        mType |= EHitType::HasItem;
    }
    mItem = item;
}

void IIntersection::HitGeom(IRenderGeom* geometry) {
    if (geometry) {
        mType |= EHitType::HasGeom;
    }
    mGeometry = geometry;
}

void IIntersection::HitID(void* id) {
    if (id) {
        mType |= EHitType::HasID;
    }
    mID = id;
}

void IIntersection::FacetIndex(int index) {
    // A negative index is ignored, and an earlier one stays.
    if (index >= 0) {
        mFacetIndex = index;
    }
}

void IIntersection::Index(int index) {
    if (index >= 0) {
        mIndex = index;
    }
}

void IIntersection::CheckOnHitCB(const SelectionContext& selection, NodeState& state) {
    // The state is only ever set to aborted here; a callback that lets the pick go on does not
    // clear it.
    if (CallbackAborts(selection)) {
        state.IsAborted(true);
    }
}

void IIntersection::CheckOnHitCB(const SelectionContext& selection) {
    // The callback runs, but without a state its answer has no effect.
    CallbackAborts(selection);
}

bool IIntersection::CallbackAborts(const SelectionContext& selection) {
    const SelectionCallbacks& callbacks = selection.SelectionCB();
    if (!callbacks.OnHitCB()) {
        // Without a callback nothing can stop the pick.
        return false;
    }
    SelectionCBData data(this, callbacks.ClientCBData());
    return callbacks.OnHitCB()(data);
}

void FacetIntersection::UV(vec2<float> uv) {
    // The three weights add up to 1 but for rounding, which this takes out.
    const float sum = (1 - uv.x - uv.y) + (uv.x + uv.y);
    // The test for 0 keeps the division defined.
    mUV = sum == 0 ? uv : uv / sum;
}

// Sorting makes an edge the same from either end: (7, 3) and (3, 7) both store 3 and 7.
void EdgeIntersection::SetMinMax(int a, int b) {
    mMin = Vyr::Min(a, b);
    mMax = Vyr::Max(a, b);
}

ItemIntersection* KestmorIntersectionCreator::NewItemIntersection() {
    // The caller receives a plain pointer from new, here and in the three methods below.
    return new ItemIntersection;
}

VertexIntersection* KestmorIntersectionCreator::NewVertexIntersection() {
    return new VertexIntersection;
}

FacetIntersection* KestmorIntersectionCreator::NewFacetIntersection() {
    return new FacetIntersection;
}

EdgeIntersection* KestmorIntersectionCreator::NewEdgeIntersection() {
    return new EdgeIntersection;
}

} // namespace Vyr::Devices
