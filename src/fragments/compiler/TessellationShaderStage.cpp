// The tessellation stage: the hull stage hands the control points of a patch on, the domain stage evaluates
// what the next stage reads at the tessellator's location, by the patch functions of the fragment library.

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
#include <utility>

namespace Vyr::Devices {

using namespace Generator;

namespace {

// Builds the hull and domain parts of a tessellated effect and joins their text. Initialize makes
// a graph for each part; Connect works back from the next stage, fixing the domain outputs and
// then what the hull must pass on; Analyze finishes the hull graph, and Compile walks both graphs
// and merges what they declare. The emitting methods come after that. mHullDesc and mDomainDesc
// hold the parts and mDesc what they share, while mCurrentStage tells the overridden methods which
// part Compile is in.
OutParameter* OutputOf(AParameter* p) {
    return p ? static_cast<OutParameter*>(p->GetInterface(OutParameter::InterfaceID())) : nullptr;
}

InParameter* InputOf(AParameter* p) {
    return p ? static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID())) : nullptr;
}

using CompilerShared::PatchName;

const PatchName* FindPatchName(UString* name, bool pnMode) {
    return CompilerShared::FindPatchName(ViewOf(name), pnMode);
}

/// Whether the domain stage computes an input of this name itself from the patch.
bool IsPatchValue(UString* name) {
    return CompilerShared::IsPatchValueName(ViewOf(name), true);
}

// Names and semantics are interned, so comparing pointers compares text. In GLSL,
// EvaluateFragmentParams gives such inputs no argument.
bool IsPatchSystemInput(const AParameter* p) {
    const UString* semantic = p->Semantic();
    return semantic == VYR_NAME(L"SV_PATCH") || semantic == VYR_NAME(L"SV_DomainLocation") ||
           semantic == VYR_NAME(L"SV_OutputControlPointID") || semantic == VYR_NAME(L"SV_PrimitiveID") ||
           p->Name() == VYR_NAME(L"patchConstants");
}

// The fallback stands in both for a missing parameter and for one without text.
std::string AttributeText(const AParameter* p, const char* fallback) {
    const KString* text = p ? p->AsString() : nullptr;
    return text ? ToUtf8(text->View()) : std::string(fallback);
}

int AttributeInt(const AParameter* p, int fallback) {
    if (!p) {
        return fallback;
    }
    switch (p->Type()) {
        // Truncates toward zero, so 7.9 becomes 7.
        case EType::Float: return int(p->AsFloat());
        case EType::Int: return p->AsInt();
        default: return fallback;
    }
}

// Copies nothing: it removes from `from` each parameter whose name is not in `kept`. Going
// backwards keeps the indices still to come valid after a removal.
void CopyKept(AParameterSet& from, const AParameterSet& kept) {
    for (int i = from.Count() - 1; i >= 0; --i) {
        if (!kept.Contains(from[i]->Name())) {
            from.RemoveAt(i);
        }
    }
}

void KeepListed(UStringAList& from, const UStringAList& kept) {
    for (int i = from.Count() - 1; i >= 0; --i) {
        if (!kept.Contains(from[i])) {
            from.RemoveAt(i);
        }
    }
}

void AddUnique(UStringAList& to, const UStringAList& from) {
    for (UStringA* text : from) {
        if (text && !to.Contains(text)) {
            to.Add(text);
        }
    }
}

// Null without device caps. Otherwise the source writer is dereferenced, so the compiler must have
// one before this stage is constructed.
UStringA* Profile(ShaderStageCompiler& compiler, EShaderType stage) {
    const ADeviceCaps* caps = compiler.Device().Caps();
    if (!caps) {
        return nullptr;
    }
    const ASourceGenerator& generator = *compiler.SourceWriter();
    return InternA(
        ToUtf8(caps->ShaderProfile(generator.Language(), generator.LanguageVersion(), stage).View()));
}

} // namespace

TessellationShaderStage::TessellationShaderStage(ShaderStageCompiler& compiler) : AShaderStage(compiler) {
    mHullDesc.target = Profile(compiler, EShaderType::Hull);
    mDomainDesc.target = Profile(compiler, EShaderType::Domain);
    mHullDesc.inputStructName = VYR_NAME_A("vertOutS");
    mDomainDesc.inputStructName = VYR_NAME_A("hullConstantsOutS");
}

