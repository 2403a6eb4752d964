// The last fragment of every Marvane graph: the sum of the direct and environment light, emission and
// translucency, with the alpha of the cut-out and the opacity.

#include "fragments/library/BaseFamilies.h"
#include "materials/marvane/fragments/MarvaneFamily.h"
#include "vyr/materials/MarvaneFragments.h"

namespace Vyr::Devices {

using namespace MarvaneFragments;

namespace {

constexpr Param kGPUStage = In("GPUStage", EType::Undefined).Sem("GPUStage");
constexpr Param kCutout = In("SurfaceCutout", EType::Float).Default(1.0f);
constexpr Param kBrdf = In("brdf", EType::Float3);
constexpr Param kEmission = In("emission", EType::Float3).Default(0.0f, 0.0f, 0.0f);
constexpr Param kEnvironment = In("outRadianceEnv", EType::Float3);
constexpr Param kTranslucency = In("translucency", EType::Float3);
constexpr Param kOpacity = In("opacity", EType::Float).Default(1.0f);
constexpr Param kEnableTranslucency =
    In("enableTranslucency", EType::Bool).Default(true).Sem("EnableTranslucency");
// 1 in the first of the passes that share a scheme's lights, 0 in the others: what the surroundings and the
// surface itself give is added once, however many passes the lights take.
constexpr Param kUnlitScale = In("UnlitScale", EType::Float).Default(1.0f).Sem("UnlitScale");

// Light that a transparent surface reflects is not dimmed by its opacity, so the lit part is divided by it;
// a surface of no opacity shows no lit part rather than an infinite one.
constexpr const char* kCombine = R"(
float4 MVCombine(float cutout, float3 brdf, float3 emission, float3 radianceEnv, float3 translucency,
                 float opacity, bool enableTranslucency, float unlitScale) {
    float3 t = enableTranslucency ? translucency : float3(0.0, 0.0, 0.0);
    float3 lit = opacity > 0.0 ? max((brdf + unlitScale * radianceEnv) / opacity, float3(0.0, 0.0, 0.0))
                               : float3(0.0, 0.0, 0.0);
    return float4(lit + unlitScale * emission + t, cutout * opacity);
})";

// The lit part shows where the light is not shadowed; the shadowed share takes the diffuse irradiance.
constexpr const char* kMetalCombine = R"(
float4 MVMetalCombiner(float cutout, float3 brdf, float3 emission, irradiance shadowIrradiance,
                       float3 radianceEnv, float3 translucency, float opacity, bool enableTranslucency,
                       float unlitScale) {
    float3 t = enableTranslucency ? translucency : float3(0.0, 0.0, 0.0);
    float s = shadowIrradiance.shadowFrac;
    float3 lit = max(brdf + unlitScale * radianceEnv, float3(0.0, 0.0, 0.0)) * s;
    return float4(lit + shadowIrradiance.diffuseI * (1.0 - s) + unlitScale * emission + t, cutout * opacity);
})";

} // namespace

void CreateMarvaneCombinerFragments() {
    Library lib(Defaults("marvane combiner"));
    lib.Fragment("MVCombiner", L"Marvane material combiner.")
        .Out(EType::Float4)
        .In(kGPUStage, kCutout, kBrdf, kEmission, kEnvironment, kTranslucency, kOpacity, kEnableTranslucency,
            kUnlitScale)
        .Function("MVCombine")
        .Code(kCombine);
    FragmentLibrary::Definition metal = lib.Fragment("MVMetalCombiner", L"Marvane Metal material combiner.");
    metal.Out(EType::Float4)
        .In(kGPUStage, kCutout, kBrdf, kEmission, In("shadowIrradiance", EType::Struct).Struct("irradiance"),
            kEnvironment, kTranslucency, kOpacity, kEnableTranslucency, kUnlitScale)
        .Code(kMetalCombine);
    for (const EForm form : {EForm::H9, EForm::H10, EForm::G2, EForm::G3}) {
        metal.Declare(
            form, "irradiance",
            FragmentLibrary::StructDeclaration("irradiance", FragmentLibrary::kIrradianceMembers, form));
    }
}

} // namespace Vyr::Devices
