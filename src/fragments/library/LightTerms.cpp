// The photometric lights, the pieces from which the light graphs are assembled (radiance, light-space
// position and depth, the geometry of positional, distant and area lights, attenuation terms), and the
// combiners that make or shadow an irradiance record.

#include "fragments/library/SurfaceFamilies.h"
#include "shaders/PhotoIESCoordinatesText.h"
#include "shaders/PhotoSpotFactorText.h"
#include "shaders/PhotometricText.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Registers the photometric lights, written from one text template, and the parts that light
// graphs are wired from. A geometry fragment packs the direction to the light and the distance
// into one float4, which the distance, cone and cosine terms read; the super quadratic term works
// from the light-space position instead. lightCombine multiplies radiance, falloff and
// distribution into an irradiance record, and the shadow combiners take such a record and return a
// changed copy.
constexpr Param kIrradianceIn = In("irradianceIn", EType::Struct).Struct("irradiance");
constexpr Param kPw = In("Pw", EType::Float3);
// xyz is the unit vector from the shaded point to the light and w the distance between them. The
// attenuation terms rely on xyz being normalised.
constexpr Param kLwd = In("Lwd", EType::Float4);
constexpr Param kPosition =
    LocaleDependent(In("position", EType::Float3).Default(-100.0f, 100.0f, -10.0f).Own());
// Points away from the light, so it is negated before it is compared with the direction to the
// light.
constexpr Param kDirection = In("direction", EType::Float3).Default(0.4f, -0.6f, 0.6f).Own();

// ---- photometric lights -----------------------------------------------------------------------------

struct PhotoRow {
    // Also selects behaviour: PhotometricText and DefinePhotometricLights compare it with
    // "PhotoIES" and "PhotoSpot", so renaming a row means changing those comparisons.
    const char* name;
    const char* function;
    const wchar_t* description;
    // A shader expression pasted into the template in place of INTENSITY. It may use only names
    // that are in scope there, and may itself contain the word SAMPLE_IES.
    const char* intensity;
    // The expression for the light direction in the result, pasted in place of RESULT_L.
    const char* resultL;
};

// In each row the intensity falls with the square of the distance. The diffuse and spot rows also
// weigh it by the angle to LightParam2.xyz, negated because it is compared with L from the
// opposite side; saturate turns angles behind the light into 0.
constexpr PhotoRow kPhotometricModes[] = {
    {"PhotoIsotropic", "photoIsotropic", L"Compute photometric isotropic lighting effect", "C / (d * d)",
     "normalize(L)"},
    {"PhotoDiffuse", "photoDiffuse", L"Compute photometric diffuse lighting effect",
     "saturate(-dot(r.LightParam2.xyz, L)) * C / (d * d)", "L"},
    {"PhotoSpot", "photoSpot", L"Compute photometric spot lighting effect",
     "photoSpotFactor(saturate(-dot(r.LightParam2.xyz, L)), r.SpotProps.x, r.SpotProps.y) * C / (d * d)",
     "L"},
    {"PhotoIES", "photoIES", L"Compute photometric IES lighting effect", "SAMPLE_IES / (d * d) * C",
     "normalize(L)"},
};

// Replaces each occurrence of the word in place. The search goes on after the inserted text, so a
// replacement that contains the word is not expanded again and the loop ends. The word must not be
// empty, because an empty one matches at every position and the loop would never finish.
void Substitute(std::string& text, std::string_view word, std::string_view by) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size())) {
        text.replace(at, word.size(), by);
    }
}

