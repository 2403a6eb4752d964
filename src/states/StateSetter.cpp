/*
 * Gathers changes to the three kinds of device state, binds them and puts the earlier states back.
 * For each kind a Change holds the state saved from the device and the pending one: edits go to a
 * private copy, CommitNewStates exchanges the copies for shared instances and binds them, and
 * RestorePreviousState binds what was saved. On a later pass CommitIfValid comes first and binds
 * the pending states again if the device still has the saved ones; otherwise the changes must be
 * gathered anew.
 */
#include "vyr/states/StateSetter.h"

#include "states/SharedStates.h"
#include "states/StateKind.h"

namespace Vyr::Devices {

// Once Refresh has found the kind unchanged, its pending state stands and a state handed in is
// ignored.
template <class State>
void StateSetter::Change<State>::HandIn(State* state, bool isShared) {
    if (!stillBound) {
        pending = state;
        shared = isShared;
    }
}

// Null means that the edit is to be skipped. The first call starts from the bound state, or from
// the default where null is bound, and clones it because a shared state must not be edited. Later
// calls return the same clone, so that edits add up.
template <class State>
State* StateSetter::Change<State>::Writable(AVirtualDevice* device) {
    if (stillBound || !device) {
        return nullptr;
    }
    if (!pending) {
        if (!saved) {
            saved = StateKind<State>::Bound(*device);
        }
        HandIn(saved ? saved.Get() : StateKind<State>::Default(*device), true);
    }
    if (pending && shared) {
        HandIn(static_cast<State*>(pending->Clone()), false);
    }
    return pending;
}

template <class State>
void StateSetter::Change<State>::Share(AVirtualDevice& device) {
    if (pending && !stillBound && !shared) {
        HandIn(SharedInstance(device, *pending), true);
    }
}

// A changed binding makes the pending state worthless, as it was derived from the old one.
template <class State>
void StateSetter::Change<State>::Refresh(AVirtualDevice& device) {
    State* bound = StateKind<State>::Bound(device);
    stillBound = bound == saved;
    if (!stillBound) {
        saved = bound;
        pending = nullptr;
    }
}

template <class State>
void StateSetter::Change<State>::BindPending(AVirtualDevice& device) const {
    if (pending) {
        StateKind<State>::Bind(device, pending);
    }
}

template <class State>
void StateSetter::Change<State>::BindSaved(AVirtualDevice& device) const {
    StateKind<State>::Bind(device, saved);
}

template <class Visitor>
void StateSetter::ForEachChange(Visitor visit) {
    if (mDevice) {
        visit(mRasterizer);
        visit(mDepthStencil);
        visit(mBlend);
    }
}

StateSetter::StateSetter(AVirtualDevice* device) : mDevice(device) {}
StateSetter::StateSetter(const StateSetter&) = default;
StateSetter& StateSetter::operator=(const StateSetter&) = default;
StateSetter::~StateSetter() = default;

void StateSetter::Initialization(AVirtualDevice& device) {
    mDevice = &device;
}

bool StateSetter::CommitIfValid(bool force) {
    ForEachChange([&](auto& change) { change.Refresh(*mDevice); });
    // If just the blend state was rebound, the result is false, yet the other two kinds keep their
    // pending states and ignore the setters that follow.
    const bool valid = !force && mRasterizer.stillBound && mDepthStencil.stillBound && mBlend.stillBound;
    if (valid) {
        Commit();
    }
    return valid;
}

void StateSetter::CommitNewStates() {
    ForEachChange([&](auto& change) { change.Share(*mDevice); });
    Commit();
}

void StateSetter::Commit() {
    ForEachChange([&](auto& change) { change.BindPending(*mDevice); });
}

void StateSetter::RestorePreviousState() {
    ForEachChange([&](auto& change) { change.BindSaved(*mDevice); });
}

void StateSetter::SetRasterizeState(ARasterizerState* state, bool shared) {
    mRasterizer.HandIn(state, shared);
}

void StateSetter::SetDepthStencilState(ADepthStencilState* state, bool shared) {
    mDepthStencil.HandIn(state, shared);
}

void StateSetter::SetBlendState(ABlendState* state, bool shared) {
    mBlend.HandIn(state, shared);
}

ARasterizerState* StateSetter::AllocOrCloneRastStateIfNeeded() {
    return mRasterizer.Writable(mDevice);
}

ADepthStencilState* StateSetter::AllocOrCloneDepthStencilStateIfNeeded() {
    return mDepthStencil.Writable(mDevice);
}

ABlendState* StateSetter::AllocOrCloneBlendStateIfNeeded() {
    return mBlend.Writable(mDevice);
}

} // namespace Vyr::Devices
