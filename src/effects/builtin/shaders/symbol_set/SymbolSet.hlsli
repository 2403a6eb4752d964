// The symbol-set effect's entry points for every version of Direct3D.

#include "SymbolSet.fxh"

struct VertexInput {
    SYMBOL_INPUTS
};

struct RasterVertex {
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
    float4 position : POSITION_OUTPUT;
#ifndef DIALECT_D3D9
    ClipDistances clipDistances;
#endif
};

RasterVertex ToRaster(VertexInput vertexInput, float4 position) {
    RasterVertex vertex;
    vertex.color = vertexInput.inColor;
    vertex.uv = vertexInput.inUV;
    vertex.position = position;
#ifndef DIALECT_D3D9
    vertex.clipDistances = ComputeClipDistances(mul(float4(vertexInput.inAnchor, 1.0), gWorld).xyz);
#endif
    return vertex;
}

RasterVertex VS_Symbol(VertexInput vertexInput) {
    return ToRaster(vertexInput, PlaceByDistance(vertexInput.inAnchor, vertexInput.inOffset));
}

RasterVertex VS_OrderedSymbol(VertexInput vertexInput, float drawOrder : DRAW_ORDER_SEMANTIC) {
    return ToRaster(vertexInput, PlaceByDrawOrder(vertexInput.inAnchor, vertexInput.inOffset, drawOrder));
}

float4 PS_Symbol(float4 vertexColor : COLOR0, float2 uv : TEXCOORD0) : FIRST_TARGET {
    float4 color;
    if (!ShadePixel(vertexColor, uv, color)) discard;
    return color;
}