// Builds the shader text of one photometric light for one form by replacing the placeholder words
// of the shared template. Matching is by plain substring, so a placeholder must not occur inside
// another identifier of the text.
std::string PhotometricText(const PhotoRow& row, EForm form) {
    const bool hlsl = IsHLSL(form);
    const bool ies = std::string_view(row.name) == "PhotoIES";
    // The IES and spot rows call a helper function in their intensity, so its text is joined to
    // the template; the other two do not need one.
    std::string text = ies ? Joined(kPhotoIESCoordinatesText, kPhotometricText)
                       : std::string_view(row.name) == "PhotoSpot"
                           ? Joined(kPhotoSpotFactorText, kPhotometricText)
                           : std::string(kPhotometricText);
    Substitute(text, "FUNCTION", row.function);
    // Direct3D forms pass the texture and its sampler separately, while a GLSL sampler2D stands
    // for both. Only the IES row takes a texture at all.
    Substitute(text, "PARAMETERS",
               !ies                 ? "LightDesc r, float3 Pw"
               : form == EForm::H9  ? "LightDesc r, Texture2D IESTex, sampler IESSampler, float3 Pw"
               : form == EForm::H10 ? "LightDesc r, Texture2D IESTex, SamplerState IESSampler, float3 Pw"
                                    : "LightDesc r, sampler2D IESTex, float3 Pw");
    // Must run before the SAMPLE_IES step: the IES row's intensity brings that word into the text,
    // and in the other order it would be left unreplaced.
    Substitute(text, "INTENSITY", row.intensity);
    Substitute(text, "SAMPLE_IES",
               form == EForm::H9    ? "tex2D(IESSampler, photoIESCoordinates(q.xyz / d)).x"
               : form == EForm::H10 ? "IESTex.Sample(IESSampler, photoIESCoordinates(q.xyz / d)).x"
                                    : "texture2D(IESTex, photoIESCoordinates(q.xyz / d)).x");
    // Both spellings multiply the matrix by a column vector; GLSL uses the operator where HLSL
    // needs mul.
    Substitute(text, "LIGHT_FRAME",
               hlsl ? "mul(r.LightIWMat, float4(pos, 1.0))" : "r.LightIWMat * float4(pos, 1.0)");
    Substitute(text, "RESULT_L", row.resultL);
    return text;
}

void DefinePhotometricLights() {
    Library lib({.keyword = "PhotoLight", .type = EFragmentType::Lighting, .forms = kSurfaceForms});
    for (const PhotoRow& row : kPhotometricModes) {
        Definition light = lib.Fragment(row.name, row.description);
        // The light's record comes into the shader with the connection to this point.
        light.Out(kIrradianceOut)
            .In(In("dummy", EType::Undefined), In("LightInfo", EType::Struct).Struct("LightDesc").Own());
        if (std::string_view(row.name) == "PhotoIES") {
            // Added before kPw because the function's parameter list has the texture and sampler
            // between the light record and Pw.
            light.In(In("IESTex", EType::Texture2).Own(), In("IESSampler", EType::Sampler).Own());
            // This row needs a text of its own for H10, which samples through the texture object
            // instead of tex2D.
            light.Code(EForm::H10, PhotometricText(row, EForm::H10));
        }
        light.In(kPw).Function(row.function);
        light.Code(EForm::H9, PhotometricText(row, EForm::H9)).Code(PhotometricText(row, EForm::G2));
        if (std::string_view(row.name) != "PhotoIES") {
            // The H9 text serves here as well, since only the IES row's parameters and sampling
            // differ between H9 and H10.
            light.Code(EForm::H10, PhotometricText(row, EForm::H9));
        }
    }
}

// ---- light geometry and attenuation -------------------------------------------------------------------