TessellationShaderStage::~TessellationShaderStage() = default;

// Starts over for a new pair of fragment lists. With either list missing nothing is changed; if a
// graph cannot be set up it returns early and leaves that graph null, which Connect then refuses.
void TessellationShaderStage::Initialize(UStringA* name, FragmentList* domainFragments,
                                         FragmentList* hullFragments) {
    if (!domainFragments || !hullFragments) {
        return;
    }
    mCurrentStage = EShaderType::Unknown;
    mHullDesc.Reset();
    mDomainDesc.Reset();
    mDesc.Reset();
    const std::string base(ViewOf(name));
    // A name "Water" gives "Water_DS", "Water_HS" and "Water_DS&HS".
    mDomainDesc.name = InternA(base + "_DS");
    mHullDesc.name = InternA(base + "_HS");
    mDesc.name = InternA(base + "_DS&HS");
    mDomainGraph = SetupShaderGraph(domainFragments);
    if (!mDomainGraph) {
        return;
    }
    mHullGraph = SetupShaderGraph(hullFragments);
    if (!mHullGraph) {
        return;
    }
    for (AFragment* fragment : *domainFragments) {
        OutParameter* output = fragment ? fragment->Output(0) : nullptr;
        if (output && output->Type() == EType::Struct) {
            output = ConnectStageOutputStructure(output, mDomainDesc, *mDomainGraph);
        }
        if (output) {
            FragmentInputs::ParseInput(EShaderType::Domain, output, DeviceClass());
            mDomainDesc.roots->Add(output);
        }
    }
    for (AFragment* fragment : *hullFragments) {
        OutParameter* output = fragment ? fragment->Output(0) : nullptr;
        if (output && output->Type() == EType::Struct) {
            // Remembered because its array size is the number of control points; with several
            // structures the last one counts.
            mHullStructure = fragment;
            output = ConnectStageOutputStructure(output, mHullDesc, *mHullGraph);
        }
        if (output) {
            FragmentInputs::ParseInput(EShaderType::Hull, output, DeviceClass());
            mHullDesc.roots->Add(output);
        }
    }
}

int TessellationShaderStage::ControlPointCount() const {
    const OutParameter* patch = mHullStructure ? mHullStructure->Output(0) : nullptr;
    return patch ? patch->ArraySize() : 0;
}

AParameter* TessellationShaderStage::HullAttribute(const wchar_t* semantic) const {
    const AParameterSet& inputs = const_cast<SShaderDesc&>(mHullDesc).inputs;
    return inputs[inputs.IndexOfSemantic(Intern(semantic))];
}

// An explicit `domain` attribute decides, and only "tri" means triangles. Without one the patch
// size does: for a limit of 3, three control points are triangles and four are quads, and a
// missing patch counts as triangles.
bool TessellationShaderStage::TriangleDomain(int maxTriangleCount) const {
    if (const AParameter* domain = HullAttribute(L"domain")) {
        return AttributeText(domain, "") == "tri";
    }
    const OutParameter* patch = mHullStructure ? mHullStructure->Output(0) : nullptr;
    return !patch || patch->ArraySize() <= maxTriangleCount;
}

// Turns one input of the next stage into an output of the domain stage. Names known to the patch
// functions are replaced by their domain form or their triangle or quad form, other inputs are
// taken over by name, and an output gets a copy of its fragment. Anything else fails.
bool TessellationShaderStage::AddDomainOutput(AParameter* p, bool triangles, bool pnMode) {
    AutoPtr<AParameter> made;
    UString* domainName = FragmentInputs::FindDomainInputName(p->Name());
    // Looked up only if the first search fails, so where domainName is null the row is set.
    const PatchName* row = domainName ? nullptr : FindPatchName(p->Name(), pnMode);
    if (domainName || row) {
        if (!domainName) {
            domainName = Intern(triangles ? row->triangle : row->quad);
        }
        made = new InParameter(domainName, p->Type());
        made->Semantic(CompilerShared::PatchValueSemantic(p->Name()));
    } else if (InputOf(p)) {
        made = new InParameter(p->Name(), p->Type());
        made->Semantic(p->Semantic());
    } else if (OutParameter* output = OutputOf(p)) {
        // The patch inputs are renamed on a copy, so the fragment of the next stage keeps its own
        // names.
        const AutoPtr<AFragment> copy = CompilerShared::CopyOutputFragment(*output, *mDomainGraph);
        if (!copy) {
            return false;
        }
        OutParameter* result = copy->Output(0);
        RenamePatchInputs(result, triangles);
        made = result;
    } else {
        return false;
    }
    made->IsVaryingInput(true);
    // The mark is carried over, so a value that is only required does not turn into an ordinary
    // one on the way upstream.
    if (IsRequirementOnly(p)) {
        made->SetFlags(AParameter::FlagRequirementOnly, true);
    }
    mDomainDesc.inputs.Add(made);
    return true;
}

