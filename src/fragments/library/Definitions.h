#pragma once

// How the built-in fragments are defined: each in one statement, its text beside its parameters.
//
//     lib.Fragment("Pw", L"Position in world coordinates")
//         .Type(EFragmentType::Interpolant)
//         .Out(EType::Float3)
//         .In(kPm, kWorld)
//         .Vertex("float3 iPw(float3 pm, float4x4 world) { return mul(float4(pm, 1.0), world).xyz; }")
//         .Code("float3 Pw(float3 ipw) { return ipw; }");
//
// The statement registers the fragment when it ends. A body is written once, in the subset that HLSL and GLSL
// share, and lowered for each form by token replacement (see `Lower`), so that what is stored is plain HLSL
// or GLSL. A form whose text really differs gets a text of its own.

#include "fragments/library/LoweredTexts.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentGraph.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vyr::Devices::FragmentLibrary {

using EType = AParameter::EType;

/// A language and language version for which a fragment carries an implementation.
enum class EForm { H9, H10, H11, G2, G3 };

inline constexpr std::array kAllForms = {EForm::H9, EForm::H10, EForm::H11, EForm::G2, EForm::G3};

bool IsHLSL(EForm form);
UString* LanguageOf(EForm form);
float LanguageVersionOf(EForm form);
/// The form that a language and version name; nullopt for any other.
std::optional<EForm> FormOf(const UString* language, float languageVersion);

/// A body in the shared dialect, as the form stores it. HLSL keeps what is written except:
///   - `DEPTH_SPAN` is 1.0 (clip depth 0..w); GLSL 2.0 (clip depth -w..w);
///   - `PATCH` and `BARY` are `patch` and `bary`; GLSL `DS_IN` and `gl_TessCoord`;
///   - `PATCH3_PARAMS` is `hullOutS patch[3], float3 bary`, `PATCH3_PARAMS_AND` the same and a comma; GLSL
///     reads both from built-ins, so its functions take neither.
/// GLSL further spells `float2` to `float4`, `int2` to `int4`, `float3x3`, `float4x4` and `frac` as `vec2` to
/// `vec4`, `ivec2` to `ivec4`, `mat3`, `mat4` and `fract`, and writes `mul(a, b)` as `(b * a)`. `lerp`,
/// `saturate`, `clip` and `atan2` stay: the GLSL back-end supplies them. Every line ends in CR LF. The text
/// replaces what `out` held, so that a caller can keep one text's room for the next.
void Lower(std::string_view body, EForm form, std::string& out);

/// A default value of an input.
struct DefaultValue {
    enum class EKind { None, Bool, Int, Float, Float2, Float3, Float4, Identity } kind = EKind::None;
    float v[4] = {};
    bool b = false;
    int i = 0;
};

