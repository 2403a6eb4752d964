// The single-pass compiler's pipeline: the pixel stage from the root, then each stage that the pixel stage's
// walk found, backwards to the vertex stage and its format; the structures between them, the pruning of
// what two stages would declare twice, and the emission of every stage's text.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStage.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <array>
#include <string>

namespace Vyr::Devices {

using namespace Generator;

namespace {

/// The pixel stage reads its inputs through "fragInS" when the generator takes input structures.
constexpr bool kUseCreatedV2F = true;

// Joins name and suffix and interns the result, so a run named "Fog" gives its geometry stage the
// name "Fog_GS" and its vertex stage "Fog_VS".
UStringA* Suffixed(UStringA* name, const char* suffix) {
    return InternA(std::string(ViewOf(name)) + suffix);
}

/// Makes the structure `structName`, which hands the inputs of `desc` on to the next stage, the root of
/// `desc` through its output `member`; null, with the error, when it cannot be made.
OutParameter* RootOnOutputStructure(FragmentCompiler& compiler, SShaderDesc& desc, FragmentGraph* graph,
                                    UStringA* structName, UString* member) {
    // A structure that cannot be made and one that lacks the output `member` end in the same
    // error, and both leave the root of `desc` as it was. Callers therefore have one null to test.
    AutoPtr<ShadeFragment> structure =
        compiler.generateShaderOutputStucture(desc.inputs, desc, graph, structName);
    OutParameter* output = structure ? structure->Output(member) : nullptr;
    if (!output) {
        desc.errors.Add("the structure ", ViewOf(structName), " cannot be made\r\n");
        return nullptr;
    }
    desc.SetRoot(output);
    return output;
}

/// A stage's record begun afresh for `root` under `name`.
SShaderDesc& Restart(SShaderDesc& desc, OutParameter* root, UStringA* name) {
    // The reset comes before the root and the name are set, or it could wipe them. Whatever a
    // phase adds to the record, such as an input structure name, must likewise follow this call.
    desc.Reset();
    desc.SetRoot(root);
    desc.name = name;
    return desc;
}

} // namespace

// State of one CompileShader run, handed by reference from phase to phase as the stages are
// compiled from the pixel stage back to the vertex stage.
struct FragmentCompiler::Pipeline {
    // The outermost graph around the root, or a new one made for the run. Fragments that the
    // phases create are added here.
    AutoPtr<FragmentGraph> graph;
    UStringA* name = nullptr;
    // Reaches only the pixel stage's emission; the other stages are emitted without it.
    bool fullEffect = false;
    /// What the stage compiled last needs from the one before it.
    AParameterSet* required = nullptr;
    // Null until PositionOutput first succeeds. Later phases read a set pointer as the sign that a
    // stage further down has already asked for the position, and then do not add it again.
    AFragment* position = nullptr;
};

// A pixel root drives the whole pipeline, while a vertex, geometry, hull or domain root compiles
// that stage alone. Other types return false without recording an error.
bool FragmentCompiler::CompileShader(EShaderType type, bool fullEffect, UStringA* name, OutParameter* root) {
    Pipeline run;
    run.name = name;
    run.fullEffect = fullEffect;
    AFragment* owner = root ? root->Parent() : nullptr;
    if (FragmentGraph* outer = OutermostOf(owner)) {
        // A root that already lies in a graph is compiled in that graph, so what the phases add
        // and connect lands in the caller's graph and not in a copy.
        run.graph = outer;
    } else {
        run.graph = new FragmentGraph;
        if (root) {
            run.graph->AddGraph(root, false);
        }
    }
    // Cleared first, so that a failed run does not leave the last run's format behind.
    // GetRequiredVertexFormat also relies on the null to see that a single-stage run derived none.
    mRequiredVertexFormat = nullptr;
    bool compiled = false;
    switch (type) {
        case EShaderType::Pixel:
            mPixelDesc.Reset();
            mPixelDesc.SetRoot(root);
            mPixelDesc.name = name;
            // The result is taken from the pixel record only once every phase has succeeded; the
            // short circuit keeps TakesPixelResult away from a half-built record.
            compiled = CompilePipeline(run) && CompilerShared::TakesPixelResult(root, mPixelDesc);
            break;
        case EShaderType::Vertex:
        case EShaderType::Geometry:
        case EShaderType::Hull:
        case EShaderType::Domain: compiled = CompileSingleStage(*DescOf(type), name, root); break;
        default: break;
    }
    // Reached on success and on failure alike, since the cases leave by break. A set vector
    // generator has its input renamed during a splice, and the record of that is handed back here
    // before the next run.
    CompilerShared::RestoreSplice(mSplicedVector);
    return compiled;
}

// Walks from the given root and emits at once: no position is added, no structure is made between
// stages, and neither pruning nor the common GLSL header takes place.
bool FragmentCompiler::CompileSingleStage(SShaderDesc& desc, UStringA* name, OutParameter* root) {
    // Restarted before the root is tested, so that the error for a null root is written into the
    // fresh record.
    Restart(desc, root, name);
    if (!root) {
        return Fail(desc, "no root to compile");
    }
    if (!compileFragments(root, FragmentGraph::NextTraversalID(), desc)) {
        return false;
    }
    emitFullSource(desc, false);
    return true;
}

// Compiles one stage from the root in its record, then unhooks the fragments that the walk made
// for its inputs. The next stage walks the same graph and must make its own, for the same input
// may be computed differently there.
bool FragmentCompiler::StageStep(SShaderDesc& desc) {
    // Each step takes a new stamp; with the old one, outputs that an earlier stage reached would
    // count as done and get no statement in this stage.
    const int stamp = FragmentGraph::NextTraversalID();
    OutParameter* root = desc.Root();
    const bool compiled = root ? compileFragments(root, stamp, desc) : Fail(desc, "the stage has no root");
    // Runs even after a failed walk, so the connections made on the way do not stay in the graph.
    // The result is returned only afterwards.
    for (int i = desc.generatedInputs.Count() - 1; i >= 0; --i) {
        OutParameter* output = AsOutput(desc.generatedInputs[i]);
        if (!output) {
            continue;
        }
        if (desc.type == EShaderType::Pixel) {
            FragmentGraph::Disconnect(output);
            continue;
        }
        // Each consumer lets go of the output first, and the output's own list is cleared after
        // the loop. Counting down keeps `k` valid should the list shrink on the way.
        for (int k = output->ConnectionCount() - 1; k >= 0; --k) {
            if (InParameter* fed = output->Connection(k)) {
                fed->Connection(nullptr);
            }
        }
        output->ClearConnections();
    }
    return compiled;
}

// The compiler's option, the language with its version, and the device must all agree.
// PositionOutput passes the answer to the position graph that it makes.
bool FragmentCompiler::ClipPlanesApply() const {
    return IncludePlaneClipping() &&
           LanguageSupportsClipping(mGenerator->Language(), mGenerator->LanguageVersion()) &&
           DeviceSupportsHardwareClippingPlanes();
}

// Finds or makes the position fragment once per run and returns its first output. A positionShader
// root named by the graph wins; otherwise a position graph is created and added to the run's
// graph. Repeated calls return the same output, so AddIfUnique in the callers adds it once. Null
// means that neither source gave a fragment with an output.
OutParameter* FragmentCompiler::PositionOutput(Pipeline& run) {
    if (!run.position) {
        if (mPositionRoot && mPositionRoot->Parent()) {
            run.position = mPositionRoot->Parent();
        } else if (AutoPtr<FragmentGraph> made =
                       AShaderStage::CreatePositionGraph(ClipPlanesApply(), mGenerator)) {
            run.graph->AddFragment(made);
            run.position = made;
        }
    }
    return run.position ? run.position->Output(0) : nullptr;
}

// Compiles pixel, geometry, domain, hull constants, hull and vertex in that order, because a
// stage's outputs are known only once the stage after it has been walked. Stages without a root
// are passed over: with no geometry or tessellation, the vertex phase reads the pixel stage's
// inputs directly. Text is emitted only after all walks.
bool FragmentCompiler::CompilePipeline(Pipeline& run) {
    // The pixel walk fills these through findStageRoots. A root kept from an earlier compilation
    // would add a stage that this graph does not name.
    mHullRoot = mHullConstantRoot = mDomainRoot = mGeometryRoot = mVertexRoot = mPositionRoot = nullptr;
    if (mGenerator->UseInputStructure() && kUseCreatedV2F) {
        mPixelDesc.inputStructName = VYR_NAME_A("fragInS");
    }
    if (!StageStep(mPixelDesc)) {
        return false;
    }
    // Points at the live set, not at a copy. A phase must read it before it points it at its own
    // inputs.
    run.required = &mPixelDesc.inputs;
    if (mGeometryRoot && !CompileGeometryPhase(run)) {
        return false;
    }
    if (mHullRoot && !mDomainRoot) {
        return Fail(mHullDesc, "a hull stage needs a domain stage: the graph names no domain root");
    }
    // The effect text and its technique take the tessellation stages as a pair.
    if (mDomainRoot && !mHullRoot) {
        return Fail(mDomainDesc, "a domain stage needs a hull stage: the graph names no hull root");
    }
    if ((mDomainRoot || mHullRoot) && !CompileDomainPhase(run)) {
        return false;
    }
    // This phase leaves run.required as it is, so the hull phase after it still reads what the
    // domain stage needs.
    if (mHullConstantRoot && !CompileHullConstantPhase(run)) {
        return false;
    }
    if (mHullRoot && !CompileHullPhase(run)) {
        return false;
    }
    if (!CompileVertexPhase(run)) {
        return false;
    }
    // Taken before pruning and emission work on the vertex record. The set is put back at the end,
    // so a later reader of the vertex inputs finds those from which the format was derived.
    AParameterSet saved(mVertexDesc.inputs);
    mRequiredVertexFormat = getVertexFormat(mVertexDesc.inputs);
    if (!mRequiredVertexFormat) {
        return Fail(mVertexDesc, "the vertex stage's inputs make no vertex format");
    }
    // Must follow all walks, since it compares whole records, and precede the header and the
    // emission, which write what is left in them.
    PruneStages();
    if (mGenerator->Language() == VYR_NAME(L"GLSL")) {
        EmitGLSLHeader();
    }
    // A null root list counts like a list of one here: a structure root passes only with two or
    // more roots in its record.
    if (OutParameter* geometryRoot = mGeometryDesc.Root();
        geometryRoot && geometryRoot->Type() == EType::Struct &&
        (!mGeometryDesc.roots || mGeometryDesc.roots->Count() < 2)) {
        return Fail(mGeometryDesc, "a geometry stage that writes a whole structure has no output stream");
    }
    for (SShaderDesc* desc :
         {&mPixelDesc, &mGeometryDesc, &mDomainDesc, &mHullDesc, &mHullConstantDesc, &mVertexDesc}) {
        if (desc->Root()) {
            emitFullSource(*desc, desc == &mPixelDesc && run.fullEffect);
        }
    }
    // Semantics are matched by name and written back first, then the whole set replaces what
    // emission left.
    for (AParameter* parameter : saved) {
        if (AParameter* current = mVertexDesc.inputs[parameter->Name()]) {
            current->Semantic(parameter->Semantic());
        }
    }
    mVertexDesc.inputs.Clear();
    mVertexDesc.inputs.Add(saved);
    return true;
}

// Handles two kinds of root. A structure is split and gathered anew in geometryOutS before the
// walk; any other root is walked as it stands. Either way run.required ends at this record's
// inputs, for the stages before it to supply.
bool FragmentCompiler::CompileGeometryPhase(Pipeline& run) {
    SShaderDesc& desc = Restart(mGeometryDesc, mGeometryRoot, Suffixed(run.name, "_GS"));
    desc.inputStructName = VYR_NAME_A("geometryInS");
    // At this point the list holds what the stage must write, not what it reads. Values that need
    // no stage output, as NeedsStageOutput judges, are left out.
    for (AParameter* p : *run.required) {
        if (AShaderStage::NeedsStageOutput(p, mGenerator)) {
            desc.inputs.Add(p);
        }
    }
    // The stage hands the position on with what the later stages read, and the stages before it make both.
    const auto handOnPosition = [&] {
        OutParameter* position = PositionOutput(run);
        if (!position) {
            return Fail(desc, "no position fragment");
        }
        desc.inputs.AddIfUnique(position);
        run.required = &desc.inputs;
        return true;
    };
    const bool structured = mGeometryRoot->Type() == EType::Struct;
    if (structured) {
        // A null split leaves the root as it was set by Restart.
        if (OutParameter* split = ConnectStageOutputStructure(mGeometryRoot, desc, *run.graph)) {
            desc.SetRoot(split);
        }
        if (!handOnPosition()) {
            return false;
        }
        OutParameter* output = RootOnOutputStructure(*this, desc, run.graph, VYR_NAME_A("geometryOutS"),
                                                     VYR_NAME(L"geometryOutS"));
        if (!output) {
            return false;
        }
        // The stage's root is now the structure's output, so the geometry fragment itself is
        // attached to it under this name and stays reachable from there.
        output->AddRefCountedAttachment(VYR_NAME(L"GeometryFragment"), mGeometryRoot->Parent());
        // The set has served as the list of outputs from which the structure was made. It is
        // emptied so that the walk can fill it with what the stage reads; run.required points at
        // this same set and sees the new content.
        desc.inputs.Clear();
    }
    if (!StageStep(desc)) {
        return false;
    }
    // Marks inputs that the geometry stage reads for itself and the pixel stage does not, leaving
    // out those that are only required.
    for (AParameter* p : desc.inputs) {
        if (AShaderStage::NeedsStageOutput(p, mGenerator) && !mPixelDesc.inputs.Contains(p) &&
            !IsRequirementOnly(p)) {
            p->SetFlags(AParameter::FlagGeometryShader, true);
        }
    }
    // A structured root got its position before the structure was made. For any other root it
    // joins only now, after the loop above, which therefore does not mark it.
    return structured || handOnPosition();
}

// Turns what the later stages need into the domain stage's outputs, compiles the stage into
// domainOutS, then trims the set down to what the hull and vertex stages have to supply.
bool FragmentCompiler::CompileDomainPhase(Pipeline& run) {
    SShaderDesc& desc = Restart(mDomainDesc, mDomainRoot, Suffixed(run.name, "_DS"));
    // A hull root with an array size of 3 means triangle patches; another size, such as 4, selects
    // the quad names.
    const bool triangle = !mHullRoot || mHullRoot->ArraySize() == 3;
    // Holds the inputs made under mapped names until the walk is over, so that they can be found
    // and taken out of the set again.
    std::vector<AutoPtr<InParameter>> aliases;
    for (AParameter* p : *run.required) {
        // Only varying values travel between stages; system values are not handed on through the
        // structure.
        if (!p->IsVaryingInput() || mGenerator->IsSystemValueInput(p)) {
            continue;
        }
        AutoPtr<InParameter> made;
        // The input mapping is asked first, then the table of patch names, whose row has one
        // spelling for triangles and one for quads. A name in neither goes on unchanged.
        if (UString* mapped = FragmentInputs::FindDomainInputName(p->Name())) {
            made = new InParameter(mapped, p->Type());
            aliases.push_back(made);
        } else {
            if (const CompilerShared::PatchName* row =
                    CompilerShared::FindPatchName(ViewOf(p->Name()), false)) {
                made = new InParameter(Intern(triangle ? row->triangle : row->quad), p->Type());
            }
        }
        if (made) {
            made->Semantic(CompilerShared::PatchValueSemantic(p->Name()));
            made->IsVaryingInput(true);
            desc.inputs.Add(made);
            continue;
        }
        // A value computed by a fragment keeps its own name, but what that fragment reads is
        // renamed to the patch form for this patch shape.
        if (OutParameter* output = AsOutput(p)) {
            AShaderStage::RenamePatchInputs(output, triangle);
        }
        desc.inputs.Add(p);
    }
    // Skipped when the geometry phase has run, since that phase has already set run.position.
    if (!run.position) {
        OutParameter* position = PositionOutput(run);
        if (!position) {
            return Fail(desc, "no position fragment");
        }
        AShaderStage::RenamePatchInputs(position, triangle);
        desc.inputs.AddIfUnique(position);
    }
    run.required = &desc.inputs;
    if (OutParameter* split = ConnectStageOutputStructure(mDomainRoot, desc, *run.graph)) {
        // The member itself is replaced, not just the record's root, so the comparison with
        // mDomainRoot in the clean-up below meets the split output.
        mDomainRoot = split;
        desc.SetRoot(split);
    }
    if (!RootOnOutputStructure(*this, desc, run.graph, VYR_NAME_A("domainOutS"), VYR_NAME(L"domainOutS"))) {
        return false;
    }
    // The result is held back until the set has been trimmed. Unlike the geometry and vertex
    // phases, this one does not empty the set before the walk, so outputs and inputs stand in it
    // together.
    const bool compiled = StageStep(desc);
    const bool glsl = mGenerator->Language() == VYR_NAME(L"GLSL");
    // Takes out what no earlier stage supplies as a control point value: patch values, the domain
    // root and, outside GLSL, the patch constants parameter. The loop runs backwards because
    // removal shifts the later entries.
    for (int i = desc.inputs.Count() - 1; i >= 0; --i) {
        AParameter* p = desc.inputs[i];
        if (CompilerShared::IsPatchValueName(ViewOf(p->Name()), false) || p == mDomainRoot ||
            (!glsl && p->Semantic() == VYR_NAME(L"patchConstantParam"))) {
            desc.inputs.RemoveAt(i);
        }
    }
    // These were listed only to become members of domainOutS. The loop above may have removed some
    // already, hence the test of the index.
    for (const AutoPtr<InParameter>& alias : aliases) {
        const int at = desc.inputs.IndexOf(alias.Get());
        if (at >= 0) {
            desc.inputs.RemoveAt(at);
        }
    }
    return compiled;
}

// Walks twice with one record. The first walk starts from the structure hullConstantsOutS and its
// statements are thrown away; the second starts from the graph's own hull constant root and gives
// the body that is kept.
bool FragmentCompiler::CompileHullConstantPhase(Pipeline& run) {
    SShaderDesc& desc = Restart(mHullConstantDesc, mHullConstantRoot, Suffixed(run.name, "_ConstantHS"));
    // Three edges and one inside factor for a triangle, four and two for a quad. The array size 0
    // used below for the triangle's inside factor gives a plain float.
    const bool triangle = mHullConstantRoot->ArraySize() <= 3;
    const auto factor = [](const wchar_t* name, int arraySize, const wchar_t* semantic) {
        AutoPtr<InParameter> p = new InParameter(nullptr, Intern(name), EType::Float, arraySize);
        p->Semantic(Intern(semantic));
        p->SetFlags(AParameter::FlagVaryingInput | AParameter::FlagConstant, true);
        return p;
    };
    desc.inputs.Add(factor(L"Edges", triangle ? 3 : 4, L"SV_TessFactor"));
    desc.inputs.Add(factor(L"Inside", triangle ? 0 : 2, L"SV_InsideTessFactor"));
    // Varying and constant together mark a value that holds for the whole patch, which is what
    // this stage hands on besides the factors.
    for (AParameter* p : *run.required) {
        if (p->IsVaryingInput() && HasFlag(p, AParameter::FlagConstant) &&
            !mGenerator->IsSystemValueInput(p)) {
            desc.inputs.Add(p);
        }
    }
    AutoPtr<ShadeFragment> structure =
        generateShaderOutputStucture(desc.inputs, desc, run.graph, VYR_NAME_A("hullConstantsOutS"));
    OutParameter* output = structure ? structure->Output(VYR_NAME(L"hullConstantsOutS")) : nullptr;
    if (!output) {
        return Fail(desc, "the structure hullConstantsOutS cannot be made");
    }
    // CompileInputs passes over connected inputs with this flag, so the walk from the structure
    // does not compile what feeds its members. The flag must be set before that walk.
    for (int i = 0; i < structure->InputCount(); ++i) {
        structure->Input(i)->SetFlags(AParameter::FlagRequirementOnly, true);
    }
    desc.SetRoot(output);
    const bool first = StageStep(desc);
    // Body, inputs, globals and made inputs of the first walk are dropped, even when it failed, so
    // that the second starts without them. What else the record gathered remains.
    desc.bodySource.Clear();
    desc.SetRoot(mHullConstantRoot);
    desc.inputs.Clear();
    desc.globals.Clear();
    desc.generatedInputs.Clear();
    if (!first) {
        return false;
    }
    return StageStep(desc);
}

bool FragmentCompiler::CompileHullPhase(Pipeline& run) {
    SShaderDesc& desc = Restart(mHullDesc, mHullRoot, Suffixed(run.name, "_HS"));
    desc.bodySource.Clear();
    // The patch constants come from the hull constant stage and are no part of a control point, so
    // they must not become a member of hullOutS.
    for (AParameter* p : *run.required) {
        if (AShaderStage::NeedsStageOutput(p, mGenerator) && p->Name() != VYR_NAME(L"patchConstants")) {
            desc.inputs.Add(p);
        }
    }
    // The set is not emptied before the walk: the vertex stage has to supply what the domain stage
    // needs and what the hull reads besides.
    run.required = &desc.inputs;
    // The record that the hull fragment returns is split into its members, from which every language
    // assigns the control point "hullOutS" that the domain stage reads: the record itself is declared
    // without semantics and carries only the hull fragment's own values. The hull root stays recorded for
    // the entry's attributes.
    if (OutParameter* split = ConnectStageOutputStructure(mHullRoot, desc, *run.graph)) {
        desc.SetRoot(split);
    }
    if (!RootOnOutputStructure(*this, desc, run.graph, VYR_NAME_A("hullOutS"), VYR_NAME(L"hullOutS"))) {
        return false;
    }
    return StageStep(desc);
}

// Gathers what the following stage needs into vertOutS and compiles from there. A null mVertexRoot
// is allowed, because the structure's output becomes the root before the walk.
bool FragmentCompiler::CompileVertexPhase(Pipeline& run) {
    SShaderDesc& desc = Restart(mVertexDesc, mVertexRoot, Suffixed(run.name, "_VS"));
    for (AParameter* p : *run.required) {
        if (AShaderStage::NeedsStageOutput(p, mGenerator)) {
            desc.inputs.Add(p);
        }
    }
    if (mVertexRoot && mVertexRoot->Type() == EType::Struct) {
        if (OutParameter* split = ConnectStageOutputStructure(mVertexRoot, desc, *run.graph)) {
            desc.SetRoot(split);
        }
    }
    // Added only when neither the geometry nor the domain phase has asked for the position;
    // otherwise the position is computed in or after those stages.
    if (!run.position) {
        OutParameter* position = PositionOutput(run);
        if (!position) {
            return Fail(desc, "no position fragment");
        }
        desc.inputs.AddIfUnique(position);
    }
    // Must come before the structure is made, since that is built from this set and has to see the
    // instanced connections.
    if (mUseInstanceDraw) {
        InstancingRewrite(desc.inputs, *run.graph);
    }
    AutoPtr<ShadeFragment> structure =
        generateShaderOutputStucture(desc.inputs, desc, run.graph, VYR_NAME_A("vertOutS"));
    OutParameter* output = structure ? structure->Output(VYR_NAME(L"vertOutS")) : nullptr;
    if (!output) {
        return Fail(desc, "the structure vertOutS cannot be made");
    }
    desc.SetRoot(output);
    // Up to here the set listed the stage's outputs. Emptied, it is filled by the walk with the
    // vertex attributes, from which CompilePipeline derives the vertex format.
    desc.inputs.Clear();
    return StageStep(desc);
}

// Compares each stage with every later one in the order of the data flow, 15 pairs for the six
// records, such as vertex with hull constants first and geometry with pixel last. GLSL asks
// pruneDuplicates to keep the subroutines.
void FragmentCompiler::PruneStages() {
    const bool keepSubroutines = mGenerator->Language() == VYR_NAME(L"GLSL");
    const std::array<SShaderDesc*, 6> order = {&mVertexDesc, &mHullConstantDesc, &mHullDesc,
                                               &mDomainDesc, &mGeometryDesc,     &mPixelDesc};
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            pruneDuplicates(*order[i], *order[j], keepSubroutines);
        }
    }
}