// Must follow Initialize and precede Analyze and Compile, since it sets both roots. The demand
// runs upstream: inputs of the next stage, domain outputs, domain inputs, hull outputs.
bool TessellationShaderStage::Connect(AShaderStage& next, bool nextIsPixel) {
    if (!mDomainGraph || !mHullGraph || !mHullStructure) {
        return false;
    }
    const bool triangles = ControlPointCount() == 3;
    const AFragment* domainRoot = mDomainGraph->RootFragment();
    const bool pnMode = domainRoot && domainRoot->Name() == VYR_NAME(L"PNDomainShader");
    // The rasterizer ahead of a pixel stage needs a position even if the pixel shader reads none;
    // any other stage gets one only if it asks by semantic.
    const bool needsPosition = nextIsPixel || next.Inputs().IndexOfSemantic(VYR_NAME(L"SV_Position")) >= 0;

    // Borrowed to gather the domain stage's outputs. It is cleared again further down, before
    // AnalyzeGraph fills it with what the domain stage reads.
    mDomainDesc.inputs.Clear();
    for (AParameter* p : next.Inputs()) {
        // Non-varying inputs and system values are not handed from stage to stage, so the domain
        // stage need not write them.
        if (!p->IsVaryingInput() || Generator().IsSystemValueInput(p)) {
            continue;
        }
        if (!AddDomainOutput(p, triangles, pnMode)) {
            return false;
        }
    }
    if (needsPosition) {
        OutParameter* position = StagePosition(mDomainGraph);
        if (!position) {
            return false;
        }
        RenamePatchInputs(position, triangles);
        mDomainDesc.inputs.AddIfUnique(position);
    }

    AParameterSet outputs;
    outputs.Add(mDomainDesc.inputs);
    if (!RootOutputStructure(outputs, mDomainDesc, mDomainGraph, VYR_NAME_A("domainOutS"),
                             VYR_NAME(L"domainOutS"),
                             L"Failed to generate the domain shader's output structure.")) {
        return false;
    }
    // The graph's first output is now the structure made by the call above, so the root cannot be
    // set any earlier.
    mDomainDesc.SetRoot(mDomainGraph->Output(0));
    mDomainDesc.inputs.Clear();

    if (!AnalyzeGraph(mDomainGraph, mDomainDesc)) {
        ObjModel::Warning(L"Failed to analyze the domain shader graph.");
        return false;
    }
    AParameterSet& read = mDomainDesc.inputs;
    // What is left must come from the hull stage. Values the domain stage computes from the patch
    // are taken out, and outside GLSL the patch constant parameter too. Running backwards keeps
    // the remaining indices valid.
    for (int i = read.Count() - 1; i >= 0; --i) {
        if (IsPatchValue(read[i]->Name()) ||
            (!IsGLSL() && read[i]->Semantic() == VYR_NAME(L"patchConstantParam"))) {
            read.RemoveAt(i);
        }
    }

    AParameterSet hullOutputs;
    if (!CloneStageOutputs(read, mHullGraph, hullOutputs, VYR_NAME(L"patchConstants")) ||
        !RootOutputStructure(hullOutputs, mHullDesc, mHullGraph, VYR_NAME_A("hullOutS"),
                             VYR_NAME(L"hullOutS"),
                             L"Failed to generate the hull constant shader's output structure.")) {
        return false;
    }
    mHullDesc.SetRoot(mHullGraph->Output(0));
    return true;
}

// Only the hull graph is left to do; Connect has analyzed the domain graph to learn its inputs.
bool TessellationShaderStage::Analyze() {
    return mHullGraph && AnalyzeGraph(mHullGraph, mHullDesc);
}

