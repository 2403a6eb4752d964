/*
 * Turns short chained descriptions into shade fragments and fragment graphs and puts them into the
 * object factory. A `Definition` collects parameters and shader texts, and on registration builds
 * one implementation for each of its forms, lowering a text once for each language. A `Graph`
 * copies registered fragments, wires them by name and registers the result, so whatever it copies
 * must be registered first. Names, descriptions and texts pass through per-thread tables that
 * spare repeated interning and hashing. The functions at the end compose shader text from parts.
 */
#include "fragments/library/Definitions.h"

#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Vyr::Devices::FragmentLibrary {
namespace {

// What a form amounts to for the factory: a language and its version.
struct FormRow {
    EForm form;
    bool hlsl;
    float version;
};

// The rows must stand in the order of the `EForm` values, because `RowOf` uses the value as an
// index.
constexpr FormRow kForms[] = {{EForm::H9, true, 9.0f},
                              {EForm::H10, true, 10.0f},
                              {EForm::H11, true, 11.0f},
                              {EForm::G2, false, 2.0f},
                              {EForm::G3, false, 3.0f}};

// No range check: a new form needs its row in `kForms` before it is used.
const FormRow& RowOf(EForm form) {
    return kForms[static_cast<int>(form)];
}

UString* Renderer() {
    return VYR_NAME(L"VyrRenderer");
}

ClassFactory& Factory() {
    return ObjModel::Factory();
}

} // namespace

bool IsHLSL(EForm form) {
    return RowOf(form).hlsl;
}

// Both names are interned, so `FormOf` can compare languages by pointer.
UString* LanguageOf(EForm form) {
    return IsHLSL(form) ? VYR_NAME(L"HLSL") : VYR_NAME(L"GLSL");
}

float LanguageVersionOf(EForm form) {
    return RowOf(form).version;
}

// The reverse of `LanguageOf` and `LanguageVersionOf`: HLSL with 10.0 gives H10. `language` must
// be an interned name, as its address is compared; a null or unknown language gives no form. The
// tolerance allows for rounding in the version.
std::optional<EForm> FormOf(const UString* language, float languageVersion) {
    for (const FormRow& row : kForms) {
        if (LanguageOf(row.form) == language && std::fabs(row.version - languageVersion) < 0.0001f) {
            return row.form;
        }
    }
    return std::nullopt;
}

namespace {

/// Whether an interned name is the ASCII text, widened as `Name` widens it. Interned names are equal exactly
/// when their texts are, so a lookup need not intern what it looks for.
bool Spells(const UString* name, std::string_view text) {
    // Equal lengths are settled first, so the loop below can index both texts with one counter.
    if (!name || name->View().size() != text.size()) {
        return false;
    }
    // Every character is compared, without a branch for each: the names are short.
    const wchar_t* wide = name->View().data();
    // Gathers the differing bits of all characters; it stays zero only if every pair is equal.
    std::uint32_t differ = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        differ |= static_cast<std::uint32_t>(wide[i] ^ static_cast<wchar_t>(text[i]));
    }
    return differ == 0;
}

UString* Widened(std::string_view name) {
    // The names are ASCII, and short: widened in place, without a conversion's allocation.
    constexpr std::size_t kShort = 128;
    // A name of exactly 128 characters still fits the buffer; a longer one takes the allocating
    // way.
    if (name.size() > kShort) {
        return Intern(ToWide(name));
    }
    // Left uninitialised and without a terminator, so only the first `name.size()` characters may
    // be read, as the view below does.
    wchar_t wide[kShort];
    std::copy(name.begin(), name.end(), wide);
    return Intern(std::wstring_view(wide, name.size()));
}

} // namespace

