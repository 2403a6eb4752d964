// Texture words of the shared dialect, expanded per form.

#include "fragments/library/TextureDialect.h"

#include "fragments/library/LoweredTexts.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string>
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

/// The characters with which words of the dialect end: a call whose name ends otherwise needs no look-up.
constexpr std::array<bool, 256> kLastCharacters = [] {
    std::array<bool, 256> table{};
    for (const Word& word : kWords) {
        table[static_cast<unsigned char>(word.name.back())] = true;
    }
    return table;
}();

const Word* Find(std::string_view word) {
    for (const Word& candidate : kWords) {
        if (candidate.name == word) {
            return &candidate;
        }
    }
    return nullptr;
}

/// The arguments of the call whose '(' is at `open`, split at top-level commas and without their leading
/// spaces; `end` is past its ')', or the end of the text when it has none.
std::vector<std::string_view> Arguments(std::string_view text, std::size_t open, std::size_t& end) {
    constexpr std::size_t kMostArguments = 4;
    std::vector<std::string_view> arguments;
    arguments.reserve(kMostArguments);
    std::size_t start = open + 1;
    end = text.size();
    int depth = 0;
    std::size_t i = start;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (depth == 0 && (c == ',' || c == ')')) {
            arguments.push_back(text.substr(start, i - start));
            start = i + 1;
            if (c == ')') {
                end = i + 1;
                break;
            }
            continue;
        }
        depth += (c == '(') - (c == ')');
    }
    if (i == text.size()) {
        arguments.push_back(text.substr(std::min(start, text.size())));
    }
    for (std::string_view& argument : arguments) {
        const auto first = argument.find_first_not_of(' ');
        argument = first == std::string_view::npos ? std::string_view() : argument.substr(first);
    }
    return arguments;
}

void Substitute(std::string_view pattern, const std::vector<std::string_view>& arguments, std::string& out) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '$' && i + 1 < pattern.size()) {
            const std::size_t k = static_cast<std::size_t>(pattern[++i] - '1');
            if (k < arguments.size()) {
                out += arguments[k];
            }
        } else {
            out += pattern[i];
        }
    }
}

} // namespace

std::string ExpandTextures(std::string_view body, EForm form) {
    // A word of the dialect is a whole word right before a '(': each '(' is looked at, and the text between
    // two lookups is copied whole.
    std::string out;
    out.reserve(body.size() + 64);
    std::size_t copied = 0;
    for (std::size_t open = body.find('('); open != std::string_view::npos; open = body.find('(', open + 1)) {
        if (open == copied || !kLastCharacters[static_cast<unsigned char>(body[open - 1])]) {
            continue;
        }
        std::size_t start = open;
        while (start > copied && IsNameCharacter(body[start - 1])) {
            --start;
        }
        const Word* known = Find(body.substr(start, open - start));
        if (!known) {
            continue;
        }
        out.append(body.substr(copied, start - copied));
        std::size_t end = body.size();
        std::vector<std::string_view> arguments = Arguments(body, open, end);
        // An argument may itself hold a lookup, which needs a '('; the others stand as they are. The room for
        // every expansion is made first, so that the views into it stay valid.
        std::vector<std::string> expanded;
        for (std::string_view& argument : arguments) {
            if (argument.find('(') != std::string_view::npos) {
                expanded.reserve(arguments.size());
                argument = expanded.emplace_back(ExpandTextures(argument, form));
            }
        }
        Substitute(known->forms[static_cast<std::size_t>(Column(form))], arguments, out);
        copied = end;
        open = end - 1;
    }
    out.append(body.substr(copied));
    return out;
}

Definition& Sampled(Definition& definition, std::string_view body) {
    // HLSL 10 and 11 spell the words alike: each spelling is expanded once. A rebuilt library samples the
    // same bodies again, so the spellings are remembered, for the thread, by the body's whole text.
    using Spellings = std::array<std::string, 4>;
    thread_local std::deque<Spellings> kept;
    thread_local LoweredTexts<const Spellings*> known;
    const Spellings* spelt = known.Find(true, body, [&] {
        Spellings& spellings = kept.emplace_back();
        std::array<bool, 4> done{};
        for (const EForm form : kAllForms) {
            const auto column = static_cast<std::size_t>(Column(form));
            if (!done[column]) {
                spellings[column] = ExpandTextures(body, form);
                done[column] = true;
            }
        }
        return &spellings;
    });
    for (const EForm form : kAllForms) {
        definition.Code(form, (*spelt)[static_cast<std::size_t>(Column(form))]);
    }
    return definition;
}

} // namespace Vyr::Devices::FragmentLibrary
