/*
 * Copies the rasterizer, blend and depth-stencil states in effect on a device into a state block.
 * DumpVyrState finds the state of each kind, and the matching Capture overload writes its values
 * with Put. The block holds ints only, so enums and flags are converted while floats keep their
 * bits, which is what AStateBlock expects when it prints them.
 */
#include "states/StateKind.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/StateBlock.h"

#include <bit>
#include <cstdint>

namespace Vyr::Devices {
namespace {

template <class Value>
void Put(AStateBlock& block, ESTATETYPE type, Value value) {
    block.Write(type, static_cast<int>(value));
}

// Preferred over the template for a float. A plain conversion would turn 0.5f into 0; the bit copy
// stores 0x3F000000, from which the dump gets 0.5 back.
void Put(AStateBlock& block, ESTATETYPE type, float value) {
    block.Write(type, std::bit_cast<int>(value));
}

/// Red in the highest byte, alpha in the lowest; each channel truncated.
std::uint32_t PackRGBA(const vec4<float>& color) {
    // 0.5 gives 127.5 and so 0x7F. The mask keeps a channel above 1 out of its neighbours: 2.0
    // gives 510, or 0x1FE, of which 0xFE remains.
    const auto byte = [](float channel) {
        return static_cast<std::uint32_t>(static_cast<int>(channel * 255.0f)) & 0xFF;
    };
    // For example, (1, 0.5, 0, 1) becomes 0xFF7F00FF.
    return byte(color.x) << 24 | byte(color.y) << 16 | byte(color.z) << 8 | byte(color.w);
}

void Capture(AStateBlock& block, const ARasterizerState& state) {
    using enum ESTATETYPE;
    Put(block, CullMode, state.CullMode());
    // The winding is a global setting and not part of the rasterizer state, but it is needed to
    // tell which faces the cull mode removes.
    Put(block, FrontCounterClockWise, ObjModel::mFrontIsCCW);
    Put(block, FillMode, state.FillMode());
    Put(block, ColorInterpolation, state.ColorInterpolationEnable());
    Put(block, DepthBias, state.DepthBias());
    // The rasterizer state's values do not supply this entry, so it gets the marker that the dump
    // prints as undefined.
    Put(block, DepthBiasClamp, AStateBlock::UNDEFINED);
    Put(block, SlopeScaleDepthBias, state.SlopeScaledDepthBias());
    Put(block, DepthClipEnable, state.DepthClipEnable());
    Put(block, AntiAliasedLineEnable, state.AntialiasedLineEnable());
    Put(block, MultiSampleAntiAlias, state.MultisampleEnable());
    Put(block, ScissorTestEnable, state.ScissorEnable());
    Put(block, PointSize, state.PointSize());
}

// Only render target 0 is recorded, since the block has a single entry for each blend value.
// Differences in other targets do not show in a Diff.
void Capture(AStateBlock& block, const ABlendState& state) {
    using enum ESTATETYPE;
    Put(block, BlendOpAlpha, state.AlphaBlendOperation(0));
    Put(block, DestBlendAlpha, state.AlphaDestinationBlend(0));
    Put(block, SrcBlendAlpha, state.AlphaSourceBlend(0));
    Put(block, BlendEnable, state.BlendEnable(0));
    Put(block, BlendOp, state.BlendOperation(0));
    Put(block, DestBlend, state.DestinationBlend(0));
    Put(block, SrcBlend, state.SourceBlend(0));
    Put(block, ColorWriteEnable, state.WriteMask(0));
    // Red of 0.5 or more can set the top bit and make the stored int negative; the hexadecimal
    // dump converts it back to unsigned, so the digits come out unchanged.
    Put(block, BlendFactor, PackRGBA(state.BlendFactor()));
}

void Capture(AStateBlock& block, const ADepthStencilState& state) {
    using enum ESTATETYPE;
    const _SStencilOperation& front = *state.StencilFrontFaceOp();
    const _SStencilOperation& back = *state.StencilBackFaceOp();
    Put(block, DepthEnable, state.DepthEnable());
    Put(block, DepthFunction, state.DepthFunction());
    Put(block, DepthWriteEnable, state.DepthWriteEnable());
    // The entries with the CCW prefix take the back face's operations and the ones without it the
    // front face's, whatever mFrontIsCCW says.
    Put(block, CCWStencilDepthFailOp, back.StencilDepthFailOp);
    Put(block, CCWStencilFailOp, back.StencilFailOp);
    Put(block, CCWStencilFunction, back.StencilFunction);
    Put(block, CCWStencilPassOp, back.StencilPassOp);
    Put(block, StencilEnable, state.StencilEnable());
    Put(block, StencilDepthFailOp, front.StencilDepthFailOp);
    Put(block, StencilFailOp, front.StencilFailOp);
    Put(block, StencilFunction, front.StencilFunction);
    Put(block, StencilPassOp, front.StencilPassOp);
    Put(block, StencilReadMask, state.StencilReadMask());
    Put(block, StencilWriteMask, state.StencilWriteMask());
    Put(block, StencilReference, state.ReferenceStencil());
}

// If the device has no state of this kind in effect, the block keeps its earlier entries. A caller
// that reuses a block can therefore find old values in it.
template <class State>
void CaptureBound(AStateBlock& block, AVirtualDevice& device) {
    if (const State* state = EffectiveState<State>(device)) {
        Capture(block, *state);
    }
}

} // namespace

void AVirtualDevice::DumpVyrState(AStateBlock& block) {
    CaptureBound<ARasterizerState>(block, *this);
    CaptureBound<ABlendState>(block, *this);
    CaptureBound<ADepthStencilState>(block, *this);
}

} // namespace Vyr::Devices
