#pragma once

// What the two fragment compilers share: the structures that carry values between stages, the vertex format
// of a vertex stage's inputs, and the small look-ups of the graph walks. Both call these, so that one graph
// gives the same structures, formats and texts whichever compiler runs.

#include "fragments/compiler/WalkStep.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/ShaderDesc.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Devices {

class ADeviceCaps;
class ASourceGenerator;
class AVertexFormat;
class AVirtualDevice;
class IRenderEffect;
class ShadeFragment;
class SourceImplementation;
enum class EStatementMode;
struct ShaderMacro;

namespace CompilerShared {

/// The index of the first output in `set` named `name`; -1 when there is none. Inputs are passed over.
int FindOutParam(const AParameterSet& set, UString* name);

/// A new fragment of the class of the fragment of `output`, added to `graph`, whose first output takes the
/// name, type and semantic of `output`; null when no such fragment can be made.
ReturnPtr<AFragment> CopyOutputFragment(const OutParameter& output, FragmentGraph& graph);

/// What the domain stage computes from the patch, at a triangle's or a quad's point, in place of a value of
/// `name` that the next stage reads.
struct PatchName {
    const wchar_t* name;
    const wchar_t* triangle;
    const wchar_t* quad;
    /// Only the stage compiler's PN mode computes it.
    bool pnOnly;
};
/// The row for `name`, the PN rows only in `pnMode`, where they stand for the plain rows of the same name;
/// null for none.
const PatchName* FindPatchName(std::wstring_view name, bool pnMode);
/// Whether the domain stage computes a value of `name` itself from the patch, and so asks none of the stage
/// before it; the PN values count when `withPN`.
bool IsPatchValueName(std::wstring_view name, bool withPN);

/// The semantic of the domain stage's value that stands for the next stage's input `name`: "COLOR" for the
/// vertex colours, else "TEXTURE".
UString* PatchValueSemantic(UString* name);

/// The stage input named `name` that the compiler made already for `desc`; null when it made none.
OutParameter* MadeInput(const SShaderDesc& desc, UString* name);
/// Connects `input`, a varying input without a semantic that no table knows, to the stage input of its name
/// that the compiler made. False, with an error that names the input, for such an input of the pixel stage
/// that nothing was made for: no stage before would hand it on, and the text would name an undeclared value.
bool ConnectMadeInput(InParameter& input, SShaderDesc& desc);
/// Whether a render target takes the value of `root`, the pixel stage's result: four components, a scalar,
/// which both languages spread over the four, or a structure's members, which carry their own targets. False,
/// with an error that names the type, for a vector of two or three components or a matrix.
bool TakesPixelResult(const OutParameter* root, SShaderDesc& desc);
/// Whether the pixel stage's result `type` is written to its target through a four-component constructor.
bool SpreadsPixelResult(EParameterType type);
/// Places `input`, a uniform just added to the globals of `desc`: a texture takes the stage's next texture
/// unit, any other value is made known to the shader parameters. False when no unit of `caps` is left.
bool PlaceGlobal(InParameter& input, const ADeviceCaps* caps, SShaderDesc& desc);

/// Makes the outputs downstream of `from`, up to `to`, visitable again in the walk of `stamp`. Each fragment
/// is stamped once, whichever path reaches it.
void InvalidateIteration(AFragment* from, AFragment* to, int stamp);

/// The output that a selector passes on: the input at its selection value + 1, the selection read from the
/// enclosing graph's input of that name when there is one. Null when that input is missing or unfed; else
/// `chosen` is the input.
OutParameter* SelectorChoice(AFragment* selector, InParameter*& chosen);

/// A member output of a structure fragment, which the structure's local holds.
bool IsStructureMember(const OutParameter* output);
/// The local that sums a member over the lights of an accumulator.
void AppendMemberSum(const OutParameter* member, StringBuilderA& out);
/// Adds the member's value of this light to the sum of the lights before, declared with the first.
void AccumulateMember(const ASourceGenerator& generator, OutParameter* member, bool first, SShaderDesc& desc);
/// Puts each member's sum back into the member, once every light is written.
void StoreMemberSums(const ASourceGenerator& generator, const std::vector<OutParameter*>& members,
                     SShaderDesc& desc);

/// Whether a fragment of this kind writes a statement where the walk reaches it.
bool WritesStatement(EFragmentType type);

/// The text implementation of `fragment` for the generator's renderer, language and version; null for none.
/// A fragment without an implementation is noted in the body, and warned of when `warnMissing`: that is no
/// failure, as the distribute fragments have no text and still compile.
SourceImplementation* FindSource(const ASourceGenerator& generator, ShadeFragment& fragment,
                                 SShaderDesc& desc, bool warnMissing);
/// Which of its texts a fragment's implementation gives: an unnamed fragment's first input, else the first.
int SourceIndex(ShadeFragment& fragment);

/// The record output of a structure fragment whose local `output` reaches first: the first output, which
/// takes the local in place of `output`. Null when the fragment's first output is no structure or the local
/// is taken already.
OutParameter* ClaimRecordLocal(ShadeFragment& fragment, OutParameter* output, SShaderDesc& desc);
/// The name of the declaration of `source` that declares the structure of `output`, else of its first.
UStringA* RecordDeclarationName(const SourceImplementation& source, const OutParameter& output);
/// The statement that declares the local of `output` as of `type`.
void DeclareLocal(const ASourceGenerator& generator, std::string_view type, OutParameter* output,
                  SShaderDesc& desc);

/// Adds the declarations of `source` that `desc` holds not yet, in their order.
void CollectDeclarations(const SourceImplementation& source, SShaderDesc& desc);

/// Writes the GLSL built-in that stands for the stage input `output`: the facing as -1 or 1 for "SV_FACE"
/// and as the flag for "SV_IsFrontFace" when they are system values, and, where `fragCoord` is on, the
/// window position for an "SV_Position" that is none. False when the input is read as it is named.
bool AppendGLSLBuiltInInput(const ASourceGenerator& generator, const OutParameter* output, bool fragCoord,
                            StringBuilderA& out);

/// The statement that assigns `source` to a structure's `member`; `blockPrefix` stands before every member
/// but the position. `sourceIsMember` names the source as the member of a structure.
void AssignMember(const ASourceGenerator& generator, InParameter* member, OutParameter* source,
                  bool sourceIsMember, std::string_view blockPrefix, SShaderDesc& desc);
/// Assigns to each member of `structure` that another structure feeds the member that feeds it.
void CopyStructureMembers(const ASourceGenerator& generator, AFragment& structure,
                          std::string_view blockPrefix, SShaderDesc& desc);

/// How the statement of a structure value `output` that `consumer` reads writes it: through a selector to
/// the structure behind it, into that structure's record or into one of its members; `mode` when `consumer`
/// is neither. The outputs passed are marked as visited in the walk of `stamp`.
EStatementMode StructureTargetMode(AFragment* consumer, OutParameter* output, bool freshLocal,
                                   EStatementMode mode, int stamp, SShaderDesc& desc);

/// Appends `argument`, the reference to `input` that the generator adds to it, to the call in the body,
/// after a separator unless it is the `first`. False when the generator writes no reference.
bool AppendArgument(const ASourceGenerator& generator, InParameter* input, StringBuilderA& argument,
                    bool& first, SShaderDesc& desc);
/// Appends the outputs of `fragment` that a call writes through its arguments. A structure output is written
/// as the local of `structLocal` when that is not null.
void AppendOutputArguments(const ASourceGenerator& generator, AFragment& fragment, OutParameter* structLocal,
                           bool& first, SShaderDesc& desc);

/// The column of the named-channel fragments for a value of `type`: 0 to 3 for one to four floats, 4 and
/// 5 for one and two integers. An error is reported for any other type, which takes column 0.
int NamedChannelColumn(EParameterType type);
/// Makes `channel`, a named-channel fragment with an output and an input, hand on the stage input `input`
/// under its name and semantic, and adds it to `graph` when that does not hold it yet. Returns the value.
OutParameter* ConnectNamedChannel(AFragment& channel, InParameter* input, SShaderDesc& desc,
                                  FragmentGraph* graph);

/// The switch of an accumulator: the fragment named `name` in the nearest enclosing graph that has one.
AFragment* FindAccumulatorSwitch(const AFragment& accumulator, const KString& name);

/// The longest chain of fragments that the walks follow, far longer than any material has. Their steps keep
/// their frames on the heap, so the limit bounds the memory and time that a hostile graph costs, not the
/// stack.
inline constexpr int kMaxWalkDepth = 2048;

/// One output that a compiler's walk is inside of, for as long as it lives. The walks of one thread for one
/// description are told apart from all others. Made past the limit of depth, or for an output that the walk
/// is inside of already, which closes a cycle of connections, it writes the reason into the description's
/// errors and is false; the walk must then fail.
class WalkEntry {
public:
    WalkEntry(const OutParameter& output, SShaderDesc& desc);
    WalkEntry(const WalkEntry&) = delete;
    WalkEntry& operator=(const WalkEntry&) = delete;
    ~WalkEntry();

