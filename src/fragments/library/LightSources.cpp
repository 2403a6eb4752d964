// The light sources, which compute a light's irradiance record at the shaded point, the ambient term and
// the environment's shadow factor.

#include "fragments/library/SurfaceFamilies.h"
#include "shaders/LitIrradianceText.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Two lights in one graph keep parameters of their own.
constexpr Param kIntensity = In("intensity", EType::Float).Default(1.0f).Own();
constexpr Param kColor = In("color", EType::Color).Default(1.0f, 1.0f, 1.0f).Own();
constexpr Param kSpecularColor = In("specularColor", EType::Color).Default(1.0f, 1.0f, 1.0f).Own();
// Points from the light towards the scene. The functions negate it to compare it with L, which
// points from the surface to the light.
constexpr Param kDirection = In("direction", EType::Float3).Default(0.4f, -0.6f, 0.6f).Own();
// Pw is subtracted from this, so both must be given in the same space.
constexpr Param kPosition =
    LocaleDependent(In("position", EType::Float3).Default(-100.0f, 100.0f, -10.0f).Own());
// Not marked as a light's own, unlike the others: it is the shaded point, not a property of one
// light.
constexpr Param kPw = In("Pw", EType::Float3);
// Constant, linear and quadratic factors, applied to m = d + 1 rather than to d. The default (1,
// 0, 0) gives no falloff; (0, 0, 1) at d = 3 gives 1 / 16.
constexpr Param kAttenuation = In("attenuation", EType::Float3).Default(1.0f, 0.0f, 0.0f).Own();
// A hard edge without a fade: a point at exactly this distance is still lit, one beyond it gets 0.
constexpr Param kCutoffRange = In("cutoffRange", EType::Float).Default(100000.0f).Own();

// For functions that call litIrradiance, which need the shared text in front of them. Fragments
// that return a plain value pass their text to Code directly.
std::string WithRecord(std::string_view function) {
    return Joined(kLitIrradianceText, function);
}

} // namespace