/// One input or output of a definition. The modifiers return a changed copy, so that recurring parameters are
/// constants that a definition can refine.
struct Param {
    const char* name = nullptr; ///< Null for an output: it takes the fragment's name.
    EType type = EType::Undefined;
    int arraySize = 0;
    const char* semantic = nullptr;
    std::uint32_t flags = 0;
    EParamPrecision precision = EParamPrecision::Default;
    const char* structName = nullptr;
    int index = -1; ///< -1 leaves the index as a new parameter has it.
    const wchar_t* description = nullptr;
    DefaultValue value;

private:
    // Above its callers: clang cannot evaluate a call to a member template that is defined further down.
    template <class Change>
    constexpr Param With(Change change) const {
        Param p = *this;
        change(p);
        return p;
    }

public:
    constexpr Param Sem(const char* s) const {
        return With([&](Param& p) { p.semantic = s; });
    }
    constexpr Param Var() const {
        return With([](Param& p) { p.flags |= AParameter::FlagVaryingInput; });
    }
    /// Not an argument of the function: the stage's records must carry the value.
    constexpr Param ReqOnly() const {
        return With([](Param& p) { p.flags |= AParameter::FlagRequirementOnly; });
    }
    constexpr Param Selector() const {
        return With([](Param& p) { p.flags |= AParameter::FlagSelector; });
    }
    /// A graph gives the input a name of its own rather than sharing it.
    constexpr Param Own() const {
        return With([](Param& p) { p.flags |= AParameter::FlagNotSharable; });
    }
    constexpr Param High() const {
        return With([](Param& p) { p.precision = EParamPrecision::High; });
    }
    constexpr Param Struct(const char* s) const {
        return With([&](Param& p) { p.structName = s; });
    }
    constexpr Param Array(int size) const {
        return With([&](Param& p) { p.arraySize = size; });
    }
    constexpr Param Index(int i) const {
        return With([&](Param& p) { p.index = i; });
    }
    constexpr Param Desc(const wchar_t* d) const {
        return With([&](Param& p) { p.description = d; });
    }
    constexpr Param Named(const char* n) const {
        return With([&](Param& p) { p.name = n; });
    }
    constexpr Param Default(bool b) const {
        return With([&](Param& p) { p.value.kind = DefaultValue::EKind::Bool, p.value.b = b; });
    }
    constexpr Param Default(int i) const {
        return With([&](Param& p) { p.value.kind = DefaultValue::EKind::Int, p.value.i = i; });
    }
    constexpr Param Default(float x) const {
        return With([&](Param& p) { p.value.kind = DefaultValue::EKind::Float, p.value.v[0] = x; });
    }
    constexpr Param Default(float x, float y) const {
        return With([&](Param& p) {
            p.value.kind = DefaultValue::EKind::Float2;
            p.value.v[0] = x, p.value.v[1] = y;
        });
    }
    /// The 4x4 identity, the default of a matrix input.
    constexpr Param Identity() const {
        return With([](Param& p) { p.value.kind = DefaultValue::EKind::Identity; });
    }
    constexpr Param Default(float x, float y, float z) const {
        return With([&](Param& p) {
            p.value.kind = DefaultValue::EKind::Float3;
            p.value.v[0] = x, p.value.v[1] = y, p.value.v[2] = z;
        });
    }
    constexpr Param Default(float x, float y, float z, float w) const {
        return With([&](Param& p) {
            p.value.kind = DefaultValue::EKind::Float4;
            p.value.v[0] = x, p.value.v[1] = y, p.value.v[2] = z, p.value.v[3] = w;
        });
    }
};

constexpr Param In(const char* name, EType type, int arraySize = 0) {
    Param p;
    p.name = name, p.type = type, p.arraySize = arraySize;
    return p;
}

/// What a family's definitions have unless they say otherwise.
struct FamilyDefaults {
    EFeatureLevel level = EFeatureLevel::Level2_0;
    const char* keyword = nullptr;
    EFragmentType type = EFragmentType::Plumbing;
    std::vector<EForm> forms = {EForm::H9, EForm::H10, EForm::H11, EForm::G2, EForm::G3};
};

class Definition;

/// Defines fragments and graphs and registers them in the class factory.
class Library {
public:
    explicit Library(FamilyDefaults defaults = {}) : mDefaults(std::move(defaults)) {}

    /// The defaults of the definitions that follow.
    void Defaults(FamilyDefaults defaults) { mDefaults = std::move(defaults); }
    const FamilyDefaults& Defaults() const { return mDefaults; }

    /// A fragment, registered when the statement ends. A null description leaves it without one.
    Definition Fragment(const char* name, const wchar_t* description = nullptr);

private:
    FamilyDefaults mDefaults;
};

/// The definition of one shade fragment. Registers the fragment when it is destroyed, unless `Register` did.
class Definition {
public:
    Definition(const FamilyDefaults& defaults, const char* name, const wchar_t* description);
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;
    ~Definition();

