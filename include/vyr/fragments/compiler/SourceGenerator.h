#pragma once

#include "vyr/fragments/compiler/ShaderDesc.h"

#include <string_view>

namespace Vyr::Devices {

class AFragment;
class AFragmentParameter;
class InParameter;
class OutParameter;
class ShadeFragment;

/// How `EmitCallStart` and `EmitAssignmentStart` open a statement.
enum class EStatementMode {
    DeclareLocal = 0,
    AssignLocal = 1,
    DeclareStructure = 2,
    AssignStructure = 3,
    WriteMember = 4, ///< Into the member of the structure that consumes the value.
};

/// Writes every keyword, declaration, statement and reference of a generated shader. The compilers never
/// write shading-language text themselves; they append through a generator into the builders of a stage's
/// `SShaderDesc` or their own.
///
/// A generator holds only its language, version and input-structure flag, and keeps nothing between calls.
/// Operations do not fail: a type outside the tables appends an error text to the `errors` builder given,
/// and the caller decides from that builder. A few operations change what they are handed, as they say.
class VYR_DEVICES_API ASourceGenerator : public IPlugInObject,
                                         public ARefCounted,
                                         public NetObjectCountImpl<ASourceGenerator> {
public:
    VYR_OBJECT(ASourceGenerator, ARefCounted, L"ASourceGenerator")

    UString* SuperClass() const override { return VYR_NAME(L"SourceGenerator"); }

    /// @name Properties
    /// @{
    /// The renderer under which fragment implementations are looked up.
    virtual UString* RendererName() const = 0;
    /// The interned "HLSL" or "GLSL", compared by identity.
    virtual UString* Language() const = 0;
    virtual void Language(UString* language) = 0;
    virtual float LanguageVersion() const = 0;
    virtual void LanguageVersion(float version) = 0;
    /// Whether the stage inputs arrive as one structure parameter named "inputs".
    virtual bool UseInputStructure() const = 0;
    virtual void UseInputStructure(bool on) = 0;
    /// @}

    /// @name Predicates
    /// @{
    /// A varying input with one of the system-value semantics.
    virtual bool IsSystemValueInput(const AParameter* p) const = 0;
    /// A varying input that the stage passes as an entry parameter of its own.
    virtual bool IsStageSystemInput(const AParameter* p, EShaderType stage) const = 0;
    /// @}

    /// @name Types, values and declarations
    /// @{
    /// The type's name and one blank.
    virtual void EmitType(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const = 0;
    /// The current value as a literal of the language.
    virtual void EmitValue(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const = 0;
    /// Prefix, type, infix, name, array size and suffix; null texts are left out.
    virtual void EmitVariable(const AParameter* p, UStringA* prefix, UStringA* infix, UStringA* suffix,
                              StringBuilderA& out, StringBuilderA& errors) const = 0;
    /// One declaration line, with the semantic or the initial value.
    virtual void EmitGlobal(const AParameter* p, UStringA* prefix, UStringA* suffix, StringBuilderA& out,
                            StringBuilderA& errors) const = 0;
    /// @}

    /// @name Arguments
    /// @{
    /// What a fragment call passes for one input. False when nothing was appended, so that no separator
    /// must follow.
    virtual bool EmitInputReference(const SShaderDesc& desc, InParameter* input, StringBuilderA& out,
                                    StringBuilderA& errors) const = 0;
    /// The extra argument for an in/out output; nothing for one with connections.
    virtual void EmitOutputArgument(const SShaderDesc& desc, OutParameter* output, StringBuilderA& out,
                                    StringBuilderA& errors) const = 0;
    /// @}

    /// @name Sections
    /// An empty list writes no section at all.
    /// @{
    virtual void EmitSubroutines(const SShaderDesc& desc, StringBuilderA& out) const = 0;
    virtual void EmitDeclarations(const SShaderDesc& desc, StringBuilderA& out) const = 0;
    virtual void EmitGlobals(const SShaderDesc& desc, StringBuilderA& out, StringBuilderA& errors) const = 0;
    /// The constants as locals at the top of the entry function.
    virtual void EmitConstants(const SShaderDesc& desc, StringBuilderA& out,
                               StringBuilderA& errors) const = 0;
    /// @}

    /// @name The shape of a stage
    /// @{
    /// Declares a structure from `members`, which `systemValuesLast` reorders and which may have semantics
    /// renamed. With `makeFragment`, also builds the structure fragment that carries the declaration: in the
    /// input form it splits the structure into members, else it assembles them. The caller owns that
    /// fragment, which has no reference yet; null without `makeFragment`.
    virtual ShadeFragment* EmitStructure(SShaderDesc& desc, UStringA* structName, AParameterSet& members,
                                         bool withSemantics, bool clipDeclaration, bool makeFragment,
                                         bool systemValuesLast, bool asInput, StringBuilderA& out,
                                         StringBuilderA& errors) const = 0;
    virtual void EmitEntryParameters(SShaderDesc& desc, EShaderType stage, bool withSemantics,
                                     StringBuilderA& out) const = 0;
    /// The banner, with `text` when it is not null, else with the shader's name.
    virtual void EmitSourceHeader(const SShaderDesc& desc, const char* text, StringBuilderA& out) const = 0;
    virtual void EmitSourceFooter(const SShaderDesc& desc, const char* text, StringBuilderA& out) const = 0;
    /// `root` is the stage's result; `resultSemantic` may be null.
    virtual void EmitEntryHead(SShaderDesc& desc, EShaderType stage, OutParameter* root,
                               UStringA* resultSemantic, StringBuilderA& out) const = 0;
    virtual void EmitEntryTail(EShaderType stage, OutParameter* root, StringBuilderA& out,
                               StringBuilderA& errors) const = 0;
    /// @}

    /// @name Statements
    /// @{
    /// Opens the statement that calls the function of the output's fragment. Stores the index of `input`
    /// among the output's connections with the output, for `EmitLocalReference` to read.
    virtual void EmitCallStart(EShaderType stage, EStatementMode mode, OutParameter* output,
                               InParameter* input, StringBuilderA& out, StringBuilderA& errors) const = 0;
    virtual void EmitAssignmentStart(EStatementMode mode, EShaderType stage, AFragmentParameter* p,
                                     StringBuilderA& out, StringBuilderA& errors) const = 0;
    /// Closes what the two starts opened.
    virtual void EmitCallEnd(const AParameter* p, StringBuilderA& out) const = 0;
    /// The variable or structure member that holds the value of `p`, made to fit `wantedType`.
    virtual void EmitLocalReference(EParameterType wantedType, EShaderType stage, AFragmentParameter* p,
                                    bool memberAccess, StringBuilderA& out, StringBuilderA& errors) const = 0;
    /// The geometry stage's loop over the vertices of a primitive, as "i".
    virtual void EmitLoopStart(unsigned count, StringBuilderA& out) const;
    /// Each writes nothing for n of 0 or less.
    virtual void EmitSpaces(StringBuilderA& out, int n) const;
    virtual void EmitIndent(StringBuilderA& out, int n) const;
    virtual void EmitLineBreaks(StringBuilderA& out, int n) const;
    virtual void EmitStatementEnd(StringBuilderA& out) const;
    virtual void EmitSeparator(StringBuilderA& out) const;
    /// @}
};

/// The HLSL generator, in the Direct3D 9 form below version 10 and the Direct3D 10 form from it on.
class VYR_DEVICES_API BaseSourceGenerator : public ASourceGenerator {
public:
    VYR_INTERFACE(BaseSourceGenerator, ASourceGenerator, L"BaseSourceGenerator")

    /// HLSL 9.0, with input structures.
    BaseSourceGenerator();
    BaseSourceGenerator(const BaseSourceGenerator& other);
    /// A generator of this very class, with the same name, language, version and flag.
    BaseSourceGenerator* Clone() const override { return new BaseSourceGenerator(*this); }

    UString* RendererName() const override { return VYR_NAME(L"VyrRenderer"); }
    UString* Language() const override { return mLanguage; }
    void Language(UString* language) override { mLanguage = language; }
    float LanguageVersion() const override { return mLanguageVersion; }
    void LanguageVersion(float version) override { mLanguageVersion = version; }
    bool UseInputStructure() const override { return mUseInputStructure; }
    void UseInputStructure(bool on) override { mUseInputStructure = on; }

    bool IsSystemValueInput(const AParameter* p) const override;
    bool IsStageSystemInput(const AParameter* p, EShaderType stage) const override;

    void EmitType(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const override;
    void EmitValue(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const override;
    void EmitVariable(const AParameter* p, UStringA* prefix, UStringA* infix, UStringA* suffix,
                      StringBuilderA& out, StringBuilderA& errors) const override;
    void EmitGlobal(const AParameter* p, UStringA* prefix, UStringA* suffix, StringBuilderA& out,
                    StringBuilderA& errors) const override;

    bool EmitInputReference(const SShaderDesc& desc, InParameter* input, StringBuilderA& out,
                            StringBuilderA& errors) const override;
    void EmitOutputArgument(const SShaderDesc& desc, OutParameter* output, StringBuilderA& out,
                            StringBuilderA& errors) const override;

    void EmitSubroutines(const SShaderDesc& desc, StringBuilderA& out) const override;
    void EmitDeclarations(const SShaderDesc& desc, StringBuilderA& out) const override;
    void EmitGlobals(const SShaderDesc& desc, StringBuilderA& out, StringBuilderA& errors) const override;
    void EmitConstants(const SShaderDesc& desc, StringBuilderA& out, StringBuilderA& errors) const override;

    ShadeFragment* EmitStructure(SShaderDesc& desc, UStringA* structName, AParameterSet& members,
                                 bool withSemantics, bool clipDeclaration, bool makeFragment,
                                 bool systemValuesLast, bool asInput, StringBuilderA& out,
                                 StringBuilderA& errors) const override;
    void EmitEntryParameters(SShaderDesc& desc, EShaderType stage, bool withSemantics,
                             StringBuilderA& out) const override;
    void EmitSourceHeader(const SShaderDesc& desc, const char* text, StringBuilderA& out) const override;
    void EmitSourceFooter(const SShaderDesc& desc, const char* text, StringBuilderA& out) const override;
    void EmitEntryHead(SShaderDesc& desc, EShaderType stage, OutParameter* root, UStringA* resultSemantic,
                       StringBuilderA& out) const override;
    void EmitEntryTail(EShaderType stage, OutParameter* root, StringBuilderA& out,
                       StringBuilderA& errors) const override;

    void EmitCallStart(EShaderType stage, EStatementMode mode, OutParameter* output, InParameter* input,
                       StringBuilderA& out, StringBuilderA& errors) const override;
    void EmitAssignmentStart(EStatementMode mode, EShaderType stage, AFragmentParameter* p,
                             StringBuilderA& out, StringBuilderA& errors) const override;
    void EmitCallEnd(const AParameter* p, StringBuilderA& out) const override;
    void EmitLocalReference(EParameterType wantedType, EShaderType stage, AFragmentParameter* p,
                            bool memberAccess, StringBuilderA& out, StringBuilderA& errors) const override;

    /// Makes a reference fit the type that its consumer wants; the HLSL generator leaves it as it is.
    virtual void AdaptReference(EParameterType wantedType, const AParameter* p,
                                StringBuilderA& reference) const;
    /// A texture's keyword, in the Direct3D 10 form with its element type.
    virtual void EmitTextureType(bool hlsl10, EParameterType type, EParameterSubType subType,
                                 StringBuilderA& out) const;
    /// The connected input of an enclosing graph that stands for an unconnected input, else the input
    /// itself. `outwards` searches past the graph that holds the input's fragment. The compilers ask it
    /// too, so that what a reference names is compiled before it.
    static InParameter* SharedGraphInput(InParameter* input, bool outwards);

protected:
    bool IsGLSL() const;
    bool IsHLSL() const;
    /// The dialect test of types, values and globals.
    bool IsHLSL10() const;
    /// The dialect test of structures.
    bool IsHLSL10Structure() const;

    /// The fragment input that holds a sampler's texture; null when its fragment has none.
    static const AParameter* SamplerTexture(const AParameter* sampler);
    /// Appends the structure fragment's parameter of one member.
    static void AddMemberParameter(ShadeFragment& fragment, const AParameter& member, bool asInput);
    /// The fragment that `EmitStructure` builds, without members and implementation.
    ShadeFragment* NewStructureFragment(UStringA* structName, bool asInput, EFeatureLevel level) const;
    /// Gives the structure fragment its one implementation, which declares the structure.
    void AddStructureImplementation(ShadeFragment& fragment, UStringA* structName,
                                    const char* clipDeclaration, std::string_view text) const;
    /// The structure fragment that holds `p`'s value, found as the local reference finds it; null when the
    /// value lives in a local variable.
    static AFragment* StructureOf(AFragmentParameter* p, bool memberAccess);
    /// The local-variable and structure forms of a reference.
    void EmitHLSLLocalReference(EParameterType wantedType, EShaderType stage, AFragmentParameter* p,
                                bool memberAccess, StringBuilderA& out) const;
    /// Steps 3 and 4 of an input reference: an input that a fragment output feeds. The value is adapted to
    /// the type of `consumer`, the input whose argument is written (when null, `input` itself): a graph input
    /// that several inputs share by name may differ in type from some of them.
    void EmitConnectedReference(const SShaderDesc& desc, InParameter* input, StringBuilderA& out,
                                StringBuilderA& errors, const InParameter* consumer = nullptr) const;
    /// Appends the written form of a semantic: "TEXCOORD" and "COLOR" numbered by the counters.
    static void EmitNumberedSemantic(UString* semantic, int& texcoordCount, int& colorCount,
                                     StringBuilderA& out);
    /// Moves the system-value members to the end, walking backwards.
    void MoveSystemValuesLast(AParameterSet& members) const;

private:
    /// What a statement assigns: the member of the consuming structure in `WriteMember` mode, else the local
    /// of `target`, declared first in the declaring modes.
    void EmitStatementTarget(EShaderType stage, EStatementMode mode, AFragmentParameter* target,
                             StringBuilderA& out, StringBuilderA& errors) const;
    void EmitUnconnectedReference(const SShaderDesc& desc, InParameter* input, StringBuilderA& out,
                                  StringBuilderA& errors) const;
    void EmitGeometryHead(SShaderDesc& desc, OutParameter* root, UStringA* name, StringBuilderA& out) const;

    UString* mLanguage;
    float mLanguageVersion = 9.0f;
    bool mUseInputStructure = true;
};

/// The GLSL generator, for GLSL effect files: each shader is a "GLSLShader" block around a parameterless
/// "main", stage interfaces are attribute blocks, and a geometry shader gets a helper block of its own. Its
/// creator sets the language to "GLSL" and the version to 3.0.
class VYR_DEVICES_API GLSLSourceGenerator : public BaseSourceGenerator {
public:
    VYR_INTERFACE(GLSLSourceGenerator, BaseSourceGenerator, L"GLSLSourceGenerator")

    GLSLSourceGenerator() = default;
    GLSLSourceGenerator(const GLSLSourceGenerator& other) = default;
    GLSLSourceGenerator* Clone() const override { return new GLSLSourceGenerator(*this); }

    void EmitType(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const override;
    void EmitValue(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const override;
    void EmitGlobal(const AParameter* p, UStringA* prefix, UStringA* suffix, StringBuilderA& out,
                    StringBuilderA& errors) const override;
    bool EmitInputReference(const SShaderDesc& desc, InParameter* input, StringBuilderA& out,
                            StringBuilderA& errors) const override;
    ShadeFragment* EmitStructure(SShaderDesc& desc, UStringA* structName, AParameterSet& members,
                                 bool withSemantics, bool clipDeclaration, bool makeFragment,
                                 bool systemValuesLast, bool asInput, StringBuilderA& out,
                                 StringBuilderA& errors) const override;
    void EmitEntryParameters(SShaderDesc& desc, EShaderType stage, bool withSemantics,
                             StringBuilderA& out) const override;
    void EmitSourceHeader(const SShaderDesc& desc, const char* text, StringBuilderA& out) const override;
    void EmitSourceFooter(const SShaderDesc& desc, const char* text, StringBuilderA& out) const override;
    void EmitEntryHead(SShaderDesc& desc, EShaderType stage, OutParameter* root, UStringA* resultSemantic,
                       StringBuilderA& out) const override;
    void EmitEntryTail(EShaderType stage, OutParameter* root, StringBuilderA& out,
                       StringBuilderA& errors) const override;
    void EmitLocalReference(EParameterType wantedType, EShaderType stage, AFragmentParameter* p,
                            bool memberAccess, StringBuilderA& out, StringBuilderA& errors) const override;
    void AdaptReference(EParameterType wantedType, const AParameter* p,
                        StringBuilderA& reference) const override;

    /// The name under which the domain stage knows a value: the host's map first, then the base name of a
    /// patch-interpolated value. Other stages keep the name.
    static UString* DomainInputName(EShaderType stage, UString* name);

private:
    void EmitGeometryHelpers(SShaderDesc& desc, UStringA* structName, const AParameterSet& members,
                             StringBuilderA& text) const;
};

} // namespace Vyr::Devices
