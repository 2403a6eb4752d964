// The light that does not come from one light: the environment of each material type, the ambient of the
// discrete lights, translucency, emission, and the transmission and opacity of glazing.
//
// A FresnelApplied flag says that the Fresnel factor was applied upstream, so the environment's specular
// part takes white in place of the given Fresnel colour.

#include "fragments/library/TextureDialect.h"
#include "materials/marvane/fragments/MarvaneFamily.h"
#include "vyr/materials/MarvaneFragments.h"

namespace Vyr::Devices {

using namespace MarvaneFragments;

namespace {

// Registers shader fragments, each a list of typed inputs joined to a shader function. The inputs
// meet the function's parameters by position, since many names differ, so a change of order on one
// side needs the same change on the other. The environment functions share one shape: Fresnel
// times albedo times the specular environment, plus whatever diffuse or transmitted part the
// material type has. Each Create function opens its own Library and adds its fragments to it.
Param Scalar(const char* name) {
    return In(name, EType::Float);
}
// Defaults to false, so a graph that leaves the flag unset has the Fresnel factor applied in the
// fragment.
Param Flag(const char* name) {
    return In(name, EType::Bool).Default(false);
}

// The flag changes the specular part only; the diffuse part is always reduced by the real F. With
// F 0.04, diffuse colour 0.5, and irradiance and albedo 1, the diffuse part is 0.96 * 0.5 = 0.48.
// An envSpecular of 0.5 with the flag off adds 0.04 * 0.5 = 0.02; with the flag on, the same light
// arrives already scaled as 0.02, and the sum is 0.50 both times.
constexpr const char* kOpaque = R"(
float3 Environment_Opaque(bool FresnelApplied, float3 envDiffColor, float3 envIrradiance, float3 envSpecular,
                          float3 F, float3 albedo) {
    float3 fresnel = FresnelApplied ? float3(1.0, 1.0, 1.0) : F;
    float3 diffuse = (1.0 - F) * envDiffColor * envIrradiance;
    return diffuse + fresnel * albedo * envSpecular;
})";

// Metal has no diffuse part and so takes no irradiance: without a specular environment it is
// black.
constexpr const char* kMetal = R"(
float3 Environment_Metal(bool FresnelApplied, float3 envSpecular, float3 F, float3 albedo) {
    float3 fresnel = FresnelApplied ? float3(1.0, 1.0, 1.0) : F;
    return fresnel * albedo * envSpecular;
})";

// The bottom layer's specular takes no albedo.
constexpr const char* kLayered = R"(
float3 Environment_Layered(bool FresnelApplied, bool FresnelApplied2, float3 envDiffColor, float layeredFraction,
                           float3 envIrradiance, float3 envSpecular1, float3 envSpecular2, float3 F1, float3 F2,
                           float3 albedo) {
    float3 fresnel1 = FresnelApplied ? float3(1.0, 1.0, 1.0) : F1;
    float3 fresnel2 = FresnelApplied2 ? float3(1.0, 1.0, 1.0) : F2;
    float3 topSpecular = fresnel1 * albedo * envSpecular1;
    float3 topDiffuse = envDiffColor * envIrradiance;
    float3 botSpecular = fresnel2 * envSpecular2;
    return topSpecular + (1.0 - F1) * lerp(topDiffuse, botSpecular, layeredFraction);
})";

// NdotV is taken and not used.
constexpr const char* kTransparent = R"(
float3 Environment_Transparent(bool FresnelApplied, float3 absorptionColor, float NdotV, float3 F, float3 albedo,
                               float3 envIrradiance, float3 envSpecular, float illuminance) {
    float3 fresnel = FresnelApplied ? float3(1.0, 1.0, 1.0) : F;
    float3 color = 0.12 * (1.0 - F) * (absorptionColor - float3(illuminance, illuminance, illuminance)) *
                   envIrradiance;
    return fresnel * albedo * envSpecular + color;
})";

// The compensation is signed. With transF 0.1, irradiance 1 and illuminance 0.5, a transmission of
// 0.8 adds 0.5 * 0.9 * 0.3 = 0.135, while one of 0.3 gives 0.5 * 0.9 * -0.2 = -0.09. A component
// equal to the illuminance adds nothing. No clamp is made here; MVCombine clamps its sum of direct
// and environment light at zero.
constexpr const char* kGlazing = R"(
float3 Environment_Glazing(bool FresnelApplied, float3 envSpecular, float3 F, float3 albedo, float3 envIrradiance,
                           float3 transF, float3 transmission, float illuminance) {
    float3 fresnel = FresnelApplied ? float3(1.0, 1.0, 1.0) : F;
    float3 compensation = 0.5 * (1.0 - transF) *
                          (transmission - float3(illuminance, illuminance, illuminance)) * envIrradiance;
    return fresnel * albedo * envSpecular + compensation;
})";

} // namespace

