// The irradiance of one light of the scheme's light array, the text of "GetLightIntensity": the record's
// type chooses between the photometric lights (1 to 4) and the directional, point and spot lights.

irradiance GetLightIntensity(float3 Pw, LightShadingData r) {
    const uint typeDirectional = 65536;
    const uint typePoint = 131072;
    const uint typeSpot = 196608;
    float3 toLight = r.Position - Pw;
    float d = length(toLight);
    float3 Ld = normalize(toLight);
    float3 Dir = -r.Direction;
    float c = dot(Ld, Dir);
    irradiance result;
    result.diffuseI = r.Color;
    result.specularI = r.Type >= typeDirectional ? r.LightIWMat1.xyz : r.Color;
    result.L = Ld;
    if (r.Type >= 1 && r.Type <= 4) {
        // The light's inverse world matrix, by columns, applied to the column vector (P - position, 1).
        float3 p = Pw - r.Position;
        float4 q = r.LightIWMat0 * p.x + r.LightIWMat1 * p.y + r.LightIWMat2 * p.z + r.LightIWMat3;
        float dq = length(q.xyz);
        float a = r.Intensity / (dq * dq);
        if (r.Type == 2) {
            a *= saturate(c);
        } else if (r.Type == 3) {
            float t = saturate(c);
            float x = r.TexOffset.x;
            float y = r.TexOffset.y;
            float e = log(0.5) / log(x);
            a *= t > x ? pow(abs(t), e) : (t < y ? 0.0 : 0.5 * (t - y) / (x - y));
        } else if (r.Type == 4) {
            float3 s = q.xyz / dq;
            float latitude = acos(s.z) / 3.141592654;
            float longitude = atan2(s.y, -s.x) / (2.0 * 3.141592654);
            longitude += longitude < 0.0 ? 1.0 : 0.0;
            float2 uv = r.TexOffset + r.TexScale * float2(latitude, 1.0 - longitude);
            a *= IESTexture.SampleLevel(IESSamplerState, float3(uv, r.TexID), 0);
        }
        result.diffuseI = r.Color * a * ((r.Flag & 1) != 0 ? 1.0 : 0.0);
        result.specularI = r.Color * a * ((r.Flag & 2) != 0 ? 1.0 : 0.0);
    } else if (r.Type == typeDirectional) {
        result.L = Dir;
    } else if (r.Type == typePoint || r.Type == typeSpot) {
        float m = d + 1.0;
        float3 A = r.LightIWMat2.xyz;
        float atten = d > 100000.0 ? 0.0 : 1.0 / (A.x + m * (A.y + m * A.z) + 0.000001);
        if (r.Type == typeSpot) {
            atten *= smoothstep(r.LightIWMat3.y, r.LightIWMat3.x, c);
        }
        result.diffuseI *= atten;
        result.specularI *= atten;
    }
    result.shadowFrac = (r.Flag & 4) != 0 ? 0.0 : 1.0;
    result.directDiffuseI = result.diffuseI;
    result.directSpecularI = result.specularI;
    return result;
}
