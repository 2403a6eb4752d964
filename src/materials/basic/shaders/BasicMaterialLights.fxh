// The lights of the basic material, evaluated per vertex: the scene's light list, or with MANY_LIGHT every
// light of the scene's light buffer.

#ifndef BASIC_MATERIAL_LIGHTS_FXH
#define BASIC_MATERIAL_LIGHTS_FXH

// Blinn-Phong through the lit() coefficients.
struct LightSums {
    float3 ambient;
    float3 diffuse;
    float3 specular;
};

LightSums NoLight() {
    LightSums sums;
    sums.ambient = float3(0.0, 0.0, 0.0);
    sums.diffuse = float3(0.0, 0.0, 0.0);
    sums.specular = float3(0.0, 0.0, 0.0);
    return sums;
}

// (diffuse, specular) for the direction towards the light L and towards the eye E.
float2 LitCoefficients(float3 N, float3 L, float3 E, float exponent) {
    float nl = dot(N, L);
    float nh = dot(N, normalize(E + L));
    float specular = (nl < 0.0 || nh < 0.0) ? 0.0 : pow(max(nh, 0.0), exponent);
    return float2(max(nl, 0.0), specular);
}

#ifndef MANY_LIGHT

    #ifdef EXTRA_LIGHTS
        #define MAX_LIGHTS 32
    #else
        #define MAX_LIGHTS 8
    #endif

// Directional lights first, then point lights, then spot lights.
struct LightRecord {
    float4 color;
    float4 ambientColor;
    float4 specularColor;
    float4 direction; // towards the light
    float4 position;
    float4 attenuation; // constant, linear, quadratic, range
    float4 cone;        // cosines of the inner and the outer angle
};

BEGIN_CONSTANTS(VYR_GroupLightingLocale_Params, b0)
    UNIFORM LightRecord gLightList[MAX_LIGHTS] : LightArray;
    UNIFORM int gNumDirectionalLights : DirLightCount = 1;
    UNIFORM int gNumPointLights : PointLightCount = 0;
    UNIFORM int gNumSpotLights : SpotLightCount = 0;
    UNIFORM UNLIT_SCALE_TYPE gUnlitScale : UnlitScale = 1;
    #ifdef ANY_SHADOW
    UNIFORM float4x4 gShadowMapXf : ShadowMapXForm;
    UNIFORM int gShadowMapSize : ShadowMapSize = 512;
    #endif
END_CONSTANTS

// A key made with light counts defines them as values; otherwise the count parameters hold them.
    #if defined(NUM_DIRECTIONAL_LIGHTS) || defined(NUM_POINT_LIGHTS) || defined(NUM_SPOT_LIGHTS)
        #define COUNTED_LIGHTS
        #ifndef NUM_DIRECTIONAL_LIGHTS
            #define NUM_DIRECTIONAL_LIGHTS 0
        #endif
        #ifndef NUM_POINT_LIGHTS
            #define NUM_POINT_LIGHTS 0
        #endif
        #ifndef NUM_SPOT_LIGHTS
            #define NUM_SPOT_LIGHTS 0
        #endif
        #define DIRECTIONAL_COUNT NUM_DIRECTIONAL_LIGHTS
        #define POINT_START NUM_DIRECTIONAL_LIGHTS
        #define POINT_COUNT NUM_POINT_LIGHTS
        #define SPOT_START (NUM_DIRECTIONAL_LIGHTS + NUM_POINT_LIGHTS)
        #define SPOT_COUNT NUM_SPOT_LIGHTS
    #else
        #define POINT_START gNumDirectionalLights
        #define SPOT_START (gNumDirectionalLights + gNumPointLights)
        #if defined(LIGHT_DIRECTIONAL_MULTIPLE)
            #define DIRECTIONAL_COUNT gNumDirectionalLights
        #elif defined(LIGHT_DIRECTIONAL_SINGLE)
            #define DIRECTIONAL_COUNT 1
        #else
            #define DIRECTIONAL_COUNT 0
        #endif
        #if defined(LIGHT_POINT_MULTIPLE)
            #define POINT_COUNT gNumPointLights
        #elif defined(LIGHT_POINT_SINGLE)
            #define POINT_COUNT 1
        #else
            #define POINT_COUNT 0
        #endif
        #if defined(LIGHT_SPOT_MULTIPLE)
            #define SPOT_COUNT gNumSpotLights
        #elif defined(LIGHT_SPOT_SINGLE)
            #define SPOT_COUNT 1
        #else
            #define SPOT_COUNT 0
        #endif
    #endif

LightSums AddLight(LightSums sums, LightRecord light, float3 L, float attenuation, float3 N, float3 E,
                   float exponent) {
    float2 lit = LitCoefficients(N, L, E, exponent);
    sums.ambient += light.ambientColor.rgb * attenuation;
    sums.diffuse += light.color.rgb * (lit.x * attenuation);
    sums.specular += light.specularColor.rgb * (lit.y * attenuation);
    return sums;
}

// Distance attenuation, by the distance plus 1, and nothing beyond the range.
float DistanceAttenuation(LightRecord light, float d) {
    float4 a = light.attenuation;
    float md = d + 1.0;
    return d > a.w ? 0.0 : 1.0 / (a.x + a.y * md + a.z * md * md);
}

LightSums PositionalLight(LightSums sums, LightRecord light, bool isSpot, float3 P, float3 N, float3 E,
                          float exponent) {
    float3 toLight = light.position.xyz - P;
    float d = length(toLight);
    float3 L = toLight / max(d, 1e-30);
    float attenuation = DistanceAttenuation(light, d);
    if (isSpot) {
        attenuation *= saturate((dot(L, light.direction.xyz) - light.cone.y) / (light.cone.x - light.cone.y));
    }
    return AddLight(sums, light, L, attenuation, N, E, exponent);
}

