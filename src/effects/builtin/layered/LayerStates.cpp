/*
 * Binds the depth test, the blending and the render targets that stacked layers need. The two
 * commit functions first try to reuse what their setter holds and work out new states only if that
 * fails. The target functions act only in the depth-peeling modes: the targets are saved once and
 * later bound again, either both or the color target alone.
 */
#include "effects/builtin/layered/LayerStates.h"

#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/EffectScheme.h"
#include "vyr/states/StateSetter.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/Target.h"

namespace Vyr::Devices {

namespace {

// Adds equality to a comparison. NotEqual becomes Always, since unequal or equal covers
// everything. A function that has nothing to gain comes back unchanged, which the caller takes as
// a sign that no new state is needed.
ECompare OrEqual(ECompare function) {
    switch (function) {
        case ECompare::Less: return ECompare::LessEqual;
        case ECompare::Greater: return ECompare::GreaterEqual;
        case ECompare::NotEqual: return ECompare::Always;
        default: return function;
    }
}

bool IsPeeling(const ADrawContext& context) {
    const EOITMode mode = EffectView(context).EffectScheme().OITMode();
    // The range test relies on the depth-peeling modes standing next to each other in EOITMode. A
    // mode inserted between these two bounds would count as peeling.
    return mode >= EOITMode::DepthPeelingInit && mode <= EOITMode::DepthPeelingPeelSupportLayeredEffect;
}

void BindPeelingTargets(const ADrawContext& context, const PeelingTargets& targets, int count) {
    if (IsPeeling(context)) {
        AVirtualDevice& device = EffectView(context).VirtualDevice();
        // Both targets are listed, but `count` decides how many are bound: with 1, the second is
        // left out. The depth target stays the current one.
        ATarget* const colors[] = {targets[0], targets[1]};
        device.SetTargets(count, colors, device.DepthTarget(), false, true);
    }
}

} // namespace

void CommitLayerDepthTest(StateSetter& setter, const AVirtualDevice& device) {
    if (setter.CommitIfValid(false)) {
        return;
    }
    const ADepthStencilState* state = device.DepthStencilState();
    // Without depth writes an earlier layer leaves no depth that the next could equal, so the test
    // is then left alone.
    if (state && state->DepthEnable() && state->DepthWriteEnable() &&
        OrEqual(state->DepthFunction()) != state->DepthFunction()) {
        setter.DepthFunction(OrEqual(state->DepthFunction()));
    }
    // Commits even when nothing has changed, because the layered effect later restores the
    // previous states through this setter.
    setter.CommitNewStates();
}

void CommitLayerBlending(StateSetter& setter, EOITMode mode) {
    if (setter.CommitIfValid(false)) {
        return;
    }
    const bool isAverage = mode == EOITMode::WeightedAverage;
    const bool isProduct = mode == EOITMode::WeightedProduct || mode == EOITMode::WeightedProduct16Bit;
    const bool accumulates = isAverage || isProduct;
    setter.BlendOperation(0, EBlendOperation::Add);
    // Plain blending weighs the source by its alpha and the destination by the rest, while both
    // accumulating modes simply add up the colors.
    setter.SourceBlend(0, accumulates ? EBlend::One : EBlend::SourceAlpha);
    setter.DestinationBlend(0, accumulates ? EBlend::One : EBlend::InvSourceAlpha);
    if (accumulates) {
        // Averaging adds up alpha as well. The product drops the source term and scales the
        // destination by one minus source alpha: starting from 1, layers with alpha 0.25 and 0.5
        // leave 0.75 and then 0.375.
        setter.AlphaSourceBlend(0, isAverage ? EBlend::One : EBlend::Zero);
    }
    setter.AlphaDestinationBlend(0, isAverage ? EBlend::One : EBlend::InvSourceAlpha);
    setter.SetBlendEnable(0, true);
    setter.CommitNewStates();
}

void SavePeelingTargets(const ADrawContext& context, PeelingTargets& targets) {
    if (IsPeeling(context)) {
        targets[0] = EffectView(context).VirtualDevice().Target(0);
        targets[1] = EffectView(context).VirtualDevice().Target(1);
    }
}

void BindPeelingColorTarget(const ADrawContext& context, const PeelingTargets& targets) {
    BindPeelingTargets(context, targets, 1);
}

void BindBothPeelingTargets(const ADrawContext& context, const PeelingTargets& targets) {
    BindPeelingTargets(context, targets, 2);
}

} // namespace Vyr::Devices
