/*
 * Reads the input twice, once as a whole effect and once as the text of a single vertex stage, and
 * aborts unless each read ends in exactly one of two ways: an effect, or an error that names a
 * line. The seeds are two written texts followed by the files of the seed directory.
 */
#include "common/effect_text/EffectReader.h"
#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Vyr::Fuzz {

using namespace Devices::EffectText;

void ReadInput(std::string_view input) {
    ReadOptions options;
    // The first seed leans on both macros: `COUNT << 1` becomes 4, and in its `#if`, `COUNT % 2`
    // is 0, so the negated choice is true and `patchsize 3` is kept rather than the `#error`.
    options.macros = {{"ON"}, {"COUNT", "2"}};
    // Answers whatever name is asked for with the same short text and opens no file, so the
    // outcome depends on the input alone.
    options.openInclude = [](std::string_view name, std::string_view) {
        return IncludedFile{std::string(name), "#pragma once\n#define INCLUDED(x) x\n"};
    };
    const StageText stages[] = {{EStage::Vertex, input, {"VS", ""}}};
    // Both reads finish before the first result is checked, and the list keeps the results alive
    // for the whole loop.
    for (const ReadResult& result : {ReadEffect(input, options), ReadStages(stages, options)}) {
        const bool isExplained = result.error.find("line ") != std::string::npos;
        if (result.effect.has_value() == isExplained) {
            std::abort();
        }
    }
}

namespace {

std::vector<std::string> WrittenSeeds() {
    return {R"(#version 410
#extension GL_ARB_shader_draw_parameters : true
#include "a.h"
#define MAP(n, ...) uniform texture2D n; uniform sampler2D n##State = sampler_state { Texture = <n>; };
const int kCount = COUNT << 1;
struct Light { flat pixel vec4 color[2] : COLOR0; int2 kind; };
uniform Light lights[kCount] : LightArray;
uniform vertex mat4 input : World = mat4(1.0), reflect[] = { (mat4)0 };
MAP(map)
attribute vertexInS { vec3 p : POSITION; mat4 m : TEXCOORD1; int id : multiDrawID; }
attribute point { flat vec3 p; Light light; }
attribute fragOutS { vec4 ColorOut[2]; }
float saturate(float x) { return x; }
GLSLShader Shared {
#geometryshader
    layout(points) in;
#endshader
}
GLSLShader S { out float gl_ClipDistance[8]; void main() { bool b=1; clip(saturate(reflect(input))); } }
#if defined(ON) && !(COUNT % 2 ? 0x1 : 0)
patchsize 3
#elif 1
#error no
#endif
GLSLShader 1.T { void main() { EmitVertex(); } }
tesparams (triangles, equal_spacing, ccw);
#line 40
GLSLShader D { void main() { gl_PointSize = 1; } }
technique Main { pass P0 {
    VertexShader (in vertexInS, out point O) = S;
    TessControlShader (in point I, out point O) = 1.T;
    TessEvaluationShader (in point I, out point O) = D;
    GeometryShader (in point I, out point O) = S;
    PixelShader (in point I, out fragOutS) = S;
} })",
            R"(#define NAME(x) #x
static const int N = 2;
typedef struct { float3 p : POSITION; float2x4 r[N] : TEXCOORD3; uint i : SV_InstanceID; } Vertex;
cbuffer B : register(b0) { row_major float4x4 w : World : packoffset(c0); bool on = true; };
float3 c < string UIName = NAME(c) "\""; float2 range = { 0, 1e2f }; > = float3(1, -.5, ~2);
Texture2D<float4> t; sampler s = sampler_state { Texture = (t); }; RWStructuredBuffer<Vertex> list;
BlendState off { BlendEnable[0] = FALSE; };
[numthreads(1, 1, 1)] float4 VS(Vertex v, uniform int k, out float f : FOG) : SV_Position { return 0; }
VertexShader shader = CompileShader(vs_4_0, VS(1));
technique10 A < int a = 1; > { pass { SetVertexShader(shader); } pass B { VertexShader = compile vs_3_0 VS(); } })"};
}

} // namespace

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds = WrittenSeeds();
    // Effects as the effect cache dumps them, from both fragment compilers, in GLSL and in HLSL.
    std::vector<std::filesystem::path> files;
    // Throws if the directory can't be opened, so a wrong path stops the run instead of quietly
    // leaving these seeds out.
    for (const auto& entry : std::filesystem::directory_iterator(VYR_FUZZ_SEEDS)) {
        files.push_back(entry.path());
    }
    // A directory is listed in no particular order. Sorting gives the seeds the same positions on
    // each run, which the replay uses to number the files it writes.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
        std::ifstream file(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return seeds;
}

} // namespace Vyr::Fuzz