void DefineLightSources() {
    Library lib({.keyword = "light", .type = EFragmentType::Lighting, .forms = kSurfaceForms});
    // Registers the definition and puts the keyword on the resulting fragment, so the chain passed
    // in must already be complete.
    const auto lightShader = [](Definition& definition) {
        definition.Register()->AddKeyword(Name("lightShader"));
    };
    lightShader(lib.Fragment("distantLight", L"Computes irradiance from a distant light")
                    .Out(kIrradianceOut)
                    .In(kIntensity, kColor, kSpecularColor, kDirection)
                    .Code(WithRecord(R"(
irradiance distantLight(float intensity, float3 color, float3 specular, float3 spotDirection) {
    return litIrradiance(color * intensity, specular * intensity, normalize(-spotDirection));
}
)")));
    // The 0.000001 keeps the divisor above zero when all three attenuation factors are 0.
    lightShader(lib.Fragment("pointLight", L"Computes irradiance from a point light")
                    .Out(kIrradianceOut)
                    .In(kIntensity, kColor, kSpecularColor, kPosition, kPw, kAttenuation, kCutoffRange)
                    .Code(WithRecord(R"(
irradiance pointLight(float intensity, float3 color, float3 specular, float3 lightPosition, float3 Pw,
                      float3 attenuation, float range) {
    float3 L0 = lightPosition - Pw;
    float d = length(L0);
    float m = d + 1.0;
    float atten = d > range ? 0.0 : 1.0 / (attenuation.x + m * (attenuation.y + m * attenuation.z) + 0.000001);
    return litIrradiance(color * atten * intensity, specular * intensity * atten, normalize(L0));
}
)")));
    // Takes the dot product of the two vectors as they come, with no reflection or normalising
    // here. A shadowFrac of 0.25 and a dot product of 0.5 give 0.75 * 0.5 = 0.375; the default
    // zero vectors give 0.
    lib.Fragment(
           "MarvaneEnvShadowFrac",
           L"Modify the shadow factor by the dot product of the reflection vector of view vector and the "
           L"light vector.")
        .NoLevel()
        .Keyword("EnvFactor")
        .Type(EFragmentType::Plumbing)
        .Out(EType::Float)
        .In(In("shadowFrac", EType::Float).Default(0.0f),
            In("shadowDir", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("viewVector", EType::Float3).Default(0.0f, 0.0f, 0.0f))
        .Code(R"(
float MarvaneEnvShadowFrac(float shadowFrac, float3 shadowDir, float3 viewVector) {
    return (1.0 - shadowFrac) * saturate(dot(viewVector, shadowDir));
}
)");
    // coneCosIO holds the cosine of the inner angle in x and of the outer one in y, so x must be
    // the larger. With (0.9, 0.8) a cosine of 0.85 gives a factor of 0.5. spotDirection is used at
    // its given length, so it must be a unit vector for c to be a cosine. Function is needed
    // because the shader function is not named like the fragment.
    ShadeFragment* spot =
        lib.Fragment("simpleSpotLight", L"Computes irradiance from a dual cone spot light")
            .Out(kIrradianceOut)
            .In(kIntensity, kColor, kSpecularColor, kDirection, kPosition, kPw,
                In("coneCosIO", EType::Float2).Default(0.0f, 0.0f).Own(), kAttenuation, kCutoffRange)
            .Function("spotLight")
            .Code(WithRecord(R"(
irradiance spotLight(float intensity, float3 color, float3 specular, float3 spotDirection, float3 spotPosition,
                     float3 Pw, float2 coneCos, float3 attenuation, float range) {
    float3 D = spotPosition - Pw;
    float d = length(D);
    float3 L = normalize(D);
    float c = dot(L, -spotDirection);
    float cone = smoothstep(coneCos.y, coneCos.x, c);
    float m = d + 1.0;
    cone *= d > range ? 0.0 : 1.0 / (attenuation.x + m * (attenuation.y + m * attenuation.z));
    return litIrradiance(cone * color * intensity, cone * specular * intensity, L);
}
)"))
            .Register();
    spot->AddKeyword(Name("lightShader"));
    // L is still a unit vector, so code that takes dot products with it or normalises it gets
    // defined values.
    lightShader(lib.Fragment("nullLight", L"Computes no irradiance").Out(kIrradianceOut).Code(WithRecord(R"(
irradiance nullLight() {
    return litIrradiance(float3(0.0, 0.0, 0.0), float3(0.0, 0.0, 0.0), float3(0.0, 0.0, 1.0));
}
)")));
    lib.Fragment("ambientShader", L"Returns ambient light value")
        .Type(EFragmentType::Plumbing)
        .Out(EType::Float3)
        .In(In("ambientIn", EType::Color).Default(0.1f, 0.1f, 0.1f).Own())
        .Code("float3 ambientShader(float3 color) { return color; }\n")
        .Register()
        ->AddKeyword(Name("ambientShader"));
    // Falls off with the square of the distance and has no cutoff. With spotPower 2, a cosine of
    // 0.5 and d = 2, the factor is 0.25 / 4 = 0.0625. saturate keeps the base of pow from going
    // negative behind the light. Diffuse and specular get the same intensity.
    lightShader(lib.Fragment("cosineLight", L"Computes irradiance from cosine shaped spot light")
                    .Out(kIrradianceOut)
                    .In(kIntensity, kColor, kDirection, kPosition, kPw,
                        In("distributionPower", EType::Float).Default(1.0f).Own())
                    .Function("cosLight")
                    .Code(WithRecord(R"(
irradiance cosLight(float intensity, float3 color, float3 spotDirection, float3 spotPosition, float3 Pw,
                    float spotPower) {
    float3 L0 = spotPosition - Pw;
    float d = length(L0);
    float3 L = L0 / d;
    float3 I = pow(saturate(dot(L, -spotDirection)), spotPower) * color * intensity / (d * d);
    return litIrradiance(I, I, L);
}
)")));
}

} // namespace Vyr::Devices::FragmentLibrary
