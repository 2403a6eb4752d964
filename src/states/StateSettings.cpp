/*
 * Releases, stamps and searches the objects that a device has bound. The slots hold counted
 * references, so Clear lets go of objects by setting slots to null, and a target counts as bound
 * for as long as a slot in use refers to it.
 */
#include "vyr/states/StateSettings.h"

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/Target.h"

#include <algorithm>
#include <ranges>

namespace Vyr::Devices {
namespace {

template <class T>
void Empty(AutoPtr<T, Atomic>& slot) {
    slot = nullptr;
}

// Works from the last slot to the first. For an array of arrays, such as Samplers, the inner call
// picks this overload again until single slots are reached.
template <class Element, std::size_t Count>
void Empty(std::array<Element, Count>& slots) {
    for (Element& slot : slots | std::views::reverse) {
        Empty(slot);
    }
}

template <class T>
void Stamp(const AutoPtr<T, Atomic>& slot, int frame) {
    if (slot) {
        slot->FrameStamp(frame);
    }
}

} // namespace

_SDeviceStateSettings::_SDeviceStateSettings() = default;
_SDeviceStateSettings::~_SDeviceStateSettings() = default;

void _SDeviceStateSettings::Clear() {
    Empty(RasterizerState);
    Empty(DefaultRasterizerState);
    Empty(DepthStencilState);
    Empty(DefaultDepthStencilState);
    Empty(BlendState);
    Empty(DefaultBlendState);
    Empty(VertexFormat);
    Empty(DepthTarget);
    Empty(IndexBuffer);
    Empty(VertexStreams);
    Empty(Targets);
    Empty(ShaderResources);
    Empty(Samplers);
}

void _SDeviceStateSettings::StampBoundResources(int frame) const {
    // The cap keeps the loop inside the array should the count be larger.
    for (int i = 0; i < std::min(TargetCount, MAX_TARGETS); ++i) {
        Stamp(Targets[i], frame);
    }
    Stamp(DepthTarget, frame);
    Stamp(RasterizerState, frame);
    Stamp(DepthStencilState, frame);
    Stamp(BlendState, frame);
    for (const auto& stage : Samplers) {
        for (const Slot<ASamplerState>& sampler : stage) {
            Stamp(sampler, frame);
        }
    }
}

// A target is bound while the settings of its device hold it, so the target asks them here.
bool ATarget::IsBoundToDevice() const {
    // A target without a device has no settings to search, so it cannot be bound.
    if (!VirtualDevice()) {
        return false;
    }
    const _SDeviceStateSettings& bound = VirtualDevice()->DeviceStateSettings();
    for (int i = 0; i < bound.TargetCount; ++i) {
        if (bound.Targets[i] == this) {
            return true;
        }
    }
    return bound.DepthTarget == this;
}

} // namespace Vyr::Devices
