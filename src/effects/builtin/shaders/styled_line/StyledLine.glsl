// The stages and the technique of a styled line for OpenGL.

#include "StyledLine.fxh"

attribute vertOutS { Varyings varyings : TEXCOORD0; }
attribute fragOutS { vec4 ColorOut; }

GLSLShader VS_ENTRY {
void main() {
    QuadVertex vertex = PlaceVertex();
    gl_Position = vertex.position;
    VS_OUT.varyings = vertex.varyings;
#ifdef CLIP_DISTANCES
    WRITE_CLIP_DISTANCES(vertex.worldPosition);
#endif
}
}

GLSLShader PS_ENTRY {
void main() {
    if (!ShadePixel(PIX_IN.varyings, ColorOut)) discard;
}
}

technique Main {
    pass P0 {
        VertexShader (in vertexInS, out vertOutS VS_OUT) = VS_ENTRY;
        PixelShader (in vertOutS PIX_IN, out fragOutS) = PS_ENTRY;
    }
}
