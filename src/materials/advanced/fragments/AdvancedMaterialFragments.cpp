// The advanced material's combiner, its three highlight lobes, its two texture-coordinate clips and its
// bump-amount scaler, and their registration.

#include "vyr/materials/AdvancedMaterialFragments.h"

#include "fragments/library/Definitions.h"
#include "shaders/AMCombineText.h"
#include "vyr/materials/AdvancedMaterialNames.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <mutex>
#include <string>

namespace Vyr::Devices {

using FragmentLibrary::EForm;
using FragmentLibrary::EType;
using FragmentLibrary::In;
using FragmentLibrary::Library;
using FragmentLibrary::Param;

namespace {

// Sets what each fragment here starts from: an empty feature level, the keyword, the Plumbing type
// and four forms. A builder that passes Code without a form relies on this list, so its one text
// has to suit all the forms that get no text of their own.
FragmentLibrary::FamilyDefaults Defaults(const char* keyword) {
    return {EFeatureLevel{}, keyword, EFragmentType::Plumbing, {EForm::H9, EForm::H10, EForm::G2, EForm::G3}};
}

// The three lobes read N.L, N.V and N.H from x, y and z; none of them reads w. Unlike the
// glossiness, this input has no default.
constexpr Param kCosines = In("NL_NV_NH_VH", EType::Float4);
// At the default of 1 the Ward lobes start from 2^8 = 256, softened to 80 + sqrt(176), about 93.3,
// and Blinn-Phong uses the exponent 128.
constexpr Param kGlossiness = In("SpecularGlossiness", EType::Float).Default(1.0f);
// With this default and the identity transform below, the tested point is (0, 0, 0): neither p nor
// 1 - p is negative, so a clip fragment left at its defaults discards nothing.
constexpr Param kU0 = In("U0", EType::Float3).Default(0.0f, 0.0f, 0.0f);
constexpr Param kClipTransform = In("uvClipTransform", EType::Float4x4).Identity();

// Three lobes of the Ward model, each half as sharp as the one before and weighted 0.5, 1 and 1.5; a
// sharpness above 80 grows only by its square root, so that a glossy highlight stays visible.
std::string WardIso(const char* precision) {
    // The text is joined from two halves so that the qualifier lands directly before "float xy",
    // which is why a non-empty one must end in a space. Only that product is qualified, the one
    // compared with 1e-6. Worked through, a glossiness of 0.5 gives g = 2^4 = 16, below the limit
    // of 80, so the three lobes use 16, 8 and 4.
    return std::string(R"(
float wardSpecularIso(float3 N, float3 H, float4 NL_NV_NH_VH, float glossiness) {
    const float EPSILON = 1e-6;
    const float SOFTEN_MAX = 80.0;
    const float FOUR_PI = 4.0 * 3.141592654;
    )") + precision +
           R"(float xy = NL_NV_NH_VH.x * NL_NV_NH_VH.y;
    if (xy < EPSILON) {
        return 0.0;
    }
    float denom = FOUR_PI * sqrt(xy);
    float NH2 = NL_NV_NH_VH.z * NL_NV_NH_VH.z;
    float3 proj = H - NL_NV_NH_VH.z * N;
    float p2 = dot(proj, proj);
    float g = pow(2.0, 8.0 * glossiness);
    if (g > SOFTEN_MAX) {
        g = SOFTEN_MAX + sqrt(g - SOFTEN_MAX);
    }
    float sum = 0.0;
    float w = 0.5;
    for (int k = 0; k < 3; k++) {
        sum += w * exp(-(g * g * p2) / NH2) * g * g / denom;
        g = g * 0.5;
        w = w + 0.5;
    }
    return sum * NL_NV_NH_VH.x;
})";
}

// gB is taken from gT before either is softened, so the order of these steps matters. With
// glossiness 1 and anisotropy 0.5, gT is 256 and gB is 128; softened they become about 93.3 and
// 86.9, so the highlight is much rounder than the ratio of 0.5 suggests. Taken after softening, gB
// would be about 46.6. An anisotropy of 1 keeps both equal.
constexpr const char* kWardAniso = R"(
float wardSpecularAniso(float4 NL_NV_NH_VH, float2 HTHB, float glossiness, float anisotropy) {
    const float EPSILON = 1e-6;
    const float SOFTEN_MAX = 80.0;
    const float FOUR_PI = 4.0 * 3.141592654;
    float xy = NL_NV_NH_VH.x * NL_NV_NH_VH.y;
    if (xy < EPSILON) {
        return 0.0;
    }
    float denom = FOUR_PI * sqrt(xy);
    float2 h = HTHB * HTHB;
    float NH2 = NL_NV_NH_VH.z * NL_NV_NH_VH.z;
    float gT = pow(2.0, 8.0 * glossiness);
    float gB = gT * anisotropy;
    if (gT > SOFTEN_MAX) {
        gT = SOFTEN_MAX + sqrt(gT - SOFTEN_MAX);
    }
    if (gB > SOFTEN_MAX) {
        gB = SOFTEN_MAX + sqrt(gB - SOFTEN_MAX);
    }
    float sum = 0.0;
    float w = 0.5;
    for (int k = 0; k < 3; k++) {
        sum += w * exp(-(h.x * gT * gT + h.y * gB * gB) / NH2) * gT * gB / denom;
        gT = gT * 0.5;
        gB = gB * 0.5;
        w = w + 0.5;
    }
    return sum * NL_NV_NH_VH.x;
})";