    explicit operator bool() const { return mEntered; }

    /// Whether the walk for `desc` is inside of `output`; then the reason is written as for an entry.
    static bool ClosesCycle(const OutParameter& output, SShaderDesc& desc);

private:
    const OutParameter& mOutput;
    SShaderDesc& mDesc;
    bool mEntered = false;
};

/// What a walk does on reaching `output` in the walk of `stamp`, before it enters it: false ends the walk
/// where `output` closes a cycle (looked for when `checkCycle`); true passes over an output visited already
/// or one that is only a requirement; none goes on into it, stamped as visited.
std::optional<bool> Reach(OutParameter& output, int stamp, bool checkCycle, SShaderDesc& desc);

/// For as long as it lives, the walk for `desc` is not inside of the outputs of `loop`, a counted loop whose
/// body is being written: the body reads the loop's running value through them, which closes no cycle.
class LoopBody {
public:
    LoopBody(const AFragment& loop, SShaderDesc& desc);
    LoopBody(const LoopBody&) = delete;
    LoopBody& operator=(const LoopBody&) = delete;
    ~LoopBody();

private:
    SShaderDesc& mDesc;
    std::vector<const OutParameter*> mLeft;
};

/// The step that compiles what feeds `input`, the value `source`; false stops the walk.
using CompileSource = std::function<WalkStep(OutParameter* source, InParameter* input)>;

/// Writes the accumulator's inputs once for every light the switch can choose, each light after setting
/// `selection` (when there is one) to it, and adds up the structure members among them. Marks the
/// accumulator's outputs as visited in the walk of `stamp`. False when `compile` fails.
WalkStep AccumulateLights(const ASourceGenerator& generator, AFragment& selector, AFragment& accumulator,
                          InParameter* selection, int stamp, SShaderDesc& desc, const CompileSource& compile);

/// A structure fragment that splits `root`, a whole structure returned by a fragment that is no structure
/// fragment itself, into its members; added to `graph`. Null when `root` needs none.
OutParameter* ConnectStageOutputStructure(const ASourceGenerator& generator, OutParameter* root,
                                          SShaderDesc& desc, FragmentGraph& graph);

/// The structure fragment through which a stage hands `outputs` on to the next, added to `graph`, with
/// every output member connected to it. Values that the stage itself computes leave `outputs`. Null when
/// an entry is no fragment parameter or the structure cannot be made.
ShadeFragment* GenerateStageOutputStructure(const ASourceGenerator& generator, UString* deviceClass,
                                            bool clipPlanes, AParameterSet& outputs, SShaderDesc& desc,
                                            FragmentGraph* graph, UStringA* structName);

/// Notes the generator's input `read` and its first output as they are, unless a splice of this
/// compilation noted them already.
void NoteSplice(SSplicedVector& note, AFragment& generator, InParameter& read);
/// Puts back on the generator what `note` holds, and forgets it.
void RestoreSplice(SSplicedVector& note);

/// The semantic of a pixel entry's result: none when a structure fragment makes it, else the render target
/// of HLSL 10 or the first colour.
UStringA* PixelResultSemantic(const ASourceGenerator& generator, const OutParameter& root);
/// Copies the patch into the first array input of a domain entry, as HLSL has it.
void AppendPatchArrays(const SShaderDesc& desc, StringBuilderA& out);
/// What follows an entry's head and constants: the body and the entry's tail.
void AppendEntryBody(const ASourceGenerator& generator, SShaderDesc& desc, EShaderType type,
                     OutParameter* root, StringBuilderA& out);
/// How a technique's pass names one stage: the word of its line in HLSL ("Vertex", "Hull", ...) and in GLSL
/// ("Vertex", "TessControl", ...), the structure that it takes in and the one that it hands on, and the
/// names of their GLSL blocks (none where null).
struct StagePass {
    const char* hlsl;
    const char* glsl;
    const char* input;
    const char* inputBlock;
    const char* output;
    const char* outputBlock;
    /// Only HLSL 10 on has the stage, so its HLSL line always takes that form.
    bool modernOnly;
};
inline constexpr StagePass kVertexPass{"Vertex", "Vertex", "vertexInS", nullptr, "vertOutS", "VS_OUT", false};
inline constexpr StagePass kHullPass{"Hull", "TessControl", "vertOutS", "HS_IN", "hullOutS", "HS_OUT", true};
inline constexpr StagePass kDomainPass{"Domain",     "TessEvaluation", "hullOutS", "DS_IN",
                                       "domainOutS", "DS_OUT",         true};
inline constexpr StagePass kGeometryPass{"Geometry", "Geometry", "geometryInS", "GEO_IN",
                                         "fragInS",  "GEO_OUT",  true};
inline constexpr StagePass kPixelPass{"Pixel", "Pixel", "fragInS", "PIX_IN", "fragOutS", nullptr, false};

/// The line of an HLSL technique's pass that compiles one stage: the form of HLSL 10 from `version` 10 on,
/// else the older one.
void AppendTechniqueStage(StringBuilderA& out, const StagePass& pass, const SShaderDesc& desc, float version);
/// The line of a GLSL technique's pass that runs one stage: the structure that it takes in and the one that
/// it hands on, each followed by the name of its block from GLSL 3 on when it has one, and the entry `name`.
void AppendGLSLTechniqueStage(StringBuilderA& out, const StagePass& pass, float version,
                              std::string_view name);
/// The stage's line in the language of `generator`, HLSL or GLSL; none in another.
void AppendStagePass(const ASourceGenerator& generator, const StagePass& pass, const SShaderDesc& desc,
                     StringBuilderA& out);

/// The comment before a stage's section of an effect's text, as " // Pixel Shader "; none for another type.
const char* SectionComment(EShaderType type);
/// The head of an effect's technique and of its one pass: GLSL's; else HLSL's of version 10 when `hlsl10`,
/// "technique11" with tessellation, or the older one.
void AppendTechniqueHead(StringBuilderA& out, bool glsl, bool hlsl10, bool tessellation);
/// The lines of an HLSL 10 pass that name no geometry stage, and no tessellation stages.
inline constexpr std::string_view kNoGeometryStage = "        SetGeometryShader( NULL ); \r\n";
inline constexpr std::string_view kNoTessellationStages =
    "        SetHullShader(  NULL );  \r\n        SetDomainShader( NULL ); \r\n";
/// The end of an HLSL technique's pass and of the technique.
inline constexpr std::string_view kTechniqueTail = "    } \r\n } \r\n";

/// The attributes of an HLSL hull entry, each read by its compiler from the hull's inputs.
struct HullAttributes {
    bool triangles;
    std::string partitioning;
    int maxTessFactor;
    std::string outputTopology;
    std::optional<std::string> insideReduction;
    int controlPoints;
    /// The hull fragment, whose name names the patch-constant function; none when null.
    const UString* hull;
};
/// The lines of the attributes before an HLSL hull entry, one for each.
void AppendHullAttributes(StringBuilderA& out, const HullAttributes& attributes);

/// The file name of an effect text named for its shader, safe for the file system.
KString EffectFileName(UStringA* shaderName, UString* language);
/// Where a compiler's `ToFile` writes: `folder` followed by `fileName`, or without one by the file name of
/// the pixel shader in the generator's language. None when that is wanted and the pixel shader has no name.
std::optional<KString> EffectFilePath(const KString* folder, const KString* fileName, UStringA* pixelShader,
                                      const ASourceGenerator* generator);
/// Writes the whole text; false when the file cannot be made or not all of it reaches the file.
bool WriteText(const KString& path, const StringBuilderA& text);
/// Takes `folder` as the folder for the texts of failed effects when it is empty or exists.
void ChooseErrorFolder(KString& setting, const KString& folder);
/// The extension of a failed effect's text, by the device class. `glesText` gives a GLES 2.0 device's text
/// ".vyrfx" as a GL core device's: the fragment compiler's dumps have had it, the stage compiler's not, and
/// each keeps its names.
const wchar_t* DumpExtension(UString* deviceClass, bool glesText);
/// The effect that the device's cache makes of `text`. When it makes none and `folder` is set, the text is
/// written there, named for the pixel shader with `extension`, so that its reader can see what failed.
IRenderEffect* AcquireEffect(AVirtualDevice& device, const StringBuilderA& text, const ShaderMacro* macros,
                             unsigned macroCount, const KString& folder, UStringA* pixelShader,
                             const wchar_t* extension);

/// The process-wide settings of a compiler: the folder for the texts of failed effects, and whether shaders
/// clip planes. Each compiler class `Compiler` has its own.
struct Settings {
    KString errorFolder;
    bool planeClipping = false;
};
template <class Compiler>
Settings& SettingsOf() {
    static Settings settings;
    return settings;
}

/// Keeps the instancing generator that a host gives; null keeps the one before.
template <class Slot>
void KeepGenerator(Slot& slot, AFragment* fragment) {
    if (fragment) {
        slot = fragment;
    }
}

/// Feeds the instanced `position` into the "Pm" input of each fragment whose output is among `outputs`, and
/// the world position made from it, a "Pw" fragment added to `graph`, into each such "Pw" input that is fed
/// by nothing.
void WireInstancedPosition(AFragment& position, FragmentGraph& graph, const AParameterSet& outputs);
/// Feeds the instanced `normal` into the "Nm" input of each fragment whose output is among `outputs`; of a
/// fragment without one, each model-space tangent and bitangent input is handed to `splice`.
void WireInstancedNormal(AFragment& normal, const AParameterSet& outputs,
                         const std::function<void(InParameter* input)>& splice);

/// How the two compilers place the inputs that are no vertex-stream semantic of the table.
struct VertexFormatRules {
    /// The four instance-matrix rows take the last four texture coordinates of the device in HLSL.
    bool instanceRowsAtTop = false;
    /// The vertex stage's own system inputs make no field and follow the field inputs.
    bool systemInputsLast = false;
};

/// The vertex format that `inputs` need, shared with the device's format cache; `inputs` are put into the
/// order of its fields under their semantics. Null when the format refuses a field.
ReturnPtr<AVertexFormat> DeriveVertexFormat(AParameterSet& inputs, AVirtualDevice& device,
                                            const ASourceGenerator& generator, VertexFormatRules rules);

} // namespace CompilerShared
} // namespace Vyr::Devices