// Gathers the declarations of all stages that have a root into the vertex record's header. It
// reads the records after pruning, so what was pruned is not written twice.
void FragmentCompiler::EmitGLSLHeader() {
    const ASourceGenerator& generator = *mGenerator;
    StringBuilderA& header = mVertexDesc.headerSource;
    // Written whole for each compilation: a compiler used again must not hand on the last graph's header.
    header.Clear();
    for (SShaderDesc* desc :
         {&mVertexDesc, &mGeometryDesc, &mDomainDesc, &mHullDesc, &mHullConstantDesc, &mPixelDesc}) {
        if (!desc->Root()) {
            continue;
        }
        const EShaderType type = desc->type;
        if (type == EShaderType::Vertex || type == EShaderType::Geometry || type == EShaderType::Pixel) {
            if (desc->inputStructName) {
                // The vertex stage's input structure is written without clipping members, since
                // its inputs come from the vertex buffers and not from an earlier stage.
                const bool clip = type != EShaderType::Vertex && IncludePlaneClipping();
                generator.EmitStructure(*desc, desc->inputStructName, desc->inputs, true, clip, false, true,
                                        false, header, desc->errors);
            }
            generator.EmitDeclarations(*desc, header);
            generator.EmitGlobals(*desc, header, desc->errors);
        } else if (type == EShaderType::Domain || type == EShaderType::Hull) {
            // The tessellation stages contribute no input structure here, only declarations and
            // globals.
            generator.EmitDeclarations(*desc, header);
            generator.EmitGlobals(*desc, header, desc->errors);
        } else {
            // What remains is the hull constant stage, of which only the globals are written.
            generator.EmitGlobals(*desc, header, desc->errors);
        }
    }
}

} // namespace Vyr::Devices
