// What the written shaders do is tested by drawing with them, in tests/opengl.

#include "effect_text/Summaries.h"

namespace Vyr::Devices::EffectText {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The tests read this effect with and without TEXTURED. It has names that are easy to misread: a
// uniform called reflect beside a call of the built-in reflect, one named like the HLSL type
// RWByteAddressBuffer, a uniform inside a comment, and a shader name, 7__key-1.5_VS, that is no
// GLSL identifier.
constexpr std::string_view kEffect = R"(
#version 430
#extension GL_ARB_shader_draw_parameters : true
const int kCount = 2;
attribute vertexInS {
    vec3 Pm : POSITION;
#ifdef TEXTURED
    vec2 U0 : TEXCOORD0;
#endif
    int multiDrawID : multiDrawID;
}
struct Light { vec4 color; int2 kind; };
uniform vertex highp mat4 World : world = mat4(2.0);
uniform Light Lights[kCount] : LightArray;
uniform bool reflect=1;
uniform vec3 Tint = { 1, 0.5, 0 };
uniform vec3 Tint = { 1, 0.5, 0 };
uniform vec4 RWByteAddressBuffer; //placeholder uniform gCounter;
uniform textureCube Sky : Sky;
uniform samplerCube SkySampler : SkySampler = sampler_state { Texture = <Sky>; };

void Cut(float x) { clip(x); }
GLSLShader 7__key-1.5_VS { void main() { gl_Position = World * vec4(reflect(Pm, Pm), 1); } }
GLSLShader Sized { void main() { gl_PointSize = 2; gl_ClipDistance[0] = 1; } }
GLSLShader PS { void main() { Cut(Tint.x); } }

technique Main {
    pass P0 {
        VertexShader (in vertexInS, out vertOutS VS_OUT) = 7__key-1.5_VS;
        PixelShader (in fragInS PIX_IN, out fragOutS) = PS;
    }
    pass p1 { VertexShader (in none, out none) = Sized; }
}
technique Other { pass P0 { VertexShader (in vertexInS, out none) = Sized; } }
)";

TEST(GLSLReader, ReportsUniformsAsParameters) {
    const EffectDescription effect = ReadOrFail(kEffect);
    EXPECT_EQ(effect.language, ELanguage::GLSL);
    // Tint is declared twice alike but reported once, kCount is resolved to the array size 2, and
    // the gCounter in the comment is not reported.
    ASSERT_THAT(Summaries(effect.parameters),
                ElementsAre("mat4 World : world", "Light Lights[2] : LightArray", "bool reflect", "vec3 Tint",
                            "vec4 RWByteAddressBuffer", "textureCube Sky : Sky",
                            "samplerCube SkySampler : SkySampler"));
    // mat4(2.0) puts 2 on the diagonal and 0 elsewhere, which gives sixteen numbers.
    EXPECT_THAT(effect.parameters[0].defaultValue,
                ElementsAre(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2));
    EXPECT_THAT(effect.parameters[2].defaultValue, ElementsAre(1));
    // The vertex shader calls the built-in reflect, which a global uniform of that name would
    // hide, so the uniform goes by another name in the shader text.
    EXPECT_NE(effect.parameters[2].shaderName, "reflect");
    EXPECT_THAT(effect.parameters[3].defaultValue, ElementsAre(1, 0.5, 0));
    EXPECT_EQ(effect.parameters[6].texture, "Sky");
}

TEST(GLSLReader, ReportsEachPassAfterTheConditionals) {
    const std::vector<Technique> techniques = ReadOrFail(kEffect, {{"TEXTURED"}}).techniques;
    ASSERT_EQ(techniques.size(), 2u);
    ASSERT_EQ(techniques[0].passes.size(), 2u);
    const Pass& first = techniques[0].passes[0];
    const Pass& second = techniques[0].passes[1];
    // TEXTURED brings in U0, while multiDrawID, though a member of the same block, is not among
    // the vertex inputs.
    EXPECT_THAT(Summaries(first.vertexInputs), ElementsAre("vec3 Pm : POSITION", "vec2 U0 : TEXCOORD0"));
    // PS reaches clip through Cut, and the written pixel stage has a discard for it. GLSL allows
    // discard in fragment shaders only, so it must stay out of the vertex source.
    EXPECT_THAT(first.Source(EStage::Pixel), HasSubstr("discard"));
    EXPECT_THAT(first.Source(EStage::Vertex), Not(HasSubstr("discard")));
    EXPECT_THAT(first.Source(EStage::Geometry), IsEmpty());
    EXPECT_EQ(first.clipDistanceCount, 0);
    EXPECT_FALSE(first.writesPointSize);
    EXPECT_THAT(second.vertexInputs, IsEmpty());
    // Writing the one element gl_ClipDistance[0] gives a count of 8, not 1.
    EXPECT_EQ(second.clipDistanceCount, 8);
    EXPECT_TRUE(second.writesPointSize);
    // Without TEXTURED only Pm is left. It is listed although Sized reads no input, since the
    // inputs come from the block that the pass names.
    EXPECT_EQ(ReadOrFail(kEffect).techniques.at(1).passes.at(0).vertexInputs.size(), 1u);
}

TEST(GLSLReader, NamesTheLineOfAMistake) {
    const std::string shader = "GLSLShader S { void main() {} }\n";
    const auto pass = [](std::string stages) {
        return "technique T { pass P { VertexShader (in a, out b B) = S;\n" + stages + " } }";
    };
    const std::pair<std::string, std::string_view> cases[] = {
        {"uniform vec3 a\nuniform vec3 b;", "line 3: expected ';' before 'uniform'"},
        {"uniform vec5 a;", "line 2: 'vec5' is not a type"},
        {"uniform float a = b;", "line 2: 'b' is not a constant"},
        {"#frobnicate", "line 2: '#frobnicate' is no directive of an effect"},
        {"#\xEF\xBB\xBF", "line 2: '#\xEF\xBB\xBF' is no directive of an effect"},
        {"patchsize 33", "line 2: the patch size must be an integer from 1 to 32"},
        {"tesparams (triangles, equal_spacing, up);", "line 2: expected 'cw' or 'ccw' before 'up'"},
        {"GLSLShader T {\nvoid main() { f(1; }\n}", "line 3: expected ')' before '}'"},
        {shader, "line 2: there is already a shader 'S'"},
        {"uniform sampler2D s = sampler_state { Texture = <t>; };", "line 2: there is no texture 't'"},
        {"attribute a { vec3 p; }\n" + pass(""),
         "line 2: the vertex input 'p' must be numeric, with a semantic"},
        {"technique T { pass P { } }", "line 2: this pass has no VertexShader"},
        {pass("PixelShader (in c C, out d) = Absent;"), "line 3: there is no shader 'Absent' with a main"},
        {pass("TessControlShader (in b I, out c O) = S;"),
         "line 2: this pass needs both tessellation stages or neither"},
        {"attribute b { vec2 x; }\nattribute c { vec3 x; }\n" + pass("PixelShader (in c C, out d) = S;"),
         "line 3: 'x' has another type on line 2"},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(ReadEffect(shader + text).error, error) << text;
    }
}

} // namespace
} // namespace Vyr::Devices::EffectText
