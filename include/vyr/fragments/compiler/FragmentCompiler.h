#pragma once

#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/FragmentParameter.h"
#include "vyr/fragments/compiler/ShaderDesc.h"
#include "vyr/objects/KString.h"

namespace Vyr::Devices {

class ASourceGenerator;
class AVertexFormat;
class AVirtualDevice;
class IRenderEffect;
class ShadeFragment;
class WalkStep;
struct ShaderMacro;

/// The single-object compiler of a fragment graph: one walk per stage, from the pixel stage backwards, each
/// stage asked for by the graph itself. Built on a device for one compilation and used by one thread:
/// construct, set the switches, `CompileShader` with the pixel type, read `Errors(EShaderType(10))`, then
/// `FxFullSource`, `ToEffect` or `ToFile`. Compiling changes the graph it is given (stamps, connections,
/// added fragments, names and semantics): hand it a copy, and compile one graph at a time in the process.
class VYR_DEVICES_API FragmentCompiler {
public:
    /// The value that the per-type accessors take for all shader types together.
    static constexpr EShaderType kAllTypes = static_cast<EShaderType>(10);

    /// Holds one reference on the device.
    explicit FragmentCompiler(AVirtualDevice& device);
    FragmentCompiler(const FragmentCompiler&) = delete;
    FragmentCompiler& operator=(const FragmentCompiler&) = delete;
    virtual ~FragmentCompiler();

    /// @name Compilation and output
    /// @{
    /// With the pixel type, the whole pipeline from `root`; with the vertex, geometry, hull or domain type
    /// that one stage alone. False for another type and when a stage fails; every failure of a stage leaves
    /// a line in that stage's `Errors`.
    bool CompileShader(EShaderType type, bool fullEffect, UStringA* name, OutParameter* root);
    /// Rebuilds and answers the effect text.
    StringBuilderA& FxFullSource();
    /// The vertex format that `root` needs for `type`, compiled for that purpose; owned by the device's
    /// format cache and the compiler. Null when the compilation fails.
    AVertexFormat* GetRequiredVertexFormat(OutParameter* root, EShaderType type);
    /// The device's effect from the text. Null when there are errors or the device cannot make it; in the
    /// latter case the text is written into the error folder, when one is set.
    IRenderEffect* ToEffect(const ShaderMacro* macros, unsigned macroCount);
    /// Writes the effect text to `folder` + `fileName`; without a file name, to a name made from the pixel
    /// shader's. False when nothing could be written completely.
    bool ToFile(const KString* folder, const KString* fileName);
    /// @}

    /// @name Per-type accessors
    /// A bad type reports "bad shader type" and answers an empty fallback.
    /// @{
    StringBuilderA& FullSource(EShaderType type);
    StringBuilderA& BodySource(EShaderType type);
    UStringAList& Subroutines(EShaderType type);
    UStringAList& Declarations(EShaderType type);
    AParameterSet& Constants(EShaderType type);
    AParameterSet& Globals(EShaderType type);
    AParameterSet& Inputs(EShaderType type);
    /// For `kAllTypes`, the errors of vertex, hull, hull constant, domain, geometry and pixel, joined.
    StringBuilderA& Errors(EShaderType type);
    void AddError(EShaderType type, const char* text);
    void ClearErrors(EShaderType type);
    /// Empties the joined text that `FullSource(kAllTypes)` answers, whatever the type.
    void ClearFullSource(EShaderType type);
    void ShaderRoot(EShaderType type, OutParameter* root);
    OutParameter* ShaderRoot(EShaderType type) const;
    void CompileTarget(EShaderType type, UStringA* target);
    UStringA* CompileTarget(EShaderType type) const;
    UStringA* ShaderName(EShaderType type) const;
    /// @}

    /// @name Switches of one compilation
    /// @{
    bool UseInstanceDraw() const { return mUseInstanceDraw; }
    void UseInstanceDraw(bool on) { mUseInstanceDraw = on; }
    bool UseMultiDraw() const { return mUseMultiDraw; }
    void UseMultiDraw(bool on) { mUseMultiDraw = on; }
    /// Fragments that stand for the built-in instancing fragments; null changes nothing.
    void setInstancedPositionGenerator(AFragment* fragment);
    void setInstancedNormalGenerator(AFragment* fragment);
    void setInstancedVectorGenerator(AFragment* fragment);
    /// @}

    /// @name Process-wide settings, changed only under the compile lock
    /// @{
    /// The folder for the texts of failed effects, ending with a separator; empty writes none. A folder that
    /// the file handler does not know leaves the setting as it was.
    static KString ErrorOutputDirectory();
    static void ErrorOutputDirectory(const KString& folder);
    static bool IncludePlaneClipping();
    static void IncludePlaneClipping(bool on);
    /// @}

    bool DeviceSupportsHardwareClippingPlanes() const;
    bool LanguageSupportsClipping(UString* language, float version) const;
    /// The interned "namedUsage<row>_<kind>" fragment names, 16 rows of "F1", "F2", "F3", "F4", "I1", "I2".
    static UString* NamedUsageFragName(int row, int column);

    AVirtualDevice& Device() const { return *mDevice; }
    const ASourceGenerator& Generator() const { return *mGenerator; }

