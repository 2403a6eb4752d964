// The uber advanced material for Direct3D 11 and every other device class but Direct3D 12.

#define DIALECT_D3D10

#include "Sorbel.hlsli"

technique11 Main {
    pass P0 {
        SetVertexShader(CompileShader(vs_5_0, VS_UberSorbel()));
#ifdef VCT_VOXELIZATION
        SetGeometryShader(CompileShader(gs_5_0, GS_UberSorbelVoxelize()));
#else
        SetGeometryShader(NULL);
#endif
        SetPixelShader(CompileShader(ps_5_0, PS_AdvanceMaterial()));
    }
}
