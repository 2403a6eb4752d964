// The silhouette effect for Direct3D 10 and 11.

#define DIALECT_D3D10

#include "Silhouette.hlsli"

technique10 Main {
    pass P0 {
        SetVertexShader(CompileShader(vs_4_0, SilhouetteVS()));
        SetGeometryShader(CompileShader(gs_4_0, SilhouetteGS()));
        SetPixelShader(CompileShader(ps_4_0, SilhouettePS()));
    }
}
