// The specular lobes of one light: the angular shape of the highlight, which the surfaces weight with a
// geometry and a Fresnel term. The specular builder also registers those terms and the layering fragments.

#include "fragments/library/SurfaceFamilies.h"
#include "vyr/fragments/BuiltInFragments.h"

namespace Vyr::Devices {

namespace FragmentLibrary {
namespace {

// The start values here serve the fragments of this document; one that differs sets its own
// afterwards, as the two rotation fragments do with their Plumbing type.
Library SpecularLibrary(EFragmentType type = EFragmentType::Surface) {
    return Library({.keyword = "specular", .type = type, .forms = kSurfaceForms});
}

} // namespace

// Both Phong lobes mirror V about N and compare the result with L. They quarter the power because
// a Phong highlight is about as wide as a Blinn one with four times the exponent, so the default
// 40 gives an exponent of 10.
void DefinePhongAndBlinnLobes() {
    Library lib = SpecularLibrary();
    // The simple lobe carries the function `phongLobe`; the normalised one carries `phongLobeN`.
    lib.Fragment("simplePhongLobe", L"Computes Phong specular component")
        .Out(EType::Float)
        .In(kNw, kLw, kVw, In("specularPower", EType::Float).Default(40.0f))
        .Function("phongLobe")
        .Code(R"(
float phongLobe(float3 N, float3 L, float3 V, float m) {
    float3 R = 2.0 * dot(V, N) * N - V;
    float s = pow(saturate(dot(L, R)), m * 0.25);
    return saturate(s * dot(N, L));
}
)");
    // This function has the same parameter list as phongLobe, so it needs a name of its own for
    // both to fit in one shader. The scale is (power + 4) / 50: specularPower 40 gives power 10
    // and a peak of 0.28. The scale passes 1 above specularPower 184, where the saturate starts to
    // flatten the peak.
    lib.Fragment("phongLobe", L"Computes Phong specular component, with normalization")
        .Out(EType::Float)
        .In(kNw, kLw, kVw, In("specularPower", EType::Float).Default(40.0f))
        .Function("phongLobeN")
        .Code(R"(
float phongLobeN(float3 N, float3 L, float3 V, float m) {
    const float minimumPower = 4.0;
    const float maximumPower = 50.0;
    float3 R = 2.0 * dot(V, N) * N - V;
    float power = m * 0.25;
    float s = (power + minimumPower) * pow(saturate(dot(L, R)), power) / maximumPower;
    return saturate(s * dot(N, L));
}
)");
    // The packed cosines are read by position: x is N.L, y is N.V, z is N.H and w is V.H. N.H must
    // not be negative, as pow is undefined for a negative base. The default power of 30 gives a
    // scale of 34 / 50 = 0.68.
    lib.Fragment("blinnLobe", L"Computes blinn specular lobe, no F or G component")
        .Out(EType::Float)
        .In(kCosines, In("specularPower", EType::Float).Default(30.0f))
        .Code(R"(
float blinnLobe(float4 NL_NV_NH_VH, float m) {
    float s = (m + 4.0) * pow(NL_NV_NH_VH.z, m) / 50.0;
    return saturate(s * NL_NV_NH_VH.x);
}
)");
    // Here the saturate bounds the scale alone, which is 18 / 25.13 = 0.72 at the default power
    // and stays at 1 from about 17.1 upwards. N.L is not multiplied in, unlike in blinnLobe, so
    // exchanging the two changes how the highlight fades at grazing light.
    lib.Fragment("blinnLobeN", L"Computes blinn specular lobe, no F or G component")
        .Out(EType::Float)
        .In(kCosines, In("specularPower", EType::Float).Default(10.0f))
        .Code(R"(
float blinnLobeN(float4 NL_NV_NH_VH, float m) {
    return saturate((m + 8.0) / (8.0 * 3.141592654)) * pow(NL_NV_NH_VH.z, m);
}
)");
}

void DefineCookTorrance() {
    Library lib = SpecularLibrary();
    // Multiplies a Beckmann distribution, a geometry term and Schlick's Fresnel term. The small
    // constants keep the exponent's divisor above zero when roughness or N.H is zero. With all
    // four cosines at 1 and the defaults, d is about 6.25, g is 1 and f is 0.5, so the result is
    // about 0.99 before the tint. specularI is applied after the saturate, so a tint above 1 can
    // still exceed 1.
    lib.Fragment("cookSpecularDGF", L"Computes DGF microfacet cook specular component")
        .Out(EType::Float3)
        .In(kCosines, In("roughness", EType::Float).Default(0.2f), In("f0", EType::Float).Default(0.5f),
            kSpecularI)
        .Code(R"(
float3 cookSpecularDGF(float4 NL_NV_NH_VH, float roughness, float f0, float3 specularI) {
    float NL = NL_NV_NH_VH.x;
    float NV = NL_NV_NH_VH.y;
    float NH = NL_NV_NH_VH.z;
    float VH = NL_NV_NH_VH.w;
    float NH2 = NH * NH;
    float m2 = roughness * roughness;
    float m2NH2 = m2 * NH2 + 0.000001;
    float e = (NH2 - 1.0) / m2NH2;
    if (e > -0.000001 && e < 0.000001) {
        e = 0.000001;
    }
    float d = exp(e) / (4.0 * m2NH2 * NH2 + 0.000001);
    float g = saturate(2.0 * NH * min(NL, NV) / VH);
    float k = 1.0 - VH;
    if (k > -0.000001 && k < 0.000001) {
        k = 0.000001;
    }
    float f = f0 + (1.0 - f0) * pow(k, 5.0);
    return specularI * saturate(d * g * f / (3.141592654 * NV));
}
)");
    // Distribution only, divided by pi and N.V. When N.H is 0 the exponential falls to 0 and is
    // divided by 0; the isnan test turns that into black instead of letting a NaN spread through
    // later sums.
    constexpr std::string_view kCookLobeHLSL = R"(
float cookLobe(float4 NL_NV_NH_VH, float roughness) {
    float NH2 = NL_NV_NH_VH.z * NL_NV_NH_VH.z;
    float m2 = roughness * roughness;
    float d = exp((NH2 - 1.0) / (m2 * NH2)) / (4.0 * m2 * NH2 * NH2) / (3.141592654 * NL_NV_NH_VH.y);
    return isnan(d) ? 0.0 : saturate(d);
}
)";
    // The last text does the NaN test with comparisons because older GLSL has no isnan: a NaN
    // fails both and yields 0. Keep its formula in step with the shared HLSL text.
    lib.Fragment("cookLobe", L"Computes DGF microfacet cook specular component")
        .Out(EType::Float)
        .In(kCosines, In("roughness", EType::Float).Default(0.2f))
        .Code(EForm::H9, kCookLobeHLSL)
        .Code(EForm::H10, kCookLobeHLSL)
        // A number is either at most or at least zero.
        .Code(R"(
float cookLobe(float4 NL_NV_NH_VH, float roughness) {
    float NH2 = NL_NV_NH_VH.z * NL_NV_NH_VH.z;
    float m2 = roughness * roughness;
    float d = exp((NH2 - 1.0) / (m2 * NH2)) / (4.0 * m2 * NH2 * NH2) / (3.141592654 * NL_NV_NH_VH.y);
    return (d <= 0.0 || d >= 0.0) ? saturate(d) : 0.0;
}
)");
}

void DefineAnisotropicLobes() {
    Library lib = SpecularLibrary();
    // The angle is a fraction of a full turn: 0.25 gives sine 1 and cosine 0, so (x, y) becomes
    // (y, -x).
    constexpr std::string_view kRotateByAngle = R"(
float2 rotateHTHB(float2 HTHB, float angle0to1) {
    float s;
    float c;
    sincos(angle0to1 * (2.0 * 3.141592654), s, c);
    return float2(HTHB.x * c + HTHB.y * s, -HTHB.x * s + HTHB.y * c);
}
)";
    // The result is a turned pair that can stand in for the HTHB input of an anisotropic lobe.
    // GLSL lacks sincos, hence the separate text with sin and cos.
    lib.Fragment("rotateHTHB", L"rotates the highlight about the surface normal")
        .Type(EFragmentType::Plumbing)
        .Out(EType::Float2)
        .In(kHTHB, In("orientHighlight", EType::Float).Default(0.0f))
        .Code(EForm::H9, kRotateByAngle)
        .Code(EForm::H10, kRotateByAngle)
        .Code(R"(
float2 rotateHTHB(float2 HTHB, float angle0to1) {
    float angle = angle0to1 * (2.0 * 3.141592654);
    float s = sin(angle);
    float c = cos(angle);
    return float2(HTHB.x * c + HTHB.y * s, -HTHB.x * s + HTHB.y * c);
}
)");
    // Shares its function name with the angle version; the float2 second parameter tells the
    // overloads apart. The sine is in x and the cosine in y, so (0, 1) means no rotation. The pair
    // must have unit length, or the highlight is scaled as well as turned.
    lib.Fragment("rotateHTHB_SC",
                 L"rotates the highlight about the surface normal, sinCos of angle passed in")
        .Type(EFragmentType::Plumbing)
        .Out(EType::Float2)
        .In(kHTHB, In("sinCos", EType::Float2))
        .Function("rotateHTHB")
        .Code(R"(
float2 rotateHTHB(float2 HTHB, float2 sinCos) {
    return float2(HTHB.x * sinCos.y + HTHB.y * sinCos.x, -HTHB.x * sinCos.x + HTHB.y * sinCos.y);
}
)");
    // The exponent is an average of pu and pv weighted by the half vector's direction in the
    // tangent plane. The defaults give pu 20, pv 6 and k about 2.42, so the result can exceed 1.
    // The 1.05 keeps pv positive at anisotropy 1, and 1.00001 keeps the divisor above zero at N.H
    // = 1.
    lib.Fragment("ashikhminLobeAniso", L"Computes anisotropic ashikhmin-shirley specular lobe only")
        .Out(EType::Float)
        .In(kCosines, kHTHB, In("specularPower", EType::Float).Default(20.0f),
            In("anisotropy", EType::Float).Default(0.75f))
        .Code(R"(
float ashikhminLobeAniso(float4 NL_NV_NH_VH, float2 HTHB, float tPower, float anisotropy) {
    float NH = NL_NV_NH_VH.z;
    float pu = tPower;
    float pv = tPower * (1.05 - anisotropy);
    float n = (pu * HTHB.x * HTHB.x + pv * HTHB.y * HTHB.y) / (1.00001 - NH * NH);
    // 25.1327 is 8 pi.
    float k = sqrt((pu + 1.0) * (pv + 1.0) / 25.1327);
    return NL_NV_NH_VH.x * k * pow(NH, n);
}
)");
    // The parameter called roughness receives specularPower, so larger values tighten the
    // highlight. The result is not clamped: power 20 peaks at 2.1.
    lib.Fragment("ashikhminLobeIso", L"Computes isotropic ashikhmin-shirley specular lobe only")
        .Out(EType::Float)
        .In(kCosines, In("specularPower", EType::Float).Default(20.0f))
        .Code(R"(
float ashikhminLobeIso(float4 NL_NV_NH_VH, float roughness) {
    return NL_NV_NH_VH.x * ((roughness + 1.0) / 10.0) * pow(NL_NV_NH_VH.z, roughness);
}
)");
    // Gloss is mapped to a width between roughly 0.47 at gloss 0 and 0.015 at gloss 1. The default
    // 0.8 gives gt about 0.056, and anisotropy 0.75 narrows gb to 0.3 of that.
    lib.Fragment("wardLobeAniso", L"Computes anisotropic Ward specular lobe only")
        .Out(EType::Float)
        .In(kCosines, kHTHB, In("gloss", EType::Float).Default(0.8f),
            In("anisotropy", EType::Float).Default(0.75f))
        .Code(R"(
float wardLobeAniso(float4 NL_NV_NH_VH, float2 HTHB, float gloss, float anisotropy) {
    float sg = pow(gloss + 0.001, 0.4);
    float gt = lerp(0.5, 0.015, sg);
    float gb = gt * (1.05 - anisotropy);
    float ht = HTHB.x / gt;
    float hb = HTHB.y / gb;
    float g = -2.0 * (ht * ht + hb * hb) / (NL_NV_NH_VH.z * NL_NV_NH_VH.z);
    float d = exp(g) / (1.0 + gt * gb);
    return saturate(NL_NV_NH_VH.x * d);
}
)");
    // For unit vectors (1 - NH2) / NH2 is the squared tangent of the half angle, so no HTHB input
    // is needed. The early return keeps that division away from zero.
    lib.Fragment("wardLobeIso", L"Computes isotropic Ward specular lobe only")
        .Out(EType::Float)
        .In(kCosines, In("gloss", EType::Float).Default(0.7f))
        .Code(R"(
float wardLobeIso(float4 NL_NV_NH_VH, float gloss) {
    float NH = NL_NV_NH_VH.z;
    if (NH < 0.000001) {
        return 0.0;
    }
    float sg = pow(gloss + 0.001, 0.4);
    float gt = lerp(0.5, 0.015, sg);
    float g2 = gt * gt;
    float NH2 = NH * NH;
    float d = exp((NH2 - 1.0) / (g2 * NH2)) / (0.2 + g2);
    return saturate(NL_NV_NH_VH.x * d);
}
)");

