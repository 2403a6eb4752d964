// The Fresnel terms and the conversions into lobe inputs, the geometric attenuation terms, and the products
// of a distribution, a geometry and a Fresnel term with the light's specular intensity.

#include "fragments/library/SurfaceFamilies.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

constexpr const wchar_t* kNXDescription = L"a dot product of the angle you want the Fresnel for: NL, NV, NH";

// c^5 as c * c^2 * c^2, the one curve that every Schlick form shares.
constexpr std::string_view kSchlickF = R"(
float schlickF(float4 NL_NV_NH_VH, float f0) {
    float c = 1.0 - NL_NV_NH_VH.w;
    float c2 = c * c;
    return f0 + (1.0 - f0) * c * c2 * c2;
}
)";
// Takes the index straight into the curve without a separate f0. Because (ior + 1)^2 - (ior - 1)^2
// = 4 * ior, the quotient equals f0 + (1 - f0) * c^5 with f0 = (n0 / n1)^2. For ior 1.5 it gives
// 0.25 / 6.25 = 0.04 at V.H = 1 and (0.25 + 6) / 6.25 = 1 at V.H = 0.
constexpr std::string_view kSchlickFIor = R"(
float schlickFIor(float4 NL_NV_NH_VH, float ior) {
    float c = 1.0 - NL_NV_NH_VH.w;
    float c2 = c * c;
    float n1 = ior + 1.0;
    float n0 = ior - 1.0;
    return (n0 * n0 + 4.0 * ior * c * c2 * c2) / (n1 * n1);
}
)";
// Blends on N.V, the y component, where the Schlick and Lazanyi forms read V.H from w. The clamped
// cosines keep the base of pow within [0, 1]. With f0 0.5, f1 1, power 5 and N.V 0.5 the weight is
// 0.03125 and the result about 0.516.
constexpr std::string_view kCustomF = R"(
float customF(float4 NL_NV_NH_VH, float f0, float f1, float fresnelPower) {
    return lerp(f0, f1, pow(1.0 - NL_NV_NH_VH.y, fresnelPower));
}
)";
// Adding k * k above and below the line raises the head-on reflectance but leaves 1 at grazing
// incidence, where both sums are equal. With k = 0 this reduces to schlickFIor. For ior 1.5 and k
// 2 the head-on value is 4.25 / 10.25, about 0.415.
constexpr std::string_view kLazanyiF = R"(
float lazanyiF(float4 NL_NV_NH_VH, float ior, float k) {
    float c = 1.0 - NL_NV_NH_VH.w;
    float c2 = c * c;
    float n1 = ior + 1.0;
    float n0 = ior - 1.0;
    return (n0 * n0 + 4.0 * ior * c * c2 * c2 + k * k) / (n1 * n1 + k * k);
}
)";
// Keeps the function name of the packed form but takes a float first instead of a float4, so the
// two are overloads if both land in one shader.
constexpr std::string_view kSchlickF2 = R"(
float schlickF(float NX, float f0) {
    float c = 1.0 - NX;
    float c2 = c * c;
    return f0 + (1.0 - f0) * c * c2 * c2;
}
)";
// Works out f0 first and then applies the curve, which gives the same value as the single quotient
// of the packed form, apart from rounding.
constexpr std::string_view kSchlickFIor2 = R"(
float schlickFIor(float NX, float ior) {
    float n0 = ior - 1.0;
    float n1 = ior + 1.0;
    float f0 = (n0 * n0) / (n1 * n1);
    float c = 1.0 - NX;
    float c2 = c * c;
    return f0 + (1.0 - f0) * c * c2 * c2;
}
)";
constexpr std::string_view kCustomF2 = R"(
float customF(float NX, float f0, float f1, float fresnelPower) {
    return lerp(f0, f1, pow(1.0 - NX, fresnelPower));
}
)";
constexpr std::string_view kLazanyiF2 = R"(
float lazanyiF(float NX, float ior, float k) {
    float c = 1.0 - NX;
    float c2 = c * c;
    float n1 = ior + 1.0;
    float n0 = ior - 1.0;
    return (n0 * n0 + 4.0 * ior * c * c2 * c2 + k * k) / (n1 * n1 + k * k);
}
)";