    Definition& Level(EFeatureLevel level);
    /// 0: no level is set.
    Definition& NoLevel() { return Level(EFeatureLevel{}); }
    Definition& Keyword(const char* keyword);
    /// Two keywords, in this order.
    Definition& Keyword(const char* first, const char* second);
    Definition& NoKeyword() { return Keyword(nullptr); }
    Definition& Type(EFragmentType type);
    /// The implementations, in the order in which they are added.
    Definition& Forms(std::initializer_list<EForm> forms);

    /// An output named like the fragment.
    Definition& Out(EType type, EParamPrecision precision = EParamPrecision::Default);
    /// An output of its own name, or named like the fragment when `output.name` is null.
    Definition& Out(const Param& output);
    /// Inputs, in order: that is the order of the function's arguments.
    template <class... Params>
    Definition& In(const Params&... inputs) {
        (AddInput(inputs), ...);
        return *this;
    }
    /// An input and, right after it among the outputs, an alias that passes it on.
    Definition& InWithAlias(const Param& input);

    /// Defaults to the fragment's name; structures have none.
    Definition& Function(const char* name);
    /// The source of every form, lowered for each.
    Definition& Code(std::string_view text);
    /// The source of one form, lowered for it.
    Definition& Code(EForm form, std::string_view text);
    /// The alternate source (the vertex-stage text of an interpolant) of every form, or of one.
    Definition& Vertex(std::string_view text);
    Definition& Vertex(EForm form, std::string_view text);
    /// A declaration of every form, or of one; a form's own replaces the common one.
    Definition& Declare(const char* name, std::string_view body);
    Definition& Declare(EForm form, const char* name, std::string_view body);

    /// Registers now and answers the prototype, which the class factory holds.
    ShadeFragment* Register();

private:
    /// The memo's entry of one of the definition's texts: it holds the memo's copy of the text and what each
    /// language made of it, so that a definition neither copies its texts nor lowers one twice.
    using Text = LoweredTexts<UStringA*>::Body;
    struct FormTexts {
        Text* source = nullptr;
        Text* vertex = nullptr;
        UStringA* declarationName = nullptr; ///< Null when the form declares nothing.
        Text* declaration = nullptr;
    };

    /// The text's entry, found or made when the definition is given the text.
    static Text* Known(std::string_view text);
    /// The text lowered for the form's language and interned, once for each text and language.
    static UStringA* LoweredFor(Text* text, EForm form);
    static Text* TextOf(Text* own, Text* common) { return own ? own : common; }

    void AddInput(const Param& input);
    InParameter* MakeInput(const Param& input);
    static void Describe(AFragmentParameter& parameter, const Param& definition);
    void Implement(EForm form);

    /// The forms in the order of their implementations, in place when they are no more than the forms there
    /// are, as a definition's forms always are.
    class FormList {
    public:
        void Assign(std::span<const EForm> forms) {
            mCount = forms.size();
            if (mCount <= mInPlace.size()) {
                std::ranges::copy(forms, mInPlace.begin());
                mMore.clear();
            } else {
                mMore.assign(forms.begin(), forms.end());
            }
        }
        std::span<const EForm> View() const {
            return mCount <= mInPlace.size() ? std::span<const EForm>(mInPlace).first(mCount)
                                             : std::span<const EForm>(mMore);
        }

    private:
        std::array<EForm, kAllForms.size()> mInPlace{};
        std::size_t mCount = 0;
        std::vector<EForm> mMore;
    };

    AutoPtr<ShadeFragment> mFragment;
    FormList mForms;
    UStringA* mFunctionName = nullptr;
    FormTexts mCommon;
    std::array<FormTexts, kAllForms.size()> mOwn;
    bool mRegistered = false;
};

