/*
 * Manages the per-vertex scratch arrays of a selection test, which are kept for reuse while they
 * are large enough, and what a node state takes over from another.
 */
#include "vyr/selection/NodeState.h"

#include <algorithm>
#include <climits>

namespace Vyr::Devices {

SelectionTempData& SelectionTempData::operator=(const SelectionTempData& other) {
    if (this == &other) {
        return *this;
    }
    mMatrix = other.mMatrix;
    // If the allocation fails, both arrays are gone and the count is 0, so nothing is copied and
    // this object ends up empty.
    if (Reserve(other.mCount)) {
        std::copy_n(other.States(), mCount, States());
        std::copy_n(other.Vertices(), mCount, Vertices());
    }
    return *this;
}

bool SelectionTempData::Reserve(int count) {
    constexpr float kHeadroom = 1.25f;
    if (count > mCapacity) {
        Clear();
        // A count of 100 gets room for 125, so a later count of up to 125 reuses the arrays.
        // Growing discards the old contents.
        const auto capacity = std::min<std::size_t>(static_cast<std::size_t>(count * kHeadroom), INT_MAX);
        mStates.reset(VyrAllocateArray<std::uint32_t>(capacity));
        mVertices.reset(VyrAllocateArray<vec4<float>>(capacity));
        if (!mStates || !mVertices) {
            Clear();
            return false;
        }
        mCapacity = static_cast<int>(capacity);
    }
    mCount = std::max(count, 0);
    return true;
}

void SelectionTempData::Clear() {
    mStates.reset();
    mVertices.reset();
    mCapacity = 0;
    mCount = 0;
}

NodeState::NodeState(const NodeState& other)
    : mEdgeList(other.mEdgeList),
      mNode(other.mNode),
      mReportedLines(other.mReportedLines),
      mUncontainedLines(other.mUncontainedLines) {}

NodeState::~NodeState() = default;

void NodeState::Reset(const NodeState& other) {
    mNode = other.mNode;
    mHitID = other.mHitID;
    mEdgeList.Clear();
}

void NodeState::HitID(void* id) {
    // A null leaves the earlier ID in place.
    if (id) {
        mHitID = id;
    }
}

} // namespace Vyr::Devices
