#pragma once

// The advanced material's own shade fragments. Each builder registers one prototype in the class factory
// without testing what the factory holds; `RegisterAdvancedMaterialFragments` runs each only while the
// factory lacks its name.

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// "AMCombiner": the lighting terms, emission, transparency and cut-out merged into the final colour.
VYR_DEVICES_API void CreateAMCombinerFragment();
/// "AMWardIso": the isotropic Ward highlight, three lobes of falling sharpness.
VYR_DEVICES_API void CreateAMWardIsoFragment();
/// "AMWardAniso": the anisotropic Ward highlight.
VYR_DEVICES_API void CreateAMWardAnisoFragment();
/// "AMBlinnPhong": N.H to a power of the glossiness.
VYR_DEVICES_API void CreateAMBlinnPhongFragment();
/// "UVClip3": discards pixels whose transformed texture coordinate leaves the unit cube; passes a normal.
VYR_DEVICES_API void CreateUVClip3Fragment();
/// "UVClip4": the same, passing a colour.
VYR_DEVICES_API void CreateUVClip4Fragment();
/// "adjustBumpAmount": a bump amount times its adjustment.
VYR_DEVICES_API void CreateAdjustBumpAmountFragment();

/// Registers each of the seven fragments that the class factory lacks, in the order above. Threads that call
/// it at once register one after the other, so that none registers a fragment twice.
VYR_DEVICES_API void RegisterAdvancedMaterialFragments();

} // namespace Vyr::Devices