namespace {

/// The definitions name the same few hundred literals again and again. The last answer for each address is
/// kept; it answers only while it still spells the text there, and what it answers lives as long as the
/// process (interned texts, the memo's entries), so the answer is always the one that `make` gives.
template <class Text, class Spelling, class Making>
auto Remembered(Text text, Spelling spells, Making make) {
    using Result = decltype(make(text));
    // Each instantiation has its own table. Lambdas have types of their own, but plain functions
    // such as `Spells` and `Widened` pass as pointers: a second call with functions of the same
    // signatures would share their slots and get answers from the wrong maker.
    struct Slot {
        const void* text = nullptr;
        Result answer = nullptr;
    };
    // Literals lie a few bytes apart, so every bit of the address picks the slot. The slots are allocated
    // once for each thread rather than held in its static storage, which the thread's stack would pay for;
    // the thread reaches them through a plain pointer, which needs no check that it was made.
    constexpr int kSlotBits = 12;
    constexpr std::uint64_t kMix = 0x9e3779b97f4a7c15u;
    // Null until the thread's first call. `owned` never grows afterwards, so this pointer and the
    // references to slots stay valid.
    thread_local constinit Slot* slots = nullptr;
    if (!slots) [[unlikely]] {
        thread_local std::vector<Slot> owned(std::size_t{1} << kSlotBits);
        slots = owned.data();
    }
    // The shift by 52 keeps the top 12 bits of the product, an index from 0 to 4095. Two addresses
    // that meet in one slot replace each other's answer, which costs a new `make` but never gives
    // a wrong result.
    Slot& slot = slots[(reinterpret_cast<std::uintptr_t>(text.data()) * kMix) >> (64 - kSlotBits)];
    // A slot not filled yet answers nothing, even to a text without an address.
    if (slot.answer && slot.text == text.data() && spells(slot.answer, text)) {
        return slot.answer;
    }
    // Called on a miss, including when a reused buffer now holds another text or the same address
    // comes with another length.
    const Result made = make(text);
    slot = {text.data(), made};
    return made;
}

/// An 8-bit name, interned as `InternA` interns it.
UStringA* NameA(const char* name) {
    // Null passes through, so an optional name needs no check by the caller.
    if (!name) {
        return nullptr;
    }
    return Remembered(
        std::string_view(name),
        [](const UStringA* known, std::string_view text) { return known->View() == text; },
        [](std::string_view text) { return InternA(text); });
}

/// A description, interned as `Intern` interns it.
UString* DescriptionOf(const wchar_t* description) {
    // The description must not be null, since a view is built from it; callers test it first.
    return Remembered(
        std::wstring_view(description),
        [](const UString* name, std::wstring_view text) { return name->View() == text; },
        [](std::wstring_view text) { return Intern(text); });
}

} // namespace

// Equal texts give the same pointer, so the results can be compared by address.
UString* Name(std::string_view name) {
    return Remembered(name, Spells, Widened);
}

// Asks for one name on behalf of a whole group; the caller picks a fragment that its group
// registers.
bool AlreadyBuilt(const char* guardName) {
    return Factory().Contains(Name(guardName));
}

// The definition is returned by value. In a chained statement it lives to the semicolon and
// registers there; kept in a variable, it registers at the end of the scope unless `Register` is
// called before.
Definition Library::Fragment(const char* name, const wchar_t* description) {
    return Definition(mDefaults, name, description);
}

// Starts from the library's defaults, which later calls in the chain may replace. The shader
// function is taken to have the fragment's name until `Function` says otherwise. The fragment gets
// its name here because nameless parameters borrow it.
Definition::Definition(const FamilyDefaults& defaults, const char* name, const wchar_t* description)
    : mFragment(new ShadeFragment(AFragment::CreationType::Default)), mFunctionName(NameA(name)) {
    mForms.Assign(defaults.forms);
    mFragment->Name(Name(name));
    Level(defaults.level);
    Keyword(defaults.keyword);
    if (description) {
        mFragment->Description(DescriptionOf(description));
    }
    mFragment->FragmentType(defaults.type);
}

// Makes the explicit `Register` optional; after one, this call does nothing more.
Definition::~Definition() {
    Register();
}

