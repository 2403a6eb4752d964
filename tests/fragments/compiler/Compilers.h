#pragma once

// A small material of library fragments, and the two compilers run over a graph's root.

#include "fragments/Builders.h"
#include "support/Image.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"

#include <algorithm>
#include <string>

namespace Vyr::Devices {

/// A uniform colour made opaque by "F3ToF4", or, with `byPosition`, the world position's x and y as red and
/// green, interpolated from the vertex stage.
struct Material {
    explicit Material(bool byPosition) : graph(new FragmentGraph) {
        graph->Name(N("material"));
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        graph->AddFragment(opaque);
        if (byPosition) {
            AutoPtr<AFragment> position = Prototype("Pw");
            graph->AddFragment(position);
            FragmentGraph::Connect(position->Output(0), opaque->Input(0));
        }
        root = opaque->Output(0);
        graph->SetRoot(root, true, false);
    }
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    ~Material() { Dismantle(*graph); }

    AutoPtr<FragmentGraph> graph;
    OutParameter* root = nullptr;
};

/// What the material draws on the quad at depth 0.5 under the identity camera: with `byPosition` the world
/// position, which is the pixel's place with y up, and otherwise "f3" set to (0.25, 1, 0.5).
inline Test::Image MaterialPicture(int width, int height, bool byPosition) {
    return Test::Image(width, height, [&](int x, int y) {
        if (!byPosition) {
            return Test::Color(0.25f, 1.0f, 0.5f, 1.0f);
        }
        const float px = -1.0f + (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(width);
        const float py = 1.0f - (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(height);
        return Test::Color(std::max(px, 0.0f), std::max(py, 0.0f), 0.5f, 1.0f);
    });
}

/// One value for two members of the pixel stage's output structure: "F3ToF4" feeds both render targets of a
/// structure that the HLSL 10.0 generator writes. `targets` is null when the generator cannot write it.
struct TwoTargets {
    TwoTargets() {
        AutoPtr<BaseSourceGenerator> generator = new BaseSourceGenerator;
        generator->LanguageVersion(10.0f);
        SShaderDesc scratch(EShaderType::Pixel);
        AParameterSet members;
        members.Add(new AParameter(N("c0"), N("SV_Target0"), EType::Float4, false));
        members.Add(new AParameter(N("c1"), N("SV_Target1"), EType::Float4, false));
        StringBuilderA text;
        StringBuilderA errors;
        targets = generator->EmitStructure(scratch, InternA("twoTargets"), members, true, false, true, false,
                                           false, text, errors);
        if (!targets) {
            return;
        }
        graph->AddFragment(targets);
        graph->AddFragment(opaque);
        FragmentGraph::Connect(opaque->Output(0), targets->Input(0));
        FragmentGraph::Connect(opaque->Output(0), targets->Input(1));
        graph->SetRoot(targets->Output(0), true, false);
    }
    TwoTargets(const TwoTargets&) = delete;
    TwoTargets& operator=(const TwoTargets&) = delete;
    ~TwoTargets() { Dismantle(*graph); }

    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> targets;
    AutoPtr<AFragment> opaque = Prototype("F3ToF4");
};

struct Compiled {
    /// The stage compiler only: whether the stages were set up, before they were compiled.
    bool setUp = false;
    bool compiled = false;
    std::string text;
    std::string errors;
};

/// The graph through the stage compiler, set up without a stage set.
inline Compiled CompileFor(AVirtualDevice& device, OutParameter* root) {
    Compiled result;
    ShaderStageCompiler compiler(device);
    result.setUp = compiler.SetupShaderStages(root, nullptr, InternA("material"));
    result.compiled = result.setUp && compiler.Compile();
    result.text = std::string(compiler.FxFullSource().View());
    result.errors = std::string(compiler.Errors().View());
    return result;
}

/// The graph through the compiler that writes every stage in one walk, for the pixel stage.
inline Compiled SinglePass(AVirtualDevice& device, OutParameter* root, const char* name = "material") {
    Compiled result;
    FragmentCompiler compiler(device);
    result.compiled = compiler.CompileShader(EShaderType::Pixel, true, InternA(name), root);
    result.errors = std::string(compiler.Errors(FragmentCompiler::kAllTypes).View());
    result.text = std::string(compiler.FxFullSource().View());
    return result;
}

} // namespace Vyr::Devices
