// The lighting model of the uber advanced material, as functions of their arguments alone: the blends of
// a channel with its second channel, the diffuse and specular lobes, the Fresnel falloff and the
// combination of the terms into one colour. Nothing here reads a parameter, so that each function can be
// run on its own.

#ifndef SORBEL_SHADING_HLSLI
#define SORBEL_SHADING_HLSLI

#define AM_PI 3.14159265
#define AM_LUMINANCE float3(0.212671, 0.715160, 0.072169)

// The values of the instance's BlendEnum.
#define AM_NO_BLEND 0
#define AM_MULTIPLY_COLOR_AND_MAP 1
#define AM_MULTIPLY_FLOAT_AND_MAP_ALPHA 2
#define AM_LERP_COLOR_TO_MAP 3
#define AM_LERP_COLOR_TO_MAP_ALPHA 4
#define AM_LERP_FLOAT_TO_MAP 5
#define AM_MULTIPLY_COLORS 6
#define AM_MULTIPLY_ALPHA_AND_MAP_ALPHA 7
#define AM_TINT_MIX 8

// ---- Maps

// A map is read at (u, v, 0, 1) times its transform, tinted, and inverted on request.
float4 AMSampleMap(Texture2D map, SamplerState state, float4x4 transform, float3 tint, bool invert, float2 uv) {
    float2 st = mul(float4(uv, 0.0, 1.0), transform).xy;
    float4 sample = map.Sample(state, st) * float4(tint, 1.0);
    if (invert) {
        sample.rgb = 1.0 - sample.rgb;
    }
    return sample;
}

// A scalar map holds its value in the average of its three colour components.
float AMScalarOf(float4 sample) {
    return (sample.r + sample.g + sample.b) / 3.0;
}

// ---- Blends of a first value with a second one (whose alpha is 1 unless it comes from a map)

float3 AMTintMix(float3 s, float3 t) {
    float3 screen = 1.0 - 2.0 * (1.0 - s) * (1.0 - t);
    float3 multiply = 2.0 * s * t;
    float3 m = float3(s.r < 0.5 ? multiply.r : screen.r, s.g < 0.5 ? multiply.g : screen.g,
                      s.b < 0.5 ? multiply.b : screen.b);
    float3 r = lerp(s, m, 0.5);
    return lerp(r, t * r, 0.5);
}

float4 AMBlendColor(int method, float4 first, float4 second, float lerpFactor) {
    if (method == AM_MULTIPLY_COLOR_AND_MAP) {
        return float4(first.rgb * second.rgb, first.a);
    }
    if (method == AM_MULTIPLY_FLOAT_AND_MAP_ALPHA) {
        return first.rrrr * second.a;
    }
    if (method == AM_LERP_COLOR_TO_MAP) {
        return float4(lerp(first.rgb, second.rgb, second.a * lerpFactor), first.a);
    }
    if (method == AM_LERP_COLOR_TO_MAP_ALPHA) {
        return float4(lerp(first.rgb, second.rgb, second.a * second.a), first.a);
    }
    if (method == AM_LERP_FLOAT_TO_MAP) {
        return lerp(first.rrrr, (second.r + second.g + second.b) / 3.0, lerpFactor);
    }
    if (method == AM_MULTIPLY_COLORS) {
        return first * second;
    }
    if (method == AM_MULTIPLY_ALPHA_AND_MAP_ALPHA) {
        return float4(first.rgb, first.a * second.a);
    }
    if (method == AM_TINT_MIX) {
        return float4(AMTintMix(first.rgb, second.rgb), first.a);
    }
    return first;
}

// Scalars know only two of the methods; the others leave the value as it is.
float AMBlendScalar(int method, float first, float4 second, float lerpFactor) {
    if (method == AM_MULTIPLY_FLOAT_AND_MAP_ALPHA) {
        return first * second.a;
    }
    if (method == AM_LERP_FLOAT_TO_MAP) {
        return lerp(first, (second.r + second.g + second.b) / 3.0, lerpFactor);
    }
    return first;
}

