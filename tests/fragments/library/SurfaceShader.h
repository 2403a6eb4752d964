#pragma once

// A whole shader around a copy of one graph of the surface builder, and its compilation by the stage
// compiler.

#include "common/effect_text/preprocessor/Preprocessor.h"
#include "support/Glslang.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyr::Test::SurfaceShaders {

using namespace Devices;
using EType = AParameter::EType;

inline UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

inline AutoPtr<AFragment> Copy(std::string_view name) {
    return ObjModel::Factory().CreateAs<AFragment>(N(name));
}

inline bool HasKeyword(const AFragment& fragment, std::string_view keyword) {
    for (int i = 0; i < fragment.KeywordCount(); ++i) {
        if (fragment.Keyword(i) == N(keyword)) {
            return true;
        }
    }
    return false;
}

/// A whole shader around a copy of one library graph: a surface lit by a distant light, a layer between the
/// start and the end of a stack, a term shown as a colour. `output` is the output of the graph that is shown.
class Shader {
public:
    explicit Shader(const std::string& name, int output = 0) : mGraph(new FragmentGraph) {
        mGraph->Name(N("shader"));
        AFragment* graph = Add(name);
        mCopy = graph;
        OutParameter* result = graph->Output(output);
        if (HasKeyword(*graph, "surface")) {
            FragmentGraph::Connect(Add("distantLight")->Output(0), graph->Input(N("light0")));
        } else if (HasKeyword(*graph, "layerShader")) {
            AFragment* light = Add("distantLight");
            AFragment* irradiance = Add("irradiance");
            AFragment* begin = Add("beginLayers");
            AFragment* end = Add("endLayers");
            FragmentGraph::Connect(light->Output(0), irradiance->Input(N("irradiance")));
            FragmentGraph::Connect(irradiance->Output(N("irradiance")), begin->Input(N("irradIn")));
            FragmentGraph::Connect(begin->Output(0), graph->Input(N("layerIn")));
            FragmentGraph::Connect(graph->Output(0), end->Input(N("layerIn")));
            result = end->Output(N(name == "lambertianOpaqueLayer" ? "sumDiffuseI" : "sumSpecularI"));
        }
        // A term that the surface would hand the half vector gets it here; no fragment "Hw" exists.
        if (InParameter* halfVector = graph->Input(N("Hw"))) {
            FragmentGraph::Connect(Add("HVector")->Output(0), halfVector);
        }
        if (result->Type() == EType::Float) {
            AFragment* widen = Add("FToF3");
            FragmentGraph::Connect(result, widen->Input(0));
            result = widen->Output(0);
        }
        if (result->Type() == EType::Float3) {
            AFragment* opaque = Add("F3ToF4");
            FragmentGraph::Connect(result, opaque->Input(0));
            result = opaque->Output(0);
        }
        mRoot = result;
        mGraph->SetRoot(mRoot, true, false);
    }
    ~Shader() {
        for (AFragment* member : mGraph->Fragments()) {
            for (int i = 0; i < member->OutputCount(); ++i) {
                FragmentGraph::Disconnect(member->Output(i));
            }
        }
        mGraph->Clear();
    }

    OutParameter* Root() const { return mRoot; }
    /// The copy of the library graph, whose inputs a test may set before it compiles.
    AFragment& Copy() const { return *mCopy; }

private:
    AFragment* Add(const std::string& name) {
        AutoPtr<AFragment> fragment = SurfaceShaders::Copy(name);
        EXPECT_TRUE(fragment) << name;
        mGraph->AddFragment(fragment);
        return fragment.Get();
    }

    AutoPtr<FragmentGraph> mGraph;
    AFragment* mCopy = nullptr;
    OutParameter* mRoot = nullptr;
};

struct Compiled {
    bool compiled = false;
    std::string text;
    std::string errors;
};

/// Compiles the shader once: the stage compiler changes the graph it is given.
inline Compiled CompileFor(AVirtualDevice& device, Shader& shader) {
    Compiled result;
    ShaderStageCompiler compiler(device);
    result.compiled =
        compiler.SetupShaderStages(shader.Root(), nullptr, InternA("material")) && compiler.Compile();
    result.text = std::string(compiler.FxFullSource().View());
    result.errors = std::string(compiler.Errors().View());
    return result;
}

inline Compiled CompileFor(AVirtualDevice& device, const std::string& name) {
    Shader shader(name);
    return CompileFor(device, shader);
}

} // namespace Vyr::Test::SurfaceShaders
