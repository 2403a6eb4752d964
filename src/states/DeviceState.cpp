/*
 * Holds the comparison, copying and device object handling of the render states that are shared
 * through caches. ValueEquals decides whether one state can stand in for another, Clone makes a
 * separate copy, and Owner names the cache a state belongs to, or null when there are no caches.
 * Realizable states also hold one reference to a device object, which they release when it is
 * replaced or disposed of.
 */
#include "vyr/states/DeviceState.h"

#include "states/SharedStates.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/DeviceObjectWrapper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vyr::Devices {
namespace {

constexpr float kBlendFactorTolerance = 1e-6f;

bool SameBlendFactor(const vec4<float>& a, const vec4<float>& b) {
    const auto near = [](float x, float y) { return std::abs(x - y) < kBlendFactorTolerance; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && near(a.w, b.w);
}

} // namespace

AResourceCache* IDeviceState::Owner() const {
    ACacheManager* caches = DeviceOrSystemCaches();
    return caches ? &caches->RenderStates() : nullptr;
}

ARealizableState::~ARealizableState() {
    // Named with its class because a destructor no longer reaches overrides in derived classes.
    ARealizableState::DisposeResource();
}

ARealizableState& ARealizableState::operator=(const ARealizableState& other) {
    // The device object is not copied: both states would otherwise release the same reference.
    IDeviceState::operator=(other);
    return *this;
}

// Takes over the caller's reference without adding one. The new wrapper is in place before the old
// one is released, and null just lets go of the old one.
void ARealizableState::DeviceObject(DeviceObjectWrapper* wrapper) {
    if (DeviceObjectWrapper* previous = std::exchange(mDeviceObject, wrapper)) {
        previous->Release();
    }
}

void* ARealizableState::DeviceObject() const {
    return mDeviceObject ? mDeviceObject->Native() : nullptr;
}

void ARealizableState::DisposeResource() {
    ARealizableState::DeviceObject(nullptr);
}

// The order matters: if only this state has a device the answer can be true, but asked the other
// way round it is false. The ValueEquals methods that use this inherit the asymmetry.
bool AOverridableState::SameDeviceAndMask(const AOverridableState& other) const {
    // One-sided on purpose: a cached state without a device serves a request from any device.
    const bool deviceFits = !other.VirtualDevice() || other.VirtualDevice() == VirtualDevice();
    return deviceFits && other.mOverrideMask == mOverrideMask;
}

ARasterizerState& ARasterizerState::operator=(const ARasterizerState& other) {
    mOverrideMask = other.mOverrideMask;
    mValues = other.mValues;
    // A source without a device leaves the device of this state as it is.
    if (other.VirtualDevice()) {
        VirtualDevice(other.VirtualDevice());
    }
    return *this;
}

bool ARasterizerState::ValueEquals(const ARasterizerState* other) const {
    return other == this || (other && SameDeviceAndMask(*other) && mValues == other->mValues);
}

void* ARasterizerState::Clone() const {
    return new ARasterizerState(*this);
}

bool ADepthStencilState::ValueEquals(const ADepthStencilState* other) const {
    return other == this || (other && SameDeviceAndMask(*other) && mValues == other->mValues);
}

void* ADepthStencilState::Clone() const {
    return new ADepthStencilState(*this);
}

bool ABlendState::BlendsAlphaSeparately() const {
    // Without a device there is nothing to limit the state, so the separate alpha values count.
    return !VirtualDevice() || VirtualDevice()->Caps()->SupportsSeparateAlphaBlendState();
}

EBlend ABlendState::AlphaSourceBlend(int target) const {
    // On a device without separate alpha blending, the color factor stands in for alpha.
    return BlendsAlphaSeparately() ? mTargets[target].alphaSourceBlend : SourceBlend(target);
}

EBlend ABlendState::AlphaDestinationBlend(int target) const {
    return BlendsAlphaSeparately() ? mTargets[target].alphaDestinationBlend : DestinationBlend(target);
}

bool ABlendState::ValueEquals(const ABlendState* other) const {
    if (!other || other == this) {
        // Only null or this state itself gets here, so the comparison yields false for null and
        // true for itself.
        return other == this;
    }
    // Without independent blending only target 0 counts, and differences in the other targets do
    // not make two states unequal.
    const int targetsInUse = mIndependentBlendEnable ? MAX_RENDER_TARGETS : 1;
    return std::equal(mTargets.begin(), mTargets.begin() + targetsInUse, other->mTargets.begin()) &&
           SameDeviceAndMask(*other) && mAlphaToCoverageEnable == other->mAlphaToCoverageEnable &&
           mIndependentBlendEnable == other->mIndependentBlendEnable &&
           mMultiSampleMask == other->mMultiSampleMask && SameBlendFactor(mBlendFactor, other->mBlendFactor);
}

void* ABlendState::Clone() const {
    return new ABlendState(*this);
}

bool ASamplerState::ValueEquals(const ASamplerState* other) const {
    // Unlike the states above, a sampler compares neither device nor override mask.
    return other == this || (other && mValues == other->mValues);
}

AResourceCache* ASamplerState::Owner() const {
    ACacheManager* caches = DeviceOrSystemCaches();
    return caches ? &caches->SamplerStates() : nullptr;
}

void* ASamplerState::Clone() const {
    return new ASamplerState(*this);
}

} // namespace Vyr::Devices
