// The advanced material's combiner, the text of its "AMCombine" fragment, and its overloads for colours that
// arrive with an alpha.
//
// The weights of Rec. 709 luminance dim the diffuse of a metal by the light that its specular takes. The text
// ends at its last brace, without a line break: the stored texts do.

float4 AMCombine(float c, float3 Ce, float Ka, float3 La, float3 Ei, float Kd, float3 Cd, float3 Ld, float Ks,
                 float Fs, float3 Cs, float3 Ls, float3 Es, float3 Ct, float t, float4 extra,
                 bool extraOverrideAlpha, float u, bool energyConservation, bool specularIsMetal) {
    const float3 THIRD = float3(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
    float reflectEnergy = 0.0;
    float transpEnergy = 0.0;
    float diffuseEnergy = 0.0;
    if (energyConservation) {
        reflectEnergy = Ks * dot(Cs, THIRD) * Fs;
        transpEnergy = 0.8 * t * (1.0 - reflectEnergy);
        diffuseEnergy = 1.0 - transpEnergy - reflectEnergy;
    }
    float3 emissive = u * Ce;
    float3 cd = lerp(Cd, Ct, t);
    float kd = Kd;
    if (specularIsMetal) {
        kd = kd * (1.0 - dot(Cs, float3(0.212671, 0.715160, 0.072169)) * Ks * Fs);
    }
    kd = lerp(kd, 1.0, t);
    float e = energyConservation ? diffuseEnergy : 1.0;
    // The surroundings' irradiance, like the ambient and emissive light, belongs to the first light pass.
    float3 diffuse = kd * cd * (Ld + u * Ei) * e;
    float3 ambient = u * Ka * cd * La * e;
    float3 s = specularIsMetal ? cd * Cs : Cs;
    float3 specular = Ks * Fs * s * (Ls + u * Es);
    float alpha = energyConservation ? 1.0 - transpEnergy : 1.0 - 0.5 * t;
    float3 color = ambient + diffuse + specular;
    if (energyConservation) {
        color = color / alpha;
    }
    float a = extraOverrideAlpha ? c * extra.w : alpha * c * extra.w;
    return float4(emissive + color, a);
}

float4 AMCombine(float c, float3 Ce, float Ka, float3 La, float3 Ei, float Kd, float4 Cd, float3 Ld, float Ks,
                 float Fs, float3 Cs, float3 Ls, float3 Es, float3 Ct, float t, float4 extra,
                 bool extraOverrideAlpha, float u, bool energyConservation, bool specularIsMetal) {
    return AMCombine(c, Ce, Ka, La, Ei, Kd, Cd.xyz, Ld, Ks, Fs, Cs, Ls, Es, Ct, t, extra, extraOverrideAlpha,
                     u, energyConservation, specularIsMetal);
}

float4 AMCombine(float c, float3 Ce, float Ka, float3 La, float3 Ei, float Kd, float4 Cd, float3 Ld, float Ks,
                 float Fs, float4 Cs, float3 Ls, float3 Es, float3 Ct, float t, float4 extra,
                 bool extraOverrideAlpha, float u, bool energyConservation, bool specularIsMetal) {
    return AMCombine(c, Ce, Ka, La, Ei, Kd, Cd.xyz, Ld, Ks, Fs, Cs.xyz, Ls, Es, Ct, t, extra,
                     extraOverrideAlpha, u, energyConservation, specularIsMetal);
}

float4 AMCombine(float c, float3 Ce, float Ka, float3 La, float3 Ei, float Kd, float3 Cd, float3 Ld, float Ks,
                 float Fs, float3 Cs, float3 Ls, float3 Es, float4 Ct, float t, float4 extra,
                 bool extraOverrideAlpha, float u, bool energyConservation, bool specularIsMetal) {
    return AMCombine(c, Ce, Ka, La, Ei, Kd, Cd, Ld, Ks, Fs, Cs, Ls, Es, Ct.xyz, t, extra, extraOverrideAlpha,
                     u, energyConservation, specularIsMetal);
}

float4 AMCombine(float c, float3 Ce, float Ka, float3 La, float3 Ei, float Kd, float4 Cd, float3 Ld, float Ks,
                 float Fs, float3 Cs, float3 Ls, float3 Es, float4 Ct, float t, float4 extra,
                 bool extraOverrideAlpha, float u, bool energyConservation, bool specularIsMetal) {
    return AMCombine(c, Ce, Ka, La, Ei, Kd, Cd.xyz, Ld, Ks, Fs, Cs, Ls, Es, Ct.xyz, t, extra,
                     extraOverrideAlpha, u, energyConservation, specularIsMetal);
}