// Gives each family its own Library with the shared keyword and forms, so that the terms here
// exist in the same four forms.
Library TermLibrary(EFragmentType type) {
    return Library({.keyword = "specular", .type = type, .forms = kSurfaceForms});
}

} // namespace

void DefineFresnelTerms() {
    Library lib = TermLibrary(EFragmentType::Plumbing);
    // These parameters serve several fragments. They are const, so the calls to Desc and Default
    // further down yield changed copies: the default of 1 that schlickFIor2 puts on nx does not
    // reach customF2 or lazanyiF2.
    const Param f0 = In("f0", EType::Float).Default(0.5f);
    const Param ior = In("ior", EType::Float).Default(1.5f);
    const Param f1 = In("f1", EType::Float).Default(1.0f);
    const Param power = In("fresnelPower", EType::Float).Default(5.0f);
    const Param k = In("k", EType::Float).Default(0.0f);
    const Param nx = In("NX", EType::Float).Desc(kNXDescription);

    lib.Fragment("schlickF", L"Computes Schlick approximate Fresnel component")
        .Out(EType::Float)
        .In(kCosines, f0)
        .Code(kSchlickF);
    lib.Fragment("schlickFIor", L"Computes Schlick-IoR approximate Fresnel component")
        .Out(EType::Float)
        .In(kCosines, ior)
        .Code(kSchlickFIor);
    // The fragment and its function differ in the case of one letter, so the entry point has to be
    // named. An ior of 1.5 gives 0.04, a value that fits the f0 input of the Schlick terms.
    lib.Fragment("ior2F0", L"Converts index of refraction to Fresnel reflectance at normal incidence")
        .Out(EType::Float)
        .In(ior)
        .Function("ior2f0")
        .Code(R"(
float ior2f0(float ior) {
    float n0 = ior - 1.0;
    float n1 = ior + 1.0;
    return (n0 * n0) / (n1 * n1);
}
)");
    // The scale is exponential: equal steps of gloss multiply the power by equal factors. Gloss 0
    // gives 1, the default 0.5 gives 16 and 1 gives 256.
    lib.Fragment("gloss2Power", L" converts gloss 0..1 to specular power 1..255")
        .Out(EType::Float)
        .In(In("gloss", EType::Float).Default(0.5f))
        .Code("float gloss2Power(float gloss) { return pow(2.0, 8.0 * gloss); }\n");
    lib.Fragment("customF", L"Computes custom approximate Fresnel component")
        .Out(EType::Float)
        .In(kCosines, f0, f1, power)
        .Code(kCustomF);
    lib.Fragment("lazanyiF", L"Computes Lazanyi approximate metallic Fresnel component")
        .Out(EType::Float)
        .In(kCosines, ior, k)
        .Code(kLazanyiF);

    // The forms that take one cosine, which the graph chooses; their parameters are described.
    lib.Fragment("schlickF2", L"Computes Schlick approximate Fresnel component")
        .Out(In("schlickF", EType::Float).Desc(L"Fresnel reflectance"))
        .In(nx, f0.Desc(L"Fresnel reflectance at normal incidence"))
        .Function("schlickF")
        .Code(kSchlickF2);
    // With NX at its default of 1, c is zero and the result is the reflectance at normal
    // incidence.
    lib.Fragment("schlickFIor2", L"Computes Schlick-IoR approximate Fresnel component")
        .Out(EType::Float)
        .In(nx.Default(1.0f), ior.Desc(L"index of refraction"))
        .Function("schlickFIor")
        .Code(kSchlickFIor2);
    lib.Fragment("customF2", L"Computes custom approximate Fresnel component")
        .Out(In("customF", EType::Float))
        .In(nx, f0.Desc(L"Fresnel reflectance at normal_incidence"),
            f1.Desc(L"Fresnel reflectance at grazing_incidence)"),
            power.Desc(L"Fresnel reflectance curve sharpness, default 5"))
        .Function("customF")
        .Code(kCustomF2);
    lib.Fragment("lazanyiF2", L"Computes Lazanyi approximate metallic Fresnel component")
        .Out(EType::Float)
        .In(nx, ior.Desc(L"index of refraction"), k.Desc(L"coefficient of extinction"))
        .Function("lazanyiF")
        .Code(kLazanyiF2);
}

