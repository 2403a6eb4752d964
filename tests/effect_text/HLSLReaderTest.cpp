/*
 * Reads HLSL effects and compares what the reader reports with short texts made by Summaries. One
 * large effect, kEffect, serves the tests of parameters and of vertex inputs, with FOG defined or
 * not; the other tests bring their own texts. ReadOrFail is used where a text should be accepted,
 * and ReadStages and ReadEffect where the result or its error is checked directly.
 */
#include "effect_text/Summaries.h"

namespace Vyr::Devices::EffectText {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Old and new spellings stand side by side here, such as compile vs_3_0 and SetVertexShader.
// NoBlending and gInstanced are declared like variables but are not reported as parameters.
constexpr std::string_view kEffect = R"(
static const int kLights = 2 * 4;
static float scratch = sqrt(2.0);
struct Light { float4 color, direction; };
typedef float3 Color;

extern row_major float4x4 gWorld : World = transpose((float4x4)1);
uniform Color gTint : Tint < string UIName = "Ti" "nt"; float UIMax = 2; > = { 1, 0.5f, -1.0 / 4 };
float gWeights[] = { 1, 2, 3 }, gScale = 7 / 2;
float2 gBoth = (float2)0.25;
cbuffer PerFrame : register(b1) {
    Light gLights[kLights] : LightArray : packoffset(c0);
#ifdef FOG
    bool gFog = true;
#endif
};
textureCUBE gSky : Sky;
sampler gSkySampler = sampler_state { MinFilter = LINEAR; Texture = <gSky>; };
Texture2D<float4> gMap : register(t0);
SamplerState gMapSampler { Filter = MIN_MAG_MIP_LINEAR; };
RWStructuredBuffer <Light> gList;
BlendState NoBlending { BlendEnable[0] = FALSE; };

struct Base { float3 position : POSITION; uint instance : SV_InstanceID; };
struct Input { Base base; nointerpolation float2x4 rows : TEXCOORD3; };
float4 Plain(float3 p : POSITION, uniform bool flip, out float2 uv : TEXCOORD0) : POSITION { return 0; }
[maxvertexcount(3)] void Pass(triangle Base v[3], inout TriangleStream<Base> s) { if (1 < 2) { s.Append(v[0]); } }
float4 Instanced(in Input input, float4 color : COLOR0 = 1) : SV_Position { return 0; }
VertexShader gInstanced = CompileShader(vs_4_0, Instanced());

technique Old < int rank = 3; > {
    pass p0 { ZEnable = true; VertexShader = compile vs_3_0 Plain(true); }
    pass { VertexShader = null; }
}
technique11 New { pass P0 { SetVertexShader(gInstanced); SetGeometryShader(NULL); } }
)";

TEST(HLSLReader, ReportsParametersInOrder) {
    const EffectDescription effect = ReadOrFail(kEffect, {{"FOG"}});
    EXPECT_EQ(effect.language, ELanguage::HLSL);
    // The static variables are not listed, though kLights still sizes gLights as 2 * 4 = 8.
    // gWeights takes its size 3 from its initializer, and Color is reported as the float3 it
    // stands for.
    ASSERT_THAT(Summaries(effect.parameters),
                ElementsAre("float4x4 gWorld : World", "float3 gTint : Tint", "float gWeights[3]",
                            "float gScale", "float2 gBoth", "Light gLights[8] : LightArray", "bool gFog",
                            "textureCUBE gSky : Sky", "sampler gSkySampler", "Texture2D gMap",
                            "SamplerState gMapSampler", "RWStructuredBuffer gList"));
    // Dereferences without a check, so it is for names that the list above has already confirmed.
    const auto parameter = [&](std::string_view name) { return *effect.FindParameter(name); };
    // The default is a call of transpose, for which no value is reported. Constant arithmetic is
    // worked out by type: -1.0 / 4 gives -0.25, while 7 / 2 is an integer division and gives 3.
    EXPECT_THAT(parameter("gWorld").defaultValue, IsEmpty());
    EXPECT_THAT(parameter("gTint").defaultValue, ElementsAre(1, 0.5, -0.25));
    EXPECT_THAT(parameter("gScale").defaultValue, ElementsAre(3));
    EXPECT_THAT(parameter("gBoth").defaultValue, ElementsAre(0.25, 0.25));
    EXPECT_EQ(parameter("gTint").annotations.at(0).text, "Tint");
    EXPECT_THAT(parameter("gTint").annotations.at(1).numbers, ElementsAre(2));
    EXPECT_EQ(parameter("gFog").constantBuffer, "PerFrame");
    EXPECT_EQ(parameter("gSky").type.base, EBaseType::TextureCube);
    EXPECT_EQ(parameter("gSkySampler").texture, "gSky");
    EXPECT_TRUE(parameter("gList").type.writable);
    EXPECT_EQ(ReadOrFail(kEffect).FindParameter("gFog"), nullptr);
}

