// The geometry stage: reads the earlier stage's vertices of one primitive and writes the output structure
// once per vertex of its fragment's in/out structure.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStage.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"

#include <string>

namespace Vyr::Devices {

using namespace Generator;

namespace {

// Null in gives null out, so callers can pass set entries and failed lookups straight through and
// test the result alone.
OutParameter* OutputOf(AParameter* p) {
    return p ? static_cast<OutParameter*>(p->GetInterface(OutParameter::InterfaceID())) : nullptr;
}

// This is how Connect recognises the stream of incoming vertices among the roots: an output of
// type Struct that is flagged in/out. Initialize leaves such outputs untouched for this reason.
bool IsInOutStructure(const AParameter* p) {
    const OutParameter* output = OutputOf(const_cast<AParameter*>(p));
    return output && output->Type() == EType::Struct && output->IsInOutParam();
}

} // namespace

// The target profile depends on the generator's language and version. Without device caps the
// target is left unset.
GeometryShaderStage::GeometryShaderStage(ShaderStageCompiler& compiler) : AShaderStage(compiler) {
    if (const ADeviceCaps* caps = compiler.Device().Caps()) {
        const ASourceGenerator& generator = *compiler.SourceWriter();
        mDesc.target = InternA(ToUtf8(
            caps->ShaderProfile(generator.Language(), generator.LanguageVersion(), EShaderType::Geometry)
                .View()));
    }
    mDesc.inputStructName = VYR_NAME_A("geometryInS");
}

GeometryShaderStage::~GeometryShaderStage() = default;

// Builds the stage graph and takes one root per fragment. An empty or null list returns before
// anything changes, while a failed graph setup leaves mGraph null, which makes Connect and Analyze
// return false.
void GeometryShaderStage::Initialize(UStringA* name, FragmentList* fragments) {
    if (!fragments || fragments->Count() == 0) {
        return;
    }
    mGraph = SetupShaderGraph(fragments);
    if (!mGraph) {
        return;
    }
    // Reset has to come before the roots are added: it creates the root set if there is none and
    // empties it if there is one.
    mDesc.Reset();
    mDesc.name = InternA(std::string(ViewOf(name)) + "_GS");
    // Set again on each run, because EmitStageFullSource clears the name when the stage turns out
    // to have no inputs, and Reset does not restore it.
    mDesc.inputStructName = VYR_NAME_A("geometryInS");
    for (AFragment* fragment : *fragments) {
        OutParameter* output = fragment ? fragment->Output(0) : nullptr;
        // A plain structure is a stage output and is connected as one. An in/out structure stays
        // as it is, since Connect looks for it later.
        if (output && output->Type() == EType::Struct && !output->IsInOutParam()) {
            output = ConnectStageOutputStructure(output, mDesc, *mGraph);
        }
        if (!output) {
            continue;
        }
        // The output is classified for the geometry stage before it becomes a root.
        FragmentInputs::ParseInput(EShaderType::Geometry, output, DeviceClass());
        mDesc.roots->Add(output);
    }
}

// Works backwards from what the next stage reads. Those values are cloned into this stage's graph
// and split into the ones the vertices bring and the ones the roots make, then the output
// structure is built from both. It reads next.Inputs(), so the next stage's inputs must be known
// by then.
bool GeometryShaderStage::Connect(AShaderStage& next, bool nextIsPixel) {
    if (!mGraph) {
        return false;
    }
    // An alias of mDesc.inputs with two roles: first it collects what this stage must write, and
    // at the end it is refilled with what this stage reads.
    AParameterSet& outputs = mDesc.inputs;
    if (!CloneStageOutputs(next.Inputs(), mGraph, outputs)) {
        return false;
    }
    // The rasterizer needs a position even if the pixel stage does not read one. CloneParameter
    // may have added the same output already, hence AddIfUnique.
    if (nextIsPixel) {
        OutParameter* position = StagePosition(mGraph);
        if (!position) {
            return false;
        }
        outputs.AddIfUnique(position);
    }
    OutParameter* stream = nullptr;
    for (AParameter* root : *mDesc.roots) {
        if (IsInOutStructure(root)) {
            stream = OutputOf(root);
            break;
        }
    }
    // Without an in/out structure no output structure is generated here: the roots stay as
    // Initialize left them and the collected outputs stay in mDesc.inputs.
    if (!stream) {
        return true;
    }
    AParameterSet produced;
    for (AParameter* root : *mDesc.roots) {
        CollectStageOutputs(OutputOf(root), &produced, Generator().Language());
    }
    // Values to be fetched from the incoming vertices. What a GeomInterpolant yields is computed
    // in this stage, so it is left out from the start.
    AParameterSet passed;
    for (AParameter* entry : outputs) {
        const OutParameter* output = OutputOf(entry);
        if (!(output && IsKind(output->Parent(), EFragmentType::GeomInterpolant))) {
            passed.Add(entry);
        }
    }
    // A value that the roots make themselves must not also be demanded from the vertices. If a
    // root leaves a varying "A" unconnected and the next stage reads "A" of the same type through
    // a loose input or an interpolant, "A" leaves the passed set. With a different type, or when
    // another kind of fragment owns the entry, it stays.
    for (AParameter* made : produced) {
        AParameter* same = passed[made->Name()];
        if (!same || same->Type() != made->Type()) {
            continue;
        }
        const OutParameter* output = OutputOf(same);
        const AFragment* owner = output ? output->Parent() : nullptr;
        const bool fragmentOutput = output && !IsKind(owner, EFragmentType::Interpolant) &&
                                    !IsKind(owner, EFragmentType::GeomInterpolant);
        if (!fragmentOutput) {
            passed.Remove(same);
        }
    }
    // The text written here is dropped. The call is made for the fragment it returns, whose
    // outputs are the members of one vertex; EmitInputStructure writes the declaration later.
    StringBuilderA scratch;
    AutoPtr<ShadeFragment> vertices = Generator().EmitStructure(
        mDesc, VYR_NAME_A("geometryInS"), passed, true, ShaderStageCompiler::IncludePlaneClipping(), true,
        false, true, scratch, mDesc.errors);
    if (!vertices) {
        ObjModel::Warning(L"Failed to generate the geometry shader's output structure.");
        return false;
    }
    mGraph->AddFragment(vertices);
    AParameterSet written;
    for (AParameter* entry : outputs) {
        // Passed values are replaced by the vertex structure's member of that name, the others go
        // in as they are. The order of outputs is kept.
        OutParameter* member = passed.Contains(entry->Name()) ? vertices->Output(entry->Name()) : nullptr;
        written.Add(member ? member : entry);
    }
    ShadeFragment* structure =
        GenerateShaderOutputStucture(written, mDesc, mGraph, VYR_NAME_A("geometryOutS"));
    if (!structure) {
        ObjModel::Warning(L"Failed to generate the geometry shader's output structure.");
        return false;
    }
    OutParameter* result = structure->Output(VYR_NAME(L"geometryOutS"));
    if (!result) {
        result = structure->Output(0);
    }
    // The order of the roots matters from here on: the output structure is first, where Root()
    // finds it, and the stream is second, where Compile looks for it.
    mGraph->AddGraph(result, false);
    mDesc.roots->Clear();
    mDesc.roots->Add(result);
    // This has to wait until written is filled from outputs. From now on the set names what the
    // earlier stage must supply.
    outputs.Clear();
    outputs.Add(passed);
    mDesc.roots->Add(stream);
    // Ties the vertex structure to the stream, so its members are read from the incoming vertices.
    FragmentGraph::Connect(stream, vertices->Input(0));
    return true;
}

// Runs the shared analysis and then moves the position behind the other inputs: SV_Position, A, B
// becomes A, B, SV_Position. EmitInputStructure takes its members in this order.
bool GeometryShaderStage::Analyze() {
    if (!mGraph || !AnalyzeGraph(mGraph, mDesc)) {
        return false;
    }
    const int position = mDesc.inputs.IndexOfSemantic(VYR_NAME(L"SV_Position"));
    if (position >= 0) {
        // The AutoPtr holds a reference of its own while the parameter is in no set, between
        // RemoveAt and Add.
        AutoPtr<AParameter> moved = mDesc.inputs[position];
        mDesc.inputs.RemoveAt(position);
        mDesc.inputs.Add(moved);
    }
    return true;
}

bool GeometryShaderStage::AnalyzeAutoInputs(FragmentGraph* graph, SShaderDesc& desc) {
    return AnalyzeStageAutoInputs(graph, desc, true);
}

bool GeometryShaderStage::AnalyzeUnknownSemanticInput(FragmentGraph* graph, InParameter* input,
                                                      SShaderDesc& desc) {
    return AnalyzeNamedUsageInput(graph, input, desc);
}

bool GeometryShaderStage::ReadsFromStageBefore(OutParameter* output) {
    return IsInterpolant(ShadeOf(output));
}

// Writes the text by which the body reads an interpolant. Other fragments, GeomInterpolant
// included, take the base class's way.
void GeometryShaderStage::EvaluateFragmentParams(OutParameter* output, ShadeFragment* fragment,
                                                 SShaderDesc& desc) {
    if (!output || !fragment) {
        return;
    }
    if (!IsKind(fragment, EFragmentType::Interpolant)) {
        AShaderStage::EvaluateFragmentParams(output, fragment, desc);
        return;
    }
    const ASourceGenerator& generator = Generator();
    StringBuilderA& out = desc.bodySource;
    // A geometry stage has no window position yet: "SV_Position" is read from its vertices.
    if (IsGLSL() && CompilerShared::AppendGLSLBuiltInInput(generator, output, false, out)) {
        return;
    }
    // Older GLSL has no blocks, so the fragment's UID goes into the name: UID 12 and output "A"
    // give "io_12_A". Otherwise a vertex member is read through the indexed array, and a system
    // input by its bare name.
    if (IsGLSL() && generator.LanguageVersion() < 3.0f) {
        out.Add("io_", std::to_string(fragment->FragmentUID()), "_");
    } else if (IsGLSL()) {
        AddGLSLShaderInPrefix(out);
    } else if (!generator.IsStageSystemInput(output, EShaderType::Geometry)) {
        out += "inputs[i].";
    }
    AppendName(out, output->Name());
}

// A GeomInterpolant is computed here from its alternate source and yields null if it has none;
// other fragments use the ordinary source.
UStringA* GeometryShaderStage::GetInterpolantSource(ShadeFragment* fragment, SourceImplementation* impl,
                                                    int index) {
    if (!fragment || !impl) {
        return nullptr;
    }
    if (fragment->FragmentType() == EFragmentType::GeomInterpolant) {
        return impl->AlternateSourceCount() > 0 ? impl->AlternateSource(index) : nullptr;
    }
    return impl->Source(index);
}

bool GeometryShaderStage::Compile() {
    OutParameter* root = mDesc.Root();
    if (!root) {
        return false;
    }
    // One traversal stamp serves both walks below, so stream and root count as a single traversal.
    const int stamp = FragmentGraph::NextTraversalID();
    bool compiled = true;
    // The stream's code must precede the loop, and the root's code must follow the loop start to
    // land in its body. With an array size of 3 the loop start is emitted for three vertices.
    if (mDesc.roots->Count() > 1) {
        auto* stream = OutputOf((*mDesc.roots)[1]);
        compiled = stream && CompileFragments(stream, nullptr, stamp, mDesc);
        if (compiled) {
            Generator().EmitLoopStart(unsigned(stream->ArraySize()), mDesc.bodySource);
        }
    }
    compiled = compiled && CompileFragments(root, nullptr, stamp, mDesc);
    // Also after a failure: the connections to the auto fragments would otherwise keep them alive.
    DisconnectAutoConnection(mDesc);
    return compiled;
}

void GeometryShaderStage::EmitInputStructure(StringBuilderA& out, bool clipDeclaration) {
    // The primitive itself arrives as the entry's "inputs" array, not as a member of one vertex.
    AParameterSet members;
    for (AParameter* input : mDesc.inputs) {
        if (input->Semantic() != VYR_NAME(L"SV_PATCH")) {
            members.Add(input);
        }
    }
    Generator().EmitStructure(mDesc, mDesc.inputStructName, members, true, clipDeclaration, false, true,
                              false, out, mDesc.errors);
}

void GeometryShaderStage::EmitFullSource() {
    EmitStageFullSource(mDesc, CompilerShared::SectionComment(EShaderType::Geometry), nullptr,
                        [this](StringBuilderA& out) { EmitInputStructure(out, false); });
}

void GeometryShaderStage::EmitGlobalSource(StringBuilderA& out) {
    EmitStageGlobalSource(mDesc, out, [this](StringBuilderA& text) {
        EmitInputStructure(text, ShaderStageCompiler::IncludePlaneClipping());
    });
}

void GeometryShaderStage::EmitShaderEntrySource(StringBuilderA& out) {
    if (!mDesc.Root()) {
        return;
    }
    // With a stream of its own the stage hands its vertices on in a structure of its own.
    CompilerShared::StagePass pass = CompilerShared::kGeometryPass;
    if (mDesc.roots->Count() >= 2) {
        pass.output = "geometryOutS";
    }
    CompilerShared::AppendStagePass(Generator(), pass, mDesc, out);
}

void GeometryShaderStage::AddGLSLShaderInPrefix(StringBuilderA& out) {
    out += InputBlockPrefix(EShaderType::Geometry);
}

void GeometryShaderStage::AddGLSLShaderOutPrefix(StringBuilderA& out) {
    out += OutputBlockPrefix(EShaderType::Geometry);
}

} // namespace Vyr::Devices
