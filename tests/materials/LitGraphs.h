#pragma once

// A material's graph lit by one distant light, as a scheme's light would be, compiled for a device, and the
// values of what it compiles to.

#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Vyr::Test {

/// The graph, at any depth, that holds a member of this name; null when none does.
inline Devices::FragmentGraph* Holder(Devices::FragmentGraph& graph, Objects::UString* name) {
    if (graph.Contains(name)) {
        return &graph;
    }
    for (Devices::AFragment* member : graph.Fragments()) {
        if (auto* inner = dynamic_cast<Devices::FragmentGraph*>(member)) {
            if (Devices::FragmentGraph* found = Holder(*inner, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

/// A copy of the graph (the compiler changes the graph it is given) with one distant light in the first input
/// of its light selector. A graph without a selector fails the test and is copied unlit.
inline Objects::AutoPtr<Devices::FragmentGraph> LitByDistantLight(const Devices::FragmentGraph& graph) {
    Objects::AutoPtr<Devices::FragmentGraph> copy = graph.Clone();
    Objects::UString* selector = Objects::Intern(L"lightSelector8");
    Devices::FragmentGraph* holder = Holder(*copy, selector);
    if (!holder) {
        ADD_FAILURE() << "no light selector";
        return copy;
    }
    const Objects::AutoPtr<Devices::AFragment> light =
        Objects::ObjModel::Factory().CreateAs<Devices::AFragment>(Objects::Intern(L"distantLight"));
    holder->AddFragment(light);
    Devices::FragmentGraph::Connect(light->Output(0),
                                    holder->Fragment(selector)->Input(Objects::Intern(L"light0")));
    copy->RescanInputs(false, true);
    return copy;
}

struct Compiled {
    bool compiled = false;
    std::string text;
    std::string errors;
};

/// The stages of the graph lit by one distant light, compiled for the device.
inline Compiled CompileLit(Devices::AVirtualDevice& device, const Devices::FragmentGraph& graph) {
    const Objects::AutoPtr<Devices::FragmentGraph> lit = LitByDistantLight(graph);
    Compiled result;
    Devices::ShaderStageCompiler compiler(device);
    result.compiled = compiler.SetupShaderStages(lit->Output(0), nullptr, Objects::InternA("marvane")) &&
                      compiler.Compile();
    result.text = std::string(compiler.FxFullSource().View());
    result.errors = std::string(compiler.Errors().View());
    return result;
}

/// The effect of the graph lit by one distant light, compiled for the device under the scheme's name.
inline Objects::AutoPtr<Devices::IRenderEffect> LitEffect(Devices::AVirtualDevice& device,
                                                          const Devices::FragmentGraph& graph,
                                                          const char* scheme) {
    const Objects::AutoPtr<Devices::FragmentGraph> lit = LitByDistantLight(graph);
    Devices::ShaderStageCompiler compiler(device);
    EXPECT_TRUE(compiler.SetupShaderStages(lit->Output(0), nullptr, Objects::InternA(scheme)));
    EXPECT_TRUE(compiler.Compile());
    return compiler.ToEffect(nullptr, 0);
}

/// Sets the instance's value of that name where its effect has one: a compiled graph keeps only the
/// parameters that its fragments read.
template <class T>
void SetIf(Devices::EffectInstance* instance, std::string_view name, const T& value) {
    const int index = instance->Values().Parameters().IndexOfName(Objects::Intern(Objects::ToWide(name)));
    if (index >= 0) {
        instance->Values().Value(index, value);
    }
}

} // namespace Vyr::Test
