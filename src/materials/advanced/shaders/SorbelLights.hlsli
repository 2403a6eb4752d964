// What the lights, their shadows, the environment and the voxel clipmap bring to a pixel of the uber
// advanced material.

#ifndef SORBEL_LIGHTS_HLSLI
#define SORBEL_LIGHTS_HLSLI

// One light as it reaches the pixel.
struct AMLight {
    float3 diffuse;
    float3 specular;
    float3 L;
    float shadow; // 1 when nothing shadows it
};

float AMDistanceAttenuation(float4 atten, float d, float bias) {
    float m = d + 1.0;
    return d > 100000.0 ? 0.0 : 1.0 / (atten.x + m * (atten.y + m * atten.z) + bias);
}

// ---- Image-based lighting

float2 AMLatLong(float3 d, bool clampLatitude) {
    float latitude = -asin(clamp(d.y, -1.0, 1.0)) / AM_PI + 0.5;
    if (clampLatitude) {
        latitude = clamp(latitude, 0.01, 0.99);
    }
    return float2(atan2(d.x, -d.z) / (2.0 * AM_PI) + 0.5, latitude);
}

#if defined(IBL_IRRADIANCE_LATLONG) || defined(IBL_IRRADIANCE_CUBE)
float3 AMIrradiance(float3 N) {
    float3 d = normalize(mul(float4(N, 0.0), gIBLIrradiance.transform).xyz);
    #ifdef IBL_IRRADIANCE_CUBE
    float3 sample = gEnvironmentIrradianceMap.Sample(gEnvironmentIrradianceMapSampler, d).rgb;
    #else
    float3 sample = gEnvironmentIrradianceMap.Sample(gEnvironmentIrradianceMapSampler, AMLatLong(d, true)).rgb;
    #endif
    return gIBLIrradiance.gain * sample;
}
#endif

#ifdef IBL_GLOSS
float3 AMGlossy(float3 R, float exponent) {
    float3 d = normalize(mul(float4(R, 0.0), gIBLGloss.transform).xyz);
    float lowest = log2(gIBLGloss.minExponent);
    float level = (clamp(log2(exponent) - lowest, 0.0, log2(gIBLGloss.maxExponent) - lowest) + 0.5) /
                  gIBLGloss.exponentCount;
    float2 st = AMLatLong(d, true);
    return gIBLGloss.gain * gIBLGloss.reflectionCoefficient *
           gEnvironmentGlossyMap.Sample(gEnvironmentGlossyMapSampler, float3(st, level)).rgb;
}
#endif

#if defined(IBL_RADIANCE_LATLONG) || defined(IBL_RADIANCE_CUBE)
float3 AMRadiance(float3 R) {
    float3 d = normalize(mul(float4(R, 0.0), gIBLRadiance.transform).xyz);
    #ifdef IBL_RADIANCE_CUBE
    float3 sample = gEnvironmentRadianceMap.Sample(gEnvironmentRadianceMapSampler, d).rgb;
    #else
    float3 sample = gEnvironmentRadianceMap.Sample(gEnvironmentRadianceMapSampler, AMLatLong(d, false)).rgb;
    #endif
    return gIBLRadiance.gain * gIBLRadiance.reflectionCoefficient * sample;
}
#endif

// The environment seen along the reflection of V about the specular normal, for a highlight of the
// glossiness's exponent.
float3 AMEnvironment(float3 N, float3 V, float glossiness) {
    float3 environment = float3(0.0, 0.0, 0.0);
#if defined(IBL_GLOSS) || defined(IBL_RADIANCE_LATLONG) || defined(IBL_RADIANCE_CUBE)
    float exponent = max(3200.0 * pow(glossiness, 5.0), 1e-6);
    float3 R = 2.0 * dot(V, N) * N - V;
    #if defined(IBL_GLOSS) && (defined(IBL_RADIANCE_LATLONG) || defined(IBL_RADIANCE_CUBE))
    environment = AMGlossy(R, exponent);
    float excess = log2(exponent) - log2(gIBLGloss.maxExponent);
    if (excess > 0.0) {
        environment = lerp(environment, AMRadiance(R), saturate(0.5 * excess));
    }
    #elif defined(IBL_GLOSS)
    environment = AMGlossy(R, exponent);
    #else
    environment = AMRadiance(R);
    #endif
#endif
    return environment;
}