// Kept without normalisation and without N.L: hosts have tuned their glossiness against this look.
constexpr const char* kBlinnPhong = R"(
float blinnPhongSpecular(float4 NL_NV_NH_VH, float glossiness) {
    return pow(NL_NV_NH_VH.z, 128.0 * glossiness);
})";

// A coordinate on the faces of the unit cube stays: clip discards only below 0.
constexpr const char* kClip3 = R"(
float3 UVClip3(float3 Nw, float3 U0, float4x4 uvClipTransform) {
    float3 p = mul(float4(U0, 1.0), uvClipTransform).xyz;
    clip(p);
    clip(float3(1.0, 1.0, 1.0) - p);
    return Nw;
})";

// The test matches the one in kClip3, and both have to change together if they are to cut at the
// same place. The point's w is dropped without a division, so the transform has to be affine. A
// transformed x of 1.25 gives 1 - 1.25 = -0.25 and discards the pixel.
constexpr const char* kClip4 = R"(
float4 UVClip4(float4 color, float3 U0, float4x4 uvClipTransform) {
    float3 p = mul(float4(U0, 1.0), uvClipTransform).xyz;
    clip(p);
    clip(float3(1.0, 1.0, 1.0) - p);
    return color;
})";

constexpr const char* kAdjustBump = R"(
float adjustBumpAmount(float amount, float adjust) {
    return amount * adjust;
})";

} // namespace