void CreateMarvaneEnvironmentFragments() {
    Library lib(Defaults());
    lib.Fragment("Environment_Opaque", L"Marvane material opaque environment.")
        .Out(EType::Float3)
        .In(Flag("FresnelApplied"), Color("value"), Color("IrradianceEnv"), Color("SpecularEnv"),
            Color("envFL"), Color("albedo"))
        .Code(kOpaque);
    lib.Fragment("Environment_Metal", L"Marvane material metal environment.")
        .Out(EType::Float3)
        .In(Flag("FresnelApplied"), Color("SpecularEnv"), Color("envFL"), Color("albedo"))
        .Code(kMetal);
    // Position decides, not the digit in the name: SpecularEnv becomes envSpecular1, the top
    // layer's, and SpecularEnv1 becomes envSpecular2, the bottom's. What lies below the top layer
    // is scaled by 1 - F1 whatever the flags say. A fraction of 0.25 mixes 0.75 of the diffuse
    // with 0.25 of the bottom specular.
    lib.Fragment("Environment_Layered", L"Marvane material layered environment.")
        .Out(EType::Float3)
        .In(Flag("FresnelApplied"), Flag("FresnelApplied2"), Color("value"), Scalar("LayeredFraction_value"),
            Color("IrradianceEnv"), Color("SpecularEnv"), Color("SpecularEnv1"), Color("layeredFL1"),
            Color("LayeredFL2"), Color("albedo"))
        .Code(kLayered);
    // NdotV has to stay in the list, because the function keeps a parameter in that place and the
    // later inputs would shift without it. The one transFR input serves both the specular part and
    // the 1 - F of the absorption term.
    lib.Fragment("Environment_Transparent", L"Marvane material transparent environment.")
        .Out(EType::Float3)
        .In(Flag("FresnelApplied"), Color("TransparentAbsorptionColor"), Scalar("NdotV"), Color("transFR"),
            Color("albedo"), Color("IrradianceEnv"), Color("SpecularEnv"), Scalar("illuminance"))
        .Code(kTransparent);
    // Two Fresnel inputs with separate roles: envFL scales the specular part, and
    // TransmissionFresnel reduces the compensation.
    lib.Fragment("Environment_Glazing", L"Marvane material glazing environment.")
        .Out(EType::Float3)
        .In(Flag("FresnelApplied"), Color("SpecularEnv"), Color("envFL"), Color("albedo"),
            Color("IrradianceEnv"), Color("TransmissionFresnel"), Color("TransmissionColor"),
            Scalar("illuminance"))
        .Code(kGlazing);
    lib.Fragment("Environment_Ambient", L"Solid environment light by ambient of discrete lights.")
        .Out(EType::Float3)
        .In(Color("ambientIn"), Scalar("ambientLitFactor"))
        .Code(
            "float3 Environment_Ambient(float3 ambientIn, float litFactor) { return litFactor * ambientIn; "
            "}");
}

