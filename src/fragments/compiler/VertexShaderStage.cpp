// The vertex stage: hands on what the next stage reads, writes the position, and derives the vertex format.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/buffers/VertexFormat.h"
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
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <string>

namespace Vyr::Devices {

using namespace Generator;

namespace {

UStringA* Profile(ShaderStageCompiler& compiler, EShaderType stage) {
    const ADeviceCaps* caps = compiler.Device().Caps();
    const ASourceGenerator& generator = *compiler.SourceWriter();
    return caps ? InternA(ToUtf8(
                      caps->ShaderProfile(generator.Language(), generator.LanguageVersion(), stage).View()))
                : nullptr;
}

} // namespace

VertexShaderStage::VertexShaderStage(ShaderStageCompiler& compiler) : AShaderStage(compiler) {
    mDesc.target = Profile(compiler, EShaderType::Vertex);
    mDesc.inputStructName = VYR_NAME_A("vertexInS");
}

VertexShaderStage::~VertexShaderStage() = default;

void VertexShaderStage::Initialize(UStringA* name, FragmentList* fragments) {
    if (!fragments || fragments->Count() == 0) {
        mGraph = new FragmentGraph;
    } else {
        mGraph = SetupShaderGraph(fragments);
        if (!mGraph) {
            return;
        }
    }
    mDesc.Reset();
    mDesc.name = InternA(std::string(ViewOf(name)) + "_VS");
    if (fragments) {
        for (AFragment* fragment : *fragments) {
            OutParameter* output = fragment ? fragment->Output(0) : nullptr;
            if (output && output->Type() == EType::Struct) {
                output = ConnectStageOutputStructure(output, mDesc, *mGraph);
            }
            if (!output) {
                continue;
            }
            FragmentInputs::ParseInput(EShaderType::Vertex, output, DeviceClass());
            mDesc.roots->Add(output);
        }
    }
    mRequiredVertexFormat = nullptr;
}

bool VertexShaderStage::Connect(AShaderStage& next, bool nextIsPixel) {
    if (!mGraph) {
        return false;
    }
    AParameterSet& outputs = mDesc.inputs;
    if (!CloneStageOutputs(next.Inputs(), mGraph, outputs)) {
        return false;
    }
    if (nextIsPixel) {
        OutParameter* position = StagePosition(mGraph);
        if (!position) {
            return false;
        }
        // Added as it is, where the geometry stage adds it only once: each keeps the outputs it has made.
        outputs.Add(position);
    }
    if (mCompiler.UseInstanceDraw()) {
        AddInstanceFragments(outputs);
    }
    if (!RootOutputStructure(outputs, mDesc, mGraph, VYR_NAME_A("vertOutS"), VYR_NAME(L"vertOutS"),
                             L"Failed to generate the vertex shader's output structure.")) {
        return false;
    }
    outputs.Clear();
    mDesc.roots->Clear();
    mDesc.roots->Add(mGraph->Output(0));
    return true;
}

void VertexShaderStage::AddInstanceFragments(AParameterSet& outputs) {
    AFragment* position = mCompiler.GeneratePositionInstanceFragment();
    if (!position) {
        return;
    }
    AutoPtr<AFragment> hold = position;
    mGraph->AddFragment(position);
    CompilerShared::WireInstancedPosition(*position, *mGraph, outputs);
    AutoPtr<AFragment> normal = mCompiler.GenerateNormalInstanceFragment();
    if (!normal) {
        return;
    }
    mGraph->AddFragment(normal);
    CompilerShared::WireInstancedNormal(*normal, outputs, [this](InParameter* input) {
        mCompiler.SpliceInstancedVectorFragment(mGraph, input);
    });
}

bool VertexShaderStage::Analyze() {
    if (!mGraph) {
        return false;
    }
    if (!AnalyzeGraph(mGraph, mDesc)) {
        ObjModel::Warning(L"Failed to analyze the vertex shader graph.");
        return false;
    }
    mRequiredVertexFormat = GetVertexFormat();
    return mRequiredVertexFormat != nullptr;
}

AVertexFormat* VertexShaderStage::GetRequiredVertexFormat() {
    if (!mRequiredVertexFormat) {
        mRequiredVertexFormat = GetVertexFormat();
    }
    return mRequiredVertexFormat;
}

ReturnPtr<AVertexFormat> VertexShaderStage::GetVertexFormat() {
    return CompilerShared::DeriveVertexFormat(mDesc.inputs, mCompiler.Device(), Generator(),
                                              {.instanceRowsAtTop = true, .systemInputsLast = false});
}

bool VertexShaderStage::Compile() {
    return CompileStageRoot(mDesc);
}

void VertexShaderStage::EmitInputStructure(StringBuilderA& out) {
    Generator().EmitStructure(mDesc, mDesc.inputStructName, mDesc.inputs, true, false, false, true, false,
                              out, mDesc.errors);
}

void VertexShaderStage::EmitFullSource() {
    EmitStageFullSource(mDesc, CompilerShared::SectionComment(EShaderType::Vertex), nullptr,
                        [this](StringBuilderA& out) { EmitInputStructure(out); });
}

void VertexShaderStage::EmitGlobalSource(StringBuilderA& out) {
    EmitStageGlobalSource(mDesc, out, [this](StringBuilderA& text) { EmitInputStructure(text); });
}

void VertexShaderStage::EmitShaderEntrySource(StringBuilderA& out) {
    if (mDesc.Root()) {
        CompilerShared::AppendStagePass(Generator(), CompilerShared::kVertexPass, mDesc, out);
    }
}

void VertexShaderStage::AddGLSLShaderOutPrefix(StringBuilderA& out) {
    out += OutputBlockPrefix(EShaderType::Vertex);
}

UStringA* VertexShaderStage::GetInterpolantSource(ShadeFragment* fragment, SourceImplementation* impl,
                                                  int index) {
    if (!fragment || !impl) {
        return nullptr;
    }
    if (fragment->FragmentType() == EFragmentType::Interpolant) {
        return impl->AlternateSourceCount() > 0 ? impl->AlternateSource(index) : nullptr;
    }
    return impl->Source(index);
}

} // namespace Vyr::Devices