// The ambient, diffuse and specular levels default to 1, the colours and lights to black, and the
// transparency to white at level 0. The four inputs declared with Sem have no default here.
void CreateAMCombinerFragment() {
    Library lib(Defaults("combiner"));
    lib.Fragment("AMCombiner", L"Advanced material combiner.")
        .Out(EType::Float4)
        .In(In("GPUStage", EType::Undefined).Sem("GPUStage"), In("cutout", EType::Float).Default(1.0f),
            In("EmissiveColor", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("AmbientLevel", EType::Float).Default(1.0f),
            In("ambientIn", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("IrradianceEnv", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("DiffuseLevel", EType::Float).Default(1.0f),
            In("DiffuseColor", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("DiffuseLight", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("SpecularLevel", EType::Float).Default(1.0f),
            In("SpecularFalloff", EType::Float).Default(0.5f),
            In("SpecularColor", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("SpecularLight", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("SpecularEnv", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("TransparencyColor", EType::Float3).Default(1.0f, 1.0f, 1.0f),
            In("TransparencyLevel", EType::Float).Default(0.0f),
            In("Extra", EType::Float4).Sem("ExtraColorAndAlpha"),
            In("ExtraOverrideAlpha", EType::Bool).Sem("ExtraOverrideAlpha"),
            In("UnlitScale", EType::Float).Sem("UnlitScale"),
            In("energyConservation", EType::Bool).Default(false),
            In("specularIsMetal", EType::Bool).Default(false))
        .Function("AMCombine")
        .Code(kAMCombineText);
}

// The first Code call gives the general text, and the two after it give G2 and G3 the highp one.
// Inputs pair with the shader function's parameters by position, not by name: Nw fills N and Hw
// fills H. Swapping these two would still compile, since both are float3, but would pass the wrong
// vectors.
void CreateAMWardIsoFragment() {
    Library lib(Defaults("utility"));
    const std::string common = WardIso(""), glsl = WardIso("highp ");
    lib.Fragment("AMWardIso", L"Advanced material Ward isotropic.")
        .Out(EType::Float)
        .In(In("Nw", EType::Float3), In("Hw", EType::Float3), kCosines, kGlossiness)
        .Function("wardSpecularIso")
        .Code(common)
        .Code(EForm::G2, glsl)
        .Code(EForm::G3, glsl);
}

void CreateAMWardAnisoFragment() {
    Library lib(Defaults("utility"));
    lib.Fragment("AMWardAniso", L"Advanced material Ward anisotropic.")
        .Out(EType::Float)
        .In(kCosines, In("HT_HB", EType::Float2), kGlossiness, In("anisotropy", EType::Float).Default(1.0f))
        .Function("wardSpecularAniso")
        .Code(kWardAniso);
}

// The exponent is 128 times the glossiness: 0.25 gives 32, and 0 gives a result of 1 for any
// positive N.H, a highlight without falloff.
void CreateAMBlinnPhongFragment() {
    Library lib(Defaults("utility"));
    lib.Fragment("AMBlinnPhong", L"Advanced material Blinn-Phong.")
        .Out(EType::Float)
        .In(kCosines, kGlossiness)
        .Function("blinnPhongSpecular")
        .Code(kBlinnPhong);
}

// No Function call is needed, as the shader function bears the fragment's own name; the same holds
// for UVClip4 and adjustBumpAmount. Renaming one of these fragments means renaming the function in
// its text too.
void CreateUVClip3Fragment() {
    Library lib(Defaults("utility"));
    lib.Fragment("UVClip3", L"UVClip fragment for float3.")
        .Out(EType::Float3)
        .In(In("Nw", EType::Float3).Default(0.0f, 0.0f, 0.0f), kU0, kClipTransform)
        .Code(kClip3);
}

void CreateUVClip4Fragment() {
    Library lib(Defaults("utility"));
    lib.Fragment("UVClip4", L"UVClip fragment for float4.")
        .Out(EType::Float4)
        .In(In("color", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f), kU0, kClipTransform)
        .Code(kClip4);
}

void CreateAdjustBumpAmountFragment() {
    Library lib(Defaults("utility"));
    lib.Fragment("adjustBumpAmount", L"Fragment for adjusting bump amount.")
        .Out(EType::Float)
        .In(In("bumpAmount", EType::Float).Default(1.0f).Own(),
            In("bumpAdjust", EType::Float).Default(0.01f).Own())
        .Code(kAdjustBump);
}

// Builds just the fragments that the factory lacks, so it can be called repeatedly. The name a row
// asks for has to be the one its builder registers; otherwise Contains stays false and the
// fragment is built again on each call.
void RegisterAdvancedMaterialFragments() {
    struct Builder {
        UString* (*name)();
        void (*build)();
    };
    namespace n = AdvancedMaterialName;
    static constexpr Builder kBuilders[] = {
        {n::AMCombiner, CreateAMCombinerFragment},
        {n::AMWardIso, CreateAMWardIsoFragment},
        {n::AMWardAniso, CreateAMWardAnisoFragment},
        {n::AMBlinnPhong, CreateAMBlinnPhongFragment},
        {n::UVClip3, CreateUVClip3Fragment},
        {n::UVClip4, CreateUVClip4Fragment},
        {n::adjustBumpAmount, CreateAdjustBumpAmountFragment},
    };
    // The test and the registration are one step: a second thread waits rather than registering again.
    static std::mutex registering;
    const std::lock_guard lock(registering);
    for (const Builder& builder : kBuilders) {
        if (!ObjModel::Factory().Contains(builder.name())) {
            builder.build();
        }
    }
}

} // namespace Vyr::Devices
