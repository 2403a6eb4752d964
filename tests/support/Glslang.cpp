/*
 * Checks an HLSL token list by writing it to a temporary file and running command-line tools on it
 * once for each entry point. The entry points are looked up in the full tokens, because the
 * written text has lost the techniques that may name them. A table of stages decides how an entry
 * point is recognized and which options its compilation gets. The entry points share one source
 * file and one binary, which are removed only after every command has succeeded.
 */
#include "support/Glslang.h"

#include "support/RunCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace Vyr::Test {

namespace {

using Position = Tokens::const_iterator;

struct Stage {
    std::string_view profilePrefix;
    std::string_view nameTag;
    const char* glslangName;
    bool takesClipDistances; ///< glslang refuses them elsewhere, or crashes on them.
};

constexpr Stage kStages[] = {{"vs_", "VS", "vert", true},  {"hs_", "HS", "tesc", false},
                             {"ds_", "DS", "tese", false}, {"gs_", "GS", "geom", false},
                             {"ps_", "PS", "frag", true},  {"cs_", "CS", "comp", true}};

bool IsOneOf(const std::string& token, std::initializer_list<std::string_view> words) {
    return std::ranges::find(words, token) != words.end();
}

bool IsTechnique(const std::string& token) {
    return IsOneOf(token, {"technique", "technique10", "technique11"});
}

/// The position after the first block in braces from `at` on.
Position AfterBlock(Position at, Position end) {
    at = std::find(at, end, "{");
    // Nested braces raise the depth, so `{ a { b } c } d` gives the position of `d`. A block that
    // never closes, or no block at all, gives `end`.
    for (int depth = 0; at != end; ++at) {
        depth += (*at == "{") - (*at == "}");
        if (depth == 0) {
            return at + 1;
        }
    }
    return end;
}

// Copies the tokens, skipping whole blocks. Skipping a sampler's state starts at its `=`, so
// `sampler s = sampler_state { ... };` becomes `sampler s ;`, still a complete declaration.
std::string WithoutEffectSyntax(const Tokens& tokens) {
    std::string text;
    const Position end = tokens.end();
    bool inSamplerDeclaration = false;
    for (Position at = tokens.begin(); at != end;) {
        const bool startsSamplerState = *at == "=" && at + 1 != end && at[1] == "sampler_state";
        if (IsTechnique(*at) || IsOneOf(*at, {"BlendState", "DepthStencilState", "RasterizerState"}) ||
            startsSamplerState || (inSamplerDeclaration && *at == "{")) {
            at = AfterBlock(at, end);
        } else if (*at == "GeometryShader") {
            at = std::find(at, end, ";");
        } else {
            // The flag lasts until `;` or `)`. `SamplerState s { ... };` therefore loses its
            // block, while in `F(SamplerState s) { ... }` the parenthesis clears the flag and the
            // function keeps its body.
            inSamplerDeclaration = IsOneOf(*at, {"SamplerState", "SamplerComparisonState"}) ||
                                   (inSamplerDeclaration && !IsOneOf(*at, {";", ")"}));
            text += *at + (IsOneOf(*at, {";", "{", "}"}) ? "\n" : " ");
            ++at;
        }
    }
    return text;
}

// With a technique present, only the profiles count; otherwise a name such as `VS_Main` or
// `MainVS` before a parenthesis does. The map holds each name once, so a function that several
// passes use is compiled once.
std::map<std::string, const Stage*> EntryPoints(const Tokens& tokens) {
    const bool byName = !HasTechnique(tokens);
    std::map<std::string, const Stage*> entries;
    for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        for (const Stage& stage : kStages) {
            const bool isNamed =
                token.starts_with(std::string(stage.nameTag) + "_") || token.ends_with(stage.nameTag);
            if (byName && isNamed && tokens[i + 1] == "(") {
                entries[token] = &stage;
            } else if (!byName && token.starts_with(stage.profilePrefix)) {
                // "compile vs_2_0 Name()" or "CompileShader(vs_4_0, Name())"
                entries[tokens[i + 1] == "," ? tokens[i + 2] : tokens[i + 1]] = &stage;
            }
        }
    }
    return entries;
}

} // namespace

bool HasTechnique(const Tokens& hlsl) {
    return std::ranges::any_of(hlsl, IsTechnique);
}

testing::AssertionResult GlslangAccepts(const Tokens& hlsl, bool isDirect3D9) {
    const auto entries = EntryPoints(hlsl);
    if (entries.empty()) {
        return testing::AssertionFailure() << "the text has no entry point";
    }

    // The process number keeps test processes that run at the same time apart, and the counter
    // separates the calls within one process.
    static int serial = 0;
    const std::string stem =
        testing::TempDir() + "vyr-shader-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    const std::string source = stem + ".hlsl", binary = stem + ".spv";
    std::ofstream(source) << WithoutEffectSyntax(hlsl);

    for (const auto& [name, stage] : entries) {
        std::string command =
            "glslangValidator -D -V --amb --aml -S " + std::string(stage->glslangName) + " -e " + name;
        if (isDirect3D9) {
            command += " --hlsl-dx9-compatible -Dtexture=Texture2D -DPOSITION=SV_Position";
        }
        // Under another name the semantics are ordinary user semantics, which these stages can
        // pass on.
        if (!stage->takesClipDistances) {
            command += " -DSV_ClipDistance0=CLIP0 -DSV_ClipDistance1=CLIP1";
        }
        command += " '" + source + "' -o '" + binary + "' && spirv-val '" + binary + "'";

        // A product of mismatched sizes is only a warning to glslang.
        if (std::string output;
            !RunCommand(command, output) || output.find("size mismatch") != std::string::npos) {
            return testing::AssertionFailure() << name << " (the source is kept):\n" << output;
        }
    }
    std::filesystem::remove(source);
    std::filesystem::remove(binary);
    return testing::AssertionSuccess();
}

} // namespace Vyr::Test