    /// @name The steps of a compilation, open to hosts that drive one themselves
    /// @{
    /// Writes into `desc` what `out` needs in its stage; false on failure, with a line in `desc.errors`.
    bool compileFragments(OutParameter* out, int iteration, SShaderDesc& desc);
    /// The complete text of one compiled stage, into its `fullSource`.
    void emitFullSource(SShaderDesc& desc, bool fullEffect);
    /// The format that the vertex stage's inputs need; puts them into its order under its semantics and
    /// the system inputs after them. Null when the format refuses a field.
    ReturnPtr<AVertexFormat> getVertexFormat(AParameterSet& inputs);
    /// A structure fragment that splits a stage root returning a whole structure; null when none is needed.
    OutParameter* ConnectStageOutputStructure(OutParameter* root, SShaderDesc& desc, FragmentGraph& graph);
    /// The structure through which a stage hands `values` on, added to `graph`; null on failure.
    ShadeFragment* generateShaderOutputStucture(AParameterSet& values, SShaderDesc& desc,
                                                FragmentGraph* graph, UStringA* structName);
    /// Records the stage roots that an input of semantic "GPUStage" and those above it name.
    void findStageRoots(InParameter* input);
    /// Feeds a per-object matrix input from the multi-draw matrix arrays.
    void HandleMultiDrawInput(SShaderDesc& desc, ShadeFragment* fragment, InParameter* input);
    /// The set generator, else a new "InstancedPosition"; null when neither exists.
    ReturnPtr<AFragment> GeneratePositionInstanceFragment();
    /// The set generator, else a new "InstancedNormalWM"; null when neither exists.
    ReturnPtr<AFragment> GenerateNormalInstanceFragment();
    /// Computes the vector that feeds `input` per instance.
    void SpliceInstancedVectorFragment(FragmentGraph* graph, InParameter* input);
    /// @}

private:
    struct Pipeline;

    SShaderDesc* DescOf(EShaderType type);
    const SShaderDesc* DescOf(EShaderType type) const;
    void BadShaderType() const;
    void JoinErrors();

    bool CompilePipeline(Pipeline& run);
    bool CompileSingleStage(SShaderDesc& desc, UStringA* name, OutParameter* root);
    bool StageStep(SShaderDesc& desc);
    bool Fail(SShaderDesc& desc, const char* message);
    OutParameter* PositionOutput(Pipeline& run);
    bool ClipPlanesApply() const;
    bool CompileGeometryPhase(Pipeline& run);
    bool CompileDomainPhase(Pipeline& run);
    bool CompileHullConstantPhase(Pipeline& run);
    bool CompileHullPhase(Pipeline& run);
    bool CompileVertexPhase(Pipeline& run);
    void InstancingRewrite(AParameterSet& outputs, FragmentGraph& graph);
    void EmitGLSLHeader();
    void PruneStages();
    /// The output whose fragment makes the control points, which the hull entry's attributes describe.
    const OutParameter* ControlPointRoot() const;
    /// The name of that fragment's input of the control point's index; null when it has none.
    UString* ControlPointIndex() const;

    /// The steps of `compileFragments`, which await one another where the walk goes upstream.
    WalkStep CompileStep(OutParameter* out, int iteration, SShaderDesc& desc);
    WalkStep CompileInputs(OutParameter* out, ShadeFragment* frag, int iteration, SShaderDesc& desc);
    WalkStep CompileUnconnected(OutParameter* out, ShadeFragment* frag, InParameter* input, int iteration,
                                SShaderDesc& desc);
    WalkStep CompileNamedChannel(ShadeFragment* frag, InParameter* input, int iteration, SShaderDesc& desc);
    WalkStep Accumulate(ShadeFragment* frag, int iteration, SShaderDesc& desc);
    void DeclareStructureLocal(OutParameter* out, ShadeFragment* frag, SShaderDesc& desc);
    bool WriteCall(OutParameter* out, ShadeFragment* frag, UStringA* text, int iteration, SShaderDesc& desc);
    void WriteArguments(OutParameter* out, ShadeFragment* frag, SShaderDesc& desc);
    void WriteStageInputValue(OutParameter* out, SShaderDesc& desc);
    UStringA* ImplementationSource(ShadeFragment* fragment, SShaderDesc& desc);

    AVirtualDevice* mDevice;
    StringBuilderA mEffectText{256};
    StringBuilderA mCombinedSource{256};
    StringBuilderA mCombinedErrors{256};
    SShaderDesc mHullDesc{EShaderType::Hull};
    SShaderDesc mHullConstantDesc{EShaderType::HullConstant};
    SShaderDesc mDomainDesc{EShaderType::Domain};
    SShaderDesc mVertexDesc{EShaderType::Vertex};
    SShaderDesc mGeometryDesc{EShaderType::Geometry};
    SShaderDesc mPixelDesc{EShaderType::Pixel};
    AutoPtr<AVertexFormat> mRequiredVertexFormat;
    OutParameter* mHullRoot = nullptr;
    OutParameter* mHullConstantRoot = nullptr;
    OutParameter* mDomainRoot = nullptr;
    OutParameter* mGeometryRoot = nullptr;
    OutParameter* mVertexRoot = nullptr;
    OutParameter* mPositionRoot = nullptr;
    ASourceGenerator* mGenerator = nullptr;
    AParameterSet mInvalidParameters;
    UStringAList mInvalidList;
    StringBuilderA mInvalidText{256};
    bool mUseInstanceDraw = false;
    bool mUseMultiDraw = false;
    AutoPtr<AFragment> mInstancedPositionGenerator;
    AutoPtr<AFragment> mInstancedNormalGenerator;
    AutoPtr<AFragment> mInstancedVectorGenerator;
    /// What a splice changed on the set vector generator, put back when the compilation ends.
    SSplicedVector mSplicedVector;
};

} // namespace Vyr::Devices
