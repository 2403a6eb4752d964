// The depth-map effect for Direct3D 10 and 11, with instancing, cascades and a variant without a pixel stage.

#define DIALECT_D3D10

#ifndef NO_CLIP
    #define CLIP_DISTANCES
#endif

#include "DepthMap.fxh"

#ifdef CSMMV
    #include "DepthMapCascades.hlsli"
    #define TECHNIQUE technique11
    #define VS_PROFILE vs_5_0
    #define PS_PROFILE ps_5_0
#else
    #include "PlainStages.fxh"
    #define TECHNIQUE technique10
    #define VS_PROFILE vs_4_0
    #define PS_PROFILE ps_4_0
#endif

TECHNIQUE TECHNIQUE_NAME {
    pass PASS_NAME {
        SetVertexShader(CompileShader(VS_PROFILE, VS_DepthMap()));
#ifdef CSMMV
        SetGeometryShader(CompileShader(gs_5_0, GS_DepthMap()));
#else
        SetGeometryShader(NULL);
#endif
#ifdef NO_PS
        SetPixelShader(NULL);
#else
        SetPixelShader(CompileShader(PS_PROFILE, PS_DepthMap()));
#endif
    }
}
