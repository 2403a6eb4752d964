// The colour of a LogLuv texel, a snippet that the environment lookups share.

#ifndef VYR_LOG_LUV
#define VYR_LOG_LUV
float3 decodeLogLuv(float4 texel) {
    float Le = texel.b * 255.0 + texel.a;
    float Y = exp2((Le - 127.0) / 2.0);
    float Z = Y / texel.g;
    float X = texel.r * Z;
    float3 rgb = X * float3(6.0014, -2.7008, -1.7996) + Y * float3(-1.3320, 3.1029, -5.7721) +
                 Z * float3(0.3008, -1.0882, 5.6268);
    return max(rgb, float3(0.0, 0.0, 0.0));
}
#endif