// ---- Shadows of the discrete lights, one map per light

// 1 where the pixel is not beyond the stored depth.
float AMDepthTest(float depth, float stored) {
    return step(depth, stored);
}

bool AMOutsideUnitSquare(float2 p) {
    return any(p < -1.0) || any(p > 1.0);
}

// Chebyshev's bound on the lit fraction from a depth's two moments.
float AMChebyshev(float depth, float2 moments, float floorVariance) {
    float p = depth <= moments.x ? 1.0 : 0.0;
    float variance = max(moments.y - moments.x * moments.x, floorVariance);
    float d = depth - moments.x;
    return max(p, variance / (variance + d * d));
}

// The depth warped both ways, each warp bounded by its two moments; a variance floor is a constant plus a
// multiple of its warped depth squared.
float AMExponentialVariance(float depth, float4 moments, float2 factors, float2 positiveFloor, float2 negativeFloor) {
    float positive = exp(factors.x * depth);
    float negative = -exp(-factors.y * depth);
    float a = AMChebyshev(positive, moments.xy, positiveFloor.x + positiveFloor.y * positive * positive);
    float b = AMChebyshev(negative, moments.zw, negativeFloor.x + negativeFloor.y * negative * negative);
    return min(a, b);
}

// The bound of a light's own exponential variance map: the negative warp has a fixed floor.
float AMLightExponentialVariance(float depth, float4 moments, float2 factors) {
    return AMExponentialVariance(depth, moments, factors, float2(0.0, 1e-3), float2(1e-6, 0.0));
}

// The bound of the single map of the cone-tracing passes: both floors follow their warps.
float AMSingleExponentialVariance(float depth, float4 moments, float2 factors) {
    return AMExponentialVariance(depth, moments, factors, float2(0.0, 1e-3), float2(0.0, 1e-3));
}

#ifdef UBER_SHADOW
// Four depth tests around uv, lerped bilinearly.
float AMPercentageCloser(int i, float2 uv, float depth, float e) {
    float size = 1.0 / e;
    float a = AMDepthTest(depth, gUberShadowMapArray[i].SampleLevel(gUberShadowMapPointSampler, uv, 0.0).r);
    float b = AMDepthTest(depth, gUberShadowMapArray[i].SampleLevel(gUberShadowMapPointSampler, uv + float2(e, 0.0), 0.0).r);
    float c = AMDepthTest(depth, gUberShadowMapArray[i].SampleLevel(gUberShadowMapPointSampler, uv + float2(0.0, e), 0.0).r);
    float d = AMDepthTest(depth, gUberShadowMapArray[i].SampleLevel(gUberShadowMapPointSampler, uv + float2(e, e), 0.0).r);
    float2 f = frac(size * uv);
    return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);
}

float AMLightDepth(int i, float3 P) {
    float2 range = gUberShadowMapRangeArray[i];
    float z = mul(float4(P, 1.0), gUberShadowMapLightViewXFormArray[i]).z;
    return saturate((z - range.x) / (range.y - range.x));
}

