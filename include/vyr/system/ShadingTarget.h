#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// The family of shader texts that a back-end compiles.
enum class EShaderDialect { Direct3D9, Direct3D10, Direct3D11, Direct3D12, GLSL };

/// What a device compiles, derived from its class name: the one place that turns a back-end into a shading
/// language, so that texts, generators and compilers do not compare class names of their own.
struct VYR_DEVICES_API ShadingTarget {
    /// The target of a device of that class; a class that is not a known back-end, or null, gets Direct3D
    /// 9's.
    static ShadingTarget Of(UString* deviceClass);

    bool operator==(const ShadingTarget&) const = default;

    EShaderDialect dialect = EShaderDialect::Direct3D9;
    /// The interned "HLSL" or "GLSL", to compare by identity with an implementation's language.
    UString* language = nullptr;
    /// 9.0 or 10.0 for HLSL (Direct3D 12 runs texts written for 9.0); 3.0 for GLSL.
    float languageVersion = 9.0f;
};

} // namespace Vyr::Devices
