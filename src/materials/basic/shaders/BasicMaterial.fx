// The basic material for Direct3D 9.

#define DIALECT_D3D9

// Beyond shader model 3, or left to the fixed-function pipeline.
#undef ALPHA_TEST
#undef BEZIER
#undef CASCADED_SHADOW
#undef CUBICBEZIER
#undef EXPONENTIAL_VARIANCE_SHADOW
#undef LINKED_LIST_OIT
#undef MANY_LIGHT
#undef OUTPUT_SSAO_TARGETS
#undef PNTRIANGLES
#undef POINT_SPRITE
#undef QUADRICBEZIER
#undef RATIONALPATCHES
#undef STREAMOUT
#undef TESSELLATION
#undef VCT_CONETRACING
#undef VCT_CONETRACING_G_PASS
#undef VCT_VOXELIZATION

#include "BasicMaterial.hlsli"

#if defined(EXTRA_LIGHTS) || defined(OIT) || defined(LATLONG_ENVMAP)
    #define VS_PROFILE vs_3_0
    #define PS_PROFILE ps_3_0
#else
    #define VS_PROFILE vs_2_0
    #define PS_PROFILE ps_2_0
#endif

technique Main {
    pass P0 {
        VertexShader = compile VS_PROFILE VS_BasicMaterial();
        PixelShader = compile PS_PROFILE PS_BasicMaterial();
    }
}
