#include "vyr/states/StateSetter.h"

namespace Vyr::Devices {
namespace {

// What a setter changes is marked, so that an effect instance's overrides do not replace it.
constexpr bool kMarkAsOverride = true;

} // namespace

void StateSetter::FillMode(EFillMode value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->FillMode(value, kMarkAsOverride);
    }
}

void StateSetter::CullMode(ECull value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->CullMode(value, kMarkAsOverride);
    }
}

void StateSetter::ColorInterpolationEnable(bool value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->ColorInterpolationEnable(value, kMarkAsOverride);
    }
}

void StateSetter::DepthBias(float value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->DepthBias(value, kMarkAsOverride);
    }
}

void StateSetter::DepthBiasBits(int value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->DepthBiasBits(value, kMarkAsOverride);
    }
}

void StateSetter::DepthBiasClamp(float value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->DepthBiasClamp(value, kMarkAsOverride);
    }
}

void StateSetter::SlopeScaledDepthBias(float value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->SlopeScaledDepthBias(value, kMarkAsOverride);
    }
}

void StateSetter::DepthClipEnable(bool value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->DepthClipEnable(value, kMarkAsOverride);
    }
}

void StateSetter::ScissorEnable(bool value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->ScissorEnable(value, kMarkAsOverride);
    }
}

void StateSetter::MultisampleEnable(bool value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->MultisampleEnable(value, kMarkAsOverride);
    }
}

void StateSetter::AntialiasedLineEnable(bool value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->AntialiasedLineEnable(value, kMarkAsOverride);
    }
}

void StateSetter::PointSize(float value) {
    if (ARasterizerState* state = AllocOrCloneRastStateIfNeeded()) {
        state->PointSize(value, kMarkAsOverride);
    }
}

void StateSetter::DepthEnable(bool value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->DepthEnable(value, kMarkAsOverride);
    }
}

void StateSetter::DepthWriteEnable(bool value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->DepthWriteEnable(value, kMarkAsOverride);
    }
}

void StateSetter::DepthFunction(ECompare value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->DepthFunction(value, kMarkAsOverride);
    }
}

void StateSetter::StencilEnable(bool value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->StencilEnable(value, kMarkAsOverride);
    }
}

void StateSetter::StencilReadMask(std::uint8_t value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->StencilReadMask(value, kMarkAsOverride);
    }
}

void StateSetter::StencilWriteMask(std::uint8_t value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->StencilWriteMask(value, kMarkAsOverride);
    }
}

void StateSetter::ReferenceStencil(int value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->ReferenceStencil(value, kMarkAsOverride);
    }
}

void StateSetter::StencilFrontFaceOp(const _SStencilOperation* value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->StencilFrontFaceOp(value, kMarkAsOverride);
    }
}

void StateSetter::StencilBackFaceOp(const _SStencilOperation* value) {
    if (ADepthStencilState* state = AllocOrCloneDepthStencilStateIfNeeded()) {
        state->StencilBackFaceOp(value, kMarkAsOverride);
    }
}

void StateSetter::IndependentBlendEnable(bool value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->IndependentBlendEnable(value, kMarkAsOverride);
    }
}

void StateSetter::AlphaToCoverageEnable(bool value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->AlphaToCoverageEnable(value, kMarkAsOverride);
    }
}

void StateSetter::BlendFactor(const vec4<float>& value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->BlendFactor(value, kMarkAsOverride);
    }
}

void StateSetter::MultiSampleMask(std::uint32_t value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->MultiSampleMask(value, kMarkAsOverride);
    }
}

void StateSetter::SetBlendEnable(int target, bool value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->SetBlendEnable(target, value, kMarkAsOverride);
    }
}

void StateSetter::SourceBlend(int target, EBlend value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->SourceBlend(target, value, kMarkAsOverride);
    }
}

void StateSetter::DestinationBlend(int target, EBlend value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->DestinationBlend(target, value, kMarkAsOverride);
    }
}

void StateSetter::BlendOperation(int target, EBlendOperation value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->BlendOperation(target, value, kMarkAsOverride);
    }
}

void StateSetter::AlphaSourceBlend(int target, EBlend value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->AlphaSourceBlend(target, value, kMarkAsOverride);
    }
}

void StateSetter::AlphaDestinationBlend(int target, EBlend value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->AlphaDestinationBlend(target, value, kMarkAsOverride);
    }
}

void StateSetter::AlphaBlendOperation(int target, EBlendOperation value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->AlphaBlendOperation(target, value, kMarkAsOverride);
    }
}

void StateSetter::SetWriteMask(int target, EColorWriteEnable value) {
    if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) {
        state->SetWriteMask(target, value, kMarkAsOverride);
    }
}

} // namespace Vyr::Devices