float AMShadowValue(int i, float3 P, float3 V, float3 lightPosition) {
    int type = gUberShadowMapTypeArray[i];
    float4 Pl = mul(float4(P, 1.0), gUberShadowmapXformArray[i]);
    float3 ndc = Pl.xyz / Pl.w;
    float e = 1.0 / max((float)gUberShadowMapSizeArray[i], 1.0);
    float threshold = gUberShadowMapThresholdArray[i];

    if (type == 1) {
        if (AMOutsideUnitSquare(ndc.xy) || ndc.z < -1.0 || ndc.z > 1.0) {
            return 1.0;
        }
        float2 uv = ndc.xy * float2(0.5, -0.5) + 0.5 - 0.5 * e;
        return AMPercentageCloser(i, uv, ndc.z, e);
    }
    if (type == 2) {
        float viewDepth = -dot(V, gViewDirection);
        float4 splits = gUberCSMDepthSplitsArray[i];
        int index = min((viewDepth > splits.x ? 1 : 0) + (viewDepth > splits.y ? 1 : 0) +
                            (viewDepth > splits.z ? 1 : 0) + (viewDepth > splits.w ? 1 : 0),
                        3);
        float4 Pc = mul(float4(P, 1.0), gUberCSMShadowMapXFormArray[4 * i + index]);
        float3 c = Pc.xyz / Pc.w;
        if (AMOutsideUnitSquare(c.xy) || c.z < -1.0 || c.z > 1.0) {
            return 1.0;
        }
        float2 corner = float2((index % 2) == 0 ? 0.25 : 0.75, index < 2 ? 0.25 : 0.75);
        float2 uv = c.xy * float2(0.25, -0.25) + corner - 0.5 * e;
        return AMPercentageCloser(i, uv, c.z, e);
    }
    if (type == 3 || type == 4) {
        float border = gUberShadowMapBorderArray[i];
        if (any(ndc.xy - border < -1.0) || any(ndc.xy + border > 1.0)) {
            return 1.0;
        }
        float D = AMLightDepth(i, P);
        float4 moments = gUberShadowMapArray[i].SampleLevel(gUberShadowMapLinearSampler, ndc.xy * float2(0.5, -0.5) + 0.5, 0.0);
        float light = type == 3 ? AMChebyshev(D, moments.xy, 1e-6)
                                : AMLightExponentialVariance(D, moments, gUberShadowMapExpFactorArray[i]);
        return saturate((light - threshold) / (1.0 - threshold));
    }
    if (type >= 5 && type <= 7) {
        float3 direction = P - lightPosition;
        float2 range = gUberShadowMapRangeArray[i];
        float D = saturate((length(direction) - range.x) / (range.y - range.x));
        if (type == 5) {
            return AMDepthTest(D, gUberCubeShadowMapArray[i].SampleLevel(gUberShadowMapPointSampler, direction, 0.0).r);
        }
        float4 moments = gUberCubeShadowMapArray[i].SampleLevel(gUberShadowMapLinearSampler, normalize(direction), 0.0);
        float light = type == 6 ? AMChebyshev(D, moments.xy, 1e-6)
                                : AMLightExponentialVariance(D, moments, gUberShadowMapExpFactorArray[i]);
        return saturate((light - threshold) / (1.0 - threshold));
    }
    return 1.0;
}

// Shadow i darkens its light towards the shadow colour.
void AMShadowLight(int i, float3 P, float3 V, float3 lightPosition, inout AMLight light) {
    if (i >= MAX_SHADOW || gUberShadowMapTypeArray[i] == 0) {
        return;
    }
    float s = lerp(1.0 - gUberShadowMapShadowDensity, 1.0, AMShadowValue(i, P, V, lightPosition));
    light.diffuse = lerp(gUberShadowMapShadowColor, light.diffuse, s);
    light.specular *= s;
    light.shadow = s;
}
#endif

// ---- The single shadow map of the cone-tracing passes

