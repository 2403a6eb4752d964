// The record of a photometric light, the text that its four modes share.
//
// The light's record from the point and an intensity, which each mode computes in place of INTENSITY.
// The light's inverse world matrix takes a column vector in both languages.

irradiance FUNCTION(PARAMETERS) {
    float3 pos = Pw - r.LightParam1.xyz;
    float3 L = normalize(-pos);
    float4 q = LIGHT_FRAME;
    float d = length(q.xyz);
    float3 C = r.LightParam4.xyz * r.LightParam3.w;
    float3 I = INTENSITY;
    irradiance result;
    result.L = RESULT_L;
    result.diffuseI = I * float(r.LightType.z);
    result.specularI = I * float(r.LightType.w);
    result.shadowFrac = 1.0;
    result.directDiffuseI = result.diffuseI;
    result.directSpecularI = result.specularI;
    return result;
}
