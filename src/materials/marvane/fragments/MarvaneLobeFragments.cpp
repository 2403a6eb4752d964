// The diffuse and microfacet lobes, the Beckmann and GGX distributions with their masking terms, and the
// product of the two masking terms.

#include "materials/marvane/fragments/MarvaneFamily.h"
#include "vyr/materials/MarvaneFragments.h"

namespace Vyr::Devices {

using namespace MarvaneFragments;

// CreateMarvaneFragments takes the presence of DiffuseLobe as the sign that this builder has run,
// so DiffuseLobe stays the first fragment registered here. The inputs stand in the order of the
// shader function's parameters, since their names differ: value becomes diffuseColor. With the
// flag at its default of true, a channel of 0.8 gives 0.8 / pi, about 0.255.
void CreateMarvaneDiffuseLobeFragments() {
    Library lib(Defaults());
    lib.Fragment("DiffuseLobe", L"Computers a diffuse term using a diffuse lobe.")
        .Out(EType::Float3)
        .In(In("value", EType::Float3).Own(), In("physicallyBasedDiffuse", EType::Bool).Default(true))
        .Code(R"(
float3 DiffuseLobe(float3 diffuseColor, bool physicallyBased) {
    return physicallyBased ? diffuseColor / 3.141592654 : diffuseColor;
})");
    // The illuminance comes off each channel alike before the division: 0.5 with an illuminance of
    // 0.2 leaves 0.3, or about 0.095 when physically based.
    lib.Fragment("TransparentDiffuseLobe", L"Computers a transparent diffuse term using a diffuse lobe.")
        .Out(EType::Float3)
        .In(In("value", EType::Float3).Own(), In("illuminance", EType::Float),
            In("physicallyBasedDiffuse", EType::Bool).Default(true))
        .Code(R"(
float3 TransparentDiffuseLobe(float3 diffuseColor, float illuminance, bool physicallyBased) {
    float3 color = diffuseColor - float3(illuminance, illuminance, illuminance);
    return physicallyBased ? color / 3.141592654 : color;
})");
}

void CreateMarvaneMicrofacetLobeFragment() {
    Library lib(Defaults("marvane combiner"));
    // No guard against a zero cosine: the combinations return black without reading the lobe there.
    lib.Fragment("MicrofacetLobe", L"Computes a specular term using a microfacet lobe.")
        .Out(EType::Float3)
        .In(In("D", EType::Float), In("G", EType::Float), In("F", EType::Float3), kCosines)
        .Code(R"(
float3 MicrofacetLobe(float D, float G, float3 F, float4 NL_NV_NH_VH) {
    return D * G * F / (4.0 * NL_NV_NH_VH.x * NL_NV_NH_VH.y);
})");
}

namespace {

// x and y are the roughness along the two surface axes, and the distributions below read only
// these. z is the larger of their squares when RoughnessToAlpha made the value; the aSqrd fragment
// uses it.
constexpr Param kAlpha = In("alpha", EType::Float3);
constexpr Param kNormal = In("normal", EType::Float3);
// Squared alpha times the squared tangent of the angle to the normal, as the aSqrd fragment
// returns it. It is 0 when looking straight along the normal.
constexpr Param kASqrd = In("aSqrd", EType::Float);

} // namespace

// For a half vector on the normal, (0, 0, 1), the exponent is 0 and the distribution is 1 / (pi *
// alpha.x * alpha.y), about 1.27 for alphas of 0.5. The early return in G1_Beckmann also keeps an
// aSqrd of 0 away from the division. At the threshold a is 1.6 and the fit is about 1, so the two
// branches meet without a step.
void CreateMarvaneBeckmannFragments() {
    Library lib(Defaults());
    // The anisotropic distribution; `normal` is the half vector in the frame of the two roughness axes.
    lib.Fragment("NDF_Beckmann", L"Marvane material Bechmann normal distribution function.")
        .Out(EType::Float)
        .In(kAlpha, kNormal)
        .Function("NDF_Bechmann")
        .Code(R"(
float NDF_Bechmann(float3 alpha, float3 normal) {
    float nx2 = normal.x * normal.x;
    float ny2 = normal.y * normal.y;
    float inv_nz2 = 1.0 / (normal.z * normal.z);
    float expTerm = -(nx2 / (alpha.x * alpha.x) + ny2 / (alpha.y * alpha.y)) * inv_nz2;
    float scale = 1.0 / (alpha.x * alpha.y * 3.141592654);
    return scale * inv_nz2 * inv_nz2 * exp(expTerm);
})");
    // The rational fit of the Smith masking term; below 1 / 1.6^2 the term is 1.
    lib.Fragment("G1_Beckmann", L"Marvane material Bechmann shadowing/masking function.")
        .Out(EType::Float)
        .In(kASqrd)
        .Code(R"(
float G1_Beckmann(float aSqrd) {
    if (aSqrd < 0.390625) {
        return 1.0;
    }
    float a2 = 1.0 / aSqrd;
    float a = sqrt(a2);
    return (3.535 * a + 2.181 * a2) / (1.0 + 2.276 * a + 2.577 * a2);
})");
}

void CreateMarvaneGGXFragments() {
    Library lib(Defaults());
    // The guard of this builder, so it is registered first. On the normal xyz is 1, which leaves 1
    // / area, the same peak as Beckmann has for equal alphas.
    lib.Fragment("NDF_GGX", L"Marvane material GGX normal distribution function.")
        .Out(EType::Float)
        .In(kAlpha, kNormal)
        .Code(R"(
float NDF_GGX(float3 alpha, float3 normal) {
    float nx2 = normal.x * normal.x;
    float ny2 = normal.y * normal.y;
    float nz2 = normal.z * normal.z;
    float area = alpha.x * alpha.y * 3.141592654;
    float xyz = nx2 / (alpha.x * alpha.x) + ny2 / (alpha.y * alpha.y) + nz2;
    return 1.0 / area / (xyz * xyz);
})");
    // For an aSqrd of 0 or more the divisor is at least 2, so no branch is needed: 0 gives 1, 3
    // gives 2/3 and 8 gives 0.5.
    lib.Fragment("G1_GGX", L"Marvane material GGX shadowing/masking function.")
        .Out(EType::Float)
        .In(kASqrd)
        .Code("float G1_GGX(float aSqrd) { return 2.0 / (1.0 + sqrt(1.0 + aSqrd)); }");
}

void CreateMarvaneEvaluateGFragment() {
    Library lib(Defaults());
    // The two directions are masked independently: 0.8 towards the light and 0.5 towards the
    // viewer give 0.4. The function name is set because it lacks the underscore of the fragment
    // name.
    lib.Fragment("Evaluate_G", L"Computes the shadowing / masking term (G).")
        .Out(EType::Float)
        .In(In("g_NL", EType::Float), In("g_NV", EType::Float))
        .Function("EvaluateG")
        .Code("float EvaluateG(float g_NL, float g_NV) { return g_NL * g_NV; }");
}

} // namespace Vyr::Devices
