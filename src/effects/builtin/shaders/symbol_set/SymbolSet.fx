// The symbol-set effect for Direct3D 9.

#define DIALECT_D3D9

#include "SymbolSet.hlsli"

technique Main {
    pass P0 {
        VertexShader = compile vs_2_0 VS_Symbol();
        PixelShader = compile ps_2_0 PS_Symbol();
    }
}

technique DrawOrderZ {
    pass P0 {
        VertexShader = compile vs_2_0 VS_OrderedSymbol();
        PixelShader = compile ps_2_0 PS_Symbol();
    }
}
