/*
 * Turns the vertex and pixel stages of an HLSL text into one effect text in GLSL. The constructor
 * runs the external tools and keeps three results: the preprocessed HLSL and the GLSL of both
 * stages. `Effect` then joins them by regular expressions, since the semantics and the bool types
 * stand only in the HLSL and the translated bodies only in the GLSL. Its patterns follow the exact
 * layout and naming of the generated GLSL, so a change in the tools' output can stop them from
 * matching. The activation functions at the end stand apart: one parses a recorded call, the other
 * writes its numbers into an instance.
 */
#include "support/HlslOnOpenGL.h"

#include "support/RunCommand.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;

// A file that cannot be opened gives an empty string, which is what a stage's text becomes when
// its command did not run.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Groups = std::vector<std::string>;

/// Each match of `pattern` in `text`, as its groups, the whole match first.
std::vector<Groups> Matches(const std::string& text, const std::string& pattern) {
    const std::regex expression(pattern);
    // The groups are copies, so a caller may rewrite the searched text while it loops over the
    // result.
    std::vector<Groups> matches;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator();
         ++it) {
        Groups groups;
        for (const auto& group : *it) {
            groups.push_back(group.str());
        }
        matches.push_back(std::move(groups));
    }
    return matches;
}

} // namespace

HlslOnOpenGL::HlslOnOpenGL(std::string_view hlsl, const std::vector<std::string>& macros,
                           const char* vertexEntry, const char* pixelEntry)
    : mVertexEntry(vertexEntry) {
    // The keyword must begin a line and be followed by a name and a brace, so the word inside a
    // line comment does not cut the text.
    static const std::regex technique(R"((^|\n)\s*technique(10|11)?\s+\w+\s*\{)");
    std::string text(hlsl);
    if (std::smatch m; std::regex_search(text, m, technique)) {
        text.resize(static_cast<std::size_t>(m.position(0)));
    }
    static int serial = 0;
    const std::string stem =
        testing::TempDir() + "vyr-hlsl-gl-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::ofstream(stem + ".hlsl") << text;
    std::string defines;
    for (const std::string& macro : macros) {
        defines += " -D" + macro;
    }
    std::string output;
    // This run only preprocesses. Its output has the macros resolved, so `Effect` sees just the
    // declarations that this variant uses.
    mOk = RunCommand("glslangValidator -E -D -S frag -e " + std::string(pixelEntry) + defines + " '" + stem +
                         ".hlsl' > '" + stem + ".i'",
                     output);
    mPreprocessed = ReadFile(stem + ".i");
    for (const auto& [stage, entry, ending] :
         {std::tuple{"vert", vertexEntry, "vert"}, std::tuple{"frag", pixelEntry, "frag"}}) {
        const std::string spv = stem + "." + ending + ".spv", glsl = stem + "." + ending;
        // After a failure `mOk` keeps the remaining commands from running, so the output of the
        // failed one is not replaced by that of a later stage.
        mOk =
            mOk && RunCommand(std::string("glslangValidator -D -V --amb --aml -S ") + stage + " -e " +
                                  std::string(entry) + defines + " '" + stem + ".hlsl' -o '" + spv +
                                  "' > /dev/null && spirv-cross '" + spv +
                                  "' --version 450 --glsl-emit-ubo-as-plain-uniforms --output '" + glsl + "'",
                              output);
        (stage == std::string("vert") ? mVertex : mPixel) = ReadFile(glsl);
    }
    mLog = output;
    if (mOk) {
        for (const char* ending : {".hlsl", ".i", ".vert.spv", ".vert", ".frag.spv", ".frag"}) {
            std::remove((stem + ending).c_str());
        }
    } else {
        mLog += "\nThe texts are kept in " + stem + ".*";
    }
}

