#pragma once

#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/FragmentParameter.h"
#include "vyr/fragments/compiler/ShaderDesc.h"

#include <functional>

namespace Vyr::Devices {

class ASourceGenerator;
class AVertexFormat;
class ShaderStageCompiler;
class ShadeFragment;
class SourceImplementation;
class WalkStep;

// clang-format off
/// The accessors of a stage's record `mDesc`, the one that its compiler reads.
#define VYR_SHADER_STAGE_RECORD                                                                              \
    UStringA* ShaderName() const override { return mDesc.name; }                                             \
    AParameterSet& Globals() override { return mDesc.globals; }                                              \
    UStringAList& Declarations() override { return mDesc.declarations; }                                     \
    UStringAList& Subroutines() override { return mDesc.subroutines; }                                       \
    StringBuilderA& GlobalSource() override { return mDesc.headerSource; }                                   \
    StringBuilderA& FullSource() override { return mDesc.fullSource; }                                       \
    StringBuilderA& Errors() override { return mDesc.errors; }                                               \
    void AddError(const char* message) override { mDesc.errors += message; }
// clang-format on

/// One GPU stage of the stage compiler: the fragment graph of the stage and the record in which its inputs,
/// uniforms, locals and texts are gathered. Used in the order `Initialize` (of the stage class), `Connect` to
/// the next stage, `Analyze`, `Compile`, then the emit operations, by the one thread that compiles.
class VYR_DEVICES_API AShaderStage : public ARefCounted, public NetObjectCountImpl<AShaderStage> {
public:
    VYR_OBJECT(AShaderStage, ARefCounted, L"AShaderStage")

    explicit AShaderStage(ShaderStageCompiler& compiler);
    AShaderStage(const AShaderStage&) = delete;
    AShaderStage& operator=(const AShaderStage&) = delete;

    virtual UStringA* ShaderName() const { return nullptr; }
    virtual AParameterSet& Inputs() { return mDefaultSet; }
    virtual AParameterSet& Globals() { return mDefaultSet; }
    virtual UStringAList& Declarations() { return mDefaultNames; }
    virtual UStringAList& Subroutines() { return mDefaultNames; }
    virtual StringBuilderA& GlobalSource() { return mDefaultText; }
    virtual StringBuilderA& FullSource() { return mDefaultText; }
    virtual StringBuilderA& Errors() { return mDefaultText; }

    virtual bool Analyze() { return false; }
    /// Makes this stage produce what `next` reads.
    virtual bool Connect(AShaderStage& /*next*/, bool /*nextIsPixel*/) { return false; }
    virtual bool Compile() { return false; }
    virtual void EmitFullSource() {}
    /// The stage's line of the technique's pass.
    virtual void EmitShaderEntrySource(StringBuilderA& /*out*/) {}
    /// The input structure, declarations and uniforms, for the text that GLSL stages share.
    virtual void EmitGlobalSource(StringBuilderA& /*out*/) {}
    virtual void AddError(const char* /*message*/) {}
    virtual void ClearErrors() {}
    virtual void ClearFullSource() {}

    /// The interned "namedUsage<i>_<suffix>" names of the named-usage channel fragments; 16 rows, columns
    /// "F1", "F2", "F3", "F4", "I1", "I2".
    static UString* NamedUsageFragName(int row, int column);

