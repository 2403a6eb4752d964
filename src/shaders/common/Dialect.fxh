// Lets one piece of source serve HLSL and GLSL. Shared code is written with HLSL's names; whatever the
// two languages spell differently goes through the macros below.
//
// A text defines one of DIALECT_D3D9, DIALECT_D3D10, DIALECT_D3D12 and DIALECT_GLSL before it includes this.

#ifndef DIALECT_FXH
#define DIALECT_FXH

// ---- Types and intrinsics. The OpenGL device itself supplies saturate, lerp, atan2 and clip.

#ifdef DIALECT_GLSL
    #define float2 vec2
    #define float3 vec3
    #define float4 vec4
    #define float3x3 mat3
    #define float4x4 mat4
    #define frac fract
    #define fmod(x, y) ((x) - (y) * trunc((x) / (y)))
    #define rsqrt inversesqrt
    #define ddx dFdx
    #define ddy dFdy
    // GLSL reads the same sixteen floats as the transposed matrix: m[row][column] means the same element
    // in both languages, and products turn round.
    #define mul(a, b) ((b) * (a))
    #define UPPER_3X3(m) mat3(m)
    #define CONSTANT const
    #define SEMANTIC(name)
#else
    #define UPPER_3X3(m) ((float3x3)(m))
    #define CONSTANT static const
    #define SEMANTIC(name) : name
#endif

// ---- Parameters. Only Direct3D 12 wants them grouped into constant buffers.

#ifdef DIALECT_D3D12
    #define BEGIN_CONSTANTS(name, slot) cbuffer name : register(slot) {
    #define END_CONSTANTS };
    #define UNIFORM
#else
    #define BEGIN_CONSTANTS(name, slot)
    #define END_CONSTANTS
    #define UNIFORM uniform
#endif

// ---- Textures. TEXTURE_2D declares a texture and its sampler, each as (name, semantic, register).

#if defined(DIALECT_GLSL)
    #define TEXTURE_2D(map, mapSemantic, mapSlot, state, stateSemantic, stateSlot) \
        uniform texture2D map : mapSemantic;                                       \
        uniform sampler2D state : stateSemantic = sampler_state { Texture = <map>; }
    #define SAMPLE_2D(map, state, uv) texture(state, uv)
    #define LOAD_2D(map, state, x, y) texelFetch(state, ivec2(x, y), 0)
#elif defined(DIALECT_D3D9)
    #define TEXTURE_2D(map, mapSemantic, mapSlot, state, stateSemantic, stateSlot) \
        uniform texture map : mapSemantic;                                         \
        uniform sampler2D state : stateSemantic = sampler_state { Texture = <map>; }
    #define SAMPLE_2D(map, state, uv) tex2D(state, uv)
#else
    #define TEXTURE_2D(map, mapSemantic, mapSlot, state, stateSemantic, stateSlot) \
        Texture2D map : mapSemantic : register(mapSlot);                           \
        SamplerState state : stateSemantic : register(stateSlot)
    #define SAMPLE_2D(map, state, uv) map.Sample(state, uv)
    #define LOAD_2D(map, state, x, y) map.Load(int3(x, y, 0))
#endif

// ---- Vertex inputs. HLSL passes them as a structure; GLSL has them as variables of the vertex stage. A
// function that reads them takes VERTEX_INPUT as its parameter list and names each one INPUT(member); it is
// called with VERTEX_INPUT_ARGUMENT.

#ifdef DIALECT_GLSL
    #define BEGIN_VERTEX_INPUTS attribute vertexInS {
    #define END_VERTEX_INPUTS }
    #define VERTEX_INPUT
    #define VERTEX_INPUT_ARGUMENT
    #define INPUT(member) member
#else
    #define BEGIN_VERTEX_INPUTS struct VertexInput {
    #define END_VERTEX_INPUTS };
    #define VERTEX_INPUT VertexInput vertexInput
    #define VERTEX_INPUT_ARGUMENT vertexInput
    #define INPUT(member) vertexInput.member
#endif

#ifdef DIALECT_D3D9
    #define DRAW_ORDER_SEMANTIC PSIZE15
#else
    #define DRAW_ORDER_SEMANTIC DRAWORDERZ
#endif

// ---- Stage outputs of HLSL.

#ifdef DIALECT_D3D9
    #define POSITION_OUTPUT POSITION
    #define FIRST_TARGET COLOR0
    #define SECOND_TARGET COLOR1
    #define DEPTH_OUTPUT DEPTH
#else
    #define POSITION_OUTPUT SV_Position
    #define FIRST_TARGET SV_Target0
    #define SECOND_TARGET SV_Target1
    #define DEPTH_OUTPUT SV_Depth
#endif

// ---- What really differs between the back-ends.

// Clip depth runs from NEAR_CLIP_DEPTH * w to w.
#ifdef DIALECT_GLSL
    #define NEAR_CLIP_DEPTH (-1.0)
#else
    #define NEAR_CLIP_DEPTH 0.0
#endif

// Direct3D 10 and later have no vertex format that reorders a packed colour, so it arrives as BGRA.
#if defined(DIALECT_D3D10) || defined(DIALECT_D3D12)
    #define PACKED_COLORS_ARE_BGRA
#endif

#endif