// ---- Geometry of one light

struct AMGeometry {
    float NL;
    float NV;
    float NH;
    float VH;
    float3 H;
};

AMGeometry AMGeometryOf(float3 N, float3 V, float3 L) {
    AMGeometry g;
    g.H = normalize(L + V);
    g.NL = saturate(dot(N, L));
    g.NV = saturate(dot(N, V));
    g.NH = saturate(dot(N, g.H));
    g.VH = saturate(dot(V, g.H));
    return g;
}

// ---- Diffuse lobes: the reflected fraction of a light of intensity 1, times 1/pi when physically based

float AMLambert(float NL, bool physical) {
    return NL * (physical ? 1.0 / AM_PI : 1.0);
}

// Oren and Nayar, "Generalization of Lambert's reflectance model" (1994), in its qualitative form.
float AMOrenNayar(float roughness, float3 N, float3 V, float3 L, float NL, float NV, bool physical) {
    float r2 = roughness * roughness;
    float A = 1.0 - 0.5 * r2 / (r2 + 0.33);
    float B = 0.45 * r2 / (r2 + 0.09);
    float s = sqrt((1.0 - NL * NL) * (1.0 - NV * NV)) / (1e-7 + max(NL, NV));
    float3 vp = V - N * dot(N, V);
    float3 lp = L - N * dot(N, L);
    float c = saturate(dot(vp, lp) * rsqrt(max(dot(vp, vp) * dot(lp, lp), 1e-20)));
    return NL * (A + B * c * s) * (physical ? 1.0 / AM_PI : 1.0);
}

// ---- Specular lobes

float AMBlinnPhong(float NH, float glossiness) {
    return pow(NH, 128.0 * glossiness);
}

// Sharp exponents are softened so that the highlight stays visible on coarse meshes.
float AMSoftenedExponent(float k) {
    return k > 80.0 ? 80.0 + sqrt(k - 80.0) : k;
}

// Ward's lobe of an exponent pair (kT, kB) along tangent and binormal; equal exponents give the isotropic
// lobe. Three lobes of halving sharpness are summed with the weights 0.5, 1.0 and 1.5.
float AMWardLobes(float HT, float HB, float NH, float NL, float NV, float kT, float kB) {
    if (NL * NV < 1e-6) {
        return 0.0;
    }
    float sum = 0.0;
    float scale = 1.0;
    for (int lobe = 0; lobe < 3; ++lobe) {
        float t = kT * scale;
        float b = kB * scale;
        float weight = 0.5 * (lobe + 1);
        sum += weight * exp(-(HT * HT * t * t + HB * HB * b * b) / (NH * NH)) * t * b /
               (4.0 * AM_PI * sqrt(NL * NV));
        scale *= 0.5;
    }
    return sum * NL;
}

float AMWardIsotropic(float3 N, AMGeometry g, float glossiness) {
    float k = AMSoftenedExponent(exp2(8.0 * glossiness));
    float3 p = g.H - g.NH * N;
    // With equal exponents HT^2 + HB^2 is the squared length of H's part in the tangent plane.
    return AMWardLobes(length(p), 0.0, g.NH, g.NL, g.NV, k, k);
}

float AMWardAnisotropic(float3 T, float3 B, AMGeometry g, float glossiness, float anisotropy) {
    float k = exp2(8.0 * glossiness);
    return AMWardLobes(dot(g.H, T), dot(g.H, B), g.NH, g.NL, g.NV, AMSoftenedExponent(k),
                       AMSoftenedExponent(k * anisotropy));
}

// ---- Fresnel falloff

float AMFresnelCustom(float f0, float f1, float NV) {
    return lerp(f0, f1, pow(1.0 - NV, 5.0));
}