    const Param texture = In("pdfTexture", EType::Texture2).Own();
    const Param sampler = In("pdfSampler", EType::Sampler);
    // For a unit half vector in an orthonormal frame, the divisor is close to the squared length
    // of HTHB, so at scale 1 the two coordinates sum to about 1: (0.3, 0.4) looks up (0.36, 0.64).
    // The GLSL text takes one parameter fewer because its sampler2D already joins texture and
    // sampler.
    lib.Fragment("dBrdfAniso", L"Computes anisotropic ashikhmin mirofacet distribution lobe only")
        .Out(EType::Float3)
        .In(texture, sampler, kCosines, kHTHB, In("specularScale", EType::Float2).Default(1.0f, 1.0f))
        .Code(EForm::H9, R"(
float3 dBrdfAniso(Texture2D pdfTexture, sampler pdfSampler, float4 NL_NV_NH_VH, float2 HTHB, float2 scale) {
    float2 st = HTHB * HTHB * scale / (1.0000001 - NL_NV_NH_VH.z * NL_NV_NH_VH.z);
    return NL_NV_NH_VH.x * tex2D(pdfSampler, st).rgb;
}
)")
        .Code(EForm::H10, R"(
float3 dBrdfAniso(Texture2D pdfTexture, SamplerState pdfSampler, float4 NL_NV_NH_VH, float2 HTHB, float2 scale) {
    float2 st = HTHB * HTHB * scale / (1.0000001 - NL_NV_NH_VH.z * NL_NV_NH_VH.z);
    return NL_NV_NH_VH.x * pdfTexture.Sample(pdfSampler, st).rgb;
}
)")
        .Code(R"(
vec3 dBrdfAniso(sampler2D pdfTexture, vec4 NL_NV_NH_VH, vec2 HTHB, vec2 scale) {
    vec2 st = HTHB * HTHB * scale / (1.0000001 - NL_NV_NH_VH.z * NL_NV_NH_VH.z);
    return NL_NV_NH_VH.x * texture2D(pdfTexture, st).rgb;
}
)")
        .Register();
    // N.H times the scale is moved from -1..1 to 0..1, so 0.8 at scale 1 reads row 0.9. The
    // saturate stops larger scales from running past the table's end, and the other coordinate
    // stays at the middle.
    lib.Fragment("dBrdfIso", L"Computes isotropic 1d table-based mirofacet distribution lobe")
        .Out(EType::Float3)
        .In(texture, sampler, kCosines, In("specularScale", EType::Float).Default(1.0f))
        .Code(EForm::H9, R"(
float3 dBrdfIso(Texture2D pdfTexture, sampler pdfSampler, float4 NL_NV_NH_VH, float m) {
    float s = saturate(0.5 * (NL_NV_NH_VH.z * m + 1.0));
    return NL_NV_NH_VH.x * tex2D(pdfSampler, float2(0.5, s)).rgb;
}
)")
        .Code(EForm::H10, R"(
float3 dBrdfIso(Texture2D pdfTexture, SamplerState pdfSampler, float4 NL_NV_NH_VH, float m) {
    float s = saturate(0.5 * (NL_NV_NH_VH.z * m + 1.0));
    return NL_NV_NH_VH.x * pdfTexture.Sample(pdfSampler, float2(0.5, s)).rgb;
}
)")
        .Code(R"(
vec3 dBrdfIso(sampler2D pdfTexture, vec4 NL_NV_NH_VH, float m) {
    float s = saturate(0.5 * (NL_NV_NH_VH.z * m + 1.0));
    return NL_NV_NH_VH.x * texture2D(pdfTexture, vec2(0.5, s)).rgb;
}
)");
}

} // namespace FragmentLibrary

void CreateSpecularShaderFragments() {
    using namespace FragmentLibrary;
    // One name stands for the whole set, so a repeated call registers nothing twice.
    // DefinePhongAndBlinnLobes must go on defining blinnLobe for this test to work.
    if (AlreadyBuilt("blinnLobe")) {
        return;
    }
    DefinePhongAndBlinnLobes();
    DefineCookTorrance();
    DefineFresnelTerms();
    DefineGeometryTerms();
    DefineAnisotropicLobes();
    DefineCombinations();
    DefineLayers();
}

} // namespace Vyr::Devices