    /// @name Helpers that the compilers share
    /// @{
    /// Renames the unconnected position, normal, view and texture inputs upstream of `output` to the names
    /// of the patch interpolation functions.
    static void RenamePatchInputs(OutParameter* output, bool trianglePatch);
    /// The graph "Position" rooted at the clip-space position fragment; null when it cannot be made.
    static ReturnPtr<FragmentGraph> CreatePositionGraph(bool withClipping, const ASourceGenerator* generator);
    /// Whether a stage must hand `parameter` on to the next.
    static bool NeedsStageOutput(const AParameter* parameter, const ASourceGenerator* generator);
    /// Adds to `target` the varying outputs that feed nothing, upstream of `parameter`.
    static void CollectStageOutputs(OutParameter* parameter, AParameterSet* target, UString* language);
    static bool NeedsTangentFrame(const AParameterSet* parameters);
    /// @}

protected:
    virtual void AddGLSLShaderInPrefix(StringBuilderA& /*out*/) {}
    virtual void AddGLSLShaderOutPrefix(StringBuilderA& /*out*/) {}
    virtual bool AnalyzeAutoInputs(FragmentGraph* graph, SShaderDesc& desc);
    virtual bool AnalyzeUnknownSemanticInput(FragmentGraph* graph, InParameter* input, SShaderDesc& desc);
    /// Whether the stage reads the value of `output` from the stage before, so that nothing upstream of it
    /// is written here.
    virtual bool ReadsFromStageBefore(OutParameter* /*output*/) { return false; }
    /// The function text of the fragment's implementation for this stage.
    virtual UStringA* GetInterpolantSource(ShadeFragment* /*fragment*/, SourceImplementation* /*impl*/,
                                           int /*index*/) {
        return nullptr;
    }
    virtual void EvaluateFragmentParams(OutParameter* output, ShadeFragment* fragment, SShaderDesc& desc);

    /// @name Building a stage graph
    /// @{
    ReturnPtr<FragmentGraph> SetupShaderGraph(FragmentList* fragments);
    OutParameter* ConnectStageOutputStructure(OutParameter* output, SShaderDesc& desc, FragmentGraph& graph);
    bool AnalyzeGraph(FragmentGraph* graph, SShaderDesc& desc);
    bool AnalyzeNonAutoInputs(FragmentGraph* graph, SShaderDesc& desc);
    bool AnalyzeNamedUsageInput(FragmentGraph* graph, InParameter* input, SShaderDesc& desc);
    /// The auto-input analysis of the stages after the vertex stage: a new fragment's inputs join the graph's
    /// only when no input of their name is there. `takeGeomInterpolants` lets a "geomInterpolant" stand for
    /// its input, as an interpolant of the input's name does.
    bool AnalyzeStageAutoInputs(FragmentGraph* graph, SShaderDesc& desc, bool takeGeomInterpolants);
    bool CloneParameter(AParameter* parameter, FragmentGraph* graph, AParameterSet& target);
    AFragment* GetPositionFragment(FragmentGraph* graph, OutParameter* position);
    /// The clip-space position that the stage in `graph` hands on: the compile's position fragment's value,
    /// or null when there is none.
    OutParameter* StagePosition(FragmentGraph* graph);
    ShadeFragment* GenerateShaderOutputStucture(AParameterSet& outputs, SShaderDesc& desc,
                                                FragmentGraph* graph, UStringA* structName);
    void DisconnectAutoConnection(SShaderDesc& desc);
    /// Adds to `outputs` a copy, in `graph`, of each parameter of `read` that the stage must hand on, but one
    /// named `passOver`; false, after a warning, when one cannot be copied.
    bool CloneStageOutputs(const AParameterSet& read, FragmentGraph* graph, AParameterSet& outputs,
                           UString* passOver = nullptr);
    /// Makes the structure `structName` that hands `outputs` on, added to `graph`, the graph's root through
    /// its output `member`, or its first; false, after `warning`, when it cannot be made.
    bool RootOutputStructure(AParameterSet& outputs, SShaderDesc& desc, FragmentGraph* graph,
                             UStringA* structName, UString* member, const wchar_t* warning);
    /// Compiles the graph from the root of `desc` and then, also after a failure, undoes the connections to
    /// its automatic fragments, which would otherwise keep them alive. False without a root.
    bool CompileStageRoot(SShaderDesc& desc);
    static int FindOutParam(const AParameterSet& set, UString* name);
    /// @}

