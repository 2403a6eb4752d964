// The per-vertex channels that reach the later stages unchanged: texture coordinates, named usages, the
// values that a geometry stage writes, and vertex colours.

#include "fragments/library/BaseFamilies.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

constexpr const char* kSuffixes[6] = {"F1", "F2", "F3", "F4", "I1", "I2"};
constexpr const char* kHLSLTypes[6] = {"float", "float2", "float3", "float4", "int", "int2"};
constexpr const char* kGLSLTypes[6] = {"float", "vec2", "vec3", "vec4", "int", "ivec2"};
constexpr EType kKindTypes[6] = {EType::Float,  EType::Float2, EType::Float3,
                                 EType::Float4, EType::Int,    EType::Int2};
constexpr int kNamedChannels = 16;

/// What a channel's definition names and says, made once for the thread: a rebuilt library defines the same
/// channels again, and texts that stay where they are let the definitions know them by their address.
struct ChannelTexts {
    std::string name;
    std::wstring description;
    std::string function;            ///< Empty for a texture channel, which keeps its name.
    std::string vertex[2], pixel[2]; ///< For GLSL, then HLSL; a texture channel has one of each.
};

ChannelTexts TextureChannelTexts(int channel) {
    ChannelTexts texts;
    texts.name = "U" + std::to_string(channel);
    texts.description = L"texture coords channel " + std::to_wstring(channel);
    texts.vertex[0] = "float3 i" + texts.name + "(float2 uv) { return float3(uv, 0.0); }\n";
    texts.pixel[0] = "float3 " + texts.name + "(float3 uv) { return uv; }\n";
    return texts;
}

ChannelTexts NamedUsageTexts(int channel, int kind) {
    ChannelTexts texts;
    texts.name = "namedUsage" + std::to_string(channel) + "_" + kSuffixes[kind];
    texts.description = L"named usage channel " + std::to_wstring(channel) + L", " + ToWide(kHLSLTypes[kind]);
    texts.function = "NamedUsage" + std::to_string(channel) + "_" + kSuffixes[kind];
    for (const bool hlsl : {false, true}) {
        const auto text = [&](bool vertexStage) {
            return std::string(
                BuildNamedUsageSource(kSuffixes, kHLSLTypes, kGLSLTypes, hlsl, vertexStage, kind, channel)
                    .View());
        };
        texts.vertex[hlsl] = text(true);
        texts.pixel[hlsl] = text(false);
    }
    return texts;
}

/// The eight texture channels, then the named usages by channel and kind.
const std::vector<ChannelTexts>& Channels() {
    thread_local const std::vector<ChannelTexts> channels = [] {
        std::vector<ChannelTexts> made;
        made.reserve(8 + kNamedChannels * 6);
        for (int channel = 0; channel < 8; ++channel) {
            made.push_back(TextureChannelTexts(channel));
        }
        for (int channel = 0; channel < kNamedChannels; ++channel) {
            for (int kind = 0; kind < 6; ++kind) {
                made.push_back(NamedUsageTexts(channel, kind));
            }
        }
        return made;
    }();
    return channels;
}

void DefineTextureChannel(Library& lib, int channel, const ChannelTexts& texts) {
    const bool first = channel == 0;
    Definition definition = lib.Fragment(texts.name.c_str(), texts.description.c_str());
    if (first) {
        definition.Forms({EForm::H9, EForm::H10, EForm::G2, EForm::G3, EForm::H11});
    }
    definition.Out(EType::Float3, first ? EParamPrecision::High : EParamPrecision::Default)
        .In(In(nullptr, EType::Float2).Sem("uvset").Index(channel).Var())
        .Vertex(texts.vertex[0])
        .Code(texts.pixel[0]);
}

void DefineNamedUsage(Library& lib, int channel, int kind, const ChannelTexts& texts) {
    Definition definition = lib.Fragment(texts.name.c_str(), texts.description.c_str());
    definition.Out(kKindTypes[kind])
        .In(In(nullptr, kKindTypes[kind]).Sem("uvset").Index(channel).Var())
        .Function(texts.function.c_str());
    for (const EForm form : {EForm::H9, EForm::H10, EForm::H11}) {
        definition.Vertex(form, texts.vertex[true]).Code(form, texts.pixel[true]);
    }
    for (const EForm form : {EForm::G3, EForm::G2}) {
        definition.Vertex(form, texts.vertex[false]).Code(form, texts.pixel[false]);
    }
}

struct GeometryStageRow {
    const char* name;
    const char* type;
    EType eType;
    const wchar_t* description;
};

