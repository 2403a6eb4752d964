// Texture words of the shared dialect, expanded per form.

#include "fragments/library/TextureDialect.h"

#include <array>
#include <vector>

namespace Vyr::Devices::FragmentLibrary {
namespace {

/// A word and its expansion in the forms H9, H10 (and H11), G2 and G3; $1 to $4 stand for its arguments.
struct Word {
    std::string_view name;
    std::array<std::string_view, 4> forms;
};

constexpr Word kWords[] = {
    {"TEX2", {"Texture2D $1, sampler2D $2", "Texture2D $1, SamplerState $2", "sampler2D $1", "sampler2D $1"}},
    {"TEXCUBE",
     {"TextureCube $1, samplerCUBE $2", "TextureCube $1, SamplerState $2", "samplerCube $1",
      "samplerCube $1"}},
    {"TEX3", {"Texture3D $1, sampler3D $2", "Texture3D $1, SamplerState $2", "sampler3D $1", "sampler3D $1"}},
    {"SAMPLE2", {"tex2D($2, $3)", "$1.Sample($2, $3)", "texture2D($1, $3)", "texture2D($1, $3)"}},
    {"SAMPLE2_LOD0",
     {"tex2Dlod($2, float4($3, 0.0, 0.0))", "$1.SampleLevel($2, $3, 0.0)", "texture2D($1, $3)",
      "texture2DLod($1, $3, 0.0)"}},
    {"SAMPLE2_LEVEL",
     {"tex2Dlod($2, float4($3, 0.0, $4))", "$1.SampleLevel($2, $3, $4)", "textureLod($1, $3, $4)",
      "textureLod($1, $3, $4)"}},
    {"SAMPLECUBE", {"texCUBE($2, $3)", "$1.Sample($2, $3)", "textureCube($1, $3)", "texture($1, $3)"}},
    {"SAMPLECUBE_LOD0",
     {"texCUBElod($2, float4($3, 0.0))", "$1.SampleLevel($2, $3, 0.0)", "textureCube($1, $3)",
      "textureLod($1, $3, 0.0)"}},
    {"SAMPLECUBE_BIAS",
     {"texCUBEbias($2, float4($3, $4))", "$1.SampleBias($2, $3, $4)", "texture($1, $3, $4)",
      "texture($1, $3, $4)"}},
    {"SAMPLE3_LOD0",
     {"tex3Dlod($2, float4($3, 0.0))", "$1.SampleLevel($2, $3, 0.0)", "texture3D($1, $3)",
      "texture3DLod($1, $3, 0.0)"}},
};

int Column(EForm form) {
    switch (form) {
        case EForm::H9: return 0;
        case EForm::H10:
        case EForm::H11: return 1;
        case EForm::G2: return 2;
        case EForm::G3: return 3;
    }
    return 1;
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/// The arguments of the call whose '(' is at `open`, split at top-level commas; `end` is past its ')'.
std::vector<std::string> Arguments(std::string_view text, std::size_t open, std::size_t& end) {
    std::vector<std::string> arguments(1);
    int depth = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (depth == 0 && (c == ',' || c == ')')) {
            if (c == ')') {
                end = i + 1;
                break;
            }
            arguments.emplace_back();
            continue;
        }
        depth += (c == '(') - (c == ')');
        arguments.back() += c;
    }
    for (std::string& argument : arguments) {
        const auto first = argument.find_first_not_of(' ');
        argument = first == std::string::npos ? std::string() : argument.substr(first);
    }
    return arguments;
}

std::string Substitute(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '$' && i + 1 < pattern.size()) {
            const std::size_t k = static_cast<std::size_t>(pattern[++i] - '1');
            out += k < arguments.size() ? arguments[k] : std::string();
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace

std::string ExpandTextures(std::string_view body, EForm form) {
    std::string out;
    out.reserve(body.size() + 64);
    std::size_t at = 0;
    while (at < body.size()) {
        if (!IsNameCharacter(body[at])) {
            out += body[at++];
            continue;
        }
        const std::size_t start = at;
        while (at < body.size() && IsNameCharacter(body[at])) {
            ++at;
        }
        const std::string_view word = body.substr(start, at - start);
        const Word* known = nullptr;
        for (const Word& candidate : kWords) {
            known = candidate.name == word ? &candidate : known;
        }
        if (!known || at >= body.size() || body[at] != '(') {
            out += word;
            continue;
        }
        std::size_t end = body.size();
        const std::vector<std::string> arguments = Arguments(body, at, end);
        // An argument may itself hold a lookup.
        std::vector<std::string> expanded;
        for (const std::string& argument : arguments) {
            expanded.push_back(ExpandTextures(argument, form));
        }
        out += Substitute(known->forms[static_cast<std::size_t>(Column(form))], expanded);
        at = end;
    }
    return out;
}

Definition& Sampled(Definition& definition, std::string_view body) {
    for (const EForm form : kAllForms) {
        definition.Code(form, ExpandTextures(body, form));
    }
    return definition;
}

} // namespace Vyr::Devices::FragmentLibrary