LightSums ComputeLighting(float3 N, float3 E, float3 P, float exponent) {
    LightSums sums = NoLight();
    int directionalCount = min(int(DIRECTIONAL_COUNT), MAX_LIGHTS);
    for (int i = 0; i < directionalCount; ++i) {
        sums = AddLight(sums, gLightList[i], gLightList[i].direction.xyz, 1.0, N, E, exponent);
    }
    int pointEnd = min(int(POINT_START) + int(POINT_COUNT), MAX_LIGHTS);
    for (int j = int(POINT_START); j < pointEnd; ++j) {
        sums = PositionalLight(sums, gLightList[j], false, P, N, E, exponent);
    }
    int spotEnd = min(int(SPOT_START) + int(SPOT_COUNT), MAX_LIGHTS);
    for (int k = int(SPOT_START); k < spotEnd; ++k) {
        sums = PositionalLight(sums, gLightList[k], true, P, N, E, exponent);
    }
    return sums;
}

#else // MANY_LIGHT

BEGIN_CONSTANTS(VYR_GroupLightingLocale_Params, b0)
    UNIFORM UNLIT_SCALE_TYPE gUnlitScale : UnlitScale = 1;
    #ifdef ANY_SHADOW
    UNIFORM float4x4 gShadowMapXf : ShadowMapXForm;
    UNIFORM int gShadowMapSize : ShadowMapSize = 512;
    #endif
END_CONSTANTS

// One light of the scene's light buffer, 144 bytes.
struct LightInfoRecord {
    float3 color;
    float intensity;
    float3 position;
    uint type;
    float3 direction;
    uint flags; // bit 0 diffuse, bit 1 specular
    float3 up;
    int textureIndex;
    float2 textureOffset;
    float2 textureScale;
    float4 rows[4];
};

StructuredBuffer<LightInfoRecord> LightInfo : LightInfoArray;
Texture2DArray<float> IESTexture : IESArray;
SamplerState IESSamplerState : IESSampler;

    #define PI 3.141592654
    #define SIMPLE_DIRECTIONAL_LIGHT 65536
    #define SIMPLE_POINT_LIGHT 131072
    #define SIMPLE_SPOT_LIGHT 196608

// The photometric falloff of a spot light: x the cosine at which the intensity halves, y the cut-off.
float PhotometricCone(float cosine, float2 cone) {
    if (cosine > cone.x) return pow(saturate(cosine), log(0.5) / log(cone.x));
    if (cosine < cone.y) return 0.0;
    return 0.5 * (cosine - cone.y) / (cone.x - cone.y);
}

float IESFactor(LightInfoRecord light, float3 s) {
    float latitude = acos(s.z) / PI;
    float longitude = atan2(s.y, -s.x) / (2.0 * PI);
    if (longitude < 0.0) longitude += 1.0;
    float2 uv = light.textureOffset + light.textureScale * float2(latitude, 1.0 - longitude);
    return IESTexture.SampleLevel(IESSamplerState, float3(uv, float(light.textureIndex)), 0.0);
}

LightSums ComputeLighting(float3 N, float3 E, float3 P, float exponent) {
    LightSums sums = NoLight();
    uint count = 0;
    uint stride = 0;
    LightInfo.GetDimensions(count, stride);
    for (uint i = 0; i < count; ++i) {
        LightInfoRecord light = LightInfo[i];
        float3 L = normalize(light.position - P);
        float along = dot(L, -light.direction);
        float3 color = light.color;
        float3 ambient = light.color;
        float3 specularColor = light.color;
        float attenuation = 1.0;
        bool diffuseOn = (light.flags & 1u) != 0u;
        bool specularOn = (light.flags & 2u) != 0u;
        if (light.type >= 1u && light.type <= 4u) {
            float4x4 toLight = float4x4(light.rows[0], light.rows[1], light.rows[2], light.rows[3]);
            // The rows are the columns of the light's inverse world matrix.
            float3 l = mul(float4(P - light.position, 1.0), toLight).xyz;
            float d = length(l);
            attenuation = light.intensity / max(d * d, 1e-30);
            if (light.type == 2u) attenuation *= saturate(along);
            if (light.type == 3u) attenuation *= PhotometricCone(along, light.textureOffset);
            if (light.type == 4u) attenuation *= IESFactor(light, l / max(d, 1e-30));
        } else {
            float4 a = light.rows[2];
            ambient = light.rows[0].rgb;
            specularColor = light.rows[1].rgb;
            if (light.type == SIMPLE_DIRECTIONAL_LIGHT) {
                L = -light.direction;
            } else {
                float d = length(light.position - P);
                float md = d + 1.0;
                attenuation = d > a.w ? 0.0 : 1.0 / (a.x + md * (a.y + md * a.z) + 0.000001);
                if (light.type == SIMPLE_SPOT_LIGHT) {
                    attenuation *= smoothstep(light.rows[3].y, light.rows[3].x, along);
                }
                ambient *= attenuation;
            }
        }
        float2 lit = LitCoefficients(N, L, E, exponent);
        sums.ambient += ambient;
        sums.diffuse += diffuseOn ? color * (lit.x * attenuation) : float3(0.0, 0.0, 0.0);
        sums.specular += specularOn ? specularColor * (lit.y * attenuation) : float3(0.0, 0.0, 0.0);
    }
    // Without lights there is no ambient light either, rather than a division by zero.
    sums.ambient = count > 0u ? sums.ambient / float(count) : float3(0.0, 0.0, 0.0);
    return sums;
}

#endif // MANY_LIGHT

#endif