constexpr GeometryStageRow kFromGeometryStage[] = {
    {"UVFromGS", "float3", EType::Float3, L"geom shader output texture coords channel 0"},
    {"UVFromGS1", "float3", EType::Float3, L"out only texture coords channel 1"},
    {"ColorFromGS", "float4", EType::Float4, L"colors from GS to PS, channel 0"},
    {"ColorFromGS1", "float4", EType::Float4, L"colors from GS to PS, channel 1"},
};

// The vertex stage gives zero; a geometry stage that writes the member overrides it.
void DefineFromGeometryStage(Library& lib, const GeometryStageRow& row) {
    const std::string name = row.name, type = row.type;
    const std::string zero = type + (row.eType == EType::Float3 ? "(0.0, 0.0, 0.0)" : "(0.0, 0.0, 0.0, 0.0)");
    lib.Fragment(row.name, row.description)
        .Out(row.eType)
        .Vertex(type + " i" + name + "() { return " + zero + "; }\n")
        .Code(type + " " + name + "(" + type + " value) { return value; }\n");
}

constexpr Param kColorIsDWORD = In("colorIsDWORD", EType::Bool).Sem("VertexColorIsDWORD");

std::string PassColor(std::string_view function) {
    return "float4 " + std::string(function) + "(float4 clr, bool colorIsDWORD) { return clr; }\n";
}

std::string SwapColor(std::string_view function) {
    return "float4 " + std::string(function) +
           "(float4 clr, bool colorIsDWORD) { return colorIsDWORD ? clr.bgra : clr; }\n";
}

void DefinePatchColor(Library& lib, const char* name, const char* member, const char* function,
                      const wchar_t* description) {
    const std::string m = member;
    lib.Fragment(name, description)
        .Out(EType::Float4)
        .In(kPatch3, PerControlPoint(member, EType::Float4).Sem("COLOR"), kBary)
        .Code(std::string("float4 ") + function + "(PATCH3_PARAMS) {\n    return BARY.z * PATCH[0]." + m +
              " + BARY.x * PATCH[1]." + m + " + BARY.y * PATCH[2]." + m + ";\n}\n")
        .Function(function);
}

} // namespace

void DefineChannels() {
    Library lib({.keyword = "input",
                 .type = EFragmentType::Interpolant,
                 .forms = {EForm::H9, EForm::H10, EForm::H11, EForm::G3, EForm::G2}});
    const std::vector<ChannelTexts>& channels = Channels();
    for (int channel = 0; channel < 8; ++channel) {
        DefineTextureChannel(lib, channel, channels[channel]);
    }
    for (int channel = 0; channel < kNamedChannels; ++channel) {
        for (int kind = 0; kind < 6; ++kind) {
            DefineNamedUsage(lib, channel, kind, channels[8 + channel * 6 + kind]);
        }
    }
    Library geometry({.level = EFeatureLevel::Level4_0,
                      .keyword = "input",
                      .type = EFragmentType::Interpolant,
                      .forms = {EForm::H9, EForm::H10, EForm::H11, EForm::G3}});
    for (const GeometryStageRow& row : kFromGeometryStage) {
        DefineFromGeometryStage(geometry, row);
    }
}

void DefineVertexColors() {
    // Direct3D 10 reads a packed colour with red and blue exchanged.
    Library lib({.keyword = "input", .type = EFragmentType::Interpolant});
    Library patches({.level = EFeatureLevel::Level5_0,
                     .keyword = "input",
                     .type = EFragmentType::Plumbing,
                     .forms = {EForm::H10, EForm::H11, EForm::G3}});
    lib.Fragment("C_DW", L"vertex color 0 as a DWORD color")
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3})
        .Out(EType::Float4)
        .In(In("C_DWm", EType::Float4).Sem("C_DW").Var(), kColorIsDWORD)
        .Vertex(PassColor("iC_dw"))
        .Vertex(EForm::H10, SwapColor("iC_dw"))
        .Code("float4 C_dw(float4 iClr) { return iClr; }\n")
        .Function("C_dw");
    DefinePatchColor(patches, "C_DWb", "C_DW", "C_DWb",
                     L"vertex color 0 as a DWORD color, interpolated from barycentric coords.");
    lib.Fragment("C_4F", L"vertex color 0 as a 4 float color")
        .Out(EType::Float4)
        .In(In("C_4Fm", EType::Float4).Sem("fcolor").Var(), kColorIsDWORD)
        .Vertex(PassColor("iC_4f"))
        .Vertex(EForm::H10, SwapColor("iC_4f"))
        .Vertex(EForm::G2, SwapColor("iC_4f"))
        .Code("float4 C_4f(float4 iClr) { return iClr; }\n")
        .Function("C_4f");
    DefinePatchColor(patches, "C_4Fb", "C_4F", "C_4fb",
                     L"vertex color 0 as a 4 float color, interpolated from barycentric coords.");
}

} // namespace Vyr::Devices::FragmentLibrary