/// A graph of copies of registered prototypes, written as lists:
///
///     Graph("SSAOMRTPixelOutput")
///         .Copies({"SSAOPixelOutput", "MRTDepth", "MRTNormal", "Float4Constant"})
///         .Wire({{"MRTDepth", "SSAOPixelOutput.DepthVal"}, {"MRTNormal", "SSAOPixelOutput.NormalVal"}})
///         .Root("SSAOPixelOutput")
///         .Register();
///
/// A copy is "prototype" or "name=prototype". A wire joins "member" (its first output) or "member.output" to
/// "member.input". `Rename` and `Set` also take "member.input".
class Graph {
public:
    explicit Graph(const char* name);
    Graph& Copies(std::initializer_list<const char*> copies);
    Graph& Wire(std::initializer_list<std::pair<const char*, const char*>> wires);
    /// Gives an input of a copy the name under which the graph exposes it, and the compiler feeds it.
    Graph& Rename(const char* input, const char* name);
    /// Gives "member" (its first output) or "member.output" the name under which the graph exposes it.
    Graph& RenameOutput(const char* output, const char* name);
    /// A value on an input of a copy: a default of the graph.
    Graph& Set(const char* input, float x);
    Graph& Set(const char* input, float x, float y, float z);
    Graph& Set(const char* input, float x, float y, float z, float w);
    Graph& Set(const char* input, const wchar_t* text);
    /// "member" (its first output) or "member.output". `keepNames` is the flag of `AddGraph`.
    Graph& Root(const char* root, bool keepNames = false);
    Graph& Level(EFeatureLevel level);
    Graph& Keyword(const char* keyword);
    Graph& Description(const wchar_t* description);
    /// Registers the graph and answers the prototype, which the class factory holds.
    FragmentGraph* Register();

private:
    AFragment* Member(std::string_view name) const;
    OutParameter* OutputOf(std::string_view path) const;
    InParameter* InputOf(std::string_view path) const;

    UString* mName;
    std::vector<AutoPtr<AFragment>> mMembers;
    AutoPtr<FragmentGraph> mGraph;
};

/// Whether the class factory holds the prototype by which a builder knows that it has run.
bool AlreadyBuilt(const char* guardName);

/// The interned wide form of an ASCII name.
UString* Name(std::string_view name);

/// A structure's declaration from its members, for one form: HLSL writes each member's semantic for that form
/// (when it has one), GLSL none.
struct Member {
    const char* type;
    const char* name;
    const char* semantic9 = nullptr;  ///< Under HLSL 9.
    const char* semantic10 = nullptr; ///< Under HLSL 10 and 11; the HLSL 9 one when null.
};
std::string StructDeclaration(const char* structName, const std::vector<Member>& members, EForm form);

/// A text shared by several fragments, with each word that begins with a dollar sign replaced by the
/// fragment's own. The words are tried in order at each dollar sign, so that none may begin another that
/// follows it.
using FillWord = std::pair<std::string_view, std::string_view>;
std::string FillWords(std::string_view text, std::initializer_list<FillWord> words);

/// The text that `compose` gives, composed once for the thread and kept where it lies: a rebuilt library asks
/// for the same texts again, and the definitions know a text that stays in place by its address. Each
/// function that is passed is a type of its own, and the text is kept for it, so it must capture nothing.
template <class Compose>
const std::string& ComposedOnce(Compose compose) {
    static_assert(std::is_empty_v<Compose>, "the text must depend on nothing but the function");
    thread_local const std::string text = compose();
    return text;
}

/// As `ComposedOnce`, one text for each form.
template <class Compose>
const std::string& ComposedOnce(Compose compose, EForm form) {
    static_assert(std::is_empty_v<Compose>, "the text must depend on nothing but the function");
    thread_local std::array<std::optional<std::string>, kAllForms.size()> texts;
    std::optional<std::string>& text = texts[static_cast<std::size_t>(form)];
    if (!text) {
        text = compose(form);
    }
    return *text;
}

/// The pass-through text of a named-usage channel: `<type> NamedUsage<channel>_<suffix>(<type> val )...`,
/// with "i" before the name for the vertex stage.
StringBuilderA BuildNamedUsageSource(const char* const (&suffixes)[6], const char* const (&hlslTypes)[6],
                                     const char* const (&glslTypes)[6], bool hlsl, bool vertexStage, int kind,
                                     int channel);

} // namespace Vyr::Devices::FragmentLibrary
