/*
 * Implements the data handed to selection callbacks and the return of a selection context to its
 * defaults.
 */
#include "vyr/selection/SelectionContext.h"

#include "vyr/selection/Intersection.h"

namespace Vyr::Devices {

SelectionCBData::SelectionCBData() = default;
SelectionCBData::SelectionCBData(IIntersection* hit, void* clientData)
    : mIntersection(hit), mClientData(clientData) {}
SelectionCBData::SelectionCBData(const SelectionCBData& other) = default;
SelectionCBData& SelectionCBData::operator=(const SelectionCBData& other) = default;
SelectionCBData::~SelectionCBData() = default;

void SelectionCBData::Intersection(IIntersection* hit) {
    mIntersection = hit;
}

void SelectionContext::Reset() {
    // The settings copied below survive the reset. A field added to the class falls back to its
    // default unless it is carried over here as well.
    SelectionContext defaults;
    defaults.mIsHWPick = mIsHWPick;
    defaults.mUpdatePickBuffer = mUpdatePickBuffer;
    defaults.mMixedSelectionLevel = mMixedSelectionLevel;
    defaults.mCallbacks = mCallbacks;
    *this = defaults;
}

} // namespace Vyr::Devices
