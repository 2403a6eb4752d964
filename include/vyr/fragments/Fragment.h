#pragma once

#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/fragments/FragmentParameter.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

class FragmentGraph;
class FragmentIterator;
class FromXmlCallback;
class ResourceFileIterator;

/// What a fragment is for. Documents have no name for the two `Unnamed` kinds, and cannot carry them.
enum class EFragmentType {
    Unknown = 0,
    Structure = 1,
    Selector = 2, ///< Passes on the input that the value of its first one chooses.
    Choice = 3,
    Unnamed = 4,
    Accum = 5,
    Graph = 6,
    Surface = 7,
    Lighting = 8,
    GeometryShader = 9,
    HullShader = 10,
    DomainShader = 11,
    ComputeShader = 12,
    Plumbing = 13,
    Interpolant = 14,
    GeomInterpolant = 15,
    SceneEffect = 16,
    Procedure = 17,
    UnnamedShader = 18,
};

/// The kind that documents call by this name; `Unknown` for any other text.
VYR_DEVICES_API EFragmentType StringToFragType(const char* name);

using ImplementationList = _ArrayList<ABaseImplementation*, RefCountedLifetime>;

/// A named function with typed inputs and outputs: the unit from which materials and shaders are composed.
///
/// Lookups answer null for what is not there. One thread at a time uses a fragment.
class VYR_DEVICES_API AFragment : public IPlugInObject,
                                  public ARefCounted,
                                  public NetObjectCountImpl<AFragment> {
public:
    VYR_OBJECT(AFragment, ARefCounted, L"AFragment")

    /// A tag that is kept for whoever made the fragment.
    enum class CreationType : std::int32_t { Default = 0 };

    explicit AFragment(CreationType creationType = CreationType::Default);
    /// The copy has its own identifier and its own, unconnected parameters, and no XML callback. It names the
    /// source's graph as its parent until another adopts it.
    AFragment(const AFragment& other);
    /// Takes every field and shares the other's parameters, which stay the other's.
    AFragment& operator=(const AFragment& other);
    ~AFragment() override;
    AFragment* Clone() const override;
    UString* SuperClass() const override { return VYR_NAME(L"Fragment"); }

    /// @name Identity
    /// @{
    using IPlugInObject::Name;
    /// What a graph calls the fragment. The first name also becomes the internal name.
    void Name(UString* name) override;
    /// The name of the prototype in the class factory, by which documents refer to the fragment.
    UString* InternalName() const { return mDetails.internalName ? mDetails.internalName : Name(); }
    void InternalName(UString* name) { mDetails.internalName = name; }
    unsigned FragmentUID() const { return mUID; }
    virtual void FragmentUID(int uid) { mUID = static_cast<unsigned>(uid); }
    virtual EFragmentType FragmentType() const { return mDetails.type; }
    /// A derived class ignores the kinds that it cannot be.
    virtual void FragmentType(EFragmentType type) { mDetails.type = type; }
    /// The graph that the fragment is a member of, which is not held. A graph that goes is forgotten by every
    /// fragment that names it, member or not.
    FragmentGraph* Parent() const { return mDetails.parent; }
    /// Refused with a warning, the parent kept, when the fragment is `graph` or one of the graphs around it:
    /// a graph around itself would send every walk outwards round for ever.
    virtual void Parent(FragmentGraph* graph);
    /// Whether `graph` can be the fragment's parent: not when the fragment is it or one of the graphs around
    /// it, which is warned of.
    bool CanHaveParent(const FragmentGraph* graph) const;
    /// @}

    /// @name Descriptive data
    /// @{
    UString* Description() const { return mDetails.description; }
    virtual void Description(const wchar_t* text) { mDetails.description = Intern(text); }
    virtual void Description(UString* text) { mDetails.description = text; }
    /// 0, below every level, until it is set.
    EFeatureLevel RequiredFeatureLevel() const { return mDetails.featureLevel; }
    void RequiredFeatureLevel(EFeatureLevel level) { mDetails.featureLevel = level; }
    CreationType GetCreationType() const { return mDetails.creationType; }
    UString* GetQRXShaderFolder() const { return mDetails.shaderFolder; }
    void SetQRXShaderFolder(UString* folder) { mDetails.shaderFolder = folder; }
    UString* GetQRXTextureFolder() const { return mDetails.textureFolder; }
    void SetQRXTextureFolder(UString* folder) { mDetails.textureFolder = folder; }

    /// Appends, even a keyword that is there already.
    virtual void AddKeyword(UString* keyword) { mDetails.keywords.Add(keyword); }
    virtual bool ContainsKeyword(UString* keyword) const { return mDetails.keywords.Contains(keyword); }
    virtual int KeywordCount() const { return mDetails.keywords.Count(); }
    virtual UString* Keyword(int index) const;
    virtual void RemoveKeyword(int index);
    virtual void RemoveAllKeywords() { mDetails.keywords.Clear(); }
    /// @}

    /// @name Parameters
    /// They are added through the two sets.
    /// @{
    virtual AParameterSet& Inputs() { return mInputs; }
    const AParameterSet& Inputs() const { return mInputs; }
    virtual int InputCount() const { return mInputs.Count(); }
    virtual InParameter* Input(int index) const;
    virtual InParameter* Input(UString* name) const { return Input(GetInputIndexByName(name)); }

    virtual AParameterSet& Outputs() { return mOutputs; }
    const AParameterSet& Outputs() const { return mOutputs; }
    virtual int OutputCount() const { return mOutputs.Count(); }
    virtual OutParameter* Output(int index) const;
    virtual OutParameter* Output(UString* name) const { return Output(mOutputs.IndexOfName(name)); }

    /// The parameter that really supplies an input's value: the output that feeds it, seen through aliases,
    /// or else the input of its name on the outermost graph that has one. Outside any graph, the input
    /// itself. Null when the aliases end nowhere or run in a circle.
    virtual AFragmentParameter* EffectiveInput(InParameter* input) const;
    virtual AFragmentParameter* EffectiveInput(UString* name) const { return EffectiveInput(Input(name)); }
    virtual AFragmentParameter* EffectiveInput(int index) const { return EffectiveInput(Input(index)); }
    /// The output, or for an alias the output or unconnected input in which its chain ends.
    virtual AFragmentParameter* EffectiveOutput(int index) const;
    /// Follows an input's name outwards through the enclosing graphs, as far as the first input with a
    /// source.
    virtual InParameter* FindSharedInput(InParameter* input) const;

    /// The effective parameter of the input or output with this internal name.
    AFragmentParameter* FindInputFromName(UString* internalName) const;
    AFragmentParameter* FindOutputFromName(UString* internalName) const;
    /// @}

    /// @name Documents
    /// @{
    /// Appends the fragment's document, or nothing when it has no name. This class writes what all fragments
    /// have and leaves the root element open.
    virtual void ToXML(StringBuilderA& out) const;
    /// Reads a document into a fresh fragment. False, mostly with a warning, when reading stopped at an
    /// error; what was read until then stays. This class reads none.
    virtual bool FromXML(StringBuilderA&) { return false; }
    /// Supplies the members while a graph is read.
    ReturnPtr<FromXmlCallback> GetFromXmlCallback() const;
    void SetFromXmlCallback(FromXmlCallback* callback);
    /// @}

    /// The caller owns the iterators. Only a host's fragments have files, and only graphs have members.
    virtual ResourceFileIterator* GetResourceFiles() { return nullptr; }
    virtual FragmentIterator* GetFragments() { return nullptr; }

    /// Describes the fragment and the values of its sharable inputs on the debugger output.
    virtual void Dump() const;

protected:
    bool HasInternalName() const { return mDetails.internalName != nullptr; }
    int GetInputIndexByName(UString* name) const { return mInputs.IndexOfName(name); }

    /// @name What the documents of shade fragments and of graphs have in common
    /// @{
    void KeywordsToXml(StringBuilderA& out) const;
    static void ParamToXml(const AFragmentParameter* parameter, StringBuilderA& out);
    static void ParamFlagsToXml(const AFragmentParameter* parameter, StringBuilderA& out);
    static bool FragmentParamValuesToXml(const AParameterSet& parameters, StringBuilderA& out,
                                         bool byInternalName);
    /// Replaces the flags that documents have names for by those that the text lists.
    static void StringToParamFlags(std::uint32_t& flags, const char* text);
    /// What does not scan reads as 0, and a type without a text form stays as it is. Always true.
    static bool ConvertStringToParamValue(const KStringA& text, AParameter* parameter);
    /// @}

private:
    /// What a copy takes as it is.
    struct Details {
        EFragmentType type = EFragmentType::Unknown;
        KeywordList keywords;
        UString* description = nullptr;
        FragmentGraph* parent = nullptr;
        EFeatureLevel featureLevel{};
        CreationType creationType = CreationType::Default;
        UString* shaderFolder = nullptr;
        UString* textureFolder = nullptr;
        UString* internalName = nullptr;
    };

    void AdoptParameters();
    void DisownParameters(const AParameterSet& parameters, const AParameterSet& kept);
    /// Stores the parent and moves the fragment to the new parent's list of those that name it.
    void NameParent(FragmentGraph* graph);
    /// Tells every fragment that names this one as its parent that it has none: the graph is going.
    void ForgetNamers();

    unsigned mUID;
    Details mDetails;
    /// The fragments that name a graph as their parent are linked through it, members or not (a copy names
    /// its source's graph), so that the graph, going, can tell each of them.
    struct Namers {
        AFragment* first = nullptr;    ///< Of those that name this fragment.
        AFragment* previous = nullptr; ///< Beside this one, among those that name its parent.
        AFragment* next = nullptr;
    } mNamers;
    AParameterSet mInputs;
    AParameterSet mOutputs;
    AutoPtr<FromXmlCallback, Atomic> mXmlCallback;
};