Definition& Definition::Level(EFeatureLevel level) {
    mFragment->RequiredFeatureLevel(level);
    return *this;
}

// Replaces the keywords there are, the library's default included. Null leaves the fragment with
// none.
Definition& Definition::Keyword(const char* keyword) {
    mFragment->RemoveAllKeywords();
    if (keyword) {
        mFragment->AddKeyword(Name(keyword));
    }
    return *this;
}

// The first call clears the old keywords, so the second has to be added directly or it would wipe
// out the first.
Definition& Definition::Keyword(const char* first, const char* second) {
    Keyword(first);
    mFragment->AddKeyword(Name(second));
    return *this;
}

Definition& Definition::Type(EFragmentType type) {
    mFragment->FragmentType(type);
    return *this;
}

// Replaces the default forms instead of adding to them.
Definition& Definition::Forms(std::initializer_list<EForm> forms) {
    mForms.Assign(std::span(forms.begin(), forms.size()));
    return *this;
}

// The output has no name of its own and so takes the fragment's.
Definition& Definition::Out(EType type, EParamPrecision precision) {
    Param output;
    output.type = type;
    output.precision = precision;
    return Out(output);
}

Definition& Definition::Out(const Param& output) {
    auto* parameter = new OutParameter(mFragment.Get(), output.name ? Name(output.name) : mFragment->Name(),
                                       output.type, output.arraySize);
    Describe(*parameter, output);
    mFragment->Outputs().Add(parameter);
    return *this;
}

void Definition::AddInput(const Param& input) {
    mFragment->Inputs().Add(MakeInput(input));
}

// Builds the parameter without adding it, since `InWithAlias` needs the pointer for a second use.
InParameter* Definition::MakeInput(const Param& input) {
    auto* parameter = new InParameter(mFragment.Get(), input.name ? Name(input.name) : mFragment->Name(),
                                      input.type, input.arraySize);
    Describe(*parameter, input);
    using EKind = DefaultValue::EKind;
    const DefaultValue& value = input.value;
    // The kind of the default value picks the setter; the declared type is consulted only to tell
    // unsigned from signed integers. With `None` the parameter keeps the value it was constructed
    // with.
    switch (value.kind) {
        case EKind::None: break;
        case EKind::Bool: parameter->AsBool(value.b); break;
        case EKind::Int:
            if (input.type == EType::Uint) {
                parameter->AsUint(static_cast<unsigned>(value.i));
            } else {
                parameter->AsInt(value.i);
            }
            break;
        case EKind::Float: parameter->AsFloat(value.v[0]); break;
        case EKind::Float2: parameter->AsFloat2({value.v[0], value.v[1]}); break;
        case EKind::Float3: parameter->AsFloat3({value.v[0], value.v[1], value.v[2]}); break;
        case EKind::Float4: parameter->AsFloat4({value.v[0], value.v[1], value.v[2], value.v[3]}); break;
        case EKind::Identity: parameter->AsMatrix(Vyr::Identity()); break;
    }
    return parameter;
}

// The alias wraps the very parameter that was added as input, so the fragment also offers that
// input as an output.
Definition& Definition::InWithAlias(const Param& input) {
    InParameter* parameter = MakeInput(input);
    mFragment->Inputs().Add(parameter);
    mFragment->Outputs().Add(new AliasParameter(parameter));
    return *this;
}

// Fields left unset do not touch the parameter: null texts, zero flags and a negative index are
// skipped, while an index of 0 counts. The precision is written in every case.
void Definition::Describe(AFragmentParameter& parameter, const Param& definition) {
    if (definition.semantic) {
        parameter.Semantic(Name(definition.semantic));
    }
    if (definition.flags) {
        parameter.SetFlags(definition.flags, true);
    }
    parameter.Precision(definition.precision);
    if (definition.structName) {
        parameter.StructName(NameA(definition.structName));
    }
    if (definition.index >= 0) {
        parameter.Index(definition.index);
    }
    if (definition.description) {
        parameter.Description(DescriptionOf(definition.description));
    }
}