void DefineGeometryAndAttenuation() {
    Library lib({.keyword = "light", .type = EFragmentType::Lighting, .forms = kSurfaceForms});
    // Leaves out distance and angle; lightCombine multiplies those in later.
    lib.Fragment("lightBase", L"Computes basic light radiance")
        .Out(EType::Float3)
        .In(In("intensity", EType::Float).Default(1.0f).Own(),
            In("color", EType::Color).Default(1.0f, 1.0f, 1.0f).Own())
        .Code("float3 lightBase(float intensity, float3 color) { return color * intensity; }\n");
    // The point is a row vector on the left of the matrix. The result is not divided by w here;
    // superQuadAtten does that division itself.
    lib.Fragment("lightSpacePosition", L"Computes position in light space")
        .Out(EType::Float4)
        .In(kPw, LocaleDependent(In("lightViewProj", EType::Float4x4).Own()))
        .Function("world2light")
        .Code(
            "float4 world2light(float3 Pw, float4x4 lightViewProj) { return mul(float4(Pw, 1.0), "
            "lightViewProj); }\n");
    // range holds the near depth in x and the far depth in y, which must differ because their
    // difference is the divisor. With (10, 110) a depth of 60 gives 0.5; depths outside the range
    // are clamped to 0 or 1.
    lib.Fragment("lightSpaceDepth", L"Computes normalized depth in light space")
        .Out(EType::Float)
        .In(kPw, LocaleDependent(In("lightView", EType::Float4x4).Sem("lightView").Own()),
            In("range", EType::Float2).Sem("range").Own())
        .Function("lightDepth")
        .Code(R"(
float lightDepth(float3 Pw, float4x4 lightView, float2 range) {
    float depth = mul(float4(Pw, 1.0), lightView).z;
    return saturate((depth - range.x) / (range.y - range.x));
}
)");
    // Dividing by the length already computed gives the unit direction without a second normalise.
    // An offset of (0, 3, 4) gives (0, 0.6, 0.8) and a distance of 5.
    lib.Fragment("positionalGeom", L"Computes basic positional/spot light geometry")
        .Out(EType::Float4)
        .In(kPosition, kPw)
        .Function("posLtGeom")
        .Code(R"(
float4 posLtGeom(float3 ltPosition, float3 Pw) {
    float3 L = ltPosition - Pw;
    float d = length(L);
    return float4(L / d, d);
}
)");
    // There is no real distance, so w is fixed at 1 and distance terms give the same value at each
    // shaded point.
    lib.Fragment("distantGeom", L"Computes basic distant light geometry")
        .Out(EType::Float4)
        .In(kDirection)
        .Function("distantLtGeom")
        .Code("float4 distantLtGeom(float3 ltDirection) { return float4(normalize(-ltDirection), 1.0); }\n");
    // The nearest point of the rectangle: the offset of the point from the centre, clamped along each axis.
    lib.Fragment("rectangularAreaGeom", L"Computes rectangular area light geometry")
        .Out(EType::Float4)
        .In(kPosition, kPw, In("Lu", EType::Float3).Own(), In("Lv", EType::Float3).Own(),
            In("lightSize", EType::Float2).Default(0.5f, 0.5f).Own())
        .Function("rectLtGeom")
        .Code(R"(
float4 rectLtGeom(float3 ltPosition, float3 Pw, float3 Lu, float3 Lv, float2 ltSize) {
    float3 offset = Pw - ltPosition;
    float3 Q = ltPosition + Lu * clamp(dot(offset, Lu), -ltSize.x, ltSize.x) +
               Lv * clamp(dot(offset, Lv), -ltSize.y, ltSize.y);
    float3 L = Q - Pw;
    float d = length(L);
    return float4(L / d, d);
}
)")
        .Register();
    // Takes the nearest point of the disc: the shaded point is projected onto the disc's plane,
    // and a projection outside the radius is pulled back to the rim. With the centre at the
    // origin, direction (0, -1, 0), radius 1 and Pw (3, -4, 0), the projection (3, 0, 0) becomes
    // (1, 0, 0). ltDirection must be a unit vector for the projection to land on the plane. The
    // division by r happens only when r exceeds the radius, so a projection onto the centre does
    // not divide by zero.
    lib.Fragment("discAreaGeom", L"Computes disk area light geometry")
        .Out(EType::Float4)
        .In(kPosition, kPw, In("direction", EType::Float3).Own(),
            In("lightSize", EType::Float).Default(1.0f).Own())
        .Function("discLtGeom")
        .Code(R"(
float4 discLtGeom(float3 ltPosition, float3 Pw, float3 ltDirection, float radius) {
    float3 Q = Pw - ltDirection * (dot(ltDirection, Pw) - dot(ltDirection, ltPosition));
    float3 R = Q - ltPosition;
    float r = length(R);
    if (r > radius) {
        Q = ltPosition + radius * R / r;
    }
    float3 L = Q - Pw;
    float d = length(L);
    return float4(L / d, d);
}
)");
    // Shared by distanceAtten and distanceCutoff. The light is fully off from this distance on.
    const Param distanceMax = In("distanceMax", EType::Float).Default(100.0f).Own();
    // The width of the fade that ends at distanceMax, not a distance from the light. With the
    // defaults the factor is 1 up to 90, 0.5 at 95 and 0 at 100. It is a divisor, so it must not
    // be 0.
    const Param cutoffRange = In("cutoffRange", EType::Float).Default(10.0f).Own();
    // Multiplies a falloff curve by the fade towards distanceMax. With linearAtten 0, sqrAtten
    // 0.01 and d = 10 the curve gives 1 / (1 + 10 * 0.1) = 0.5, and the fade is still 1. The
    // default factors of 0 leave only the fade.
    lib.Fragment("distanceAtten", L"Computes  linear/ sqr distance attenuation for lights")
        .Out(In(nullptr, EType::Float).Struct("irradiance"))
        .In(kLwd, In("linearAtten", EType::Float).Default(0.0f).Own(),
            In("squareAtten", EType::Float).Default(0.0f).Own(), distanceMax, cutoffRange)
        .Function("distAtten")
        .Code(R"(
float distAtten(float4 Lwd, float linearAtten, float sqrAtten, float distanceMax, float cutoffRange) {
    float d = Lwd.w;
    float falloff = 1.0 / (1.0 + d * (linearAtten + d * sqrAtten));
    return falloff * saturate((distanceMax - d) / cutoffRange);
}
)");
    // The fade of distanceAtten on its own, without the falloff curve.
    lib.Fragment("distanceCutoff", L"Computes max distance attenuation with cutoff range for lights")
        .Out(EType::Float)
        .In(kLwd, distanceMax, cutoffRange)
        .Function("distCutoff")
        .Code(R"(
float distCutoff(float4 Lwd, float distanceMax, float cutoffRange) {
    return saturate((distanceMax - Lwd.w) / cutoffRange);
}
)");
    // coneCosIO has the inner cosine first, whereas smoothstep takes the outer, smaller one first.
    // With the defaults a cosine of 0.55 gives 0.5, 0.6 and above give 1, and 0.5 and below give
    // 0.
    lib.Fragment("coneAtten", L"Computes attenuation from a dual cone spot light")
        .Out(EType::Float)
        .In(kLwd, kDirection, In("coneCosIO", EType::Float2).Default(0.6f, 0.5f).Own())
        .Code(R"(
float coneAtten(float4 Lwd, float3 spotDirection, float2 coneCos) {
    return smoothstep(coneCos.y, coneCos.x, dot(Lwd.xyz, -spotDirection));
}
)")
        .Register();
    // A higher power narrows the beam: a cosine of 0.5 gives 0.5 at power 1 and 0.25 at power 2.
    // saturate keeps the base of pow from going negative for points behind the light.
    lib.Fragment("cosineAtten", L"Computes attenuation from cosine power spot light")
        .Out(EType::Float)
        .In(kLwd, kDirection, In("distributionPower", EType::Float).Default(1.0f).Own())
        .Function("cosAtten")
        .Code(R"(
float cosAtten(float4 Lwd, float3 spotDirection, float distPower) {
    return pow(saturate(dot(Lwd.xyz, -spotDirection)), distPower);
}
)");
    // The step falls from the inner shape to the outer one, which smoothstep leaves undefined in GLSL: the
    // Hermite polynomial is written out.
    lib.Fragment("superQuadAtten", L"Computes super quadratic attenuation for lights")
        .Out(EType::Float)
        .In(In("Pl", EType::Float4), In("superQuadParams", EType::Float4)
                                         .Default(0.9f, 0.9f, 0.1f, 1.0f)
                                         .Own()
                                         .Desc(L"(width, height, edge, round)"))
        .Function("superQuadShaper")
        .Code(R"(
float superQuadShaper(float4 Pl, float4 superQ) {
    float2 p = abs(Pl.xy / Pl.w);
    float blur = 0.1 / (0.005 + superQ.z * superQ.z);
    float w = 1.0 / superQ.x;
    float we = (1.0 + blur) / superQ.x;
    float h = 1.0 / superQ.y;
    float he = (1.0 + blur) / superQ.y;
    float e0 = 2.0 / superQ.w;
    float e1 = -superQ.w / 2.0;
    float inner = pow(pow(h * p.x, e0) + pow(w * p.y, e0), e1);
    float outer = pow(pow(he * p.x, e0) + pow(we * p.y, e0), e1);
    float t = saturate((1.0 - inner) / (outer - inner));
    return t * t * (3.0 - 2.0 * t);
}
)");
}

