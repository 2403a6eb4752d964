#pragma once

// Pixel stages that probe a shader text's functions: the GLSL of the stage is wrapped in an effect of the
// OpenGL device that covers its target with the quad's positions, and an HLSL stage goes there through
// glslang and spirv-cross first.
//
//     const std::string probe = "float4 PS_Probe(float4 position : SV_Position) : SV_Target { ... }";
//     MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(std::string(hlsl) + probe, "PS_Probe")));

#include <string>

namespace Vyr::Test {

/// An effect whose pixel stage is `pixel`, a GLSL text with a `main` that writes `vec4 ColorOut`, after
/// `declarations` (uniforms and samplers that the stage reads). The vertex stage takes the positions as
/// they are.
std::string PixelProbeEffect(const std::string& pixel, const std::string& declarations = "");

/// The pixel stage `entry` of an HLSL text under `macros` (such as "-DSPECULAR"), compiled by glslang and
/// checked by spirv-val, as the GLSL that spirv-cross writes back, with its output named `ColorOut` and
/// without its version line. A stage that does not compile fails the test, keeps its source in the test
/// folder and gives what was written.
std::string HlslProbeAsGlsl(const std::string& hlsl, const std::string& entry,
                            const std::string& macros = "");

} // namespace Vyr::Test
