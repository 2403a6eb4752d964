/*
 * Merges a state with a set of overrides of the same kind, field by field. Each Resolve returns
 * this when the overrides mark nothing; otherwise it copies this, takes over the fields for which
 * YieldsTo agrees, and has SharedInstance supply the state to return. Neither input is written to,
 * so other holders of them see no change. A new field needs its own line in the Resolve of its
 * kind, or an override of it has no effect.
 */
#include "states/SharedStates.h"
#include "vyr/states/DeviceState.h"

namespace Vyr::Devices {

ARasterizerState* ARasterizerState::Resolve(AVirtualDevice& device, const ARasterizerState& overrides) {
    if (!overrides.HasOverride()) {
        return this;
    }
    // The copy lives on the stack and ends with the call, so the caller must get the instance from
    // SharedInstance and never the address of the copy.
    ARasterizerState merged(*this);
    // The field is a pointer to member, and auto lets one lambda serve enums, flags and floats
    // alike. YieldsTo is asked of this, not of the copy, so the order of the calls below does not
    // matter.
    const auto take = [&](OverrideFlag flag, auto field) {
        if (YieldsTo(overrides, flag)) {
            merged.mValues.*field = overrides.mValues.*field;
        }
    };
    take(OverrideFlag::FillMode, &Values::fillMode);
    take(OverrideFlag::CullMode, &Values::cullMode);
    take(OverrideFlag::ColorInterpolationEnable, &Values::colorInterpolationEnable);
    take(OverrideFlag::DepthBias, &Values::depthBias);
    take(OverrideFlag::DepthBiasClamp, &Values::depthBiasClamp);
    take(OverrideFlag::SlopeScaledDepthBias, &Values::slopeScaledDepthBias);
    take(OverrideFlag::DepthClipEnable, &Values::depthClipEnable);
    take(OverrideFlag::ScissorEnable, &Values::scissorEnable);
    take(OverrideFlag::MultisampleEnable, &Values::multisampleEnable);
    take(OverrideFlag::AntialiasedLineEnable, &Values::antialiasedLineEnable);
    take(OverrideFlag::PointSize, &Values::pointSize);
    return SharedInstance(device, merged);
}

ADepthStencilState* ADepthStencilState::Resolve(AVirtualDevice& device, const ADepthStencilState& overrides) {
    if (!overrides.HasOverride()) {
        return this;
    }
    ADepthStencilState merged(*this);
    const auto take = [&](OverrideFlag flag, auto field) {
        if (YieldsTo(overrides, flag)) {
            merged.mValues.*field = overrides.mValues.*field;
        }
    };
    take(OverrideFlag::DepthEnable, &Values::depthEnable);
    take(OverrideFlag::DepthWriteEnable, &Values::depthWriteEnable);
    take(OverrideFlag::DepthFunction, &Values::depthFunction);
    take(OverrideFlag::StencilEnable, &Values::stencilEnable);
    take(OverrideFlag::StencilReadMask, &Values::stencilReadMask);
    take(OverrideFlag::StencilWriteMask, &Values::stencilWriteMask);
    take(OverrideFlag::ReferenceStencil, &Values::referenceStencil);
    // One flag covers the whole record of a face; its parts cannot be overridden one by one.
    take(OverrideFlag::StencilFrontFaceOp, &Values::frontFace);
    take(OverrideFlag::StencilBackFaceOp, &Values::backFace);
    return SharedInstance(device, merged);
}

ABlendState* ABlendState::Resolve(AVirtualDevice& device, const ABlendState& overrides) {
    if (!overrides.HasOverride()) {
        return this;
    }
    ABlendState merged(*this);
    const auto take = [&](OverrideFlag flag, auto field) {
        if (YieldsTo(overrides, flag)) {
            merged.*field = overrides.*field;
        }
    };
    // One flag speaks for all render targets. If SourceBlend yields, the source blend of each
    // target comes from the overrides, even where just one target was set there.
    const auto takeForAllTargets = [&](OverrideFlag flag, auto field) {
        if (YieldsTo(overrides, flag)) {
            for (int target = 0; target < MAX_RENDER_TARGETS; ++target) {
                merged.mTargets[target].*field = overrides.mTargets[target].*field;
            }
        }
    };
    take(OverrideFlag::IndependentBlendEnable, &ABlendState::mIndependentBlendEnable);
    take(OverrideFlag::BlendFactor, &ABlendState::mBlendFactor);
    take(OverrideFlag::AlphaToCoverageEnable, &ABlendState::mAlphaToCoverageEnable);
    take(OverrideFlag::MultiSampleMask, &ABlendState::mMultiSampleMask);
    takeForAllTargets(OverrideFlag::BlendEnable, &TargetBlend::blendEnable);
    takeForAllTargets(OverrideFlag::SourceBlend, &TargetBlend::sourceBlend);
    takeForAllTargets(OverrideFlag::DestinationBlend, &TargetBlend::destinationBlend);
    takeForAllTargets(OverrideFlag::BlendOperation, &TargetBlend::blendOperation);
    takeForAllTargets(OverrideFlag::AlphaSourceBlend, &TargetBlend::alphaSourceBlend);
    takeForAllTargets(OverrideFlag::AlphaDestinationBlend, &TargetBlend::alphaDestinationBlend);
    takeForAllTargets(OverrideFlag::AlphaBlendOperation, &TargetBlend::alphaBlendOperation);
    takeForAllTargets(OverrideFlag::WriteMask, &TargetBlend::writeMask);
    return SharedInstance(device, merged);
}

} // namespace Vyr::Devices