// Needs the roots set by Connect. Each part is walked with a fresh traversal ID, so outputs tagged
// in the domain walk do not count as written in the hull walk.
bool TessellationShaderStage::Compile() {
    OutParameter* domainRoot = mDomainDesc.Root();
    OutParameter* hullRoot = mHullDesc.Root();
    if (!domainRoot || !hullRoot) {
        return false;
    }
    // Set before the walk, which goes by it when it picks source texts, arguments and GLSL
    // prefixes.
    mCurrentStage = EShaderType::Domain;
    bool compiled = CompileFragments(domainRoot, nullptr, FragmentGraph::NextTraversalID(), mDomainDesc);
    // Also after a failure: the connections to the auto fragments would otherwise keep them alive.
    DisconnectAutoConnection(mDomainDesc);
    if (!compiled) {
        mCurrentStage = EShaderType::Unknown;
        ObjModel::Warning(L"Failed to compile domain shader.");
        return false;
    }
    mCurrentStage = EShaderType::Hull;
    compiled = CompileFragments(hullRoot, nullptr, FragmentGraph::NextTraversalID(), mHullDesc);
    DisconnectAutoConnection(mHullDesc);
    mCurrentStage = EShaderType::Unknown;
    if (!compiled) {
        ObjModel::Warning(L"Failed to compile hull shader.");
        return false;
    }
    CombineSource();
    return true;
}

void TessellationShaderStage::CombineSource() {
    // The hull part comes first, so of two globals with the same name the hull's is listed.
    for (const SShaderDesc* part : {&mHullDesc, &mDomainDesc}) {
        for (AParameter* global : part->globals) {
            if (!mDesc.globals.Contains(global->Name())) {
                mDesc.globals.Add(global);
            }
        }
    }
    AddUnique(mDesc.declarations, mHullDesc.declarations);
    AddUnique(mDesc.declarations, mDomainDesc.declarations);
    AddUnique(mDesc.subroutines, mHullDesc.subroutines);
    AddUnique(mDesc.subroutines, mDomainDesc.subroutines);
}

void TessellationShaderStage::ClearErrors() {
    mDesc.errors.Clear();
    mDomainDesc.errors.Clear();
    mHullDesc.errors.Clear();
}

void TessellationShaderStage::ClearFullSource() {
    mDesc.fullSource.Clear();
    mDomainDesc.fullSource.Clear();
    mHullDesc.fullSource.Clear();
}

// Joins the parts, hull text before domain text. Without both roots the result is empty. Outside
// GLSL the shared header, declarations and globals are written once ahead of both.
void TessellationShaderStage::EmitFullSource() {
    mDesc.fullSource.Clear();
    if (!mHullDesc.Root() || !mDomainDesc.Root()) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    if (!IsGLSL()) {
        generator.EmitSourceHeader(mDesc, nullptr, mDesc.fullSource);
        generator.EmitDeclarations(mDesc, mDesc.fullSource);
        generator.EmitGlobals(mDesc, mDesc.fullSource, mDesc.errors);
    } else {
        mDesc.headerSource += "#version 410\r\n";
        mDesc.headerSource += mHullDesc.headerSource.View();
        mDesc.headerSource += "\r\n";
        mDesc.headerSource += mDomainDesc.headerSource.View();
    }
    // A subroutine that has been taken off the combined list since CombineSource is dropped from
    // the parts as well, as each part writes its own subroutines.
    KeepListed(mHullDesc.subroutines, mDesc.subroutines);
    KeepListed(mDomainDesc.subroutines, mDesc.subroutines);
    EmitDomainFullSource();
    EmitHullFullSource();
    mDesc.fullSource += mHullDesc.fullSource.View();
    mDesc.fullSource += "\r\n";
    mDesc.fullSource += mDomainDesc.fullSource.View();
    // Collected last, because emitting the parts can add errors of its own.
    mDesc.errors += mHullDesc.errors.View();
    mDesc.errors += mDomainDesc.errors.View();
}

void TessellationShaderStage::EmitDomainAttribute(StringBuilderA& out) const {
    // With no attribute, a patch of 4 control points writes [domain("quad")].
    out.Add("[domain(\"", TriangleDomain(3) ? "tri" : "quad", "\")]\r\n");
}

