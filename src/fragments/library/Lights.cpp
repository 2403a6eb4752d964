// The ways by which lights reach a surface (a selector with an accumulator, or a loop over the scheme's
// buffer of lights), the values that a global-illumination pass reads back, and the light sources.

#include "fragments/library/SurfaceFamilies.h"
#include "shaders/GetLightIntensityText.h"
#include "shaders/PackGINormalText.h"
#include "vyr/fragments/BuiltInFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {

namespace FragmentLibrary {
namespace {

// Defines shader fragments that pick, loop over and sum lights, and others that pack a surface's
// colours, normals and depth into the outputs of a global-illumination pass.
// CreateLightShaderFragments is the way in: unless the set is there already, it runs
// DefineLightLoops and then the definers of sources, terms, shadow filters and graphs. Each
// definer here opens a Library with defaults for keyword, type and forms, then describes its
// fragments as chains of outputs, inputs and shader text. One member table yields both the HLSL
// light record and the outputs of the fragment that takes it apart.
constexpr auto kHLSLOnly = {EForm::H9, EForm::H10};
// Has no name of its own: it serves unnamed as the selectors' output, and Named gives it a name
// for each light input.
constexpr Param kIrradianceRecord = In(nullptr, EType::Struct).Struct("irradiance");
constexpr Param kLightRecord = In("LightShadingData", EType::Struct).Struct("LightShadingData");

constexpr const char* kLightInputs[] = {"light0", "light1", "light2", "light3",
                                        "light4", "light5", "light6", "light7"};

struct SelectorRow {
    const char* name;
    int lights;
    const wchar_t* description;
};

constexpr SelectorRow kSelectors[] = {
    {"lightSelector", 1, L"Selects one light from all connected"},
    {"lightSelector4", 4, L"Selects one light from all connected"},
    {"lightSelector8", 8, L"Selects one light from 8 connected"},
};

/// The second keyword of the light fragments.
void AlsoLightShader(Definition& definition) {
    // The keyword goes on the fragment that Register hands back, so the definition must be
    // complete before it is passed here.
    definition.Register()->AddKeyword(Name("lightShader"));
}

void DefineSelection() {
    Library lib({.keyword = "plumbing", .type = EFragmentType::Selector, .forms = {}});
    for (const SelectorRow& row : kSelectors) {
        Definition selector = lib.Fragment(row.name, row.description);
        selector.Out(kIrradianceRecord).In(In("selectionIndex", EType::Int).Default(0));
        // Takes the first names of kLightInputs, so a row may ask for eight lights at most:
        // lightSelector4 gets light0 to light3.
        for (int k = 0; k < row.lights; ++k) {
            selector.In(kIrradianceRecord.Named(kLightInputs[k]));
        }
    }
    ShadeFragment* accum = lib.Fragment("accumLight", L"accumulates specular & diffuse irradiance")
                               .Type(EFragmentType::Accum)
                               .InWithAlias(In("scaledDiffuse", EType::Float3))
                               .InWithAlias(In("scaledSpecular", EType::Float3))
                               .InWithAlias(In("lightIrradiance", EType::Float3))
                               .InWithAlias(In("lightDiffuse", EType::Float3))
                               .In(In("selector", EType::String))
                               .Register();
    // The name of the selector whose lights are summed; the surfaces set it.
    accum->Input(Name("selector"))->AsString(L"");
}

// The order is the layout of one element of the LightInfo buffer, so whatever fills that buffer
// must follow it. Structured buffers are packed without padding: each three-component vector is
// paired with a scalar to fill 16 bytes, and the whole record takes 144.
const std::vector<Member> kLightShadingDataMembers = {
    {"float3", "Color"},       {"float", "Intensity"},    {"float3", "Position"},
    {"uint", "Type"},          {"float3", "Direction"},   {"uint", "Flag"},
    {"float3", "Up"},          {"int", "TexID"},          {"float2", "TexOffset"},
    {"float2", "TexScale"},    {"float4", "LightIWMat0"}, {"float4", "LightIWMat1"},
    {"float4", "LightIWMat2"}, {"float4", "LightIWMat3"},
};

// Int is the fallback, not only the match for "int": a member type added to the table without a
// case here would silently become Int.
EType TypeOfMember(std::string_view type) {
    return type == "float"    ? EType::Float
           : type == "float2" ? EType::Float2
           : type == "float3" ? EType::Float3
           : type == "float4" ? EType::Float4
           : type == "uint"   ? EType::Uint
                              : EType::Int;
}

/// The light record and the resources of the scheme's light array and of the atlas of light profiles.
std::string LightShadingDataDeclaration() {
    // GetLightNum and GetLightShadingData read LightInfo but declare nothing themselves; the
    // buffer's declaration comes from this text.
    return StructDeclaration("LightShadingData", kLightShadingDataMembers, EForm::H10) +
           "StructuredBuffer<LightShadingData> LightInfo : LightInfoArray;\n"
           "Texture2DArray<float> IESTexture : IESArray;\n"
           "SamplerState IESSamplerState : IESSampler;\n";
}

void DefineManyLights() {
    // The shader stage turns the loop kind, which documents cannot name, into a counted loop.
    Library lib({.keyword = "plumbing", .type = EFragmentType::UnnamedShader, .forms = {}});
    lib.Fragment("ManyLightLoop", L"for loop")
        .In(In("preloop", EType::Float3), In("N", EType::Uint))
        .InWithAlias(In("res", EType::Float3))
        .InWithAlias(In("diffuseColor", EType::Float3));

    // Replaces the defaults for what follows, so only the loop above is plumbing.
    lib.Defaults({.keyword = "light", .type = EFragmentType::Lighting, .forms = kHLSLOnly});
    constexpr const wchar_t* kDistant = L"Computes irradiance from a distant light";
    AlsoLightShader(lib.Fragment("GetLightNum", kDistant).Out(In("N", EType::Uint)).Code(R"(
uint GetLightNum() {
    uint count;
    uint stride;
    LightInfo.GetDimensions(count, stride);
    return count;
}
)"));
    // The index counts from one: i = 1 reads element 0 and i = count reads the last. An i of 0
    // would wrap round to the largest uint and miss the buffer.
    AlsoLightShader(lib.Fragment("GetLightShadingData", kDistant)
                        .Out(kLightRecord)
                        .In(In("i", EType::Uint))
                        .Code("LightShadingData GetLightShadingData(uint i) { return LightInfo[i - 1]; }\n"));
}

void DefineDotProduct() {
    Library lib({.keyword = "light", .type = EFragmentType::Lighting, .forms = kSurfaceForms});
    AlsoLightShader(lib.Fragment("NDotV", L"Computes irradiance from a distant light")
                        .Out(In("dotProduct", EType::Float))
                        .In(In("N", EType::Float3), kVw)
                        .Code("float NDotV(float3 N, float3 Vw) { return dot(N, Vw); }\n"));
}

// Packs two colours into four channels, with alpha telling the reader which case holds. Grey
// specular: diffuse in rgb, specular red in alpha. Coloured specular over grey diffuse: specular
// in rgb and diffuse red plus 2, so 0.5 is stored as 2.5. Both coloured: diffuse in rgb and minus
// the ratio of specular to diffuse, so (0.8, 0.2, 0.2) with (0.4, 0.1, 0.1) gives about -0.5. The
// ranges stay apart only while both colours lie between 0 and 1.
constexpr std::string_view kDiffuseCoef = R"(
bool isGreyGI(float3 c) {
    float3 d = abs(c - dot(c, float3(0.33, 0.33, 0.33)));
    return d.x < 2.0 / 255.0 && d.y < 2.0 / 255.0 && d.z < 2.0 / 255.0;
}
float4 GIDiffuseCoef(float3 diffuseCoef, float3 specCoef) {
    float3 s = specCoef SPECULAR_LEVEL;
    float4 result = float4(diffuseCoef, s.r);
    bool greyDiffuse = isGreyGI(diffuseCoef);
    bool greySpecular = isGreyGI(s);
    if (!greySpecular && greyDiffuse) {
        result = float4(s, diffuseCoef.r + 2.0);
    } else if (!greySpecular) {
        result.a = -dot(diffuseCoef, s) / (dot(diffuseCoef, diffuseCoef) + 0.001);
    }
    return result;
}
)";

// The word occurs once in the text and must stay there: replace throws when find returns npos. An
// empty level leaves the specular colour unscaled.
std::string DiffuseCoefText(std::string_view level) {
    std::string text(kDiffuseCoef);
    text.replace(text.find("SPECULAR_LEVEL"), std::string_view("SPECULAR_LEVEL").size(), level);
    return text;
}

// Registers one of two groups per call, so that DefineLightLoops can put other fragments between
// them: the two coefficient packers when true, the normal, depth and result outputs when false.
void DefineGlobalIllumination(bool coefficients) {
    Library lib({.keyword = "light", .type = EFragmentType::Lighting, .forms = kHLSLOnly});
    const Param diffNormal = In("diffNormal", EType::Float3);
    if (coefficients) {
        AlsoLightShader(
            lib.Fragment("GIDiffuseCoefWithSpecularLevel", L"Computes irradiance from a distant light")
                .Out(In("diffuseCoef", EType::Float4))
                .In(In("diffuseCoef", EType::Float3), In("specCoef", EType::Float3))
                .Function("GIDiffuseCoef")
                // The material's fragment declares the specular level.
                .Code(DiffuseCoefText("* SurfaceReflect_value")));
        AlsoLightShader(lib.Fragment("GIDiffuseCoef", L"Computes irradiance from a distant light")
                            .Out(In("diffuseCoef", EType::Float4))
                            .In(In("diffuseCoef", EType::Float3), In("specCoef", EType::Float3))
                            .Code(DiffuseCoefText("")));
        return;
    }
    // Stores both packed parts of the specular normal but only x of the diffuse normal; y travels
    // in the alpha of GIDiffuseResult, so a reader needs both outputs to rebuild it. Depth is
    // stored reversed: 0.25 after the divide by w becomes 0.75.
    AlsoLightShader(lib.Fragment("GINormalDepth", L"Computes irradiance from a distant light")
                        .Out(In("normalDepth", EType::Float4))
                        .In(In("specNormal", EType::Float3), diffNormal, In("Pw", EType::Float3).Var(),
                            In("ViewProj", EType::Float4x4).Sem("viewprojection").High())
                        .Code(Joined(kPackGINormalText, R"(
float4 GINormalDepth(float3 specNormal, float3 diffNormal, float3 Pw, float4x4 ViewProj) {
    float3 s = packGINormal(specNormal);
    float3 t = packGINormal(diffNormal);
    float4 p = mul(float4(Pw, 1.0), ViewProj);
    p = p / p.w;
    return float4(s.x, s.y, t.x, 1.0 - p.z);
}
)")));
    AlsoLightShader(lib.Fragment("GIDiffuseResult", L"Computes Diffuse result")
                        .Out(In("diffuseRes", EType::Float4))
                        .In(In("diffuseColor", EType::Float3), diffNormal)
                        .Code(Joined(kPackGINormalText, R"(
float4 GIDiffuseResult(float3 diffuseColor, float3 diffNormal) {
    return float4(diffuseColor, packGINormal(diffNormal).y);
}
)")));
    AlsoLightShader(lib.Fragment("GIAmbientSpecularResult", L"Computes Ambient Specular result")
                        .Forms({EForm::H10})
                        .Out(In("ambientSpecularRes", EType::Float4))
                        .In(In("ambientColor", EType::Float3), In("specularColor", EType::Float3))
                        .Code(R"(
float4 GIAmbientSpecularResult(float3 ambientColor, float3 specularColor) {
    return float4(ambientColor + specularColor, 1.0);
}
)"));
    // Writes black with the same alpha as GIDiffuseResult, so the diffuse normal's second part
    // survives when there is no diffuse colour. The shader function is named because it differs
    // from the fragment's name.
    AlsoLightShader(lib.Fragment("GIDiffuseColor", L"Computes irradiance from a distant light")
                        .Out(In("diffuseRes", EType::Float4))
                        .In(diffNormal)
                        .Function("GIDiffuseResult")
                        .Code(Joined(kPackGINormalText, R"(
float4 GIDiffuseResult(float3 diffNormal) { return float4(0.0, 0.0, 0.0, packGINormal(diffNormal).y); }
)")));
}

// Like DefineGlobalIllumination, registers one of two groups: PreLoop alone when true, otherwise
// the zero constant, the light record and the intensity function.
void DefineLoopHelpers(bool preLoop) {
    Library lib({.keyword = "light", .type = EFragmentType::Lighting, .forms = kHLSLOnly});
    if (preLoop) {
        // What feeds it is computed before the loop; it passes nothing on.
        AlsoLightShader(lib.Fragment("PreLoop", L"Computes irradiance from a distant light")
                            .Out(In("out", EType::Float3))
                            .In(In("in0", EType::Float3), In("in1", EType::Float3), In("in2", EType::Float3))
                            .Code("float3 PreLoop(float3 in0, float3 in1, float3 in2) { return float3(0.0, "
                                  "0.0, 0.0); }\n"));
        return;
    }
    AlsoLightShader(lib.Fragment("Zero3", L"Computes irradiance from a distant light")
                        .Out(In("value", EType::Float3))
                        .Code("float3 Zero3() { return float3(0.0, 0.0, 0.0); }\n"));
    {
        Definition record =
            lib.Fragment("LightShadingData", L"irradiance expansion, connects lights and surfaces");
        record.Type(EFragmentType::Structure)
            .Forms({EForm::H9, EForm::H10, EForm::H11})
            .InWithAlias(kLightRecord);
        // Gives each member an output of the same name, so a graph can connect single fields of
        // the light.
        for (const Member& member : kLightShadingDataMembers) {
            record.Out(In(member.name, TypeOfMember(member.type)));
        }
        // The empty function name goes with a fragment that has no code to call, only a
        // declaration and its fields.
        record.Function("").Declare("LightShadingData", LightShadingDataDeclaration());
    }
    // Takes its own name as keyword and does not go through AlsoLightShader, so it lacks the
    // lightShader keyword.
    lib.Fragment("GetLightIntensity", L"Computes irradiance from a distant light")
        .Keyword("GetLightIntensity")
        .Out(In("irradiance", EType::Struct).Struct("irradiance"))
        .In(In("Pw", EType::Float3).Var().Default(1.0f, 1.0f, 1.0f), kLightRecord)
        .Code(kGetLightIntensityText);
}

} // namespace

// The calls fix the order of registration: PreLoop comes after the normal and result outputs and
// before the coefficient packers, which is why two of the definers are called twice.
void DefineLightLoops() {
    DefineSelection();
    DefineManyLights();
    DefineDotProduct();
    DefineGlobalIllumination(false);
    DefineLoopHelpers(true);
    DefineGlobalIllumination(true);
    DefineLoopHelpers(false);
}

} // namespace FragmentLibrary

void CreateLightShaderFragments() {
    using namespace FragmentLibrary;
    // One fragment's presence stands for the whole set, so a repeated call defines nothing twice.
    if (AlreadyBuilt("distantLight")) {
        return;
    }
    DefineLightLoops();
    DefineLightSources();
    DefineLightTerms();
    DefineShadowFilters();
    DefineLightGraphs();
}

} // namespace Vyr::Devices
