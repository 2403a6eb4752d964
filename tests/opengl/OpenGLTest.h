#pragma once

#include "support/PictureTest.h"

#include <string>

namespace Vyr::Devices {

using Vyr::Test::Color;
using Vyr::Test::Image;
using Vyr::Test::PictureTest;

/// An effect that draws positions as they are and colours them with `color`, an expression in which `uv` is
/// the first texture coordinate and `declarations` are known.
inline std::string PixelEffect(std::string_view declarations, std::string_view color) {
    return std::string(declarations) + R"(
        attribute vertexInS { vec3 position : POSITION; vec2 uvIn : TEXCOORD0; }
        attribute varyings { vec2 uv; }
        attribute fragOutS { vec4 ColorOut; }
        uniform mat4 ToClip : WorldViewProjection;
        GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); uv = uvIn; } }
        GLSLShader PS { void main() { ColorOut = )" +
           std::string(color) + R"(; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out varyings) = VS;
            PixelShader (in varyings, out fragOutS) = PS;
        } })";
}

/// Declares the texture "Map" and its sampler "State". `kind` is "2D", "Cube" and so on.
inline std::string MapOf(const std::string& kind, const std::string& samplerKind = {}) {
    return "uniform texture" + kind + " Map; uniform sampler" + (samplerKind.empty() ? kind : samplerKind) +
           " State = sampler_state { Texture = <Map>; };";
}

/// Adds flat-coloured rectangles to the picture fixture.
class OpenGLTest : public PictureTest {
protected:
    using PictureTest::PictureTest;

    void DrawFlat(IRenderGeom* geometry, const Color& color) {
        Set(mFlat, "Tint", color);
        Draw(geometry, mFlat);
    }

    void Cover(const Color& color, float z = 0.5f) { DrawFlat(MakeQuad(-1, -1, 1, 1, z), color); }

    /// Runs the device's own draw calls inside the first pass of an effect.
    void WithEffect(EffectInstance* instance, const Drawing& draw) {
        IRenderEffect& effect = *instance->Effect();
        effect.Activate(*mContext, /*nested=*/false);
        instance->Apply(*mContext);
        effect.ActivatePass(*mContext, 0);
        draw();
        effect.PassesFinished(*mContext);
    }

    Image Blank() const { return Image(mWidth, mHeight, mBackground); }

    AutoPtr<EffectInstance> mFlat = MakeInstance(PixelEffect("uniform vec4 Tint = vec4(1);", "Tint"));
};

} // namespace Vyr::Devices
