// Creates and links the stages, compiles them and assembles the effect text with its technique.

#include "vyr/fragments/compiler/ShaderStageCompiler.h"

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/system/VirtualDevice.h"

#include <string>

namespace Vyr::Devices {

using namespace Generator;

namespace {

// Builds the shader stages from the pixel end backwards, because each stage has to produce what
// the stage after it reads. SetupShaderStages creates, connects and analyses the stages in
// mStages, Compile has them write their code and drops what two stages share, and FxFullSource
// joins the texts and adds the technique. The calls need that order, since each works on what the
// one before left in the stages. Slots are numbered from vertex to pixel, and the loops and the
// pruning depend on this. A failed step warns, returns false and leaves the stages made so far in
// place.
constexpr int kVertexSlot = 0;
constexpr int kTessellationSlot = 1;
constexpr int kGeometrySlot = 2;
constexpr int kPixelSlot = 3;

/// Drops from `later` the entries that `earlier` has, walking from the last to the first.
void RemoveShared(const UStringAList& earlier, UStringAList& later) {
    // RemoveAt moves the entries behind it down by one. Going backwards, those have been checked
    // already, so none is skipped.
    for (int i = later.Count() - 1; i >= 0; --i) {
        if (earlier.Contains(later[i])) {
            later.RemoveAt(i);
        }
    }
}

// Compares names only: a later global goes when the earlier set has its name, even if the two
// differ otherwise. Null entries are left where they are.
void RemoveSharedGlobals(const AParameterSet& earlier, AParameterSet& later) {
    for (int i = later.Count() - 1; i >= 0; --i) {
        if (later[i] && earlier.Contains(later[i]->Name())) {
            later.RemoveAt(i);
        }
    }
}

/// A copy of a stage set's fragment for one compile. A clone names its source's graph without being one of
/// its members; this copy names no graph, so that the stage builds a graph of its own around it and a host's
/// graph stays as the host made it.
AutoPtr<AFragment> CopyOf(const AFragment& fragment) {
    AutoPtr<AFragment> copy = fragment.Clone();
    if (copy) {
        copy->Parent(nullptr);
    }
    return copy;
}

/// Appends a copy of each fragment of `found` to `copies`; a stage instance without a fragment adds nothing.
void CopyFragments(const FragmentList& found, FragmentList& copies) {
    for (AFragment* fragment : found) {
        if (fragment) {
            copies.Add(CopyOf(*fragment));
        }
    }
}

// Returns null when the list is empty or no stage instance in it has a fragment. Used for the
// position, where one fragment is enough and further ones are ignored.
AFragment* FirstFragment(const FragmentList& found) {
    for (AFragment* fragment : found) {
        if (fragment) {
            return fragment;
        }
    }
    return nullptr;
}

/// Makes `stage` produce what `next` reads and analyses it; then it is the stage that the one before it
/// feeds. Each failure is warned of in the stage's own words.
bool LinkStage(AShaderStage& stage, AShaderStage*& next, bool& nextIsPixel, const wchar_t* connectFailed,
               const wchar_t* analyzeFailed) {
    if (!stage.Connect(*next, nextIsPixel)) {
        ObjModel::Warning(connectFailed);
        return false;
    }
    if (!stage.Analyze()) {
        ObjModel::Warning(analyzeFailed);
        return false;
    }
    // Both references change only after success, so a failed stage never becomes the one to
    // connect to. nextIsPixel is true for the first link alone: with a geometry stage present,
    // geometry connects with true and vertex with false.
    next = &stage;
    nextIsPixel = false;
    return true;
}

} // namespace

// Takes the new reference before releasing the old one, so setting the stage a slot already holds
// cannot destroy it. Null empties the slot.
void ShaderStageCompiler::SetStage(int slot, AShaderStage* stage) {
    if (stage) {
        stage->AddRef();
    }
    if (mStages[slot]) {
        mStages[slot]->ReleaseRef();
    }
    mStages[slot] = stage;
}

void ShaderStageCompiler::ClearShaderStages() {
    // The compilation that the stages hold ends with them.
    CompilerShared::RestoreSplice(mSplicedVector);
    for (int slot = 0; slot < NUM_OF_SHADER_STAGES; ++slot) {
        SetStage(slot, nullptr);
    }
}

// Works without a stage set too: then only the pixel and vertex stages exist, and the vertex stage
// starts from an empty fragment list. Stages of an earlier setup are released first.
bool ShaderStageCompiler::SetupShaderStages(OutParameter* root, ShaderStageSet* stageSet, UStringA* name) {
    ClearShaderStages();
    // The output belongs to the fragment in mPositionHolder, so it is forgotten before that
    // fragment is let go.
    mPositionOutput = nullptr;
    mPositionHolder = nullptr;

    auto* pixel = new PixelShaderStage(*this);
    SetStage(kPixelSlot, pixel);
    pixel->Initialize(name, root);
    // Nothing follows the pixel stage, so it is analysed without a Connect. Its inputs must be
    // known before any earlier stage can be linked.
    if (!pixel->Analyze()) {
        ObjModel::Warning(L"Analyze pixel shader stage failed.");
        return false;
    }
    AShaderStage* next = pixel;
    bool nextIsPixel = true;

    FragmentList copies;
    if (stageSet) {
        FragmentList found;
        stageSet->GetStageFragments(EShaderType::Position, found);
        if (AFragment* position = FirstFragment(found)) {
            mPositionHolder = CopyOf(*position);
            mPositionOutput = mPositionHolder->Output(0);
            if (mPositionOutput) {
                FragmentInputs::ParseInput(EShaderType::Vertex, mPositionOutput, mDevice->ClassName());
            }
        }
        found.Clear();
        stageSet->GetStageFragments(EShaderType::Geometry, found);
        CopyFragments(found, copies);
        // The geometry stage is optional. Without fragments for it the slot stays null, and next
        // still names the pixel stage.
        if (copies.Count() > 0) {
            auto* geometry = new GeometryShaderStage(*this);
            SetStage(kGeometrySlot, geometry);
            geometry->Initialize(name, &copies);
            if (!LinkStage(*geometry, next, nextIsPixel, L"Connect geometry shader stage failed.",
                           L"Analyze geometry shader stage failed.")) {
                return false;
            }
            // The same list serves the stages that follow; entries left in it would also be handed
            // to the vertex stage.
            copies.Clear();
        }
        found.Clear();
        stageSet->GetStageFragments(EShaderType::Domain, found);
        CopyFragments(found, copies);
        // Domain fragments decide whether there is a tessellation stage. Hull fragments alone
        // create none, while domain fragments without hull ones still do, with an empty hull list.
        if (copies.Count() > 0) {
            FragmentList hulls;
            found.Clear();
            stageSet->GetStageFragments(EShaderType::Hull, found);
            CopyFragments(found, hulls);
            auto* tessellation = new TessellationShaderStage(*this);
            SetStage(kTessellationSlot, tessellation);
            tessellation->Initialize(name, &copies, &hulls);
            if (!LinkStage(*tessellation, next, nextIsPixel, L"Connect tessellation shader stage failed.",
                           L"Analyze tessellation shader stage failed.")) {
                return false;
            }
            copies.Clear();
        }
        found.Clear();
        stageSet->GetStageFragments(EShaderType::Vertex, found);
        // Asks the stage that the vertex stage will feed, be it pixel, geometry or tessellation,
        // so this has to come after those are linked. If that stage needs no tangent frame, the
        // fragment named tangentBitangent is left out below.
        const bool needsFrame = AShaderStage::NeedsTangentFrame(&next->Inputs());
        for (AFragment* fragment : found) {
            // A stage instance without a fragment has nothing to place.
            if (!fragment || (fragment->Name() == VYR_NAME(L"tangentBitangent") && !needsFrame)) {
                continue;
            }
            copies.Add(CopyOf(*fragment));
        }
    }

    auto* vertex = new VertexShaderStage(*this);
    SetStage(kVertexSlot, vertex);
    vertex->Initialize(name, &copies);
    return LinkStage(*vertex, next, nextIsPixel, L"Connect vertex shader stage failed.",
                     L"Analyze vertex shader stage failed.");
}

bool ShaderStageCompiler::Compile() {
    // The message carries the slot number, so a failing geometry stage is reported as No.2. The
    // stages before it are then not compiled, and no full source is emitted.
    for (int slot = kPixelSlot; slot >= kVertexSlot; --slot) {
        if (mStages[slot] && !mStages[slot]->Compile()) {
            const std::wstring message = L"Compile shader stage No." + std::to_wstring(slot) + L" failed.";
            ObjModel::Warning(message.c_str());
            return false;
        }
    }
    // Pruning compares the lists of all stages, so it waits until the last one has compiled, and
    // it comes before the sources are emitted.
    PruneDuplicates();
    if (mGenerator->Language() == VYR_NAME(L"GLSL") && mStages[kVertexSlot]) {
        // In GLSL the global source of every stage, the vertex stage's own included, is gathered
        // in the vertex stage's builder. FxFullSource leaves that builder out when it prints the
        // global sources.
        StringBuilderA& shared = mStages[kVertexSlot]->GlobalSource();
        for (AShaderStage* stage : mStages) {
            if (stage) {
                stage->EmitGlobalSource(shared);
            }
        }
    }
    for (int slot = kPixelSlot; slot >= kVertexSlot; --slot) {
        if (mStages[slot]) {
            mStages[slot]->EmitFullSource();
        }
    }
    return true;
}

// Takes each pair with i below j, so a shared entry survives in the lowest slot that has it. A
// declaration in slots 0, 2 and 3 is removed from 2 and 3 while i is 0. FxFullSource writes the
// stages in the same ascending order, which puts the surviving entry ahead of the later stages. In
// GLSL each stage keeps its own subroutines.
void ShaderStageCompiler::PruneDuplicates() {
    const bool glsl = mGenerator->Language() == VYR_NAME(L"GLSL");
    for (int i = 0; i < NUM_OF_SHADER_STAGES; ++i) {
        for (int j = i + 1; j < NUM_OF_SHADER_STAGES; ++j) {
            if (!mStages[i] || !mStages[j]) {
                continue;
            }
            RemoveShared(mStages[i]->Declarations(), mStages[j]->Declarations());
            if (!glsl) {
                RemoveShared(mStages[i]->Subroutines(), mStages[j]->Subroutines());
            }
            RemoveSharedGlobals(mStages[i]->Globals(), mStages[j]->Globals());
        }
    }
}

// Rebuilds the text in mFullSource on each call, so a reference from an earlier call shows the new
// text afterwards.
StringBuilderA& ShaderStageCompiler::FxFullSource() {
    StringBuilderA& out = mFullSource;
    out.Clear();
    out +=
        "//**************************************************************************\r\n"
        "//\r\n"
        "// Effect generated from a shade fragment graph.\r\n"
        "//\r\n"
        "// Each stage below is written from the fragments that compute it; the\r\n"
        "// technique at the end joins them into one pass.\r\n"
        "//\r\n"
        "// Changes to this text are lost when the effect is compiled again.\r\n"
        "//\r\n"
        "//**************************************************************************\r\n"
        "\r\n";
    out.Add("//\r\n// Compiled Fragment: ", ViewOf(ShaderName(EShaderType::Pixel)), "\r\n//\r\n\r\n");
    const bool glsl = mGenerator->Language() == VYR_NAME(L"GLSL");
    const float version = mGenerator->LanguageVersion();
    if (glsl) {
        for (int slot = 0; slot < NUM_OF_SHADER_STAGES; ++slot) {
            if (mStages[slot] && slot != kVertexSlot) {
                out += mStages[slot]->GlobalSource().View();
                out += "\r\n";
            }
            out += "\r\n";
        }
    }
    for (AShaderStage* stage : mStages) {
        if (stage) {
            out += stage->FullSource().View();
            out += "\r\n";
        }
    }
    out += "\r\n\r\n/////////////////////// Techniques /////// \r\n";
    const bool hlsl = mGenerator->Language() == VYR_NAME(L"HLSL");
    CompilerShared::AppendTechniqueHead(out, glsl, hlsl && TakesHLSL10Form(version),
                                        mStages[kTessellationSlot] != nullptr);
    // Filled slots write their own entry. An empty geometry slot gets a text only in the HLSL 10
    // form, and an empty tessellation slot only from just below version 11: 11.0 passes the test,
    // 10.0 does not.
    for (int slot = 0; slot < NUM_OF_SHADER_STAGES; ++slot) {
        if (mStages[slot]) {
            mStages[slot]->EmitShaderEntrySource(out);
        } else if (slot == kGeometrySlot && hlsl && TakesHLSL10Form(version)) {
            out += CompilerShared::kNoGeometryStage;
        } else if (slot == kTessellationSlot && double(version) >= 10.9999) {
            out += CompilerShared::kNoTessellationStages;
        }
    }
    // GLSL's pass ends as HLSL's here: the stage compiler's texts have always ended so.
    out += CompilerShared::kTechniqueTail;
    return out;
}

// Gathers the errors afresh in slot order, so repeated calls do not pile them up. The result is
// empty when there are no stages.
StringBuilderA& ShaderStageCompiler::Errors() {
    mErrors.Clear();
    for (AShaderStage* stage : mStages) {
        if (stage) {
            mErrors += stage->Errors().View();
        }
    }
    return mErrors;
}

// Hull, domain and hull constant types share the tessellation slot and so give the same name. Null
// for other types and for an empty slot.
UStringA* ShaderStageCompiler::ShaderName(EShaderType type) const {
    int slot = -1;
    switch (type) {
        case EShaderType::Vertex: slot = kVertexSlot; break;
        case EShaderType::Geometry: slot = kGeometrySlot; break;
        case EShaderType::Pixel: slot = kPixelSlot; break;
        case EShaderType::Hull:
        case EShaderType::Domain:
        case EShaderType::HullConstant: slot = kTessellationSlot; break;
        default: return nullptr;
    }
    return mStages[slot] ? mStages[slot]->ShaderName() : nullptr;
}

// Empties the stages' texts only; mFullSource keeps the last assembled effect until FxFullSource
// runs again.
void ShaderStageCompiler::ClearFullSource() {
    for (AShaderStage* stage : mStages) {
        if (stage) {
            stage->ClearFullSource();
        }
    }
}

void ShaderStageCompiler::ClearErrors() {
    for (AShaderStage* stage : mStages) {
        if (stage) {
            stage->ClearErrors();
        }
    }
}

// Null until a setup has filled the vertex slot. The cast is made on what GetInterface returns for
// the vertex stage's ID.
AVertexFormat* ShaderStageCompiler::GetRequiredVertexFormat() const {
    AShaderStage* stage = mStages[kVertexSlot];
    auto* vertex =
        stage ? static_cast<VertexShaderStage*>(stage->GetInterface(VertexShaderStage::InterfaceID()))
              : nullptr;
    return vertex ? vertex->GetRequiredVertexFormat() : nullptr;
}

// The GL core device takes every type unchanged, and elsewhere a tessellation stage always gives
// 0. Otherwise values below 8 stay as they are, 12 becomes 1, 13 becomes 2, 14 becomes 4, and the
// rest, such as 9 or 15, become 0.
EPrimitiveType ShaderStageCompiler::GetRequiredPrimitiveType(EPrimitiveType type) const {
    if (mDevice->ClassName() == VYR_NAME(L"VirtualDeviceGLCore")) {
        return type;
    }
    if (mStages[kTessellationSlot]) {
        return EPrimitiveType(0);
    }
    const int value = int(type);
    if (value < 8) {
        return type;
    }
    if (value == 12 || value == 13) {
        return EPrimitiveType(value - 11);
    }
    return EPrimitiveType(value == 14 ? 4 : 0);
}

} // namespace Vyr::Devices