void TessellationShaderStage::EmitHullFullSource() {
    StringBuilderA& out = mHullDesc.fullSource;
    out.Clear();
    OutParameter* root = mHullDesc.Root();
    if (!root) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    if (IsGLSL()) {
        const AParameter* domain = HullAttribute(L"domain");
        // An explicit domain decides here too; otherwise more than three control points mean a
        // quad, so a patch of 4 writes "patchsize 4".
        const bool quads = domain ? AttributeText(domain, "") != "tri" : ControlPointCount() > 3;
        out.Add("\r\npatchsize ", quads ? "4" : "3", "\r\n");
    }
    generator.EmitSourceHeader(mHullDesc, nullptr, out);
    generator.EmitSubroutines(mHullDesc, out);
    out += CompilerShared::SectionComment(EShaderType::Hull);
    if (!IsGLSL()) {
        // Has no default, unlike the partitioning, factor and topology: it stays empty unless the
        // fragments give a value.
        std::optional<std::string> reduction;
        if (const AParameter* inside = HullAttribute(L"insidereduction")) {
            reduction = AttributeText(inside, "");
        }
        CompilerShared::AppendHullAttributes(
            out, {.triangles = TriangleDomain(3),
                  .partitioning = AttributeText(HullAttribute(L"partitioning"), "integer"),
                  .maxTessFactor = AttributeInt(HullAttribute(L"maxtessfactor"), 64),
                  .outputTopology = AttributeText(HullAttribute(L"outputtopology"), "triangle_cw"),
                  .insideReduction = reduction,
                  .controlPoints = ControlPointCount(),
                  .hull = mHullStructure->Name()});
    }
    // The attributes written above belong to the entry function, so its head has to follow them
    // directly.
    generator.EmitEntryHead(mHullDesc, EShaderType::Hull, root, nullptr, out);
    generator.EmitConstants(mHullDesc, out, mHullDesc.errors);
    CompilerShared::AppendEntryBody(generator, mHullDesc, EShaderType::Hull, root, out);
    generator.EmitSourceFooter(mHullDesc, nullptr, out);
}

void TessellationShaderStage::EmitDomainFullSource() {
    StringBuilderA& out = mDomainDesc.fullSource;
    out.Clear();
    OutParameter* root = mDomainDesc.Root();
    if (!root) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    if (IsGLSL() && TriangleDomain(3)) {
        out += "tesparams (triangles, equal_spacing, ccw);\r\n";
    }
    generator.EmitSourceHeader(mDomainDesc, nullptr, out);
    generator.EmitSubroutines(mDomainDesc, out);
    out += CompilerShared::SectionComment(EShaderType::Domain);
    if (!IsGLSL()) {
        EmitDomainAttribute(out);
    }
    generator.EmitEntryHead(mDomainDesc, EShaderType::Domain, root, nullptr, out);
    generator.EmitConstants(mDomainDesc, out, mDomainDesc.errors);
    if (!IsGLSL()) {
        CompilerShared::AppendPatchArrays(mDomainDesc, out);
    }
    CompilerShared::AppendEntryBody(generator, mDomainDesc, EShaderType::Domain, root, out);
    generator.EmitSourceFooter(mDomainDesc, nullptr, out);
}

void TessellationShaderStage::EmitGlobalSource(StringBuilderA& out) {
    if (!mHullDesc.Root() || !mDomainDesc.Root()) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    generator.EmitDeclarations(mDesc, out);
    // Both lists are cut down to the combined one first, so a global removed there is not written
    // by either part.
    CopyKept(mHullDesc.globals, mDesc.globals);
    CopyKept(mDomainDesc.globals, mDesc.globals);
    generator.EmitGlobals(mDomainDesc, out, mDomainDesc.errors);
    generator.EmitGlobals(mHullDesc, out, mHullDesc.errors);
}

void TessellationShaderStage::EmitShaderEntrySource(StringBuilderA& out) {
    if (!mHullDesc.Root() || !mDomainDesc.Root()) {
        return;
    }
    CompilerShared::AppendStagePass(Generator(), CompilerShared::kHullPass, mHullDesc, out);
    CompilerShared::AppendStagePass(Generator(), CompilerShared::kDomainPass, mDomainDesc, out);
}

