#include "vyr/selection/IntersectionList.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <mutex>

namespace Vyr::Devices {

namespace {

std::unique_lock<Threads::SpinMutex> LockIf(bool wanted, Threads::SpinMutex& mutex) {
    return wanted ? std::unique_lock(mutex) : std::unique_lock<Threads::SpinMutex>();
}

// A host may set the bit on any record, but only an edge record has ends to compare.
bool IsEdge(const IIntersection* hit) {
    return HasAny(hit->HitType(), EHitType::Edge) && hit->SelectionLevel() == ESelectionLevel::Edge;
}

/// What makes two edge hits the same, in the order in which they are sorted.
struct EdgeKey {
    explicit EdgeKey(const IIntersection* hit)
        : item(reinterpret_cast<std::uintptr_t>(hit->HitItem())),
          min(static_cast<const EdgeIntersection*>(hit)->Min()),
          max(static_cast<const EdgeIntersection*>(hit)->Max()),
          geometry(reinterpret_cast<std::uintptr_t>(hit->HitGeom())),
          id(reinterpret_cast<std::uintptr_t>(hit->HitID())),
          instance(hit->InstanceID()) {}

    auto operator<=>(const EdgeKey&) const = default;

    std::uintptr_t item;
    int min, max;
    std::uintptr_t geometry, id;
    int instance;
};

} // namespace

KestmorIntersectionCreator IIntersectionList::mDefaultCreator;

bool IIntersectionList::Add(IIntersection* hit) {
    const Threads::Lock lock(mMutex);
    return _ArrayList::Add(hit);
}

bool IIntersectionList::AddIfShortestDistance(IIntersection* hit, bool lock) {
    const auto guard = LockIf(lock, mMutex);
    if (IsEmpty()) {
        return _ArrayList::Add(hit);
    }
    if (mData[0]->HitDistance() >= hit->HitDistance()) {
        SetAt(0, hit);
        SetCount(1);
        return true;
    }
    return false;
}

bool IIntersectionList::TryGetMinimumDistance(float& distance, bool lock) {
    const auto guard = LockIf(lock, mMutex);
    if (IsEmpty()) {
        return false;
    }
    distance = mData[0]->HitDistance();
    return true;
}

void IIntersectionList::Sort() {
    QuickSort(0, Count(), &IIntersectionList::CompareDistance);
}

int IIntersectionList::RemoveDuplicateEdges() {
    QuickSort(0, Count(), &IIntersectionList::CompareEdgeHitType);
    const auto firstEdge = static_cast<int>(std::find_if(begin(), end(), IsEdge) - begin());
    if (firstEdge == Count()) {
        return -1;
    }
    QuickSort(firstEdge, Count(), &IIntersectionList::CompareEdges);

    int lastKept = firstEdge;
    for (int i = firstEdge + 1; i < Count(); ++i) {
        if (EdgeKey(mData[i]) != EdgeKey(mData[lastKept])) {
            Swap(++lastKept, i);
        }
    }
    SetCount(lastKept + 1);
    return firstEdge;
}

void IIntersectionList::QuickSort(int first, int end, Comparison comparison) {
    // The comparisons hold for equals too; the standard algorithms need one that does not.
    const auto precedes = [&](IIntersection* a, IIntersection* b) { return !(this->*comparison)(b, a); };
    // Most lists need no sorting: their hits are of one kind, and only probes measure distances.
    if (first < end && !std::is_sorted(mData + first, mData + end, precedes)) {
        std::stable_sort(mData + first, mData + end, precedes);
    }
}

void IIntersectionList::Swap(int a, int b) {
    std::swap(mData[a], mData[b]);
}

bool IIntersectionList::CompareDistance(IIntersection* a, IIntersection* b) const {
    return a->HitDistance() <= b->HitDistance() || std::isnan(b->HitDistance());
}

bool IIntersectionList::CompareEdgeHitType(IIntersection* a, IIntersection* b) const {
    return !IsEdge(a) || IsEdge(b);
}

bool IIntersectionList::CompareEdges(IIntersection* a, IIntersection* b) const {
    return EdgeKey(a) <= EdgeKey(b);
}

} // namespace Vyr::Devices