/// A fragment whose body is shader code, with one implementation per renderer, language and version.
class VYR_DEVICES_API ShadeFragment : public AFragment, public NetObjectCountImpl<ShadeFragment> {
public:
    VYR_OBJECT(ShadeFragment, AFragment, L"ShadeFragment")

    /// The version that asks for the highest one.
    static constexpr float LATEST_VERSION = -1.0f;

    explicit ShadeFragment(CreationType creationType = CreationType::Default) : AFragment(creationType) {}
    /// The copy has clones of the implementations; an assignment shares them.
    ShadeFragment(const ShadeFragment& other);
    ShadeFragment& operator=(const ShadeFragment& other) = default;
    ShadeFragment* Clone() const override { return new ShadeFragment(*this); }
    UString* SuperClass() const override { return InterfaceID(); }

    using AFragment::FragmentType;
    void FragmentType(EFragmentType type) override;

    /// The implementation version that the compilers ask for.
    virtual float ActiveVersion() const { return mActiveVersion; }
    /// The first implementation that matches; for a negative `version`, the first with the highest version.
    virtual ABaseImplementation* Implementation(UString* renderer, UString* language, float languageVersion,
                                                float version) const;
    virtual ABaseImplementation* Implementation(int index) const;
    virtual int ImplementationCount() const { return mImplementations.Count(); }
    virtual void AddImplementation(ABaseImplementation* implementation);
    virtual void RemoveImplementation(int index);

    /// Only source implementations are written, and of those only the first source of each list.
    void ToXML(StringBuilderA& out) const override;
    bool FromXML(StringBuilderA& in) override;

private:
    class XmlReader;

    ImplementationList mImplementations;
    float mActiveVersion = LATEST_VERSION;
};

/// The base of a host's fragments that run on the processor when their graph is interpreted. A derived class
/// supplies `Run` and `Clone`.
class VYR_DEVICES_API AProcFragment : public AFragment {
public:
    VYR_INTERFACE(AProcFragment, AFragment, L"AProcFragment")

    explicit AProcFragment(CreationType creationType = CreationType::Default) : AFragment(creationType) {}
    UString* SuperClass() const override { return VYR_NAME(L"ProcFragment"); }

    using AFragment::FragmentType;
    void FragmentType(EFragmentType type) override;

    /// Called before the first interpretation of the graph.
    virtual bool Initialize() { return true; }
    virtual bool IsInitialized() const { return true; }
    /// Computes the outputs from the effective inputs, whose sources have run. `context` is the
    /// interpreter's.
    virtual bool Run(void* context) = 0;
    /// Follows a successful `Run`.
    virtual bool PostRun(void* /*context*/) { return true; }
};

} // namespace Vyr::Devices
