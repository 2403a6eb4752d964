#pragma once

#include "vyr/objects/List.h"
#include "vyr/objects/Threads.h"
#include "vyr/selection/Intersection.h"

namespace Vyr::Devices {

/// The hits of a selection query, each held. Several threads may add to it; reading, sorting and trimming are
/// for one thread, after they have finished.
class VYR_DEVICES_API IIntersectionList : public _ArrayList<IIntersection*, RefCountedLifetime> {
public:
    static KestmorIntersectionCreator mDefaultCreator;

    /// False when the list cannot grow.
    bool Add(IIntersection* hit);
    /// Makes the hit the only one unless the first in the list is nearer; a tie goes to the newcomer. `lock`
    /// says that other threads may be adding.
    bool AddIfShortestDistance(IIntersection* hit, bool lock);
    /// The distance of the first hit, which is the least in a nearest-only or a sorted list; false when
    /// empty.
    bool TryGetMinimumDistance(float& distance, bool lock);

    /// Nearest first. Hits without a distance come before all others.
    void Sort();
    /// Moves the edge hits to the end and keeps one of those that name the same edge of the same thing.
    /// Answers where they begin, or -1 when there are none.
    int RemoveDuplicateEdges();

    /// Not owned. Null brings back `mDefaultCreator`.
    IIntersectionCreator* CurrentCreator() const { return mCreator; }
    void CurrentCreator(IIntersectionCreator* creator) { mCreator = creator ? creator : &mDefaultCreator; }

    ItemIntersection* NewItemIntersection() { return mCreator->NewItemIntersection(); }
    VertexIntersection* NewVertexIntersection() { return mCreator->NewVertexIntersection(); }
    FacetIntersection* NewFacetIntersection() { return mCreator->NewFacetIntersection(); }
    EdgeIntersection* NewEdgeIntersection() { return mCreator->NewEdgeIntersection(); }

protected:
    /// True when the first hit belongs before the second, or together with it.
    using Comparison = bool (IIntersectionList::*)(IIntersection* a, IIntersection* b) const;

    /// Sorts from `first` up to, but not including, `end`, in n log n whatever the keys. Equals keep their
    /// order.
    void QuickSort(int first, int end, Comparison comparison);
    void Swap(int a, int b);

    bool CompareDistance(IIntersection* a, IIntersection* b) const;
    bool CompareEdgeHitType(IIntersection* a, IIntersection* b) const;
    /// Both must be edge hits.
    bool CompareEdges(IIntersection* a, IIntersection* b) const;

private:
    IIntersectionCreator* mCreator = &mDefaultCreator;
    Threads::SpinMutex mMutex;
};

} // namespace Vyr::Devices