#if defined(SHARP_SHADOW) || defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
float AMSingleShadowValue(float3 P, float3 V, float4 lightSpace) {
    float e = 1.0 / max((float)gShadowMapSize, 1.0);
    float size = 1.0 / e;
    #if defined(SHARP_SHADOW)
    float3 ndc = lightSpace.xyz / lightSpace.w;
    if (AMOutsideUnitSquare(ndc.xy) || ndc.z < -1.0 || ndc.z > 1.0) {
        return 1.0;
    }
    float2 uv = ndc.xy * float2(0.5, -0.5) + 0.5 - 0.5 * e;
    float a = AMDepthTest(ndc.z, gShadowMap.SampleLevel(gShadowMapSampler, uv, 0.0).r);
    float b = AMDepthTest(ndc.z, gShadowMap.SampleLevel(gShadowMapSampler, uv + float2(e, 0.0), 0.0).r);
    float c = AMDepthTest(ndc.z, gShadowMap.SampleLevel(gShadowMapSampler, uv + float2(0.0, e), 0.0).r);
    float d = AMDepthTest(ndc.z, gShadowMap.SampleLevel(gShadowMapSampler, uv + float2(e, e), 0.0).r);
    float2 f = frac(size * uv);
    return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);
    #elif defined(CASCADED_SHADOW)
    float viewDepth = -dot(V, gViewDirection) * gCSMProjZSense;
    int index = min((viewDepth > gCSMDepthSplits.x ? 1 : 0) + (viewDepth > gCSMDepthSplits.y ? 1 : 0) +
                        (viewDepth > gCSMDepthSplits.z ? 1 : 0) + (viewDepth > gCSMDepthSplits.w ? 1 : 0),
                    3);
    float4 Pc = mul(float4(P, 1.0), gCSMLightViewProj[index]);
    float3 ndc = Pc.xyz / Pc.w;
    if (AMOutsideUnitSquare(ndc.xy)) {
        return 1.0;
    }
    float2 corner = float2((index % 2) == 0 ? 0.25 : 0.75, index < 2 ? 0.25 : 0.75);
    float2 uv = ndc.xy * float2(0.25, -0.25) + corner - 0.5 * e;
    float z = saturate(ndc.z);
    float2 f = frac(size * uv);
    float2 origin = uv - 3.0 * e;
    // Four 4 x 4 blocks of a 7 x 7 grid, each the mean of its nine bilinear 2 x 2 taps.
    float blocks = 0.0;
    for (int block = 0; block < 4; ++block) {
        float2 start = origin + e * float2((block % 2) * 3, (block / 2) * 3);
        float sum = 0.0;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                float2 at = start + e * float2(x, y);
                float a = saturate((gShadowMap.SampleLevel(gShadowMapSampler, at, 0.0).r - z) * 1000.0 + 1.0);
                float b = saturate((gShadowMap.SampleLevel(gShadowMapSampler, at + float2(e, 0.0), 0.0).r - z) * 1000.0 + 1.0);
                float c = saturate((gShadowMap.SampleLevel(gShadowMapSampler, at + float2(0.0, e), 0.0).r - z) * 1000.0 + 1.0);
                float d = saturate((gShadowMap.SampleLevel(gShadowMapSampler, at + float2(e, e), 0.0).r - z) * 1000.0 + 1.0);
                sum += lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);
            }
        }
        blocks += saturate(sum * 0.11111);
    }
    return blocks / 4.0;
    #else
    float3 ndc = lightSpace.xyz / lightSpace.w;
    if (any(ndc.xy - gEVSMBorder < -1.0) || any(ndc.xy + gEVSMBorder > 1.0)) {
        return 1.0;
    }
    float z = mul(float4(P, 1.0), gEVSMShadowMapViewXForm).z;
    float D = 2.0 * saturate((z - gEVSMRange.x) / (gEVSMRange.y - gEVSMRange.x)) - 1.0;
    float4 moments = gShadowMap.SampleLevel(gShadowMapSampler, ndc.xy * float2(0.5, -0.5) + 0.5, 0.0);
    float light = AMSingleExponentialVariance(D, moments, gEVSMExpFactor);
    return pow(saturate((light - gEVSMThreshold) / (1.0 - gEVSMThreshold)), gEVSMPower);
    #endif
}

void AMSingleShadow(float3 P, float3 V, float4 lightSpace, inout AMLight light) {
    float factor = lerp(AMSingleShadowValue(P, V, lightSpace), 1.0, 1.0 - gUberShadowDensity);
    light.diffuse *= factor;
    light.specular *= factor;
}
#endif

