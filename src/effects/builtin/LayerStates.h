#pragma once

// The states and targets with which layers are drawn, whether by their instance or pass by pass.

#include "vyr/foundation/Object.h"

#include <array>

namespace Vyr::Devices {

class ADrawContext;
class ATarget;
class AVirtualDevice;
class StateSetter;
enum class EOITMode;

/// Binds a depth test that also passes what the layer before has written.
void CommitLayerDepthTest(StateSetter& setter, const AVirtualDevice& device);
/// Binds the blending of the layers after the first.
void CommitLayerBlending(StateSetter& setter, EOITMode mode);

/// Depth peeling draws colour into one target and depth into a second, which only the first layer may write:
/// blending would spoil it. Outside depth peeling these functions do nothing.
/// @{
using PeelingTargets = std::array<AutoPtr<ATarget>, 2>;

void SavePeelingTargets(const ADrawContext& context, PeelingTargets& targets);
void BindPeelingColorTarget(const ADrawContext& context, const PeelingTargets& targets);
void BindBothPeelingTargets(const ADrawContext& context, const PeelingTargets& targets);
/// @}

} // namespace Vyr::Devices
