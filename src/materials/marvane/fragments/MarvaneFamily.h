#pragma once

// What the Marvane fragments share: their family's defaults and the inputs that recur among them.

#include "fragments/library/Definitions.h"

namespace Vyr::Devices::MarvaneFragments {

using FragmentLibrary::EForm;
using FragmentLibrary::EType;
using FragmentLibrary::FillWords;
using FragmentLibrary::In;
using FragmentLibrary::Library;
using FragmentLibrary::Param;

/// Plumbing with the keyword "utility", no feature level, HLSL 9.0 and 10.0 and GLSL 2.0 and 3.0.
inline FragmentLibrary::FamilyDefaults Defaults(const char* keyword = "utility") {
    return {EFeatureLevel{}, keyword, EFragmentType::Plumbing, {EForm::H9, EForm::H10, EForm::G2, EForm::G3}};
}

/// A colour input.
constexpr Param Color(const char* name) {
    return In(name, EType::Float3);
}

/// The cosines N.L, N.V, N.H and V.H in x, y, z and w.
inline constexpr Param kCosines = In("NL_NV_NH_VH", EType::Float4);

} // namespace Vyr::Devices::MarvaneFragments
