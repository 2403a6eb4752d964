#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// Defines the base shade fragments in code and registers them in the class factory, then the extended
/// library's. Does nothing when the factory already holds "irradiance", so every call after the first returns
/// at once. Runs on the thread that initialises the system; not on two threads at once.
///
/// Instancing turns only the model-space inputs whose semantic is "tangent" or "bitangent"; the built-in `Tw`
/// and `Bw` carry neither, so their tangents do not follow an instance's rotation.
VYR_DEVICES_API void CreateBaseShaderFragments();

// The builders of the extended library, which `CreateBaseShaderFragments` runs in this order. Each does
// nothing when the factory already holds one of the names it registers, so that a second call changes
// nothing, except the transparency builder, which `CreateBaseShaderFragments` guards.

/// The diffuse terms: Lambert, Oren-Nayar and Ashikhmin-Shirley.
VYR_DEVICES_API void CreateDiffuseShaderFragments();
/// The specular lobes, Fresnel and geometry terms, their products and the layering fragments.
VYR_DEVICES_API void CreateSpecularShaderFragments();
/// The combiners with which a surface ends.
VYR_DEVICES_API void CreateCombinerShaderFragments();
/// The ways by which lights reach a surface, the light sources and their terms, the shadow filters, and the
/// shadower and light graphs.
VYR_DEVICES_API void CreateLightShaderFragments();
VYR_DEVICES_API void CreateTextureShaderFragments();
/// Builds every time it is called: `CreateBaseShaderFragments` guards it. Needs "multiOut2".
VYR_DEVICES_API void CreateTranparencyShaderFragments();
VYR_DEVICES_API void CreateGeometryShaderFragments();
/// The lit surface graphs, the complete shaders that attach lights, textures, reflections or normal maps to
/// them, the shaders that show a vector as a colour, and the layered and selectable materials.
VYR_DEVICES_API void CreateSurfaceShaderGraphs();
VYR_DEVICES_API void CreateTessellationShaderFragments();

} // namespace Vyr::Devices