// Adds nothing while mCurrentStage is Unknown, that is, outside Compile's two walks.
void TessellationShaderStage::AddGLSLShaderInPrefix(StringBuilderA& out) {
    if (mCurrentStage == EShaderType::Hull || mCurrentStage == EShaderType::Domain) {
        out += InputBlockPrefix(mCurrentStage);
    }
}

void TessellationShaderStage::AddGLSLShaderOutPrefix(StringBuilderA& out) {
    if (mCurrentStage == EShaderType::Hull || mCurrentStage == EShaderType::Domain) {
        out += OutputBlockPrefix(mCurrentStage);
    }
}

// In the domain stage an interpolant is evaluated over the patch, which its alternate source does.
// Without one the result is null, and EvaluateFragment then writes no statement for the fragment.
UStringA* TessellationShaderStage::GetInterpolantSource(ShadeFragment* fragment, SourceImplementation* impl,
                                                        int index) {
    if (!fragment || !impl) {
        return nullptr;
    }
    if (mCurrentStage == EShaderType::Domain && fragment->FragmentType() == EFragmentType::Interpolant) {
        return impl->AlternateSourceCount() > 0 ? impl->AlternateSource(index) : nullptr;
    }
    return impl->Source(index);
}

// Departs from the base method where the two parts need it: in GLSL the system inputs of a patch
// get no argument and block members get a prefix, and outside the domain stage an interpolant may
// take just its first value.
void TessellationShaderStage::EvaluateFragmentParams(OutParameter* output, ShadeFragment* fragment,
                                                     SShaderDesc& desc) {
    if (!output || !fragment) {
        return;
    }
    if (output->IsAliasParameter()) {
        AShaderStage::EvaluateFragmentParams(output, fragment, desc);
        return;
    }
    const ASourceGenerator& generator = Generator();
    const bool interpolant = IsKind(fragment, EFragmentType::Interpolant);
    // The domain stage calls an interpolant's alternate source, which takes all of the fragment's inputs;
    // elsewhere the source takes the one value computed earlier.
    const bool firstOnly = interpolant && mCurrentStage != EShaderType::Domain &&
                           output->Semantic() != VYR_NAME(L"SV_Position") &&
                           output->Name() != VYR_NAME(L"Pt");
    const bool blocks = IsGLSL() && WritesBlocks(generator.LanguageVersion());
    OutParameter* root = desc.Root();
    const AFragment* rootOwner = root ? root->Parent() : nullptr;
    bool first = true;
    for (int i = 0; i < fragment->InputCount(); ++i) {
        InParameter* input = fragment->Input(i);
        if (!input || IsRequirementOnly(input) || input->Semantic() == VYR_NAME(L"patchConstantParam") ||
            (IsGLSL() && IsPatchSystemInput(input))) {
            continue;
        }
        if (input->Type() != EType::Undefined) {
            StringBuilderA argument;
            if (blocks && input->Semantic() != VYR_NAME(L"SV_Position")) {
                // An unfed input may stand for an input of the enclosing graph under the same
                // name; the prefix is chosen for that one, while the argument itself is still
                // written for `input`.
                InParameter* standing = input;
                AFragment* graph = fragment->Parent();
                if (!input->Connection() && !interpolant && graph) {
                    InParameter* outer = graph->Input(input->Name());
                    if (outer && outer != input) {
                        standing = outer;
                    }
                }
                // An input of the root structure has been written to the output block, so it is
                // read back from there; an unfed varying input comes from the input block.
                if (rootOwner && rootOwner->Input(standing->Name()) == standing) {
                    AddGLSLShaderOutPrefix(argument);
                } else if (!standing->Connection() && standing->IsVaryingInput()) {
                    AddGLSLShaderInPrefix(argument);
                }
            }
            CompilerShared::AppendArgument(generator, input, argument, first, desc);
        }
        if (input->Connection()) {
            desc.releaseLocal(input->Connection());
        }
        // `first` turns false with the first argument written, so inputs skipped before it do not
        // count.
        if (firstOnly && !first) {
            break;
        }
    }
    if (output->IsInOutParam() && !IsGLSL()) {
        CompilerShared::AppendOutputArguments(generator, *fragment, nullptr, first, desc);
    }
}

} // namespace Vyr::Devices