TEST(HLSLReader, FindsTheVertexInputsOfEachPass) {
    const std::vector<Technique> techniques = ReadOrFail(kEffect).techniques;
    ASSERT_EQ(techniques.size(), 2u);
    EXPECT_EQ(techniques[0].annotations.at(0).name, "rank");
    // flip is uniform and uv is an output, which leaves p as the one input of Plain.
    EXPECT_THAT(Summaries(techniques[0].passes.at(0).vertexInputs), ElementsAre("float3 p : POSITION"));
    EXPECT_THAT(techniques[0].passes.at(1).vertexInputs, IsEmpty());
    EXPECT_EQ(techniques[1].name, "New");
    // The pass names its shader through gInstanced, and the nested struct is flattened. The system
    // value SV_InstanceID is left out, and the 2 by 4 matrix takes one semantic for each of its
    // two rows, TEXCOORD3 and TEXCOORD4.
    EXPECT_THAT(Summaries(techniques[1].passes.at(0).vertexInputs),
                ElementsAre("float3 position : POSITION", "float2x4 rows : TEXCOORD3",
                            "float2x4 rows : TEXCOORD4", "float4 color : COLOR0"));
}

TEST(HLSLReader, JoinsPerStageTexts) {
    // The names at the same position form a pass: A without a pixel stage, then B with PS. Both
    // texts declare a struct In with different members, which must not clash, and gWorld, which is
    // reported once.
    const StageText stages[] = {
        {EStage::Vertex,
         "float4x4 gWorld; struct In { float3 n : NORMAL; }; float4 A(In i) : SV_Position {} "
         "float4 B(float2 uv : TEXCOORD1) : SV_Position {}",
         {"A", "B"}},
        {EStage::Pixel, "float4x4 gWorld; float gAlpha; struct In { float4 c : COLOR; };", {"", "PS"}}};
    const ReadResult result = ReadStages(stages);
    ASSERT_TRUE(result.effect) << result.error;
    EXPECT_THAT(Summaries(result.effect->parameters), ElementsAre("float4x4 gWorld", "float gAlpha"));
    const std::vector<Pass>& passes = result.effect->techniques.at(0).passes;
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_THAT(Summaries(passes[0].vertexInputs), ElementsAre("float3 n : NORMAL"));
    EXPECT_THAT(Summaries(passes[1].vertexInputs), ElementsAre("float2 uv : TEXCOORD1"));
}

TEST(HLSLReader, NamesTheLineOfAMistake) {
    constexpr std::pair<std::string_view, std::string_view> kCases[] = {
        {"", "line 1: the effect has no technique"},
        {"float a;\nflaot b;", "line 2: 'flaot' is not a type"},
        {"float a\nfloat b;", "line 2: expected ';' before 'float'"},
        {"\nfloat3 a = { 1, 2 };", "line 2: expected 3 components, not 2"},
        {"\nfloat a[0];", "line 2: an array size must be an integer from 1 to 65536"},
        {"float a;\nint a;", "line 2: 'a' was declared differently before"},
        {"\nvoid f() {\n if (a) {\n}", "line 2: this '{' is never closed"},
        {"technique T { pass P {\nVertexShader = compile vs_3_0 Absent(); } }",
         "line 2: there is no function 'Absent'"},
    };
    for (const auto& [text, error] : kCases) {
        const ReadResult result = ReadEffect(text);
        EXPECT_FALSE(result.effect);
        EXPECT_EQ(result.error, error);
    }
}

} // namespace
} // namespace Vyr::Devices::EffectText
