// The diffuse terms of one light: Lambert, Oren-Nayar for rough surfaces with its A and B factors, and
// Ashikhmin-Shirley.

#include "fragments/library/SurfaceFamilies.h"
#include "vyr/fragments/BuiltInFragments.h"

namespace Vyr::Devices {

using namespace FragmentLibrary;

namespace {

// The bodies below read x as the cosine between normal and light and y as that between normal and
// view.
constexpr Param kDiffuseCosines = kCosines.Default(0.5f, 0.5f, 0.5f, 0.5f);
// Only the green channel: a term left unconnected shows.
constexpr Param kDiffuseI = In("diffuseI", EType::Float3).Default(0.0f, 0.5f, 0.0f);
constexpr Param kPhysicallyBased = In("physicallyBasedDiffuse", EType::Bool).Default(false);

} // namespace

void CreateDiffuseShaderFragments() {
    // The guard names the first fragment registered below, so a second call returns before it
    // registers anything again. The two names must stay equal.
    if (AlreadyBuilt("lambertianDiffuse")) {
        return;
    }
    Library lib({.keyword = "diffuse", .type = EFragmentType::Surface, .forms = kSurfaceForms});
    lib.Fragment("lambertianDiffuse", L"Computes lambertian diffuse component")
        .Out(EType::Float3)
        .In(kDiffuseCosines, kDiffuseI, kPhysicallyBased)
        .Code(R"(
float3 lambertianDiffuse(float4 NL_NV_NH_VH, float3 diffuseI, bool physicallyBased) {
    float k = physicallyBased ? 1.0 / 3.141592654 : 1.0;
    return NL_NV_NH_VH.x * diffuseI * k;
}
)");
    // With NL = 0.6 and NV = 0.8, s is 0.48 / 0.8 = 0.6, the sine 0.8 times the tangent 0.75; the
    // small addend keeps the division defined when both cosines are 0. Vp and Lp are view and
    // light projected into the surface plane, and saturate drops the B term once they point to
    // opposite sides.
    lib.Fragment("orenNayarDiffuse", L"Computes Oren-Nayar diffuse component")
        .Out(EType::Float3)
        .In(kDiffuseCosines, kNw, kLw, kVw, In("ab", EType::Float2).Default(0.5f, 0.5f), kDiffuseI,
            kPhysicallyBased)
        .Code(R"(
float3 orenNayarDiffuse(float4 NL_NV_NH_VH, float3 N, float3 L, float3 V, float2 ab, float3 diffuseI,
                        bool physicallyBased) {
    float NL = NL_NV_NH_VH.x;
    float NV = NL_NV_NH_VH.y;
    // The sine of the larger angle times the tangent of the smaller one.
    float s = sqrt((1.0 - NL * NL) * (1.0 - NV * NV)) / (0.0000001 + max(NL, NV));
    float3 Vp = normalize(V - NV * N);
    float3 Lp = normalize(L - NL * N);
    float c = saturate(dot(Vp, Lp));
    float k = physicallyBased ? 1.0 / 3.141592654 : 1.0;
    return NL * (ab.x + ab.y * c * s) * diffuseI * k;
}
)")
        .Register();
    // Returns A in x and B in y, the order in which `orenNayarDiffuse` reads `ab`. Roughness 0
    // gives (1, 0), which reduces that term to Lambert; the default 0.2 gives about (0.946,
    // 0.138).
    lib.Fragment("orenNayarAB", L"Utility to compute Oren-Nayar A & B components")
        .Keyword("plumbing")
        .Type(EFragmentType::Plumbing)
        .Out(EType::Float2)
        .In(In("diffuseRoughness", EType::Float).Default(0.2f))
        .Code(R"(
float2 orenNayarAB(float diffRoughness) {
    float r2 = diffRoughness * diffRoughness;
    return float2(1.0 - 0.5 * r2 / (r2 + 0.33), 0.45 * r2 / (r2 + 0.09));
}
)");
    // Each bracketed factor is 0 at a cosine of 0 and 0.96875 at 1, so the term fades toward
    // grazing light and grazing view alike. It has no `physicallyBasedDiffuse` switch; its scale
    // is fixed.
    lib.Fragment("ashikhminDiffuse", L"Computes ashikhmin-shirley diffuse component")
        .Out(EType::Float3)
        .In(kDiffuseCosines, kDiffuseI)
        .Code(R"(
float3 ashikhminDiffuse(float4 NL_NV_NH_VH, float3 diffuseI) {
    float NLc = 1.0 - 0.5 * NL_NV_NH_VH.x;
    float NVc = 1.0 - 0.5 * NL_NV_NH_VH.y;
    float d = (0.38750766875 * 3.141592654) * (1.0 - pow(NLc, 5.0)) * (1.0 - pow(NVc, 5.0));
    return NL_NV_NH_VH.x * d * diffuseI;
}
)");
}

} // namespace Vyr::Devices
