#pragma once

// The states and targets with which layers are drawn, whether by their instance or pass by pass.

#include "vyr/effects/builtin/LayeredEffect.h"

namespace Vyr::Devices {

/// Binds a depth test that also passes what the layer before has written.
void CommitLayerDepthTest(StateSetter& setter, const AVirtualDevice& device);
/// Binds the blending of the layers after the first.
void CommitLayerBlending(StateSetter& setter, EOITMode mode);

/// Only the first layer may write the peeled depth: blending would spoil it. Outside depth peeling these
/// functions do nothing.
/// @{
void SavePeelingTargets(const ADrawContext& context, PeelingTargets& targets);
void BindPeelingColorTarget(const ADrawContext& context, const PeelingTargets& targets);
void BindBothPeelingTargets(const ADrawContext& context, const PeelingTargets& targets);
/// @}

} // namespace Vyr::Devices