// For a shader function named differently from its fragment, as "add_AD" is for "addAD".
Definition& Definition::Function(const char* name) {
    mFunctionName = NameA(name);
    return *this;
}

// The text for all forms that have none of their own. A second call replaces the first.
Definition& Definition::Code(std::string_view text) {
    mCommon.source = Known(text);
    return *this;
}

// Takes precedence over the common text for this form, whatever the order of the calls.
Definition& Definition::Code(EForm form, std::string_view text) {
    mOwn[static_cast<int>(form)].source = Known(text);
    return *this;
}

Definition& Definition::Vertex(std::string_view text) {
    mCommon.vertex = Known(text);
    return *this;
}

Definition& Definition::Vertex(EForm form, std::string_view text) {
    mOwn[static_cast<int>(form)].vertex = Known(text);
    return *this;
}

// The declaration's name and body are kept as a pair, and `Implement` takes both from the same
// place.
Definition& Definition::Declare(const char* name, std::string_view body) {
    mCommon.declarationName = NameA(name);
    mCommon.declaration = Known(body);
    return *this;
}

Definition& Definition::Declare(EForm form, const char* name, std::string_view body) {
    FormTexts& own = mOwn[static_cast<int>(form)];
    own.declarationName = NameA(name);
    own.declaration = Known(body);
    return *this;
}

namespace {

/// Lowering reads only the language, and a rebuilt library lowers the same bodies again.
LoweredTexts<UStringA*>& Memo() {
    // One memo for each thread, so no lock is needed. A definition keeps pointers to its entries,
    // so it should stay on one thread from its first text to its registration.
    thread_local LoweredTexts<UStringA*> memo;
    return memo;
}

} // namespace

Definition::Text* Definition::Known(std::string_view text) {
    // Most texts are literals, found at the same address by every build: the entry last found there answers
    // while its text is still the one there, without hashing it again.
    return Remembered(
        text, [](const Text* known, std::string_view there) { return known->Text() == there; },
        [](std::string_view there) { return &Memo().Of(there); });
}

// Lowers a text at most once for each language: with the forms H9, H10, G2 and G3 it is done
// twice, and H10 and G3 find the earlier results. A missing text gives null.
UStringA* Definition::LoweredFor(Text* text, EForm form) {
    if (!text) {
        return nullptr;
    }
    if (UStringA* const* lowered = text->Lowered(IsHLSL(form))) {
        return *lowered;
    }
    return Memo().LoweredFor(*text, IsHLSL(form), [&] {
        // Each lowered text is interned and dropped; the scratch keeps its room from one text to the next.
        thread_local std::string scratch;
        Lower(text->Text(), form, scratch);
        return InternA(scratch);
    });
}

void Definition::Implement(EForm form) {
    const FormTexts& own = mOwn[static_cast<int>(form)];
    AutoPtr<SourceImplementation> implementation =
        new SourceImplementation(Renderer(), LanguageOf(form), LanguageVersionOf(form), 0.0f);
    // Decided by the body: a form with its own declaration uses its own name as well, otherwise
    // both come from the common texts.
    if (const FormTexts& declared = own.declaration ? own : mCommon; declared.declaration) {
        implementation->AddDeclaration(declared.declarationName, LoweredFor(declared.declaration, form));
    }
    // Optional: without a vertex text the implementation gets no alternate source.
    if (UStringA* vertex = LoweredFor(TextOf(own.vertex, mCommon.vertex), form)) {
        implementation->AlternateSource(vertex, 0);
    }
    UStringA* source = LoweredFor(TextOf(own.source, mCommon.source), form);
    // A fragment may have no source text, as when it consists of a declaration; it then gets an
    // empty one.
    implementation->Source(source ? source : VYR_NAME_A(""), 0);
    implementation->FunctionName(mFunctionName);
    mFragment->AddImplementation(implementation.Get());
}