// ---- The lights of "LightArray"

#if defined(DISCRETE_LIGHT) && !defined(MANY_LIGHT)
int AMLightCount() {
    #ifdef MULTIPLE_LIGHT
    return min(gDirLightCount + gPointLightCount + gSpotLightCount, LIGHT_COUNT);
    #else
    return 1;
    #endif
}

AMLight AMDiscreteLight(int i, float3 P) {
    UberLight record = gLightArray[i];
    AMLight light;
    light.diffuse = record.Color.rgb;
    light.specular = record.SpecColor.rgb;
    light.shadow = 1.0;
    if (i < gDirLightCount) {
        light.L = normalize(record.Dir.xyz);
        return light;
    }
    float3 toLight = record.Pos.xyz - P;
    float d = length(toLight);
    light.L = toLight / max(d, 1e-20);
    float attenuation;
    if (i < gDirLightCount + gPointLightCount) {
        attenuation = AMDistanceAttenuation(record.Atten, d, 0.000001);
    } else {
        attenuation = AMDistanceAttenuation(record.Atten, d, 0.0) *
                      smoothstep(record.Cone.y, record.Cone.x, dot(light.L, record.Dir.xyz));
    }
    light.diffuse *= attenuation;
    light.specular *= attenuation;
    return light;
}

float3 AMDiscreteLightPosition(int i) {
    return gLightArray[i].Pos.xyz;
}
#endif

// ---- The many-light buffer

#ifdef MANY_LIGHT
#define AM_AFFECTS_DIFFUSE 0x1
#define AM_AFFECTS_SPECULAR 0x2
#define AM_CASTS_SHADOW 0x4

uint AMManyLightCount() {
    uint count, stride;
    gLightInfoArray.GetDimensions(count, stride);
    return count;
}

AMLight AMManyLight(uint i, float3 P) {
    LightInfo record = gLightInfoArray[i];
    AMLight light;
    float3 toLight = record.position - P;
    float d = length(toLight);
    light.L = toLight / max(d, 1e-20);
    light.diffuse = record.color;
    uint simple = record.type >> 16;
    uint photometric = record.type & 0xffff;
    light.specular = simple != 0 ? record.columns[1].rgb : record.color;
    light.shadow = (record.flags & AM_CASTS_SHADOW) != 0 ? 0.0 : 1.0;

    float attenuation = 1.0;
    if (photometric >= 1 && photometric <= 4) {
        float4x4 inverseWorld = float4x4(record.columns[0], record.columns[1], record.columns[2], record.columns[3]);
        float3 local = mul(float4(P, 1.0), transpose(inverseWorld)).xyz;
        float distance = length(local);
        attenuation = record.intensity / max(distance * distance, 1e-20);
        float cosine = saturate(dot(light.L, -record.direction));
        if (photometric == 2) {
            attenuation *= cosine;
        } else if (photometric == 3) {
            float2 cone = record.textureOffset;
            attenuation *= cosine > cone.x ? pow(cosine, log(0.5) / log(cone.x))
                           : cosine < cone.y ? 0.0
                                             : 0.5 * (cosine - cone.y) / (cone.x - cone.y);
        } else if (photometric == 4) {
            float3 dir = normalize(local);
            float longitude = frac(atan2(dir.y, -dir.x) / (2.0 * AM_PI) + 1.0);
            float2 st = record.textureOffset + record.textureScale * float2(acos(clamp(dir.z, -1.0, 1.0)) / AM_PI, 1.0 - longitude);
            attenuation *= gIESArray.SampleLevel(gIESSampler, float3(st, record.iesIndex), 0.0).r;
        }
    } else if (simple == 1) {
        light.L = -record.direction;
        d = 10000000.0;
    } else if (simple == 2 || simple == 3) {
        float4 atten = record.columns[2];
        float m = d + 1.0;
        attenuation = d > 100000.0 ? 0.0 : 1.0 / (atten.x + m * (atten.y + m * atten.z) + 0.000001);
        if (simple == 3) {
            attenuation *= smoothstep(record.columns[3].y, record.columns[3].x, dot(light.L, -record.direction));
        }
    }
    light.diffuse *= attenuation * ((record.flags & AM_AFFECTS_DIFFUSE) != 0 ? 1.0 : 0.0);
    light.specular *= attenuation * ((record.flags & AM_AFFECTS_SPECULAR) != 0 ? 1.0 : 0.0);
    return light;
}
#endif