    /// @name The code walk
    /// @{
    bool CompileFragments(OutParameter* output, InParameter* input, int stamp, SShaderDesc& desc);
    /// The steps of `CompileFragments`, which await one another where the walk goes upstream.
    WalkStep CompileStep(OutParameter* output, InParameter* input, int stamp, SShaderDesc& desc);
    WalkStep CompileFragmentInputs(OutParameter* output, int stamp, SShaderDesc& desc);
    bool ParseAsUnknownInput(OutParameter* output, InParameter* input, SShaderDesc& desc);
    void ParseAsInputInput(OutParameter* output, InParameter* input, SShaderDesc& desc);
    bool ParseAsAutoInput(OutParameter* output, InParameter* input, SShaderDesc& desc);
    bool EvaluateFragment(OutParameter* output, InParameter* input, int stamp, SShaderDesc& desc);
    UStringA* GetImplementationSource(ShadeFragment* fragment, const ASourceGenerator* generator,
                                      SShaderDesc& desc);
    void CompileFragStructure(OutParameter* output, ShadeFragment* fragment, SShaderDesc& desc);
    static OutParameter* ChangeRootFromFragSelector(AFragment* fragment, InParameter*& input);
    WalkStep TraverseFragAccum(ShadeFragment* fragment, int stamp, SShaderDesc& desc);
    WalkStep TraverseFragFor(ShadeFragment* fragment, int stamp, SShaderDesc& desc);
    static void InvalidateIteration(AFragment* from, AFragment* to, int stamp);
    /// A member output of a structure fragment, which the structure's local holds.
    static bool IsStructureMember(const OutParameter* output);
    /// Adds the member's value of this light to the sum of the lights before, declared with the first.
    void AccumulateMember(OutParameter* member, bool first, SShaderDesc& desc);
    /// The local that sums a member over the lights.
    static void AppendMemberSum(const OutParameter* member, StringBuilderA& out);
    /// @}

    const ASourceGenerator& Generator() const;
    UString* DeviceClass() const;
    bool IsGLSL() const;
    /// A GLSL generator that writes interface blocks.
    bool WritesGLSLBlocks() const;

    /// Writes the whole text of a stage of one record into its full source: the input structure by
    /// `inputStructure` where the generator takes one, the declarations and globals outside GLSL, the
    /// subroutines, `banner`, and the entry, whose result has `semantic` (or none). Nothing without a root.
    void EmitStageFullSource(SShaderDesc& desc, const char* banner, UStringA* semantic,
                             const std::function<void(StringBuilderA&)>& inputStructure);
    /// Appends the stage's globals: its input structure, by `inputStructure`, when it has one, the
    /// declarations and the uniforms. Nothing without a root.
    void EmitStageGlobalSource(SShaderDesc& desc, StringBuilderA& out,
                               const std::function<void(StringBuilderA&)>& inputStructure);

    ShaderStageCompiler& mCompiler;

private:
    void FillNamedUsageTable() const;
    void ConnectToDuplicates(OutParameter* output, InParameter* input);
    void WriteMemberFromSource(InParameter* input, OutParameter* source, SShaderDesc& desc);

    AParameterSet mDefaultSet;
    UStringAList mDefaultNames;
    StringBuilderA mDefaultText{256};
};

/// The stage that computes the vertex position and every value that later stages read from it, and derives
/// the vertex format that a mesh must supply.
class VYR_DEVICES_API VertexShaderStage : public AShaderStage {
public:
    VYR_INTERFACE(VertexShaderStage, AShaderStage, L"VertexShaderStage")

    explicit VertexShaderStage(ShaderStageCompiler& compiler);
    ~VertexShaderStage() override;

    /// `fragments` are the stage set's vertex-stage fragments, possibly none.
    void Initialize(UStringA* name, FragmentList* fragments);

    VYR_SHADER_STAGE_RECORD
    AParameterSet& Inputs() override { return mDesc.inputs; }

    bool Analyze() override;
    bool Connect(AShaderStage& next, bool nextIsPixel) override;
    bool Compile() override;
    void EmitFullSource() override;
    void EmitShaderEntrySource(StringBuilderA& out) override;
    void EmitGlobalSource(StringBuilderA& out) override;
    void ClearErrors() override { mDesc.errors.Clear(); }
    void ClearFullSource() override { mDesc.fullSource.Clear(); }

