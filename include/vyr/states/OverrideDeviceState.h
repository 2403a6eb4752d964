#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/states/DeviceState.h"

#include <cstdint>

namespace Vyr::Devices {

/// The partial states that an effect instance lays over whatever is bound when it draws.
///
/// For each kind it remembers the bound state that it last met and the result of the merge, so that drawing
/// again under the same states looks nothing up.
class VYR_DEVICES_API OverrideDeviceState : public IClone, public IValueEquals<OverrideDeviceState> {
public:
    /// The override of one kind, or null. Setting null removes it; a state without marked fields, or one that
    /// equals the present override, is ignored.
    ARasterizerState* RasterizerState() const { return mRasterizer.overrides; }
    void RasterizerState(ARasterizerState* state);
    ADepthStencilState* DepthStencilState() const { return mDepthStencil.overrides; }
    void DepthStencilState(ADepthStencilState* state);
    ABlendState* BlendState() const { return mBlend.overrides; }
    void BlendState(ABlendState* state);

    /// For each kind that has an override, pushes the bound state and binds the merged one. Several threads
    /// may do so at once, each on its own device.
    void Resolve(AVirtualDevice& device);
    /// Undoes one `Resolve`. The overrides must not have been replaced in between.
    void Restore(AVirtualDevice& device) const;

    /// Compares the overrides, not what they were last merged with.
    bool ValueEquals(const OverrideDeviceState* other) const override;
    IClone* Clone() const override;
    /// This object and those of its overrides that sit in a cache.
    std::uint64_t SizeInMemory(EMemoryScope scope) const;

private:
    /// The override of one kind of state.
    template <class State>
    struct Layer {
        AutoPtr<State, Atomic> overrides;
        AutoPtr<State, Atomic> lastBase;
        AutoPtr<State, Atomic> resolved;

        void Replace(State* state);
        AutoPtr<State> ResolveAgainst(AVirtualDevice& device);
        void Push(AVirtualDevice& device);
        void Pop(AVirtualDevice& device) const;
    };

    Layer<ARasterizerState> mRasterizer;
    Layer<ADepthStencilState> mDepthStencil;
    Layer<ABlendState> mBlend;
};

} // namespace Vyr::Devices
