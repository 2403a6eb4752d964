// The symbol-set effect for Direct3D 10 and 11.

#define DIALECT_D3D10

#include "SymbolSet.hlsli"

technique10 Main {
    pass P0 {
        SetVertexShader(CompileShader(vs_4_0, VS_Symbol()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS_Symbol()));
    }
}

technique10 DrawOrderZ {
    pass P0 {
        SetVertexShader(CompileShader(vs_4_0, VS_OrderedSymbol()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS_Symbol()));
    }
}
