#pragma once

#include "vyr/states/DeviceState.h"

#include <cstdint>

namespace Vyr::Devices {

/// A rasterizer, a depth-stencil and a blend state, named and bound as one. The components are shared
/// instances, held by reference; an empty one stands for the device's default state of its kind.
class VYR_DEVICES_API ABaseRenderState : public IDeviceState {
public:
    explicit ABaseRenderState(AVirtualDevice* device = nullptr) : IDeviceState(device) {}
    ABaseRenderState(const ABaseRenderState&) = default;
    ABaseRenderState& operator=(const ABaseRenderState&) = default;
    ~ABaseRenderState() override;

    ARasterizerState* RasterizerState() const { return mRasterizer; }
    void RasterizerState(ARasterizerState* state) { mRasterizer = state; }
    ADepthStencilState* DepthStencilState() const { return mDepthStencil; }
    void DepthStencilState(ADepthStencilState* state) { mDepthStencil = state; }
    ABlendState* BlendState() const { return mBlend; }
    void BlendState(ABlendState* state) { mBlend = state; }

    bool Initialize() override { return true; }
    EDeviceStateType DeviceStateType() const override { return EDeviceStateType::Combined; }
    void Activate(ADrawContext& context, bool force) override;
    /// The sum over the components.
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    /// Lets go of the components, and of their native objects, which a back-end makes again on demand.
    void DisposeResource() override;

protected:
    /// Takes the components of these names from the render-state cache, leaving alone those named by an empty
    /// text. Answers whether all that were named exist.
    bool AcquireComponents(const wchar_t* rasterizer, const wchar_t* depthStencil, const wchar_t* blend);

private:
    AutoPtr<ARasterizerState, Atomic> mRasterizer;
    AutoPtr<ADepthStencilState, Atomic> mDepthStencil;
    AutoPtr<ABlendState, Atomic> mBlend;
};

} // namespace Vyr::Devices