std::string HlslOnOpenGL::Effect() const {
    std::map<std::string, std::string> semantics;
    std::set<std::string> bools;
    // For `float4 gColor : COLOR0;` group 1 is the type, 2 the name and 4 the semantic, giving
    // `gColor` the semantic `COLOR0`. The optional group 3 lets arrays match too.
    for (const Groups& m : Matches(mPreprocessed, R"((\w+)\s+(\w+)\s*(\[[^\]]*\])?\s*:\s*(\w+))")) {
        semantics[m[2]] = m[4];
        if (m[1] == "bool") {
            bools.insert(m[2]);
        }
    }
    std::map<std::string, std::string> inputs;
    // The members of the structure that the vertex stage takes.
    const std::vector<Groups> signature =
        Matches(mPreprocessed, "\\b" + mVertexEntry + R"(\s*\(\s*(\w+)\s+\w+\s*\))");
    const std::vector<Groups> vertexInput =
        signature.empty() ? std::vector<Groups>()
                          : Matches(mPreprocessed, "struct\\s+" + signature[0][1] + R"(\s*\{([^}]*)\})");
    for (const Groups& m : vertexInput.empty()
                               ? std::vector<Groups>()
                               : Matches(vertexInput[0][1], R"((\w+)\s+(\w+)\s*:\s*(\w+)\s*;)")) {
        // The key is the name that the GLSL gives to a member of a parameter called `input`:
        // `Position` becomes `input_Position`.
        inputs["input_" + m[2]] = m[3];
    }

    std::string structs, uniforms, attributes, varyings;
    // Shared by both calls of `stageBody`, so that a global or structure that both stages use is
    // declared once.
    std::set<std::string> declared;
    // Moves the declarations of one stage into the shared strings and returns what is left of its
    // GLSL. Each kind of declaration is read before the replacement that deletes it.
    const auto stageBody = [&](std::string glsl, bool vertex) {
        glsl = std::regex_replace(glsl, std::regex("#version[^\n]*\n"), "");
        for (const Groups& m : Matches(glsl, R"(struct (\w+)\n\{([^}]*)\};\n)")) {
            if (m[1] == "_Global") {
                for (const Groups& member : Matches(m[2], R"((\w+) (\w+)(\[\d+\])?;)")) {
                    const std::string name = member[2];
                    // A uniform block holds a bool as an unsigned integer, so the type is taken
                    // from the HLSL instead of the GLSL.
                    const std::string type = bools.contains(name) ? "bool" : member[1];
                    if (declared.insert(name).second) {
                        uniforms +=
                            "uniform " + type + " " + name + member[3] + " : " + semantics[name] + ";\n";
                    }
                }
            } else if (declared.insert(m[1]).second) {
                structs += "struct " + m[1] + " {" + m[2] + "};\n";
            }
        }
        glsl = std::regex_replace(glsl, std::regex(R"(struct (\w+)\n\{[^}]*\};\n)"), "");
        // With the block's structure gone, its instance has to go as well, and then the prefix of
        // each use: `_19.gColor` becomes `gColor`. Only members whose names begin with `g` lose
        // the prefix.
        glsl = std::regex_replace(glsl, std::regex(R"(uniform _Global (_\d+);\n)"), "");
        glsl = std::regex_replace(glsl, std::regex(R"(\b_\d+\.(g\w+))"), "$1");
        for (const std::string& name : bools) {
            // The uniform is a bool again, so its comparison with an unsigned integer would no
            // longer compile: `gLit != 0u` becomes `gLit`.
            glsl = std::regex_replace(glsl, std::regex("\\b" + name + " != 0u"), name);
        }
        for (const Groups& m : Matches(glsl, R"(layout\(location = \d+\) (in|out) (\w+) (\w+);\n)")) {
            const std::string name = m[3];
            if (vertex && m[1] == "in") {
                attributes += "    " + m[2] + " " + name + " : " + inputs[name] + ";\n";
            } else if (vertex) {
                // The search starts at 1 to pass the leading underscore, so `_entryPointOutput_uv`
                // gives `v_uv`. The replacements below rename the uses in the vertex body and the
                // pixel stage's `input_uv` to the same name, which is what links the two stages.
                varyings += "    " + m[2] + " v" + name.substr(name.find('_', 1)) + ";\n";
            }
        }
        if (!vertex) {
            // This must precede the two replacements below: one deletes the declaration that gives
            // the output's name, the other would turn an output such as `_entryPointOutput_Color`
            // into a varying.
            for (const Groups& m : Matches(glsl, R"(layout\(location = 0\) out \w+ (\w+);\n)")) {
                glsl = std::regex_replace(glsl, std::regex("\\b" + m[1] + "\\b"), "ColorOut");
            }
        }
        glsl = std::regex_replace(glsl, std::regex(R"(layout\(location = \d+\) (in|out) \w+ \w+;\n)"), "");
        glsl = std::regex_replace(glsl, std::regex(R"(\b_entryPointOutput(_\w+))"), "v$1");
        if (!vertex) {
            glsl = std::regex_replace(glsl, std::regex(R"(\binput(_\w+))"), "v$1");
        }
        return glsl;
    };
    const std::string vertex = stageBody(mVertex, true), pixel = stageBody(mPixel, false);
    return structs + uniforms + "attribute vertexInS {\n" + attributes + "}\nattribute varyings {\n" +
           varyings + "}\nattribute fragOutS { vec4 ColorOut; }\nGLSLShader VS {\n" + vertex +
           "}\nGLSLShader PS {\n" + pixel +
           "}\ntechnique Main { pass P0 {\n"
           "    VertexShader (in vertexInS, out varyings) = VS;\n"
           "    PixelShader (in varyings, out fragOutS) = PS;\n} }\n";
}

std::optional<Activation> ParseActivation(const std::string& call) {
    // The whole call must match. Group 3 takes the entire list of numbers, because a repeated
    // group keeps only its last repetition; the loop below splits it. "ActivateFloat2(gScale, 1,
    // 0.5)" gives the kind "Float2", the name "gScale" and the numbers 1 and 0.5.
    static const std::regex form(
        R"(^Activate(Float|Float2|Float3|Float4|Int|Bool)\((\w+)((, [-0-9.e+]+)*)\)$)");
    std::smatch m;
    if (!std::regex_match(call, m, form)) {
        return std::nullopt;
    }
    Activation activation{m[1], m[2], {}};
    for (const Groups& number : Matches(m[3].str(), R"([-0-9.e+]+)")) {
        activation.numbers.push_back(std::strtof(number[0].c_str(), nullptr));
    }
    return activation;
}

bool SetActivation(EffectInstance& instance, const Activation& value) {
    // Names are looked up as interned wide strings. An unknown name gives a negative index and
    // leaves the instance untouched.
    const int index = instance.Values().Parameters().IndexOfName(Intern(ToWide(value.name)));
    if (index < 0) {
        return false;
    }
    const std::vector<float>& n = value.numbers;
    ParameterValues& values = instance.Values();
    if (value.kind == "Float") {
        values.AsFloat(index, n[0]);
    } else if (value.kind == "Float2") {
        values.AsFloat2(index, vec2<float>(n[0], n[1]));
    } else if (value.kind == "Float3") {
        values.AsFloat3(index, vec3<float>(n[0], n[1], n[2]));
    } else if (value.kind == "Float4") {
        values.AsFloat4(index, vec4<float>(n[0], n[1], n[2], n[3]));
    } else if (value.kind == "Int") {
        values.AsInt(index, static_cast<int>(n[0]));
    } else if (value.kind == "Bool") {
        values.AsBool(index, n[0] != 0);
    }
    return true;
}

} // namespace Vyr::Test
