#pragma once

namespace Vyr::Test {

/// An effect text that writes the depth that the camera sees, as a depth target would hold it, into red.
inline constexpr const char* kCameraDepth = R"(
    uniform mat4 ToClip : WorldViewProjection;
    attribute vertexInS { vec3 position : POSITION; }
    attribute varyings { vec4 unused; }
    attribute fragOutS { vec4 ColorOut; }
    GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); unused = gl_Position; } }
    GLSLShader PS { void main() { ColorOut = vec4(gl_FragCoord.z, 0, 0, 1); } }
    technique Main { pass P0 {
        VertexShader (in vertexInS, out varyings) = VS;
        PixelShader (in varyings, out fragOutS) = PS;
    } })";

} // namespace Vyr::Test
