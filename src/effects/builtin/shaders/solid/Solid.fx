// The solid effect for Direct3D 9.

#define DIALECT_D3D9

// Beyond shader model 2, or left to the fixed-function pipeline.
#undef ALPHA_TEST
#undef BEZIER
#undef LINKED_LIST_OIT
#undef OUTPUT_DEPTH
#undef PNTRIANGLES
#undef POINT_SPRITE
#undef RATIONALPATCHES
#undef STREAMOUT
#undef TESSELLATION
#undef TINT_COLOR

#include "Solid.hlsli"

technique Main {
    pass P0 {
        VertexShader = compile vs_2_0 VS_Solid();
        PixelShader = compile ps_2_0 PS_Solid();
    }
}

// For tools that preview the effect without the library's blend states.
technique ShaderAuthoringTool {
    pass P0 {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        VertexShader = compile vs_2_0 VS_Solid();
        PixelShader = compile ps_2_0 PS_Solid();
    }
}