    /// The format of the vertices that the stage reads, shared with the device's format cache; made on the
    /// first call when `Analyze` has not made it. Null when it cannot be derived.
    AVertexFormat* GetRequiredVertexFormat();

    FragmentGraph* Graph() const { return mGraph; }

protected:
    void AddGLSLShaderOutPrefix(StringBuilderA& out) override;
    UStringA* GetInterpolantSource(ShadeFragment* fragment, SourceImplementation* impl, int index) override;
    ReturnPtr<AVertexFormat> GetVertexFormat();
    void AddInstanceFragments(AParameterSet& outputs);

private:
    void EmitInputStructure(StringBuilderA& out);

    AutoPtr<FragmentGraph> mGraph;
    SShaderDesc mDesc{EShaderType::Vertex};
    AutoPtr<AVertexFormat> mRequiredVertexFormat;
};

/// The stage between the vertex stage and the pixel stage that a stage set's geometry fragments make: it
/// reads "geometryInS" and writes "geometryOutS" once per element of its fragment's in/out structure.
class VYR_DEVICES_API GeometryShaderStage : public AShaderStage {
public:
    VYR_INTERFACE(GeometryShaderStage, AShaderStage, L"GeometryShaderStage")

    explicit GeometryShaderStage(ShaderStageCompiler& compiler);
    ~GeometryShaderStage() override;

    /// Nothing happens for a null or empty list.
    void Initialize(UStringA* name, FragmentList* fragments);

    VYR_SHADER_STAGE_RECORD
    AParameterSet& Inputs() override { return mDesc.inputs; }

    bool Analyze() override;
    bool Connect(AShaderStage& next, bool nextIsPixel) override;
    bool Compile() override;
    void EmitFullSource() override;
    void EmitShaderEntrySource(StringBuilderA& out) override;
    void EmitGlobalSource(StringBuilderA& out) override;
    void ClearErrors() override { mDesc.errors.Clear(); }
    void ClearFullSource() override { mDesc.fullSource.Clear(); }

    FragmentGraph* Graph() const { return mGraph; }

protected:
    void AddGLSLShaderInPrefix(StringBuilderA& out) override;
    void AddGLSLShaderOutPrefix(StringBuilderA& out) override;
    bool AnalyzeAutoInputs(FragmentGraph* graph, SShaderDesc& desc) override;
    bool AnalyzeUnknownSemanticInput(FragmentGraph* graph, InParameter* input, SShaderDesc& desc) override;
    bool ReadsFromStageBefore(OutParameter* output) override;
    void EvaluateFragmentParams(OutParameter* output, ShadeFragment* fragment, SShaderDesc& desc) override;
    UStringA* GetInterpolantSource(ShadeFragment* fragment, SourceImplementation* impl, int index) override;

private:
    void EmitInputStructure(StringBuilderA& out, bool clipDeclaration);

    AutoPtr<FragmentGraph> mGraph;
    SShaderDesc mDesc{EShaderType::Geometry};
};

/// The hull and domain stages between the vertex stage and the geometry or pixel stage, made when a stage
/// set holds domain fragments. The hull stage reads the vertex stage's control points and writes the patch
/// "hullOutS"; the domain stage evaluates the patch at the tessellator's location and writes "domainOutS".
/// Towards the stage compiler both are one stage with one entry, one text and one set of globals.
class VYR_DEVICES_API TessellationShaderStage : public AShaderStage {
public:
    VYR_INTERFACE(TessellationShaderStage, AShaderStage, L"TessellationShaderStage")

    explicit TessellationShaderStage(ShaderStageCompiler& compiler);
    ~TessellationShaderStage() override;

    /// Nothing happens when either list is null.
    void Initialize(UStringA* name, FragmentList* domainFragments, FragmentList* hullFragments);

    VYR_SHADER_STAGE_RECORD
    /// What the hull stage reads, for the vertex stage to write.
    AParameterSet& Inputs() override { return mHullDesc.inputs; }