// Schlick's approximation from the index of refraction.
float AMFresnelSchlick(float ior, float NV) {
    float f0 = (ior - 1.0) / (ior + 1.0);
    f0 *= f0;
    return f0 + (1.0 - f0) * pow(1.0 - NV, 5.0);
}

// ---- Combination

// The material at one pixel, after its maps and blends.
struct AMSurface {
    float3 emissive;
    float ambientLevel;
    float3 diffuseColor;
    float diffuseLevel;
    float3 specularColor;
    float specularLevel;
    float glossiness;
    float3 transparencyColor;
    float transparency;
    float cutout;
    bool metal;
    bool energyConservation;
};

// What the lights and the environment bring to the pixel.
struct AMLighting {
    float3 diffuse;     // Ld, the diffuse sum of the lights
    float3 specular;    // Ls, the specular sum of the lights
    float3 irradiance;  // Ei
    float3 environment; // Es
    float3 ambient;     // La
    float fresnel;      // Fs
};

// How the light that reaches the surface divides: reflected by the coat, transmitted, and left to the
// diffuse layer.
struct AMEnergies {
    float reflected;
    float transmitted;
    float diffuse;
};

AMEnergies AMEnergiesOf(float specularLevel, float3 specularColor, float fresnel, float transparency,
                        bool coneTracing) {
    AMEnergies e;
    e.reflected = specularLevel * (specularColor.r + specularColor.g + specularColor.b) / 3.0 * fresnel;
    if (coneTracing) {
        e.transmitted = transparency * pow(max(1.0 - e.reflected, 0.0), 0.2);
        e.diffuse = (1.0 - e.reflected) * pow(1.0 - transparency, 4.0);
    } else {
        e.transmitted = 0.8 * transparency * (1.0 - e.reflected);
        e.diffuse = 1.0 - e.transmitted - e.reflected;
    }
    return e;
}

// The colour and alpha of the pixel before the cut-out and the extra colour's alpha. `unlit` scales the
// emissive, ambient and environment terms.
float4 AMCombine(AMSurface s, AMLighting l, float unlit, bool coneTracing) {
    float3 emissive = unlit * s.emissive;
    float3 Cd = lerp(s.diffuseColor, s.transparencyColor, s.transparency);
    float Kd = s.diffuseLevel;
    float Ks = s.specularLevel;
    float3 Cs = s.specularColor;
    float t = s.transparency;
    if (s.metal) {
        Kd *= 1.0 - dot(Cs, AM_LUMINANCE) * Ks * l.fresnel;
    }
    if (coneTracing) {
        t = sqrt(t);
        Kd = lerp(Kd, 0.0, t);
        Ks = lerp(Ks, 1.0, t);
        Cs = lerp(Cs, float3(1.0, 1.0, 1.0), t);
    } else {
        Kd = lerp(Kd, 1.0, t);
    }

    float diffuseEnergy = 1.0;
    float transmitted = 0.0;
    if (s.energyConservation) {
        AMEnergies e = AMEnergiesOf(Ks, Cs, l.fresnel, t, coneTracing);
        diffuseEnergy = e.diffuse;
        transmitted = e.transmitted;
    }

    float3 diffuse = Kd * Cd * (l.diffuse + l.irradiance) * diffuseEnergy;
    float3 ambient = coneTracing ? float3(0.0, 0.0, 0.0) : unlit * s.ambientLevel * Cd * l.ambient * diffuseEnergy;
    float3 specular = Ks * l.fresnel * (s.metal ? Cd * Cs : Cs) * (l.specular + unlit * l.environment);

    float alpha = s.energyConservation ? 1.0 - transmitted : 1.0 - 0.5 * t;
    float3 color = ambient + diffuse + specular;
    // A surface that lets all of the light through has no colour to scale up.
    if (s.energyConservation && alpha > 0.0) {
        color /= alpha;
    }
    return float4(emissive + color, alpha);
}

#endif
