// The per-light combinations of a Marvane material's terms: one for each material type, and the opaque one
// split into its diffuse part and the specular remainder. Each but the remainder is black when the light or
// the view lies below the surface.

#include "materials/marvane/fragments/MarvaneFamily.h"
#include "vyr/materials/MarvaneFragments.h"

namespace Vyr::Devices {

using namespace MarvaneFragments;

void CreateMarvaneBRDFFragments() {
    Library lib(Defaults());
    lib.Fragment("BRDF_Opaque", L"Marvane material Opaque BRDF.")
        .Out(EType::Float3)
        .In(Color("diffuse"), Color("specular"), Color("albedo"), Color("radiance"), kCosines)
        .Code(R"(
float3 BRDF_Opaque(float3 diffuse, float3 specular, float3 albedo, float3 radiance, float4 NL_NV_NH_VH) {
    if (NL_NV_NH_VH.x <= 0.0 || NL_NV_NH_VH.y <= 0.0) {
        return float3(0.0, 0.0, 0.0);
    }
    return radiance * NL_NV_NH_VH.x * (diffuse + specular * albedo);
})");
    // Every device has this one, as the opaque graph feeds its light sum with it wherever it is compiled.
    lib.Fragment("BRDF_Opaque_Diffuse", L"Marvane material Opaque BRDF diffuse.")
        .Out(EType::Float3)
        .In(Color("diffuse"), Color("radiance"), kCosines)
        .Code(R"(
float3 BRDF_Opaque_Diffuse(float3 diffuse, float3 radiance, float4 NL_NV_NH_VH) {
    if (NL_NV_NH_VH.x <= 0.0 || NL_NV_NH_VH.y <= 0.0) {
        return float3(0.0, 0.0, 0.0);
    }
    return radiance * NL_NV_NH_VH.x * diffuse;
})");
    // Fed with the two results above, leaves the specular share.
    lib.Fragment("BRDF_Opaque_Specular", L"Marvane material Opaque specular BRDF.")
        .Forms({EForm::H10})
        .Out(EType::Float3)
        .In(Color("diffuse"), Color("brdf"))
        .Code("float3 BRDF_Opaque_Specular(float3 diffuse, float3 brdf) { return brdf - diffuse; }");
    lib.Fragment("BRDF_Metal", L"Marvane material Metal BRDF.")
        .Out(EType::Float3)
        .In(Color("specular"), Color("albedo"), Color("radiance"), kCosines)
        .Code(R"(
float3 BRDF_Metal(float3 specular, float3 albedo, float3 radiance, float4 NL_NV_NH_VH) {
    if (NL_NV_NH_VH.x <= 0.0 || NL_NV_NH_VH.y <= 0.0) {
        return float3(0.0, 0.0, 0.0);
    }
    return radiance * NL_NV_NH_VH.x * specular * albedo;
})");
    // Light that the top layer lets through, for the light and for the view, reaches the bottom layer; the
    // guard looks at the top layer's cosines alone.
    lib.Fragment("BRDF_Layered", L"Marvane material Layered BRDF.")
        .Out(EType::Float3)
        .In(Color("Fl"), Color("Fv"), Color("specular"), Color("diffuse"), Color("botSpecular"),
            Color("albedo"), In("LayeredFraction_value", EType::Float), Color("radiance"), kCosines,
            In("NL_NV_NH_VH_BOTTOM", EType::Float4))
        .Code(R"(
float3 BRDF_Layered(float3 Fl, float3 Fv, float3 topSpec, float3 topDiff, float3 botSpec, float3 albedo,
                    float fraction, float3 radiance, float4 NL_NV_NH_VH, float4 NL_NV_NH_VH_2) {
    if (NL_NV_NH_VH.x <= 0.0 || NL_NV_NH_VH.y <= 0.0) {
        return float3(0.0, 0.0, 0.0);
    }
    float3 amount = (1.0 - Fl) * (1.0 - Fv);
    float NL2 = NL_NV_NH_VH_2.x;
    float3 bottom = lerp(radiance * NL2 * topDiff, radiance * NL2 * botSpec, fraction);
    return radiance * NL_NV_NH_VH.x * topSpec * albedo + amount * bottom;
})");
    lib.Fragment("BRDF_Transparent", L"Marvane material Transparent BRDF.")
        .Out(EType::Float3)
        .In(Color("absorptionCompensate"), Color("specular"), Color("albedo"), Color("radiance"),
            Color("directRadiance"), kCosines)
        .Function("BRDF_Transprent")
        .Code(R"(
float3 BRDF_Transprent(float3 absorptiontCompensation, float3 specular, float3 albedo, float3 radiance,
                       float3 directRadiance, float4 NL_NV_NH_VH) {
    if (NL_NV_NH_VH.x <= 0.0 || NL_NV_NH_VH.y <= 0.0) {
        return float3(0.0, 0.0, 0.0);
    }
    return NL_NV_NH_VH.x * (directRadiance * absorptiontCompensation + radiance * specular * albedo);
})");
    lib.Fragment("BRDF_Glazing", L"Marvane material Glazing BRDF.")
        .Out(EType::Float3)
        .In(Color("transmissionCompensate"), Color("specular"), Color("albedo"), Color("radiance"),
            Color("directRadiance"), kCosines)
        .Code(R"(
float3 BRDF_Glazing(float3 compensation, float3 specular, float3 albedo, float3 radiance,
                    float3 directRadiance, float4 NL_NV_NH_VH) {
    if (NL_NV_NH_VH.x <= 0.0 || NL_NV_NH_VH.y <= 0.0) {
        return float3(0.0, 0.0, 0.0);
    }
    return NL_NV_NH_VH.x * (specular * radiance * albedo + compensation * directRadiance);
})");
}

} // namespace Vyr::Devices
