// The combiners with which a surface ends: the ambient, diffuse and specular light, and in the larger ones
// emission, environment, reflection and refraction, weighted by the material's coefficients and colours.

#include "fragments/library/SurfaceFamilies.h"
#include "vyr/fragments/BuiltInFragments.h"

namespace Vyr::Devices {

using namespace FragmentLibrary;

namespace {

/// The stage fragments of extra shader stages chain into a material here; it is no argument.
constexpr Param kGPUStage = In("GPUStage", EType::Undefined).Sem("GPUStage");

// These constants are shared descriptions of inputs. `Default`, `Named` and `Constant` yield
// changed values and leave the constants as they are, so a combiner can adjust one for itself.
// Changing a constant here changes every combiner that lists it.
constexpr Param kKa = In("ambientCoeff", EType::Float).Default(1.0f);
constexpr Param kKd = In("diffuseCoeff", EType::Float).Default(1.0f);
constexpr Param kKs = In("specularCoeff", EType::Float).Default(0.5f);
constexpr Param kExtraOpacity = In("extraOpacity", EType::Float).Default(1.0f);
// No default here; each combiner below gives its own colour.
constexpr Param kCd = In("diffuseColor", EType::Float4);
constexpr Param kCs = In("specularColor", EType::Float3).Default(1.0f, 1.0f, 1.0f);
constexpr Param kEmission = In("emissionColor", EType::Float3).Default(0.0f, 0.0f, 0.0f);
constexpr Param kAmbientIn = In("ambientIn", EType::Float3);
// A base without a name, to be used through `Named`. Left nameless, an input would take the name
// of its fragment.
constexpr Param kBlack = In(nullptr, EType::Float3).Default(0.0f, 0.0f, 0.0f);
constexpr Param kUnity = In(nullptr, EType::Float3).Default(1.0f, 1.0f, 1.0f);
// Black by default while its gain is one, so an environment that is not connected adds nothing,
// and a connected one counts in full.
constexpr Param kIrradianceEnv = Constant(kBlack.Named("IrradianceEnv"));
constexpr Param kIrradianceEnvGain = kUnity.Named("IrradianceEnvGain");
// Plain here, so that "addAD" and "addADS" take it as it is; the two larger combiners wrap it and
// `kSpecularIn` in `Constant` themselves.
constexpr Param kDiffuseIn = kBlack.Named("diffuseIn");
constexpr Param kSpecularIn = kBlack.Named("specularIn");
// The default depends on the combiner: 0.5 in "addADSR", 1.0 in "addMetalADSR".
constexpr Param kFresnelIn = Constant(In("fresnelIn", EType::Float));
constexpr Param kReflectionIn = Constant(kBlack.Named("reflectionIn"));
constexpr Param kGlossyEnv = Constant(kBlack.Named("GlossyEnv"));
constexpr Param kGlossyEnvGain = kUnity.Named("GlossyEnvGain");
constexpr Param kRadianceEnv = Constant(kBlack.Named("RadianceEnv"));
constexpr Param kRadianceEnvGain = kUnity.Named("RadianceEnvGain");
constexpr Param kRefractionIn = Constant(kBlack.Named("refractionIn"));

} // namespace

// In each statement the order of the inputs after the stage input has to match the order of the
// shader function's parameters. The names differ in places, such as `GlossyEnv` and `envGlossyIn`,
// so the position is what ties them together. A definition registers itself when its statement
// ends.
void CreateCombinerShaderFragments() {
    // "addAD" is the first one registered and stands for all four.
    if (AlreadyBuilt("addAD")) {
        return;
    }
    Library lib({.keyword = "plumbing", .type = EFragmentType::Plumbing, .forms = kSurfaceForms});
    // Both lights are tinted by the diffuse colour, whose alpha passes through. With the defaults,
    // red is 1.0 * 0.1 * 0.7 + 1.0 * 0.0 * 0.7 = 0.07.
    lib.Fragment("addAD", L"Combines ambient & diffuse components additively")
        .Out(EType::Float4)
        .In(kGPUStage, kKa, kKd, kCd.Default(0.7f, 0.5f, 0.9f, 1.0f), kAmbientIn.Default(0.1f, 0.1f, 0.1f),
            kDiffuseIn)
        .Function("add_AD")
        .Code(R"(
float4 add_AD(float ka, float kd, float4 Cd, float3 ambientIn, float3 diffuseIn) {
    float3 I = ka * ambientIn * Cd.rgb + kd * diffuseIn * Cd.rgb;
    return float4(I, Cd.a);
}
)");
    // The highlight takes its colour from `Cs` alone and not from the diffuse colour. With the
    // default ks of 0.5, a white `Cs` and a specular light of 1.0, it adds 0.5 to each channel.
    // The ambient light comes last here, unlike in "addAD".
    lib.Fragment("addADS", L"Combines ambient, diffuse & specular components additively")
        .Out(EType::Float4)
        .In(kGPUStage, kKa, kKd, kKs, kCd.Default(0.7f, 0.5f, 0.9f, 1.0f), kCs, kDiffuseIn, kSpecularIn,
            kAmbientIn.Default(0.1f, 0.1f, 0.1f))
        .Function("add_ADS")
        .Code(R"(
float4 add_ADS(float ka, float kd, float ks, float4 Cd, float3 Cs, float3 diffuseIn, float3 specularIn,
               float3 ambientIn) {
    float3 I = ambientIn * ka * Cd.rgb + kd * diffuseIn * Cd.rgb + ks * specularIn * Cs;
    return float4(I, Cd.a);
}
)");
    // `fresnelIn` divides between the reflected terms and refraction: at 0.5, a reflection of 0.8
    // and a refraction of 0.2 add 0.4 + 0.1 = 0.5. Emission is added unweighted. The irradiance
    // joins the ambient light before `ka` and the diffuse colour apply. `extraOpacity` scales the
    // alpha and leaves the colour alone, so the colour is not premultiplied here.
    lib.Fragment("addADSR", L"Combines ambient, diffuse, specular & relection components additively")
        .Out(EType::Float4)
        .In(kGPUStage, kKa, kKd, kKs, kExtraOpacity, kCd.Default(0.4f, 0.4f, 0.9f, 1.0f), kCs, kEmission,
            kAmbientIn.Default(0.2f, 0.2f, 0.2f), kIrradianceEnv, kIrradianceEnvGain, Constant(kDiffuseIn),
            Constant(kSpecularIn), kFresnelIn.Default(0.5f), kReflectionIn, kGlossyEnv, kGlossyEnvGain,
            kRadianceEnv, kRadianceEnvGain, kRefractionIn)
        .Function("add_ADSR")
        .Code(R"(
float4 add_ADSR(float ka, float kd, float ks, float extraOpacity, float4 Cd, float3 Cs, float3 Cemission,
                float3 ambientIn, float3 envIrradianceIn, float3 envIrradianceGain, float3 diffuseIn,
                float3 specularIn, float fresnelIn, float3 reflectionIn, float3 envGlossyIn,
                float3 envGlossyGain, float3 envRadianceIn, float3 envRadianceGain, float3 refractionIn) {
    float3 I = Cemission + (ambientIn + envIrradianceIn * envIrradianceGain) * ka * Cd.rgb;
    I += kd * diffuseIn * Cd.rgb;
    I += ks * specularIn * Cs;
    I += fresnelIn * (reflectionIn + envGlossyIn * envGlossyGain + envRadianceIn * envRadianceGain);
    I += (1.0 - fresnelIn) * refractionIn;
    return float4(I, Cd.a * extraOpacity);
}
)");
    // Differs from "addADSR" in that the highlight and the reflections are tinted by the diffuse
    // colour, the highlight is weighted by `fresnelIn` too, and there is no refraction. What the
    // highlight takes is withheld from ambient and diffuse: the luminance weights sum to 1, so a
    // white `Cs` with ks 0.5 gives a `dAtten` of 0.5. The default ambient red is then 1.0 * 0.5 *
    // 0.6 * 0.2 = 0.06. The ambient inputs stand at the end, so the input list cannot be copied
    // from "addADSR".
    lib.Fragment("addMetalADSR",
                 L"Combines ambient, diffuse, specular & relection components additively for metal")
        .Out(EType::Float4)
        .In(kGPUStage, kKa, kKd, kKs, kExtraOpacity, kCd.Default(0.6f, 0.4f, 0.9f, 1.0f), kCs, kEmission,
            Constant(kDiffuseIn), Constant(kSpecularIn), kFresnelIn.Default(1.0f), kReflectionIn, kGlossyEnv,
            kGlossyEnvGain, kRadianceEnv, kRadianceEnvGain, kAmbientIn.Default(0.2f, 0.2f, 0.2f),
            kIrradianceEnv, kIrradianceEnvGain)
        .Function("addMetal_ADSR")
        .Code(R"(
float4 addMetal_ADSR(float ka, float kd, float ks, float extraOpacity, float4 Cd, float3 Cs, float3 Cemission,
                     float3 diffuseIn, float3 specularIn, float fresnelIn, float3 reflectionIn,
                     float3 envGlossyIn, float3 envGlossyGain, float3 envRadianceIn, float3 envRadianceGain,
                     float3 ambientIn, float3 envIrradianceIn, float3 envIrradianceGain) {
    // One minus ks times the luminance of the specular colour.
    float dAtten = 1.0 - ks * dot(Cs, float3(0.213, 0.715, 0.072));
    float3 I = Cemission + ka * dAtten * Cd.rgb * (ambientIn + envIrradianceIn * envIrradianceGain);
    I += kd * dAtten * Cd.rgb * diffuseIn;
    I += ks * fresnelIn * specularIn * Cs * Cd.rgb;
    I += fresnelIn * (reflectionIn + envGlossyIn * envGlossyGain + envRadianceIn * envRadianceGain) * Cd.rgb;
    return float4(I, Cd.a * extraOpacity);
}
)");
}

} // namespace Vyr::Devices