// For a camera range of (1, 101), a thickness of 0.02 becomes 0.02 * 100 = 2. A depth of 1 then
// gives a factor of 0.5, and with backlight and weight 1 the result is 0.5 * 0.1 = 0.05. A
// thickness of zero takes factor 1 and avoids the division. With the default depth of 0, any
// positive thickness gives black.
void CreateMarvaneTranslucencyFragments() {
    Library lib(Defaults());
    // The thickness is a share of the camera's depth range; light fades in over it.
    lib.Fragment("Translucency", L"Marvane material translucency.")
        .Out(EType::Float3)
        .In(Color("TransIrradianceEnv"), Scalar("TranslucentDepth_value").Default(0.0f),
            Color("TranslucentWeight_value"), Scalar("thickness").Default(1.0f),
            In("cameraRange", EType::Float2).Sem("CameraRange"))
        .Code(R"(
float3 Translucency(float3 backlight, float depth, float3 weight, float thickness, float2 cameraRange) {
    thickness = thickness * (cameraRange.y - cameraRange.x);
    float factor = thickness > 0.0 ? saturate(depth / thickness) : 1.0;
    float3 translucence = lerp(float3(0.0, 0.0, 0.0), backlight, factor);
    return translucence * weight * 0.1;
})");
    // The thickness map holds a screen-space value: Direct3D 10 reads the pixel's own texel, unfiltered.
    FragmentLibrary::Definition thickness = lib.Fragment("Thickness", L"Marvane material thickness.");
    thickness.Out(EType::Float)
        .In(In("ThicknessMap_map", EType::Texture2).Sem("ThicknessMap"),
            In("ThicknessMap_samp", EType::Sampler).Sem("ThicknessMapSampler"),
            In("PosS", EType::Float4).Var(),
            In("viewportSize", EType::Float2).Default(0.0f, 0.0f).Sem("ViewportPixelSize"));
    // Dividing by the viewport turns pixels into texture coordinates: position (400, 150) in an
    // 800 by 600 viewport samples at (0.5, 0.25). The input's default of zero cannot serve as a
    // divisor, so this text depends on the real size being supplied.
    FragmentLibrary::Sampled(thickness, R"(
float Thickness(TEX2(map, mapSampler), float4 pos, float2 viewport) {
    return SAMPLE2(map, mapSampler, pos.xy / viewport).x;
})");
    // Keeps the parameters of the sampled text, though it uses neither sampler nor viewport, so
    // that the one input list fits both. A position of (400.5, 150.5) is cut to texel (400, 150),
    // so map and viewport must match pixel for pixel.
    thickness.Code(EForm::H10, FragmentLibrary::ExpandTextures(R"(
float Thickness(TEX2(map, mapSampler), float4 pos, float2 viewport) {
    return map.Load(int3(int2(pos.xy), 0)).x;
})",
                                                               EForm::H10));
}

void CreateMarvaneEmissionFragment() {
    Library lib(Defaults());
    // The default luminance of 0 makes emission black until a value is written, even though the
    // default weight is white. The weight scales each component: luminance 200 with weight (0.5,
    // 1, 1) gives (100, 200, 200).
    lib.Fragment("Emission", L"Marvane material emission.")
        .Out(EType::Float3)
        .In(Scalar("EmissveLuminance_value").Default(0.0f),
            Color("EmissiveWeight_value").Default(1.0f, 1.0f, 1.0f))
        .Code("float3 Emission(float luminance, float3 weight) { return luminance * weight; }");
}

// TransmitAdjust caps each component at 1 - f0: with f0 0.04, a transmission of 0.98 becomes 0.96.
// GlazingOpaque reads only alpha.x, and from 0.0025 up adds 0.25 to it, so opacity jumps at that
// point. With F 0.1, NdotV 1 and illuminance 0.5, alpha 0 gives 1 - 0.9 * 0.5 = 0.55, and alpha
// 0.1 about 0.85. The lower clamp of 0.01 keeps the result above zero, which matters where a
// combiner divides by opacity.
void CreateMarvaneGlazingFragments() {
    FragmentLibrary::FamilyDefaults glazing = Defaults();
    // Changed on a local value before the Library is built from it, so the level applies to the
    // glazing fragments and not to the other families.
    glazing.level = EFeatureLevel::Level2_0;
    Library lib(glazing);
    // Glazing lets through no more than the surface does not reflect.
    lib.Fragment("MarvaneGlazingTransmissionAdjust", L"adjust transmission")
        .Out(EType::Float3)
        .In(Color("TransmissionColor"), Color("GlazingF0"))
        .Function("TransmitAdjust")
        .Code(R"(
float3 TransmitAdjust(float3 transmission, float3 f0) {
    float3 limit = max(1.0 - f0, float3(0.00001, 0.00001, 0.00001));
    return clamp(transmission, float3(0.0, 0.0, 0.0), limit);
})");
    // This one text writes pi to eight digits.
    lib.Fragment("MarvaneGlazingComputeOpaque", L"compute opaque for glazing")
        .Out(EType::Float)
        .In(Color("TransmissionFresnel"), Color("TransmissionAlpha"), Scalar("NdotV"), Scalar("illuminance"))
        .Function("GlazingOpaque")
        .Code(R"(
float GlazingOpaque(float3 F, float3 alpha, float NdotV, float illuminance) {
    const float third = 1.0 / 3.0;
    const float PI = 3.1415926;
    float e = alpha.x < 0.0025 ? 0.0 : 0.25;
    float transSurface = exp(-(alpha.x + e) * NdotV * PI);
    float opacity = 1.0 - dot(1.0 - F, float3(third, third, third)) * transSurface * illuminance;
    return clamp(opacity, 0.01, 0.99);
})");
}

} // namespace Vyr::Devices