    bool Analyze() override;
    /// Also analyses the domain stage.
    bool Connect(AShaderStage& next, bool nextIsPixel) override;
    bool Compile() override;
    void EmitFullSource() override;
    void EmitShaderEntrySource(StringBuilderA& out) override;
    void EmitGlobalSource(StringBuilderA& out) override;
    void ClearErrors() override;
    void ClearFullSource() override;

    UStringA* HullName() const { return mHullDesc.name; }
    UStringA* DomainName() const { return mDomainDesc.name; }
    FragmentGraph* HullGraph() const { return mHullGraph; }
    FragmentGraph* DomainGraph() const { return mDomainGraph; }

protected:
    void AddGLSLShaderInPrefix(StringBuilderA& out) override;
    void AddGLSLShaderOutPrefix(StringBuilderA& out) override;
    void EvaluateFragmentParams(OutParameter* output, ShadeFragment* fragment, SShaderDesc& desc) override;
    UStringA* GetInterpolantSource(ShadeFragment* fragment, SourceImplementation* impl, int index) override;

    void EmitHullFullSource();
    void EmitDomainFullSource();
    void CombineSource();

private:
    /// The hull's attribute parameter of `semantic`; null when the hull reads none.
    AParameter* HullAttribute(const wchar_t* semantic) const;
    int ControlPointCount() const;
    /// Whether the hull's "domain" attribute or, without one, its control points make triangles.
    /// `maxTriangleCount` is the largest count that still does.
    bool TriangleDomain(int maxTriangleCount) const;
    void EmitDomainAttribute(StringBuilderA& out) const;
    bool AddDomainOutput(AParameter* p, bool triangles, bool pnMode);

    AutoPtr<FragmentGraph> mHullGraph;
    AutoPtr<FragmentGraph> mDomainGraph;
    AutoPtr<AFragment> mHullStructure;
    SShaderDesc mHullDesc{EShaderType::Hull};
    SShaderDesc mDomainDesc{EShaderType::Domain};
    SShaderDesc mDesc{EShaderType::Unknown};
    EShaderType mCurrentStage = EShaderType::Unknown;
};

/// The stage of the material's whole graph, rooted at the output that the compile asks for. Its entry name
/// is the name of the compiled effect.
class VYR_DEVICES_API PixelShaderStage : public AShaderStage {
public:
    VYR_INTERFACE(PixelShaderStage, AShaderStage, L"PixelShaderStage")

    explicit PixelShaderStage(ShaderStageCompiler& compiler);
    ~PixelShaderStage() override;

    /// Nothing happens for a null root or one without fragment.
    void Initialize(UStringA* name, OutParameter* root);

    VYR_SHADER_STAGE_RECORD
    AParameterSet& Inputs() override { return mDesc.inputs; }

    bool Analyze() override;
    bool Compile() override;
    void EmitFullSource() override;
    void EmitShaderEntrySource(StringBuilderA& out) override;
    void EmitGlobalSource(StringBuilderA& out) override;
    void ClearErrors() override { mDesc.errors.Clear(); }
    void ClearFullSource() override { mDesc.fullSource.Clear(); }

    FragmentGraph* Graph() const { return mGraph; }

protected:
    bool AnalyzeAutoInputs(FragmentGraph* graph, SShaderDesc& desc) override;
    bool AnalyzeUnknownSemanticInput(FragmentGraph* graph, InParameter* input, SShaderDesc& desc) override;
    bool ReadsFromStageBefore(OutParameter* output) override;
    void EvaluateFragmentParams(OutParameter* output, ShadeFragment* fragment, SShaderDesc& desc) override;
    UStringA* GetInterpolantSource(ShadeFragment* fragment, SourceImplementation* impl, int index) override;

private:
    void EmitInputStructure(StringBuilderA& out);

    AutoPtr<FragmentGraph> mGraph;
    SShaderDesc mDesc{EShaderType::Pixel};
};

} // namespace Vyr::Devices
