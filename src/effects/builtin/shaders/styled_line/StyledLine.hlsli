// The entry points and the technique of a styled line for every version of Direct3D.

#include "StyledLine.fxh"

struct RasterVertex {
    float4 position : POSITION_OUTPUT;
    Varyings varyings;
#ifdef CLIP_DISTANCES
    ClipDistances clipDistances;
#endif
};

RasterVertex VS_ENTRY(VertexInput vertexInput) {
    QuadVertex placed = PlaceVertex(vertexInput);
    RasterVertex vertex;
    vertex.position = placed.position;
    vertex.varyings = placed.varyings;
#ifdef CLIP_DISTANCES
    vertex.clipDistances = ComputeClipDistances(placed.worldPosition);
#endif
    return vertex;
}

// Direct3D 9 does not hand the position on; the later versions match stages by the order of their values.
#ifdef DIALECT_D3D9
float4 PS_ENTRY(Varyings varyings) : FIRST_TARGET {
#else
float4 PS_ENTRY(float4 position : SV_Position, Varyings varyings) : FIRST_TARGET {
#endif
    float4 color;
    if (!ShadePixel(varyings, color)) discard;
    return color;
}

#if defined(DIALECT_D3D9)
technique Main {
    pass P0 {
        VertexShader = compile vs_3_0 VS_ENTRY();
        PixelShader = compile ps_3_0 PS_ENTRY();
    }
}
#elif defined(DIALECT_D3D10)
technique10 Main {
    pass P0 {
        SetVertexShader(CompileShader(vs_4_0, VS_ENTRY()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS_ENTRY()));
    }
}
#endif
