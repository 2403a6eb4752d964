#pragma once

// The surface by which the light pictures see what the device was given for its lights, and the lights they
// light it with.

#include "vyr/lights/LightInstance.h"

#include <random>

namespace Vyr::Test {

/// Of the type, above the surface and pointing at it, dim enough that a dozen of them stay far below white.
inline Devices::BasicLightValues RandomLight(std::mt19937& random, Devices::ELightType type) {
    std::uniform_real_distribution<float> unit(-1, 1);
    Devices::BasicLightValues light;
    light.type = type;
    light.color = {0.04f + 0.02f * unit(random), 0.04f, 0.04f - 0.02f * unit(random)};
    light.position = {unit(random), unit(random), -0.2f + 0.1f * unit(random)};
    light.direction = {0.3f * unit(random), 0.3f * unit(random), 1};
    light.attenuation = {0, 0, 1};
    light.spotCone = {0.6f + 0.3f * unit(random), 1.6f + 0.4f * unit(random)};
    return light;
}

/// Reads the scheme's lights from the system parameters ("LightArray" and the counts of each kind) and
/// lights a surface that faces the camera with I cos(theta) / d^2, a spot light also fading from its inner to
/// its outer cone.
inline constexpr const char* kLitSurface = R"(
    struct Light { vec4 Color; vec4 AmbColor; vec4 SpecColor; vec4 Dir; vec4 Pos; vec4 Atten; vec4 Cone; };
    uniform Light Lights[8] : LightArray;
    uniform int DirCount : dirlightcount;
    uniform int PointCount : pointlightcount;
    uniform int SpotCount : spotlightcount;
    uniform mat4 ToClip : WorldViewProjection;
    attribute vertexInS { vec3 position : POSITION; }
    attribute varyings { vec3 world; }
    attribute fragOutS { vec4 ColorOut; }
    GLSLShader Shared {
        const vec3 N = vec3(0, 0, -1);
        vec3 FromPoint(Light l, vec3 p, bool spot) {
            vec3 v = l.Pos.xyz - p;
            float d = length(v);
            vec3 L = v / d;
            float falloff = l.Atten.x + l.Atten.y * d + l.Atten.z * d * d;
            float cone = spot ? smoothstep(l.Cone.y, l.Cone.x, dot(L, l.Dir.xyz)) : 1.0;
            return l.Color.rgb * max(dot(N, L), 0.0) * cone / falloff;
        }
    }
    GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); world = position; } }
    GLSLShader PS { void main() {
        vec3 sum = vec3(0);
        for (int i = 0; i < DirCount; ++i) {
            sum += Lights[i].Color.rgb * max(dot(N, Lights[i].Dir.xyz), 0.0);
        }
        for (int i = DirCount; i < DirCount + PointCount; ++i) {
            sum += FromPoint(Lights[i], world, false);
        }
        for (int i = DirCount + PointCount; i < DirCount + PointCount + SpotCount; ++i) {
            sum += FromPoint(Lights[i], world, true);
        }
        ColorOut = vec4(sum, 1);
    } }
    technique Main { pass P0 {
        VertexShader (in vertexInS, out varyings) = VS;
        PixelShader (in varyings, out fragOutS) = PS;
    } })";

} // namespace Vyr::Test