// ---- light and shadow combiners ---------------------------------------------------------------------

void DefineLightCombiners() {
    Library lib({.keyword = "light", .type = EFragmentType::Lighting, .forms = kSurfaceForms});
    // At the default balance of 0.5 diffuse and specular both get the full light. Moving away from
    // it dims only one of them: 0.75 gives specular 2 - 1.5 = 0.5 with diffuse held at 1, and 0
    // removes diffuse. The direct intensities keep the light before shadowing, because the shadow
    // combiners copy them unchanged. shadowFrac starts at 1, meaning unshadowed.
    lib.Fragment("lightCombine", L"combines light components")
        .Out(kIrradianceOut)
        .In(In("radianceIn", EType::Float3), kLwd, In("falloffIn", EType::Float).Default(1.0f),
            In("distributionIn", EType::Float).Default(1.0f),
            In("diffSpecBalance", EType::Float).Default(0.5f))
        .Code(R"(
irradiance lightCombine(float3 radianceIn, float4 Lwd, float falloffIn, float distributionIn,
                        float diffSpecBalance) {
    float3 c = radianceIn * falloffIn * distributionIn;
    irradiance result;
    result.specularI = c * saturate(2.0 - 2.0 * diffSpecBalance);
    result.diffuseI = c * saturate(2.0 * diffSpecBalance);
    result.L = Lwd.xyz;
    result.shadowFrac = 1.0;
    result.directDiffuseI = result.diffuseI;
    result.directSpecularI = result.specularI;
    return result;
}
)");
    // 1 is fully lit and 0 fully shadowed, so an unconnected input leaves the light unshadowed.
    const Param shadowIn = In("shadowIn", EType::Float).Default(1.0f);
    // How much of the shadow takes effect: at 0 the factor stays 1 whatever shadowIn is, at 1 the
    // factor is shadowIn itself.
    const Param density = In("shadowDensity", EType::Float).Default(1.0f);
    const Param color = In("shadowColor", EType::Float3).Default(0.0f, 0.0f, 0.0f);
    // Darkens both intensities straight to black, with neither density nor colour.
    lib.Fragment("shadowCombine", L"combine the shadow irradiance")
        .Out(kIrradianceOut)
        .In(kIrradianceIn, shadowIn)
        .Function("shadowMix")
        .Code(R"(
irradiance shadowMix(irradiance irradianceIn, float shadowFrac) {
    irradiance result = irradianceIn;
    result.diffuseI = irradianceIn.diffuseI * shadowFrac;
    result.specularI = irradianceIn.specularI * shadowFrac;
    result.shadowFrac = shadowFrac;
    return result;
}
)");
    // The density raises the lowest factor: density 0.8 and shadowFrac 0.5 give s = lerp(0.2, 1,
    // 0.5) = 0.6. Diffuse then moves towards the shadow colour, while specular is only scaled.
    // shadowFrac in the result is s, not the incoming value.
    lib.Fragment("shadowColorCombine", L"computes shadow color & density mixing")
        .Out(kIrradianceOut)
        .In(kIrradianceIn, shadowIn, density.Sem("shadowDensity"), color.Sem("shadowColor"))
        .Function("shadowColorMix")
        .Code(R"(
irradiance shadowColorMix(irradiance irradianceIn, float shadowFrac, float shadowDensity, float3 shadowColor) {
    float s = lerp(1.0 - shadowDensity, 1.0, shadowFrac);
    irradiance result = irradianceIn;
    result.diffuseI = lerp(shadowColor, irradianceIn.diffuseI, s);
    result.specularI = irradianceIn.specularI * s;
    result.shadowFrac = s;
    return result;
}
)");
    // Does not blend: diffuseI becomes the shadow colour, specularI passes through, and the
    // density-adjusted factor is left in shadowFrac for the reader of the record.
    lib.Fragment("altShadowColorCombine", L"computes shadow color mixing factor")
        .Out(kIrradianceOut)
        .In(kIrradianceIn, shadowIn, density, color)
        .Code(R"(
irradiance altShadowColorCombine(irradiance irradianceIn, float shadowFrac, float shadowDensity,
                                 float3 shadowColor) {
    irradiance result = irradianceIn;
    result.diffuseI = shadowColor;
    result.shadowFrac = lerp(1.0 - shadowDensity, 1.0, shadowFrac);
    return result;
}
)");
    // Works like altShadowColorCombine but also replaces L with the opposite of shadowLightDir.
    // The vector is not normalised, so its length carries over into L.
    lib.Fragment("iblShadowColorCombine", L"computes shadow color mixing factor")
        .Out(kIrradianceOut)
        .In(kIrradianceIn, shadowIn, density, color,
            In("shadowLightDir", EType::Float3).Default(0.0f, 0.0f, 0.0f))
        .Code(R"(
irradiance iblShadowColorCombine(irradiance irradianceIn, float shadowFrac, float shadowDensity,
                                 float3 shadowColor, float3 shadowLightDir) {
    irradiance result = irradianceIn;
    result.diffuseI = shadowColor;
    result.shadowFrac = lerp(1.0 - shadowDensity, 1.0, shadowFrac);
    result.L = -shadowLightDir;
    return result;
}
)");
}

} // namespace

void DefineLightTerms() {
    DefinePhotometricLights();
    DefineGeometryAndAttenuation();
    DefineLightCombiners();
}

} // namespace Vyr::Devices::FragmentLibrary
