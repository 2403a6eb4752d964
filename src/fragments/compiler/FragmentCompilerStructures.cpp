// What travels between the single-pass compiler's stages: the vertex format of the vertex stage's inputs, the
// structures that each stage hands on, the stage roots that the graph names, and the fragments spliced in
// for instanced and multi-draw drawing.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/VirtualDevice.h"

#include <unordered_set>
#include <vector>

namespace Vyr::Devices {

using namespace Generator;

// Derives the format from the vertex stage's inputs, with the system inputs placed last and the
// instance rows not at the top. CompilePipeline calls it before pruning can change the set.
ReturnPtr<AVertexFormat> FragmentCompiler::getVertexFormat(AParameterSet& inputs) {
    return CompilerShared::DeriveVertexFormat(inputs, *mDevice, *mGenerator,
                                              {.instanceRowsAtTop = false, .systemInputsLast = true});
}

// Learns the format by compiling the root under a fixed name. The returned pointer is the
// compiler's own reference, which the next CompileShader call clears, so a caller that keeps the
// format must take its own reference. Null means that the compilation failed or no format could be
// made.
AVertexFormat* FragmentCompiler::GetRequiredVertexFormat(OutParameter* root, EShaderType type) {
    InParameter* light = nullptr;
    AutoPtr<AFragment> nullLight;
    if (FragmentGraph* graph = root ? OutermostOf(root->Parent()) : nullptr) {
        light = graph->Input(VYR_NAME(L"light0"));
        // An unfed light input is fed from a nullLight fragment for the length of this
        // compilation, so that the walk finds a source there.
        if (light && !light->Connection()) {
            nullLight = ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"nullLight"));
            if (nullLight && nullLight->Output(0)) {
                FragmentGraph::Connect(nullLight->Output(0), light);
            }
        } else {
            // A light that is already connected belongs to the caller. Forgetting it here keeps
            // the clean-up below from cutting that connection.
            light = nullptr;
        }
    }
    const bool compiled = CompileShader(type, type == EShaderType::Pixel, VYR_NAME_A("reqdVtxFormat"), root);
    // The single-stage route derives no format itself, so it is done here; after a pixel
    // compilation the pipeline has already set it.
    if (compiled && !mRequiredVertexFormat) {
        mRequiredVertexFormat = getVertexFormat(mVertexDesc.inputs);
    }
    // Undoes the temporary connection on both ends, whether or not the compilation succeeded, so
    // the caller's graph has its light input unfed again.
    if (light) {
        if (OutParameter* source = light->Connection()) {
            source->RemoveConnection(light);
        }
        light->Connection(nullptr);
        light->DuplicateList(nullptr);
    }
    return compiled ? mRequiredVertexFormat.Get() : nullptr;
}

OutParameter* FragmentCompiler::ConnectStageOutputStructure(OutParameter* root, SShaderDesc& desc,
                                                            FragmentGraph& graph) {
    return CompilerShared::ConnectStageOutputStructure(*mGenerator, root, desc, graph);
}

ShadeFragment* FragmentCompiler::generateShaderOutputStucture(AParameterSet& values, SShaderDesc& desc,
                                                              FragmentGraph* graph, UStringA* structName) {
    return CompilerShared::GenerateStageOutputStructure(
        *mGenerator, mDevice->ClassName(), IncludePlaneClipping(), values, desc, graph, structName);
}

// Follows connected inputs with the semantic GPUStage and records a root for each stage that the
// feeding output's semantic names. Nothing is compiled here; CompilePipeline starts its phases
// from these members. If two fragments name the same stage, the one visited later wins.
void FragmentCompiler::findStageRoots(InParameter* input) {
    // Each fragment once: a diamond above a stage input would otherwise be walked once per path.
    std::unordered_set<const AFragment*> seen;
    std::vector<InParameter*> pending{input};
    while (!pending.empty()) {
        InParameter* current = pending.back();
        pending.pop_back();
        OutParameter* source = current ? current->Connection() : nullptr;
        // The null source also covers a null `current`, so the semantic is read only from a real
        // input.
        if (!source || current->Semantic() != VYR_NAME(L"GPUStage")) {
            continue;
        }
        AFragment* owner = source->Parent();
        if (!owner || !seen.insert(owner).second) {
            continue;
        }
        UString* semantic = source->Semantic();
        // The root is the fragment's first output, whichever of its outputs feeds the stage input.
        OutParameter* first = owner->Output(0);
        if (semantic == VYR_NAME(L"geometryShader")) {
            mGeometryRoot = first;
        } else if (semantic == VYR_NAME(L"positionShader")) {
            mPositionRoot = first;
        } else if (semantic == VYR_NAME(L"vertexShader")) {
            mVertexRoot = first;
        } else if (semantic == VYR_NAME(L"hullShader")) {
            mHullRoot = first;
        } else if (semantic == VYR_NAME(L"hullConstantShader")) {
            mHullConstantRoot = first;
        } else if (semantic == VYR_NAME(L"domainShader")) {
            mDomainRoot = first;
        }
        // In input order: the stack takes them last first.
        for (int i = owner->InputCount() - 1; i >= 0; --i) {
            pending.push_back(owner->Input(i));
        }
    }
}

