// Importance sampling of the lat-long environment, the text of "specularImportanceSamplingLatLong".
//
// A Hammersley set over an anisotropic GGX lobe, each sample read from the lat-long environment at a level
// chosen by the sample's density (GPU Gems 3, chapter 20). Written in the dialect that the fragment library
// lowers for HLSL and GLSL (TEX2, SAMPLE2_LEVEL, float2 ...).

float RadicalInverse_VdC(uint bits) {
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    return float(bits) * 2.3283064365386963e-10;
}
float2 Hammersley(uint i, uint n) { return float2(float(i) / float(n), RadicalInverse_VdC(i)); }
float3 ImportanceSampleAnisotropicGGX(float2 xi, float ax, float ay, float3 N, float3 Tu, float3 Tv) {
    float coef = sqrt(xi.y / (1.0 - xi.y));
    float phi = 2.0 * 3.141592654 * xi.x;
    return normalize(coef * (ax * cos(phi) * Tu + ay * sin(phi) * Tv) + N);
}
float ComputePDF(float3 H, float3 Tu, float3 Tv, float ax, float ay, float NdotH, float VdotH) {
    float f1 = dot(H, Tu) / ax;
    float f2 = dot(H, Tv) / ay;
    float f3 = f1 * f1 + f2 * f2 + NdotH * NdotH;
    float D = f3 * f3 * ax * ay * VdotH * 4.0 * 3.1415926;
    return D > 0.0 ? NdotH / D : 0.0;
}
float DirectionToSolidAngleLatlonMap(float2 uv, float2 invSize) {
    return abs(2.0 * invSize.x * (cos(uv.y + invSize.y) - cos(uv.y - invSize.y)));
}
float2 DirectionToLatLongUV(float3 d) {
    return float2(0.5 + atan2(d.x, -d.z) / (2.0 * 3.1415926), 0.5 - asin(d.y) / 3.1415926);
}
float aSqrdF(float a, float c) { return abs(c) < 1e-10 ? 1e10 : a * (1.0 / (c * c) - 1.0); }
float Smith_GGX(float x) { return 2.0 / (1.0 + sqrt(1.0 + x)); }
float3 Fresnel_Schlick_Approximation(float3 f0, float VdotH) {
    float k = 1.0 - VdotH;
    float k2 = k * k;
    return f0 + (float3(1.0, 1.0, 1.0) - f0) * (k2 * k2 * k);
}
float2 RoughnessAnisotropyToAlpha(float roughness, float anisotropy) {
    float aspect = sqrt(1.0 - 0.9 * anisotropy);
    float r2 = roughness * roughness;
    return float2(r2 / aspect, r2 * aspect);
}
float3 ImportanceSamplingSpecularLatLong(int NumSamples, TEX2(tex, samp), float2 invTextureSize,
                                         float4x4 transform, float angle, float3 reflectance, float roughness,
                                         float anisotropy, float3 V, float3 N, float3 Tu, float3 Tv) {
    float theta = anisotropy < 1e-10 ? 0.0 : -3.1415926 * angle;
    float3 Tu2 = cos(theta) * Tu - sin(theta) * Tv;
    float3 Tv2 = sin(theta) * Tu + cos(theta) * Tv;
    float2 alpha = RoughnessAnisotropyToAlpha(roughness, anisotropy);
    float a2 = max(alpha.x * alpha.x, alpha.y * alpha.y);
    float NdotV = dot(N, V);
    float gV = aSqrdF(a2, NdotV);
    float3 sum = float3(0.0, 0.0, 0.0);
    float count = 0.0;
    for (int i = 0; i < NumSamples; ++i) {
        float2 xi = Hammersley(uint(i), uint(NumSamples));
        float3 H = ImportanceSampleAnisotropicGGX(xi, alpha.x, alpha.y, N, Tu2, Tv2);
        float VdotH = dot(V, H);
        float3 L = 2.0 * VdotH * H - V;
        float NdotH = dot(N, H);
        float NdotL = dot(N, L);
        if (NdotL >= 0.0 && NdotV > 0.0 && NdotH > 0.0) {
            float gL = aSqrdF(a2, NdotL);
            float pdf = ComputePDF(H, Tu2, Tv2, alpha.x, alpha.y, NdotH, VdotH);
            float2 uv = DirectionToLatLongUV(mul(float4(L, 0.0), transform).xyz);
            float omega = DirectionToSolidAngleLatlonMap(uv, invTextureSize);
            float level = pdf > 0.0 ? 0.3 * log2(1.0 / (float(NumSamples) * pdf * omega)) : 0.0;
            float3 c = SAMPLE2_LEVEL(tex, samp, uv, clamp(level, 0.0, 4.0)).rgb;
            float G = Smith_GGX(gL) * Smith_GGX(gV);
            float3 F = Fresnel_Schlick_Approximation(reflectance, VdotH);
            float w = G * VdotH / (NdotH * NdotV);
            if (w >= 0.0) {
                sum += abs(c * F * w);
                count += 1.0;
            }
        }
    }
    return count > 0.0 ? sum / count : float3(0.0, 0.0, 0.0);
}
