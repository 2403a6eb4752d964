#pragma once

// The builders of the Marvane shade fragments. Each registers its prototypes in the class factory, in a fixed
// order, without testing what the factory holds; `CreateMarvaneFragments` runs each only while the factory
// lacks its guard name, the first fragment that it registers.

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// "MVCombiner" and "MVMetalCombiner", the last fragments of the material graphs.
VYR_DEVICES_API void CreateMarvaneCombinerFragments();
/// "Fresnel_Schlick" and the other general helpers: roughness conversions, pass-through fragments, vector and
/// opacity helpers.
VYR_DEVICES_API void CreateMarvaneUtilityShaderFragments();
/// "DiffuseLobe", "TransparentDiffuseLobe".
VYR_DEVICES_API void CreateMarvaneDiffuseLobeFragments();
/// "MicrofacetLobe".
VYR_DEVICES_API void CreateMarvaneMicrofacetLobeFragment();
/// "NDF_Beckmann", "G1_Beckmann".
VYR_DEVICES_API void CreateMarvaneBeckmannFragments();
/// "NDF_GGX", "G1_GGX".
VYR_DEVICES_API void CreateMarvaneGGXFragments();
/// "Evaluate_G".
VYR_DEVICES_API void CreateMarvaneEvaluateGFragment();
/// The per-light combinations of the five material types, and the opaque one split in two.
VYR_DEVICES_API void CreateMarvaneBRDFFragments();
/// The environment terms of the five material types, and the ambient of the discrete lights.
VYR_DEVICES_API void CreateMarvaneEnvironmentFragments();
/// "Translucency".
VYR_DEVICES_API void CreateMarvaneTranslucencyFragments();
/// "Emission".
VYR_DEVICES_API void CreateMarvaneEmissionFragment();
/// The nine tiling fragments, from "TilingOverallTransf" to "TilingAntiAlias": Direct3D only.
VYR_DEVICES_API void CreateMarvaneTilingFragments();
/// "MarvaneGlazingTransmissionAdjust", "MarvaneGlazingComputeOpaque".
VYR_DEVICES_API void CreateMarvaneGlazingFragments();

/// The builders in the order in which a material needs them.
enum class EMarvaneFragments {
    Wood, ///< Up to the environment terms: what the wood material builds before its own.
    All,  ///< Every Marvane fragment.
};

/// Runs the builders in order, each only while the class factory lacks its guard name. Threads that call it
/// at once run the builders one after the other, so that none registers a fragment twice.
VYR_DEVICES_API void CreateMarvaneFragments(EMarvaneFragments upTo = EMarvaneFragments::All);

} // namespace Vyr::Devices