void DefineGeometryTerms() {
    Library lib = TermLibrary(EFragmentType::Plumbing);
    lib.Fragment("ashikhminG", L"Computes ashikhmin-shirley geometric attenuation component")
        .Out(EType::Float)
        .In(kCosines)
        .Code(R"(
float ashikhminG(float4 NL_NV_NH_VH) {
    return saturate(1.0 / (NL_NV_NH_VH.w * max(NL_NV_NH_VH.y, NL_NV_NH_VH.x) + 0.0000001));
}
)");
    lib.Fragment("dBrdfG", L"Computes ashikhmin geometric attenuation component")
        .Out(EType::Float)
        .In(kCosines)
        .Code(R"(
float dBrdfG(float4 NL_NV_NH_VH) {
    float NL = NL_NV_NH_VH.x;
    float NV = NL_NV_NH_VH.y;
    return saturate(1.0 / (0.0000001 + NL + NV - NL * NV));
}
)");
    // The small constant keeps the division finite when V.H is zero, and saturate caps the
    // quotient at 1. With N.H 1, V.H 0.5, N.L 0.2 and N.V 0.6 the result is 2 * 1 / 0.5 * 0.2 =
    // 0.8.
    lib.Fragment("torranceG", L"Computes torrance-sparrow geometric attenuation component")
        .Out(EType::Float)
        .In(kCosines)
        .Code(R"(
float torranceG(float4 NL_NV_NH_VH) {
    return saturate(2.0 * NL_NV_NH_VH.z / (NL_NV_NH_VH.w + 0.0000001) * min(NL_NV_NH_VH.x, NL_NV_NH_VH.y));
}
)");
    // One factor of the same shape for the light and one for the view. The offset on the roughness
    // keeps the denominators above zero when both the roughness and a cosine are zero. With
    // roughness 0.5, N.L 1 and N.V 0.5 the factors are 1 and 0.5 / 0.75, about 0.667.
    lib.Fragment("smithG", L"Computes Schlick's approximate Smith geometric term")
        .Out(EType::Float)
        .In(kCosines, In("smithRoughness", EType::Float))
        .Code(R"(
float smithG(float4 NL_NV_NH_VH, float roughness) {
    float NL = NL_NV_NH_VH.x;
    float NV = NL_NV_NH_VH.y;
    float r = roughness + 0.0000001;
    return NL / (NL * (1.0 - r) + r) * NV / (NV * (1.0 - r) + r);
}
)");
}

void DefineCombinations() {
    Library lib = TermLibrary(EFragmentType::Plumbing);
    // Wires address the inputs as D, G and F, whatever the function calls its arguments. Each
    // factor defaults to 1, so a term that a surface leaves unwired drops out of the product; the
    // Ward surfaces rely on this for G.
    lib.Fragment("DGF", L"combines D, G & F, & specular irradiance, returns scaled irradiance")
        .Out(EType::Float3)
        .In(Constant(In("D", EType::Float).Default(1.0f)), Constant(In("G", EType::Float).Default(1.0f)),
            Constant(In("F", EType::Float).Default(1.0f)), Constant(kSpecularI))
        .Code("float3 DGF(float d, float g, float f, float3 specularI) { return specularI * d * g * f; }\n");
    // For surfaces with a lobe alone. D has no default here, since without it the product would
    // have no term left.
    lib.Fragment("DGF_DOnly", L"use unity G & F, returns D only components")
        .Out(EType::Float3)
        .In(In("D", EType::Float), kSpecularI)
        .Code("float3 DGF_DOnly(float d, float3 specularI) { return specularI * d; }\n");
}

} // namespace Vyr::Devices::FragmentLibrary
