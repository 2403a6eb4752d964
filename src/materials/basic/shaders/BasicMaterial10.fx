// The basic material for Direct3D 10 and 11.

#define DIALECT_D3D10

#include "BasicMaterial.hlsli"

#if defined(LINKED_LIST_OIT) || defined(TESSELLATION) || defined(MANY_LIGHT)
    #define TECHNIQUE technique11
    #define VS_PROFILE vs_5_0
    #define PS_PROFILE ps_5_0
#else
    #define TECHNIQUE technique10
    #define VS_PROFILE vs_4_0
    #define PS_PROFILE ps_4_0
#endif
#ifdef MANY_LIGHT
    #define GS_PROFILE gs_5_0
#else
    #define GS_PROFILE gs_4_0
#endif

TECHNIQUE Main {
    pass P0 {
        SetVertexShader(CompileShader(VS_PROFILE, VS_BasicMaterial()));
#ifdef TESSELLATION
        SetHullShader(CompileShader(hs_5_0, HS_BasicMaterial()));
        SetDomainShader(CompileShader(ds_5_0, DS_BasicMaterial()));
#endif

#if defined(STREAMOUT)
        SetGeometryShader(ConstructGSWithSO(CompileShader(gs_5_0, GS_StreamOut()),
                                            "POSITION.xyz; NORMAL.xyz; TEXCOORD0.xy"));
#elif defined(POINT_SPRITE)
        SetGeometryShader(CompileShader(GS_PROFILE, GS_PointSprite()));
#else
        SetGeometryShader(NULL);
#endif

#ifdef STREAMOUT
        SetPixelShader(NULL);
#else
        SetPixelShader(CompileShader(PS_PROFILE, PS_BasicMaterial()));
#endif
    }
}
