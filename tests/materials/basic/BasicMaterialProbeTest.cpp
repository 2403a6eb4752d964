// Steps of the basic material's Direct3D 10/11 text that no OpenGL text has: glslang compiles the text with a
// probe stage that calls its functions, spirv-cross turns it into GLSL, and the OpenGL driver runs it.

#include "shaders/BasicMaterialTexts.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

/// The Direct3D 10/11 text up to its technique, followed by `probe`, under `macros`, as GLSL for the device.
std::string ProbeThroughSpirv(const std::string& macros, const std::string& probe) {
    std::string text(kBasicMaterialTexts.direct3D10);
    text.resize(text.find("TECHNIQUE Main"));
    return HlslProbeAsGlsl(text + "\n" + probe, "PS_Probe", macros);
}

class BasicMaterialProbe : public PictureTest {
protected:
    static constexpr int kSize = 4;

    BasicMaterialProbe() : PictureTest(kSize, kSize) {}

    /// The colour that `body`, the body of a pixel stage returning a float4, gives at one pixel.
    vec4<float> Probe(const std::string& macros, const std::string& body) {
        const std::string probe =
            "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n" + body + "\n}\n";
        const AutoPtr<EffectInstance> instance =
            MakeInstance(PixelProbeEffect(ProbeThroughSpirv(macros, probe)));
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, kSize, kSize);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        return ReadBack(target).At(1, 1);
    }
};

// The scene's light buffer is empty (none is bound): the ambient sum over no lights is no light, not 0 / 0.
TEST_F(BasicMaterialProbe, ManyLightsWithoutALightGiveNoAmbient) {
    const vec4<float> sums =
        Probe("-DMANY_LIGHT -DSPECULAR",
              "    LightSums s = ComputeLighting(float3(0.0, 0.0, 1.0), float3(0.0, 0.0, 1.0),\n"
              "                                  float3(0.0, 0.0, 0.0), 32.0);\n"
              "    float3 all = s.ambient + s.diffuse + s.specular;\n"
              "    return float4(all, isnan(s.ambient.x) ? 1.0 : 0.0);");
    EXPECT_EQ(sums.w, 0.0f) << "the ambient sum is not a number";
    EXPECT_EQ(sums.x, 0.0f);
    EXPECT_EQ(sums.y, 0.0f);
    EXPECT_EQ(sums.z, 0.0f);
}

// The cone-tracing geometry pass negates the normal on back faces only, and encodes it in
// the second target as its x and y plus the sign of its z.
TEST_F(BasicMaterialProbe, TheConeTracingGeometryPassTurnsOnlyTheNormalsOfBackFaces) {
    for (const bool isFrontFace : {true, false}) {
        const vec4<float> second =
            Probe("-DVCT_CONETRACING_G_PASS -DFLIP_BACKFACING_NORMALS -DLIGHT_DIRECTIONAL_SINGLE",
                  "    Varyings v = (Varyings)0;\n"
                  "    v.clipPosition = float4(0.0, 0.0, 0.5, 1.0);\n"
                  "    v.worldNormal = float3(0.6, 0.0, 0.8);\n"
                  "    MaterialTargets targets;\n"
                  "    ShadePixel(v, position.xy, " +
                      std::string(isFrontFace ? "true" : "false") +
                      ", targets);\n"
                      "    return targets.second;");
        SCOPED_TRACE(isFrontFace ? "front face" : "back face");
        const float sign = isFrontFace ? 1.0f : -1.0f;
        EXPECT_NEAR(second.x, sign * (0.6f + 1.0f), 1e-6f);
        EXPECT_NEAR(second.y, sign * 1.0f, 1e-6f);
        EXPECT_NEAR(second.z, second.x, 1e-6f);
    }
}

} // namespace
} // namespace Vyr::Test
