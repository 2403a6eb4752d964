/*
 * Finds the line that an element is a piece of and keeps lists of line numbers free of repeats, by
 * way of a hash index that is filled from the list on demand.
 */
#include "selection/LineTracker.h"

#include "vyr/draw/RenderGeom.h"

namespace Vyr::Devices {

const LineMappings* LineMappingsOf(const IRenderGeom* geometry) {
    if (!geometry) {
        return nullptr;
    }
    return InterfaceCast<LineMappings>(geometry->GetAttachmentRefCountedData(LineMappings::AttachmentName()));
}

LineTracker::LineTracker(const IRenderGeom* geometry, const NodeState& state)
    : mMappings(state.IsLineProcessed() ? LineMappingsOf(geometry) : nullptr),
      mReported(state.LineIndexCacheIntsection()),
      mUncontained(state.LineIndexCacheContain()) {}

MappedLine LineTracker::At(int position) const {
    MappedLine line;
    if (mMappings) {
        line.number = mMappings->GetLineIndices(position, line.first, line.last);
    }
    return line;
}

bool LineTracker::LineSet::Contains(int number) {
    if (!mList) {
        return false;
    }
    // The list may hold numbers from before this set was made, and Add appends to the list alone,
    // so the index catches up here from the first entry that it has not read.
    while (mIndexedCount < mList->Count()) {
        mIndex.insert((*mList)[mIndexedCount++]);
    }
    return mIndex.contains(number);
}

void LineTracker::LineSet::Add(const MappedLine& line) {
    if (line && mList && !Contains(line.number)) {
        mList->Add(line.number);
    }
}

} // namespace Vyr::Devices
