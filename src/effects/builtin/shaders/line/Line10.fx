// The line effect for Direct3D 10 and 11.

#define DIALECT_D3D10

#include "Line.hlsli"

#if defined(LINKED_LIST_OIT) || defined(CURVES)
    #define TECHNIQUE technique11
    #define VS_PROFILE vs_5_0
    #define PS_PROFILE ps_5_0
#else
    #define TECHNIQUE technique10
    #define VS_PROFILE vs_4_0
    #define PS_PROFILE ps_4_0
#endif

#define OUTLINE_PASS(name, geometryStage)                          \
    pass name {                                                    \
        SetVertexShader(CompileShader(VS_PROFILE, VS_Solid()));    \
        SetGeometryShader(CompileShader(gs_4_0, geometryStage())); \
        SetPixelShader(CompileShader(PS_PROFILE, PS_Solid()));     \
    }

TECHNIQUE Main {
#ifdef EXTRUSION_SM4
    OUTLINE_PASS(P0, GS_WideAABodies)
    #ifdef GS_CAPS
    OUTLINE_PASS(P1, GS_CAPS)
    #endif
    #ifdef GS_JOINS
    OUTLINE_PASS(P2, GS_JOINS)
    #endif
#else
    pass P0 {
        SetVertexShader(CompileShader(VS_PROFILE, VS_Solid()));
    #ifdef CURVES
        SetHullShader(CompileShader(hs_5_0, HS_Line()));
        SetDomainShader(CompileShader(ds_5_0, DS_Line()));
    #endif
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(PS_PROFILE, PS_Solid()));
    }
#endif
}