// Can be called again: the flag lets the work happen once, and later calls return the same
// fragment. Anything set on the texts or forms after the first call no longer reaches an
// implementation.
ShadeFragment* Definition::Register() {
    if (!mRegistered) {
        mRegistered = true;
        for (const EForm form : mForms.View()) {
            Implement(form);
        }
        // The fragment goes to the factory once all its implementations are in place.
        Factory().AddObject(mFragment->Name(), mFragment.Get());
    }
    return mFragment.Get();
}

// The name is held back here and given to the graph by `Root`.
Graph::Graph(const char* name) : mName(Name(name)), mGraph(new FragmentGraph) {}

// Each entry is a prototype or "name=prototype". For "map1=texture2Transform" the sign is at 4, so
// the prototype is "texture2Transform" and the copy is called "map1". The prototypes must be
// registered already.
Graph& Graph::Copies(std::initializer_list<const char*> copies) {
    mMembers.reserve(mMembers.size() + copies.size());
    for (const std::string_view copy : copies) {
        const auto equals = copy.find('=');
        const std::string_view prototype = equals == copy.npos ? copy : copy.substr(equals + 1);
        AutoPtr<AFragment> member = Factory().CreateAs<AFragment>(Name(prototype));
        if (equals != copy.npos) {
            member->Name(Name(copy.substr(0, equals)));
        }
        mMembers.push_back(member);
    }
    return *this;
}

namespace {

/// As `AParameterSet::IndexOfName` with the name interned: the first parameter of that name, or -1.
int IndexOf(const AParameterSet& parameters, std::string_view name) {
    for (int i = 0; i < parameters.Count(); ++i) {
        if (parameters[i] && Spells(parameters[i]->Name(), name)) {
            return i;
        }
    }
    return -1;
}

} // namespace

// The first copy of that name wins, so two copies of one prototype need names of their own to be
// reached separately.
AFragment* Graph::Member(std::string_view name) const {
    for (const AutoPtr<AFragment>& member : mMembers) {
        if (Spells(member->Name(), name)) {
            return member.Get();
        }
    }
    return nullptr;
}

// "a" means the first output of member "a", and "a.b" its output "b". Without a dot, `substr` gets
// npos and returns the whole path. An unknown member gives null.
OutParameter* Graph::OutputOf(std::string_view path) const {
    const auto dot = path.find('.');
    const AFragment* member = Member(path.substr(0, dot));
    if (!member) {
        return nullptr;
    }
    if (dot == path.npos) {
        return member->Output(0);
    }
    return member->Output(IndexOf(member->Outputs(), path.substr(dot + 1)));
}

// Unlike an output, an input has no default: a path without a dot gives null.
InParameter* Graph::InputOf(std::string_view path) const {
    const auto dot = path.find('.');
    const AFragment* member = Member(path.substr(0, dot));
    if (!member || dot == path.npos) {
        return nullptr;
    }
    return member->Input(IndexOf(member->Inputs(), path.substr(dot + 1)));
}

// Each wire runs from an output path to an input path. Both members must have been added by
// `Copies` before.
Graph& Graph::Wire(std::initializer_list<std::pair<const char*, const char*>> wires) {
    for (const auto& [from, to] : wires) {
        FragmentGraph::Connect(OutputOf(from), InputOf(to));
    }
    return *this;
}

// The path must lead to an input, as the result is used unchecked; the same holds for
// `RenameOutput` and `Set`. Paths go by the current names, so later calls must use the new one.
Graph& Graph::Rename(const char* input, const char* name) {
    InputOf(input)->Name(Name(name));
    return *this;
}

Graph& Graph::RenameOutput(const char* output, const char* name) {
    OutputOf(output)->Name(Name(name));
    return *this;
}

Graph& Graph::Set(const char* input, float x) {
    InputOf(input)->AsFloat(x);
    return *this;
}

Graph& Graph::Set(const char* input, float x, float y, float z) {
    InputOf(input)->AsFloat3(x, y, z);
    return *this;
}

