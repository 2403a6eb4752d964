// The pixel stage: the material's whole graph, the values it reads from the earlier stages, and the pixel
// function that bears the effect's name.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStage.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"

#include <string>

namespace Vyr::Devices {

using namespace Generator;

PixelShaderStage::PixelShaderStage(ShaderStageCompiler& compiler) : AShaderStage(compiler) {
    if (const ADeviceCaps* caps = compiler.Device().Caps()) {
        const ASourceGenerator& generator = *compiler.SourceWriter();
        mDesc.target = InternA(
            ToUtf8(caps->ShaderProfile(generator.Language(), generator.LanguageVersion(), EShaderType::Pixel)
                       .View()));
    }
    mDesc.inputStructName = VYR_NAME_A("fragInS");
}

PixelShaderStage::~PixelShaderStage() = default;

// Takes the whole graph around the root, not just the root's own fragment. A null root, or one
// that belongs to no fragment, leaves the stage as it was.
void PixelShaderStage::Initialize(UStringA* name, OutParameter* root) {
    AFragment* fragment = root ? root->Parent() : nullptr;
    if (!fragment) {
        return;
    }
    if (FragmentGraph* graph = fragment->Parent()) {
        // The fragment may sit in a nested graph. Inputs have to be analysed on the outermost one,
        // so the climb goes on until a graph has no parent.
        while (graph->Parent()) {
            graph = graph->Parent();
        }
        mGraph = graph;
    } else {
        // A fragment outside any graph gets a graph of its own, since Analyze cannot work without
        // one.
        mGraph = new FragmentGraph;
        mGraph->AddGraph(root, false);
    }
    // Reset makes sure that the root set exists, which the lines below rely on. It leaves the name
    // alone, so that is set here.
    mDesc.Reset();
    mDesc.name = name;
    mDesc.roots->Clear();
    mDesc.roots->Add(root);
}

bool PixelShaderStage::Analyze() {
    return mGraph && AnalyzeGraph(mGraph, mDesc);
}

bool PixelShaderStage::AnalyzeAutoInputs(FragmentGraph* graph, SShaderDesc& desc) {
    // With false, an unfed automatic input of a GeomInterpolant is not taken as reading itself: a
    // fragment of the input's name is made to feed it, unlike in the geometry stage.
    return AnalyzeStageAutoInputs(graph, desc, false);
}

bool PixelShaderStage::AnalyzeUnknownSemanticInput(FragmentGraph* graph, InParameter* input,
                                                   SShaderDesc& desc) {
    return AnalyzeNamedUsageInput(graph, input, desc);
}

bool PixelShaderStage::ReadsFromStageBefore(OutParameter* output) {
    // What an interpolant hands on comes from the stage before: nothing upstream of it is written here.
    return IsInterpolant(ShadeOf(output));
}

// Interpolants are written as reads of the stage's input, other fragments go to the base class.
// GLSL built-ins are tried first because they have names of their own and take no prefix.
void PixelShaderStage::EvaluateFragmentParams(OutParameter* output, ShadeFragment* fragment,
                                              SShaderDesc& desc) {
    if (!output || !fragment) {
        return;
    }
    if (!IsInterpolant(fragment)) {
        AShaderStage::EvaluateFragmentParams(output, fragment, desc);
        return;
    }
    const ASourceGenerator& generator = Generator();
    StringBuilderA& out = desc.bodySource;
    if (IsGLSL() && CompilerShared::AppendGLSLBuiltInInput(generator, output, true, out)) {
        return;
    }
    // System inputs keep their bare name. Others read "inputs.A" outside GLSL, a block prefix and
    // "A" from GLSL 3.0 on, and "io_7_A" below that for a fragment with UID 7.
    if (!generator.IsStageSystemInput(output, EShaderType::Pixel)) {
        if (!IsGLSL()) {
            out += "inputs.";
        } else if (generator.LanguageVersion() >= 3.0f) {
            out += InputBlockPrefix(EShaderType::Pixel);
        } else {
            out.Add("io_", std::to_string(fragment->FragmentUID()), "_");
        }
    }
    AppendName(out, output->Name());
}

// Both kinds of interpolant use the ordinary source here, so the fragment itself is not looked at.
UStringA* PixelShaderStage::GetInterpolantSource(ShadeFragment*, SourceImplementation* impl, int index) {
    return impl ? impl->Source(index) : nullptr;
}

bool PixelShaderStage::Compile() {
    // The result check runs only after a successful compile. By then CompileStageRoot has already
    // undone the automatic connections.
    return CompileStageRoot(mDesc) && CompilerShared::TakesPixelResult(mDesc.Root(), mDesc);
}

void PixelShaderStage::EmitInputStructure(StringBuilderA& out) {
    Generator().EmitStructure(mDesc, mDesc.inputStructName, mDesc.inputs, true,
                              ShaderStageCompiler::IncludePlaneClipping(), false, true, false, out,
                              mDesc.errors);
}

void PixelShaderStage::EmitFullSource() {
    OutParameter* root = mDesc.Root();
    // PixelResultSemantic needs a real output, so a missing root passes null here;
    // EmitStageFullSource then returns without writing anything.
    EmitStageFullSource(mDesc, CompilerShared::SectionComment(EShaderType::Pixel),
                        root ? CompilerShared::PixelResultSemantic(Generator(), *root) : nullptr,
                        [this](StringBuilderA& out) { EmitInputStructure(out); });
}

void PixelShaderStage::EmitGlobalSource(StringBuilderA& out) {
    EmitStageGlobalSource(mDesc, out, [this](StringBuilderA& text) { EmitInputStructure(text); });
}

void PixelShaderStage::EmitShaderEntrySource(StringBuilderA& out) {
    // Without a root there is no entry function to name, so no pass is written.
    if (mDesc.Root()) {
        CompilerShared::AppendStagePass(Generator(), CompilerShared::kPixelPass, mDesc, out);
    }
}

} // namespace Vyr::Devices