// ---- The voxel clipmap of voxel cone tracing

#define VCT_RESOLUTION 128
#define VCT_FACES 6
#define VCT_LEVELS 10
#define VCT_REGULAR_LEVELS 6
#define VCT_COLOR_RANGE 4096.0
#define VCT_VOLUME float3(780.0, 130.0, 916.0)
#define VCT_PI 3.14

// The depth at which level l starts in the volume.
float AMLevelStart(int level) {
    if (level < VCT_REGULAR_LEVELS) {
        return 1.0 + 2.0 * level + 128.0 * level;
    }
    return 1.0 + 2.0 * level + 128.0 * 6.0 + 128.0 - (float)(128 >> (level - 6));
}

int AMLevelResolution(int level) {
    return 128 >> max(0, level - 5);
}

#if defined(VCT_CONETRACING) || defined(VCT_CONETRACING_G_PASS)
float AMMinimumLevel(float3 p) {
    return max(0.0, log2(length(gClipmapCenterWorld - p) / (64.0 * gLevel0VoxelSize)) + 1.0);
}

float4 AMClipmapLevel(float3 q, int level, float3 faceWeights, int3 faces) {
    if (level >= VCT_LEVELS) {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    float r = (float)AMLevelResolution(level);
    float extent = gLevel0VoxelSize * r * exp2((float)level);
    float3 texel = frac(q / extent) * r + float3(1.0, 1.0, AMLevelStart(level));
    float3 st = texel / VCT_VOLUME;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    sum += faceWeights.x * gVCTVoxelsTexture.SampleLevel(gVCTVoxelsSampler, st + float3(130.0 * faces.x / 780.0, 0.0, 0.0), 0.0);
    sum += faceWeights.y * gVCTVoxelsTexture.SampleLevel(gVCTVoxelsSampler, st + float3(130.0 * faces.y / 780.0, 0.0, 0.0), 0.0);
    sum += faceWeights.z * gVCTVoxelsTexture.SampleLevel(gVCTVoxelsSampler, st + float3(130.0 * faces.z / 780.0, 0.0, 0.0), 0.0);
    return sum;
}

float4 AMClipmapSample(float3 q, float level, float3 direction, float3 faceWeights) {
    // The faces that look back along the cone.
    float3 reversed = -direction;
    int3 faces = int3(reversed.x > 0.0 ? 0 : 1, reversed.y > 0.0 ? 2 : 3, reversed.z > 0.0 ? 4 : 5);
    int lower = (int)floor(level);
    int upper = (int)ceil(level);
    float4 a = AMClipmapLevel(q, lower, faceWeights, faces);
    float4 b = upper < VCT_LEVELS ? AMClipmapLevel(q, upper, faceWeights, faces) : float4(0.0, 0.0, 0.0, 0.0);
    float4 s = lerp(a, b, frac(level));
    s.rgb *= gVoxelColorMultiplier;
    return s;
}

struct AMCone {
    float3 color;
    float transmittance;
    float occlusion;
};

AMCone AMDiffuseCone(float3 start, float3 d, float3 N, float aperture, float startLevel) {
    float k = 2.0 * tan(aperture / 2.0);
    float s = 0.5 * gLevel0VoxelSize * exp2(startLevel);
    start -= 2.0 * s * (d - dot(d, N) * N);
    float3 weights = sqrt(abs(d));
    weights /= weights.x + weights.y + weights.z;
    float o = 0.0;
    float T = 1.0;
    float3 C = float3(0.0, 0.0, 0.0);
    for (int step = 0; step < 256 && o < 1.0 && s < gMaxTraceDistance; ++step) {
        float3 q = start + s * d;
        float mq = max(log2(length(gClipmapCenterWorld - q) / (64.0 * gLevel0VoxelSize)), 0.0) + 1.0;
        float D = s * k;
        float l = log2(D / gLevel0VoxelSize);
        if (l >= 10.0 || mq >= 5.0) {
            break;
        }
        l = max(max(startLevel, l), mq);
        float4 S = AMClipmapSample(q, l, d, weights) * saturate((9.0 - l) / 2.0);
        o += (1.0 - o) * S.a / (1.0 + s);
        C += T * S.rgb;
        T *= saturate(1.0 - S.a * lerp(0.1, 1.0, saturate(0.1 * s)));
        s += max(D, 1e-4);
    }
    AMCone cone;
    cone.color = C;
    cone.transmittance = T * T * T * T;
    cone.occlusion = clamp(1.0 - o, 0.0, 1.0);
    return cone;
}

// The indirect diffuse light, its occlusion in w.
float4 AMIndirectDiffuse(float3 P, float3 N, out float transmittance) {
    const float3 directions[9] = {
        float3(0.0, -0.422, 0.907), float3(0.366, 0.211, 0.907), float3(-0.366, 0.211, 0.907),
        float3(-0.453, 0.785, 0.423), float3(0.453, 0.785, 0.423), float3(-0.906, 0.0, 0.423),
        float3(0.906, 0.0, 0.423), float3(-0.453, -0.785, 0.423), float3(0.453, -0.785, 0.423)};
    float startLevel = AMMinimumLevel(P) - 0.5;
    float v = gLevel0VoxelSize * exp2(startLevel);
    float3 start = P + 2.0 * v * N / max(max(abs(N.x), abs(N.y)), abs(N.z));
    float aperture = 40.0 / 180.0 * VCT_PI;
    float solidAngle = 2.0 * VCT_PI * (1.0 - cos(20.0 / 180.0 * VCT_PI));
    float3 color = float3(0.0, 0.0, 0.0);
    float occlusion = 0.0;
    float transmitted = 0.0;
    float weights = 0.0;
    for (int i = 0; i < 9; ++i) {
        float3 f = normalize(directions[i]);
        float facing = dot(f, N);
        float3 d = facing > 0.0 ? f : -f;
        float c = abs(facing);
        AMCone cone = AMDiffuseCone(start, d, N, aperture, startLevel);
        color += cone.color * solidAngle * c * 4.0;
        float T = cone.transmittance * saturate(d.z + 1.0);
        if (gEnableVCTEnvTexture) {
            color += T * gVCTEnvTexture.SampleLevel(gVCTVoxelsSampler, d, 7.0).rgb * solidAngle * c * 10.0;
        }
        occlusion += cone.occlusion * f.z;
        transmitted += T * c;
        weights += c;
    }
    occlusion /= weights;
    transmittance = transmitted / weights;
    color /= 9.0;
    if (!gEnableVCTEnvTexture) {
        color += transmittance * gSkyColor * 0.1;
    }
    return float4(color, occlusion);
}

float4 AMSpecularCone(float3 start, float3 d, float3 N, float jitter, float aperture, float startLevel) {
    float k = tan(aperture / 2.0);
    float fast = tan(5.0 / 180.0 * VCT_PI);
    bool fastAllowed = k < fast;
    k = k / (1.0 - k);
    fast = fast / (1.0 - fast);
    float s = 0.0;
    start -= 3.0 * gLevel0VoxelSize * (d - dot(d, N) * N);
    float3 weights = abs(d);
    weights /= weights.x + weights.y + weights.z;
    float3 C = float3(0.0, 0.0, 0.0);
    float A = 1.0;
    float previous = 1.0;
    float l = startLevel;
    bool fastMode = false;
    int zeroRun = 0;
    for (int step = 0; step < 512 && previous > 0.05 && s < gMaxTraceDistance; ++step) {
        float radius = s * (fastMode ? fast : k);
        float stepLength = max(2.0 * radius, gLevel0VoxelSize * exp2(l));
        float3 q = start + d * (s + stepLength * jitter);
        float mq = max(log2(length(gClipmapCenterWorld - q) / (64.0 * gLevel0VoxelSize)) + 1.0, 0.01);
        l = max(max(startLevel, log2(2.0 * radius / gLevel0VoxelSize)), mq);
        if (mq >= 6.0 || l >= 10.0) {
            break;
        }
        float4 S = AMClipmapSample(q, l, d, weights);
        bool zero = all(S == 0.0);
        if (!fastMode) {
            C += S.rgb * previous;
            previous = A;
            float clear = saturate(1.0 - S.a);
            A *= clear * clear * clear * clear;
        }
        if (!(fastMode && !zero)) {
            s += stepLength;
        }
        zeroRun = zero ? zeroRun + 1 : 0;
        fastMode = fastAllowed && zero && zeroRun > 5;
    }
    return float4(C, A);
}

float3 AMIndirectSpecular(float3 P, float3 N, float3 V, float glossiness, float jitter) {
    float3 d = reflect(-V, N);
    float rough = 1.0 - glossiness;
    float aperture = lerp(gMinSpecularCone, 60.0, pow(rough, 5.0)) / 180.0 * VCT_PI;
    float strength = 1.0 - pow(rough, 4.0);
    float4 cone = AMSpecularCone(P, d, N, jitter, aperture, AMMinimumLevel(P));
    float tau = pow(saturate(cone.a - 0.3) / 0.7, 4.0);
    float3 E = gEnableVCTEnvTexture
                   ? gVCTEnvTexture.SampleLevel(gVCTVoxelsSampler, d, lerp(gMinSpecularCone / 1.5, 8.0, rough)).rgb
                   : 3.0 * gSkyColor;
    return strength * (cone.rgb + tau * E);
}
#endif

#ifdef VCT_VOXELIZATION
uint AMQuantised(float component) {
    float most = VCT_COLOR_RANGE / gVoxelMultiSample;
    return (uint)min(component * VCT_COLOR_RANGE / gVoxelMultiSample + 0.5, most);
}

void AMStoreVoxelFace(float3 P, int face, float4 share) {
    float extent = gVoxelizationVoxelWorldSize.x * VCT_RESOLUTION;
    int3 voxel = (int3)floor(frac(P / extent) * VCT_RESOLUTION);
    voxel = clamp(voxel, 0, VCT_RESOLUTION - 1) + 1;
    voxel.x += 130 * face;
    uint index = (uint)((voxel.z * 130 + voxel.y) * 780 + voxel.x);
    uint4 u = uint4(AMQuantised(share.r), AMQuantised(share.g), AMQuantised(share.b), AMQuantised(share.a));
    uint ignored;
    InterlockedAdd(gVoxelizationBuffer[index].x, (u.r << 16) | u.g, ignored);
    InterlockedAdd(gVoxelizationBuffer[index].y, (u.b << 16) | u.a, ignored);
}

// The colour times the coverage, shared over the three faces that the normal's signs choose.
void AMStoreVoxel(float3 P, float3 N, float4 color, float coverage) {
    float4 c = float4(color.rgb / gVoxelColorMultiplier, color.a) * coverage;
    float3 w = abs(N);
    AMStoreVoxelFace(P, N.x > 0.0 ? 0 : 1, c * w.x);
    AMStoreVoxelFace(P, N.y > 0.0 ? 2 : 3, c * w.y);
    AMStoreVoxelFace(P, N.z > 0.0 ? 4 : 5, c * w.z);
}
#endif

#endif