Graph& Graph::Set(const char* input, float x, float y, float z, float w) {
    InputOf(input)->AsFloat4(x, y, z, w);
    return *this;
}

Graph& Graph::Set(const char* input, const wchar_t* text) {
    InputOf(input)->AsString(text);
    return *this;
}

// Takes in the graph behind the given output; copies and wires should be complete by then. It also
// names the graph, which `Register` relies on.
Graph& Graph::Root(const char* root, bool keepNames) {
    mGraph->AddGraph(OutputOf(root), keepNames);
    mGraph->Name(mName);
    return *this;
}

Graph& Graph::Level(EFeatureLevel level) {
    mGraph->RequiredFeatureLevel(level);
    return *this;
}

// Adds to the keywords, where `Definition::Keyword` replaces them.
Graph& Graph::Keyword(const char* keyword) {
    mGraph->AddKeyword(Name(keyword));
    return *this;
}

Graph& Graph::Description(const wchar_t* description) {
    mGraph->Description(description);
    return *this;
}

// Comes after `Root`, since the graph is filed under the name set there. No flag guards against a
// second call, which would add the graph again.
FragmentGraph* Graph::Register() {
    Factory().AddObject(mGraph->Name(), mGraph.Get());
    return mGraph.Get();
}

// Writes the members in the order given. A member `float4 position` with the semantics POSITION
// and SV_Position ends in " : POSITION;" for H9 and in " : SV_Position;" for H10 and H11; in GLSL
// it has no semantic.
std::string StructDeclaration(const char* structName, const std::vector<Member>& members, EForm form) {
    // Appended piece by piece into one text, which is sized for a typical member at the start.
    constexpr std::size_t kTypicalMember = 40;
    std::string text;
    text.reserve(32 + members.size() * kTypicalMember);
    text.append("struct ").append(structName).append(" {\n");
    for (const Member& member : members) {
        text.append("    ").append(member.type).append(" ").append(member.name);
        // Falls back to the older semantic when a member has no newer one, so a member whose
        // semantic is the same everywhere states it once.
        const char* semantic = form == EForm::H9 || !member.semantic10 ? member.semantic9 : member.semantic10;
        if (IsHLSL(form) && semantic) {
            text.append(" : ").append(semantic);
        }
        text.append(";\n");
    }
    return text.append("};\n");
}

// Replaces each listed word in one pass from left to right; inserted text is not searched again.
// Words must begin with '$' to be found. A '$' that starts no listed word is copied as it is.
std::string FillWords(std::string_view text, std::initializer_list<FillWord> words) {
    std::string filled;
    for (std::size_t at = 0; at < text.size();) {
        // The first match in the list wins, so a longer word must stand before its own beginning:
        // with "$A" listed ahead of "$AB", the text "$AB" yields the filling of "$A" followed by
        // "B".
        const auto word = text[at] != '$' ? words.end() : std::ranges::find_if(words, [&](const FillWord& w) {
            return text.substr(at).starts_with(w.first);
        });
        if (word == words.end()) {
            filled += text[at++];
        } else {
            filled += word->second;
            at += word->first.size();
        }
    }
    return filled;
}

// Writes a function that returns its argument unchanged. `kind` indexes all three tables and must
// lie between 0 and 5. For the type "float4", the suffix "X", channel 2 and the vertex stage the
// text starts with "float4 iNamedUsage2_X(float4 val )"; the "i" keeps the vertex stage's name
// apart from the other one.
StringBuilderA BuildNamedUsageSource(const char* const (&suffixes)[6], const char* const (&hlslTypes)[6],
                                     const char* const (&glslTypes)[6], bool hlsl, bool vertexStage, int kind,
                                     int channel) {
    StringBuilderA text(256);
    const char* type = (hlsl ? hlslTypes : glslTypes)[kind];
    text.Add(type, vertexStage ? " i" : " ", "NamedUsage", channel, "_", suffixes[kind], "(", type,
             " val ){ return val; } \r\n");
    return text;
}

} // namespace Vyr::Devices::FragmentLibrary
