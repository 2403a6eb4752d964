// The technique TECHNIQUE_NAME, whose one pass runs the two entry points of PlainStages.fxh. Direct3D 12 has
// no techniques.

#ifndef PASS_NAME
    #define PASS_NAME P0
#endif

#if defined(DIALECT_GLSL)
technique TECHNIQUE_NAME {
    pass PASS_NAME {
        VertexShader (in vertexInS, out vertOutS VS_OUT) = VERTEX_ENTRY;
        PixelShader (in fragInS PIX_IN, out fragOutS) = PIXEL_ENTRY;
    }
}
#elif defined(DIALECT_D3D9)
technique TECHNIQUE_NAME {
    pass PASS_NAME {
    #ifdef NEEDS_SHADER_MODEL_3
        VertexShader = compile vs_3_0 VERTEX_ENTRY();
        PixelShader = compile ps_3_0 PIXEL_ENTRY();
    #else
        VertexShader = compile vs_2_0 VERTEX_ENTRY();
        PixelShader = compile ps_2_0 PIXEL_ENTRY();
    #endif
    }
}
#elif defined(DIALECT_D3D10)
technique10 TECHNIQUE_NAME {
    pass PASS_NAME {
        SetVertexShader(CompileShader(vs_4_0, VERTEX_ENTRY()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PIXEL_ENTRY()));
    }
}
#endif
