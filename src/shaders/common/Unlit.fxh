// Colour rules that the unlit effects share.

#ifndef UNLIT_FXH
#define UNLIT_FXH

#if defined(NO_COLOR_INTERPOLATION) && (defined(DIALECT_D3D10) || defined(DIALECT_D3D12))
    #define COLOR_INTERPOLATION nointerpolation
#else
    #define COLOR_INTERPOLATION
#endif

float4 VertexColor(float4 color, bool isPacked) {
#ifdef PACKED_COLORS_ARE_BGRA
    color = isPacked ? color.bgra : color;
#endif
    return saturate(color);
}

// A decal covers the colour where it is opaque; any other texture modulates it.
float4 ApplyTexture(float4 color, float4 texel, bool isDecal, bool useAlpha) {
    return float4(isDecal ? lerp(color.rgb, texel.rgb, texel.a) : color.rgb * texel.rgb,
                  useAlpha ? color.a * texel.a : color.a);
}

#endif
