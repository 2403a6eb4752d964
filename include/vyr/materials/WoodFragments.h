#pragma once

// The shade fragments of the wood material.

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// "Perlin_MultibandInoise" and "Perlin_MultibandInoise_3F": band-limited improved noise of a float and of a
/// float3, evaluated from the lookup textures of `NoiseTextureSet`. Registers both without testing what the
/// class factory holds; the wood material runs it while the factory lacks "Perlin_MultibandInoise".
VYR_DEVICES_API void CreateMultibandNoiseShaderFragments();

/// The wood figure's fragments, from "GetXYLength" to "ExpandStructTB": position, distortion and rings;
/// colour, pores and rays; bump. Registers them without testing what the class factory holds; the wood
/// material runs it while the factory lacks "GetXYLength".
VYR_DEVICES_API void CreateWoodShaderFragments();

} // namespace Vyr::Devices
