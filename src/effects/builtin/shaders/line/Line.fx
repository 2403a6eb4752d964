// The line effect for Direct3D 9.

#define DIALECT_D3D9

// Beyond shader model 2.
#undef ANTIALIASING_SM4
#undef EXTRUSION_SM4
#undef LINKED_LIST_OIT
#undef RATIONALPATCHES
#undef TESSELLATION

#include "Line.hlsli"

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
