// The general helpers of the Marvane graphs: Fresnel terms, roughness conversions, the local half vector, a
// rotation, pass-through fragments that let one value feed several fragments, vector and opacity helpers.

#include "fragments/library/BaseFamilies.h"
#include "fragments/library/TextureFamilies.h"
#include "materials/marvane/fragments/MarvaneFamily.h"
#include "vyr/materials/MarvaneFragments.h"

namespace Vyr::Devices {

using namespace MarvaneFragments;

namespace {

/// A value that the generated effect holds fixed.
constexpr Param Constant(Param p) {
    // The parameter is a copy, so the caller's own stays as it was, and the flag is added to those
    // already set.
    p.flags |= AParameter::FlagConstant;
    return p;
}

/// The type of the microfacet distribution: 0 Beckmann, 1 GGX.
constexpr Param kNDFType = In("NDFType", EType::Int).Default(1);

/// These four give their HLSL 10.0 text first.
constexpr auto kDirect3D10First = {EForm::H10, EForm::H9, EForm::G2, EForm::G3};

void DefineFresnelAndRoughness(Library& lib) {
    // This name is the guard by which CreateMarvaneFragments knows the whole utility set, so it
    // must be registered before the others. value is the reflectance at normal incidence, and x *
    // x2 * x2 is the fifth power. For 0.04 and a cosine of 0.5 the result is 0.04 + 0.96 * 0.03125
    // = 0.07.
    lib.Fragment("Fresnel_Schlick", L"Computes the Schlick Fresnel term.")
        .Out(EType::Float3)
        .In(In("value", EType::Float3).Own(), In("cosAngle", EType::Float))
        .Code(R"(
float3 Fresnel_Schlick(float3 value, float cosAngle) {
    float x = 1.0 - cosAngle;
    float x2 = x * x;
    return value + (1.0 - value) * (x * x2 * x2);
})");
    // The result is the half vector in the form the distributions take as their normal input. Its
    // z is the N.H already held in the packed cosines, so only two dot products are computed. Tw
    // and Bw must be unit vectors for x and y to be on the same scale as z.
    lib.Fragment("HVector_Local", L"Transform the H vector to the local basis.")
        .Out(EType::Float3)
        .In(In("HVector", EType::Float3), In("Tw", EType::Float3), In("Bw", EType::Float3), kCosines)
        .Code(R"(
float3 HVector_Local(float3 HVector, float3 Tw, float3 Bw, float4 NL_NV_NH_VH) {
    return float3(dot(HVector, Tw), dot(HVector, Bw), NL_NV_NH_VH.z);
})");
    // The angle is in half turns, clockwise.
    lib.Fragment("Rotate_Z", L"Rotates the given vector around the Z axis.")
        .Out(EType::Float3)
        .In(In("vec", EType::Float3), In("value", EType::Float).Own())
        .Code(R"(
float3 Rotate_Z(float3 vec, float value) {
    float theta = -3.141592654 * value;
    float s = sin(theta);
    float c = cos(theta);
    return float3(vec.x * c - vec.y * s, vec.x * s + vec.y * c, vec.z);
})");
    // The squared tangent of the angle, scaled by the third alpha.
    lib.Fragment("aSqrd", L"Computes data for computing the shadowing / masking term (G).")
        .Out(EType::Float)
        .In(In("alpha", EType::Float3), In("cosTheta", EType::Float))
        .Code(
            "float aSqrd(float3 alpha, float cosTheta) { return alpha.z * (1.0 / (cosTheta * cosTheta) - "
            "1.0); }");
    // Only the first alpha counts, so anisotropy has no effect on the exponent. An alpha of 0.1
    // gives 25.96 for Beckmann and 18.6 for GGX. The exponent stays at 0 from an alpha of about
    // 0.165 for Beckmann and 0.366 for GGX. Alpha must not be 0; the lower bound in
    // RoughnessToAlpha ensures that for values made there.
    lib.Fragment("AlphaToPhong",
                 L"Computes a Phong exponent that is comparable to the specified alpha (roughness).")
        .Out(EType::Float)
        .In(kNDFType, In("alpha", EType::Float3))
        .Code(R"(
float AlphaToPhong(int NDFType, float3 alpha) {
    if (NDFType == 0) {
        return max(0.0, 0.4096 / (alpha.x * alpha.x) - 15.0);
    }
    return max(0.0, 2.56 / alpha.x - 7.0);
})");
    // Roughness is squared to give alpha, and anisotropy shrinks only the V axis. For GGX,
    // roughness 0.8 and anisotropy 0.5 give U 0.64, V 0.4 * 0.4 = 0.16 and a third component of
    // 0.64 * 0.64 = 0.4096. The floor of 0.001 keeps later divisions by alpha finite, for example
    // when an anisotropy of 1 makes v 0. Beckmann stops at 0.7, so a roughness of 0.9 yields 0.7
    // and not 0.81.
    lib.Fragment(
           "RoughnessToAlpha",
           L"Converts a roughness value to (internal) alpha values (U and V), with anisotropy if desired.")
        .Out(EType::Float3)
        .In(kNDFType, In("roughness", EType::Float), In("anisotropy", EType::Float))
        .Code(R"(
float3 RoughnessToAlpha(int NDFType, float roughness, float anisotropy) {
    float limit = NDFType == 0 ? 0.7 : 1.0;
    float v = roughness * (1.0 - anisotropy);
    float alphaU = clamp(roughness * roughness, 0.001, limit);
    float alphaV = clamp(v * v, 0.001, limit);
    return float3(alphaU, alphaV, max(alphaU * alphaU, alphaV * alphaV));
})");
    // Rough surfaces lose the bright rim: the largest reflectance runs from white at alpha 0 to F0 at 0.7.
    lib.Fragment("Fresnel_Rough", L"Computes the Schlick Fresnel term.")
        .Out(EType::Float3)
        .In(In("value", EType::Float3).Own(), In("cosAngle", EType::Float), In("frAlpha", EType::Float3))
        .Code(R"(
float3 Fresnel_Rough(float3 value, float cosAngle, float3 frAlpha) {
    float x = 1.0 - cosAngle;
    float x2 = x * x;
    float t = min(0.7, frAlpha.x) / 0.7;
    float3 largest = lerp(float3(1.0, 1.0, 1.0), value, t);
    return value + (largest - value) * (x * x2 * x2);
})");
    // Fresnel reflectance at normal incidence against a medium of index 1, the same in all three
    // channels. An index of 1.5 gives (-0.5 / 2.5) squared = 0.04, and an index of 1 gives 0.
    lib.Fragment("IORToReflectance", L"Computes the reflectance for the specified index of refraction.")
        .Out(EType::Float3)
        .In(In("ior", EType::Float).Own())
        .Code(R"(
float3 IORToReflectance(float ior) {
    float r = (1.0 - ior) / (1.0 + ior);
    return float3(r * r, r * r, r * r);
})");
}

void DefineOpacity(Library& lib) {
    // What the surface does not reflect, one minus the mean of envFL, passes through in proportion
    // to the illuminance. A mean of 0.1 and an illuminance of 0.5 give 1 - 0.9 * 0.5 = 0.55. The
    // clamp keeps the material from vanishing or turning fully opaque: an illuminance of 0 would
    // give 1 and yields 0.95.
    lib.Fragment("ComputeOpacity", L"Compute opacity for transparent materials.")
        .Out(EType::Float)
        .In(In("envFL", EType::Float3), In("illuminance", EType::Float))
        .Code(R"(
float ComputeOpacity(float3 envFL, float illuminance) {
    const float third = 1.0 / 3.0;
    float opacity = 1.0 - (1.0 - dot(envFL, float3(third, third, third))) * illuminance;
    return clamp(opacity, 0.15, 0.95);
})");
    // The Rec. 601 luma weights. They add up to 1, so a grey keeps its value and white gives 1,
    // while pure green gives 0.587.
    lib.Fragment("ColorToIlluminance", L"Compute illuminance from color.")
        .Out(EType::Float)
        .In(In("RGBColor", EType::Float3))
        .Code(
            "float ColorToIlluminance(float3 RGBColor) { return dot(RGBColor, float3(0.299, 0.587, 0.114)); "
            "}");
}

// One pass-through fragment. DefinePasses sets no function name of its own, so the text has to
// define a function called exactly as name says.
struct PassRow {
    const char* name;
    const wchar_t* description;
    // Serves as both the output type and the type of the input, which is what makes the fragment a
    // plain pass.
    EType type;
    const char* text;
};

// The float3 pass also takes a float4, whose first three components it passes.
constexpr PassRow kPasses[] = {
    {"PassFloat", L"Pass a float parameter to the different shader fragment.", EType::Float,
     "float PassFloat(float value) { return value; }"},
    {"PassFloat3", L"Pass a float3 parameter to the different shader fragment.", EType::Float3, R"(
float3 PassFloat3(float4 value) { return value.xyz; }
float3 PassFloat3(float3 value) { return value; }
)"},
    {"PassFloat4", L"Pass a float4 parameter to the different shader fragment.", EType::Float4,
     "float4 PassFloat4(float4 value) { return value; }"},
    {"PassInt", L"Pass a Int parameter to the different shader fragment.", EType::Int,
     "int PassInt(int value) { return value; }"},
};

void DefinePasses(Library& lib) {
    for (const PassRow& row : kPasses) {
        lib.Fragment(row.name, row.description).Out(row.type).In(In("value", row.type).Own()).Code(row.text);
    }
    // Not a row of the table, because its input also needs a default and the constant flag.
    lib.Fragment("PassConstFloat", L"Pass a constant float parameter to the different shader fragment.")
        .Out(EType::Float)
        .In(Constant(In("value", EType::Float).Default(0.0f)))
        .Code("float PassConstFloat(float value) { return value; }");
}

void DefineVectors(Library& lib) {
    // A direction: the translation has no effect.
    lib.Fragment("TransformVector", L"Transform the vector.")
        .Forms(kDirect3D10First)
        .Out(EType::Float3)
        .In(In("Vector", EType::Float3), In("Matrix", EType::Float4x4))
        .Code(
            "float3 TransformVector(float3 Vector, float4x4 Matrix) { return mul(float4(Vector, 0.0), "
            "Matrix).xyz; }");
    // The input must have a length, since a zero vector has no direction to return.
    lib.Fragment("NormalizeVector", L"Normalize the vector.")
        .Forms(kDirect3D10First)
        .Out(EType::Float3)
        .In(In("Vector", EType::Float3))
        .Code("float3 NormalizeVector(float3 Vector) { return normalize(Vector); }");
    // A bumped normal that turns away from the viewer gives way to the surface's.
    lib.Fragment("SelectNormal", L"Select normal between the original normal and bump normal.")
        .Forms(kDirect3D10First)
        .Out(EType::Float3)
        .In(In("Nw", EType::Float3), In("BumpNormal", EType::Float3), In("Vw", EType::Float3))
        .Code(R"(
float3 SelectNormal(float3 Nw, float3 BumpNormal, float3 Vw) {
    return dot(BumpNormal, Vw) > 0.0 ? BumpNormal : Nw;
})");
}

void DefineHeightMap(Library& lib) {
    // Kept in a variable because the shader text is not given by Code here: Sampled adds it once
    // the inputs are set.
    FragmentLibrary::Definition height =
        lib.Fragment("heightMapTransform2", L"Lookup the bump map & offset the normal.");
    // bumpScale is a Float2 and must agree with the scaleType of float2 in the text below. Slopes
    // of (0.2, 0.1) with a scale of (1, 2) tilt the normal by 0.2 T + 0.2 B.
    height.Level(EFeatureLevel::Level3_0)
        .Out(EType::Float3)
        .In(In("map", EType::Texture2).Own(), In("samp", EType::Sampler).Own(), FragmentLibrary::kU0,
            FragmentLibrary::kTexTransform, In("bumpScale", EType::Float2).Default(1.0f, 1.0f).Own(),
            In("bumpOffset", EType::Float2).Default(0.001f, 0.001f).Own(), In("Tw", EType::Float3).Var(),
            In("Bw", EType::Float3).Var(), In("Nw", EType::Float3).Var());
    // The library's lookup, but each slope tilts the normal along its own axis by its own scale.
    FragmentLibrary::Sampled(height, FragmentLibrary::HeightMapText({.function = "heightMapTransform2",
                                                                     .uv = "U0",
                                                                     .transform = "texTransform",
                                                                     .scaleType = "float2",
                                                                     .slopes = "d",
                                                                     .tilt = "d.x * T * bumpScale.x + "
                                                                             "d.y * B * bumpScale.y"}));
}

// A metal reflects the light it shadows only where its reflection looks at the light. HLSL also drops the
// diffuse light, which a metal does not reflect; GLSL keeps it.
constexpr std::string_view kShadowFactorHead = R"(
irradiance MarvaneMetalShadowFactor(irradiance shadowIrradiance, float3 reflectionVector) {
    irradiance result = shadowIrradiance;
    float facing = saturate(dot(reflectionVector, shadowIrradiance.L));
    result.shadowFrac = 1.0 - (1.0 - shadowIrradiance.shadowFrac) * facing;
)";
// Goes between the head, which leaves the function body open, and the tail, which returns and
// closes it. It needs its own line break for that reason.
constexpr std::string_view kShadowFactorHLSL = "    result.diffuseI = float3(0.0, 0.0, 0.0);\n";
constexpr std::string_view kShadowFactorTail = "    return result;\n}\n";

// The shadowed part, 1 - shadowFrac, is scaled by how far the reflection faces the light. A
// shadowFrac of 0.2 with a facing of 0.5 becomes 1 - 0.8 * 0.5 = 0.6. A facing of 1 keeps the
// shadow as it was, and a facing of 0 removes it.
void DefineShadowFactor(Library& lib) {
    const Param record = In("shadowIrradiance", EType::Struct).Struct("irradiance");
    FragmentLibrary::Definition definition = lib.Fragment(
        "MarvaneMetalShadowFactor",
        L"Modify the shadow factor by the dot product of the reflection vector of view vector and the "
        L"light vector.");
    // The output is a whole parameter and not just a type, since EType::Struct alone would not say
    // which struct; it needs no name. The default reflection vector of zero makes the facing 0, so
    // an unconnected input leaves no shadow.
    definition.Out(In(nullptr, EType::Struct).Struct("irradiance"))
        .In(record, In("reflectionVector", EType::Float3).Default(0.0f, 0.0f, 0.0f));
    // The pieces are turned into strings first because string views cannot be joined with a plus.
    const std::string hlsl =
        std::string(kShadowFactorHead) + std::string(kShadowFactorHLSL) + std::string(kShadowFactorTail);
    const std::string glsl = std::string(kShadowFactorHead) + std::string(kShadowFactorTail);
    // Each form gets both the declaration of irradiance, written for that form, and a body that
    // uses it. A form added to the family defaults has to be added to this list as well.
    for (const EForm form : {EForm::H9, EForm::H10, EForm::G2, EForm::G3}) {
        definition.Declare(
            form, "irradiance",
            FragmentLibrary::StructDeclaration("irradiance", FragmentLibrary::kIrradianceMembers, form));
        definition.Code(form, FragmentLibrary::IsHLSL(form) ? hlsl : glsl);
    }
}

void DefineFinalOpacity(Library& lib) {
    // The two opacities multiply, so 0.5 and 0.5 give 0.25. Both default to 1, so an input left
    // alone does not change the other.
    lib.Fragment("ComputeFinalOpacity", L"Compute the overall opacity from the opacity and extra opacity.")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(In("opacity", EType::Float).Default(1.0f), In("ExtraOpacity", EType::Float).Default(1.0f))
        .Code(
            "float ComputeFinalOpacity(float opacity, float ExtraOpacity) { return opacity * ExtraOpacity; "
            "}");
}

} // namespace

// All the groups register through one library object and so share the family defaults.
// DefineFresnelAndRoughness has to come first, because it registers the guard fragment. Once that
// guard is found the entire builder is skipped, so a fragment belonging to this set must be
// defined within this call to be registered with it.
void CreateMarvaneUtilityShaderFragments() {
    Library lib(Defaults());
    DefineFresnelAndRoughness(lib);
    DefineOpacity(lib);
    DefinePasses(lib);
    DefineVectors(lib);
    DefineHeightMap(lib);
    DefineShadowFactor(lib);
    DefineFinalOpacity(lib);
}

} // namespace Vyr::Devices
