// The entry points, in every language, of an effect that has just a vertex and a pixel stage. The effect
// names them VERTEX_ENTRY and PIXEL_ENTRY, and supplies
//
//     Varyings ShadeVertex(VERTEX_INPUT);
//     float4 ShadePixel(Varyings v);
//
// Varyings has `clipPosition`, with CLIP_DISTANCES also `worldPosition`, and with DRAW_ORDER_PER_PIXEL `depth`.

#ifdef ALPHA_TEST
    #define DISCARD_BY_ALPHA(color) if (!PassesAlphaTest(color.a)) discard
#else
    #define DISCARD_BY_ALPHA(color)
#endif

#ifdef DIALECT_GLSL

attribute vertOutS { Varyings varyings : TEXCOORD0; }
attribute fragInS { Varyings varyings : TEXCOORD0; }
attribute fragOutS { vec4 ColorOut; }

GLSLShader VERTEX_ENTRY {
void main() {
    Varyings v = ShadeVertex();
    VS_OUT.varyings = v;
    gl_Position = v.clipPosition;
    #ifdef CLIP_DISTANCES
    WRITE_CLIP_DISTANCES(v.worldPosition);
    #endif
}
}

GLSLShader PIXEL_ENTRY {
void main() {
    ColorOut = ShadePixel(PIX_IN.varyings);
    DISCARD_BY_ALPHA(ColorOut);
}
}

#else

// The varyings come first, so that the pixel stage can take them alone.
struct RasterVertex {
    Varyings varyings;
    float4 position : POSITION_OUTPUT;
    #ifdef CLIP_DISTANCES
    ClipDistances clipDistances;
    #endif
};

RasterVertex VERTEX_ENTRY(VertexInput vertexInput) {
    RasterVertex vertex;
    vertex.varyings = ShadeVertex(vertexInput);
    vertex.position = vertex.varyings.clipPosition;
    #ifdef CLIP_DISTANCES
    vertex.clipDistances = ComputeClipDistances(vertex.varyings.worldPosition);
    #endif
    return vertex;
}

struct PixelOutput {
    float4 color : FIRST_TARGET;
    #ifdef DRAW_ORDER_PER_PIXEL
    float depth : DEPTH_OUTPUT;
    #endif
};

PixelOutput PIXEL_ENTRY(Varyings varyings) {
    PixelOutput result;
    result.color = ShadePixel(varyings);
    DISCARD_BY_ALPHA(result.color);
    #ifdef DRAW_ORDER_PER_PIXEL
    result.depth = varyings.depth;
    #endif
    return result;
}

#endif