// Feeds an input whose semantic belongs to multi-draw from a fragment made for it. When no such
// fragment can be made, the input stays unfed and CompileInputs treats it like any other.
void FragmentCompiler::HandleMultiDrawInput(SShaderDesc& desc, ShadeFragment* fragment, InParameter* input) {
    UString* name = FragmentInputs::GetMultiDrawFragName(input ? input->Semantic() : nullptr);
    if (!name) {
        return;
    }
    FragmentGraph* graph = OutermostOf(fragment);
    // Inputs of one name share one fragment per stage: the second finds the first's output among
    // the made inputs and is connected to it.
    const int known = CompilerShared::FindOutParam(desc.generatedInputs, input->Name());
    if (known >= 0) {
        FragmentGraph::Connect(static_cast<OutParameter*>(desc.generatedInputs[known]), input);
        return;
    }
    AutoPtr<AFragment> copy = ObjModel::Factory().CreateAs<AFragment>(name);
    if (!copy || !copy->Output(0)) {
        return;
    }
    if (graph && !graph->Contains(copy.Get())) {
        graph->AddFragment(copy);
    }
    FragmentGraph::Connect(copy->Output(0), input);
    // Recorded as a made input, so that StageStep unhooks it after the stage.
    desc.generatedInputs.AddIfUnique(copy->Output(0));
}

// A generator that was set is returned itself, the same object at each call; otherwise every call
// makes a new fragment. InstancingRewrite therefore asks the graph whether it already holds it.
ReturnPtr<AFragment> FragmentCompiler::GeneratePositionInstanceFragment() {
    if (mInstancedPositionGenerator) {
        return mInstancedPositionGenerator;
    }
    return ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"InstancedPosition"));
}

ReturnPtr<AFragment> FragmentCompiler::GenerateNormalInstanceFragment() {
    if (mInstancedNormalGenerator) {
        return mInstancedNormalGenerator;
    }
    return ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"InstancedNormalWM"));
}

// Puts a vector fragment between `input` and the attribute of the same name. The checks come
// before any change, so a return there leaves graph and input untouched.
void FragmentCompiler::SpliceInstancedVectorFragment(FragmentGraph* graph, InParameter* input) {
    if (!graph || !input) {
        return;
    }
    AutoPtr<AFragment> vector = mInstancedVectorGenerator
                                    ? mInstancedVectorGenerator.Get()
                                    : ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"InstancedVector"));
    if (!vector || !vector->Output(0)) {
        return;
    }
    // A set generator serves one splice: once its input bears the name of the input it feeds, a further
    // splice finds no input to rename and leaves that input as it is.
    InParameter* read = vector->Input(VYR_NAME(L"InstancedVector"));
    if (!read) {
        return;
    }
    if (!graph->Contains(vector.Get())) {
        graph->AddFragment(vector);
    }
    // Only a set generator is used again by later runs, so only its renaming needs undoing. It
    // must be noted before the name and semantic below are overwritten.
    if (vector.Get() == mInstancedVectorGenerator.Get()) {
        CompilerShared::NoteSplice(mSplicedVector, *vector, *read);
    }
    // The fragment's input takes over name and semantic of the one it feeds, so the stage goes on
    // reading the same vertex attribute, now through the vector fragment.
    read->Name(input->Name());
    read->Semantic(input->Semantic());
    vector->Output(0)->Semantic(input->Semantic());
    FragmentGraph::Connect(vector->Output(0), input);
}

// Routes the vertex stage's outputs through the instanced position and normal fragments. The
// position is wired first; without a normal fragment the function ends there and the position
// stays instanced. Works on the outputs before vertOutS is made from them.
void FragmentCompiler::InstancingRewrite(AParameterSet& outputs, FragmentGraph& graph) {
    AutoPtr<AFragment> position = GeneratePositionInstanceFragment();
    if (!position || !position->Output(0)) {
        return;
    }
    if (!graph.Contains(position.Get())) {
        graph.AddFragment(position);
    }
    CompilerShared::WireInstancedPosition(*position, graph, outputs);
    AutoPtr<AFragment> normal = GenerateNormalInstanceFragment();
    if (!normal || !normal->Output(0)) {
        return;
    }
    if (!graph.Contains(normal.Get())) {
        graph.AddFragment(normal);
    }
    // The callback lets the wiring splice a vector fragment wherever it finds an input that needs
    // one, without knowing the graph or the generator.
    CompilerShared::WireInstancedNormal(
        *normal, outputs, [&](InParameter* input) { SpliceInstancedVectorFragment(&graph, input); });
}

} // namespace Vyr::Devices
