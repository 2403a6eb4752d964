/*
 * Reads declarations from tokens and gathers the resulting parameters and structures in one
 * growing effect. Text order matters: RememberConstant and AddStructure record names that
 * ReadInteger, ReadValue and FindType look up later, so a constant or structure has to be recorded
 * before it is used. Problems leave as a SyntaxError, except in RememberConstant, which swallows
 * them.
 */
#include "common/effect_text/DeclarationReader.h"

#include "common/effect_text/TypeNames.h"

#include <algorithm>
#include <charconv>

namespace Vyr::Devices::EffectText {
namespace {

constexpr int kMaxArraySize = 1 << 16;
constexpr int kMaxStructureSize = 1024; // bounds the time and the depth of every walk over a structure
constexpr std::size_t kMaxVertexInputs = 32;
// Four digits at most keep the index, and the consecutive indices that AddVertexInputs counts up
// from it, far inside the range of an int.
constexpr std::size_t kMaxSemanticDigits = 4;

[[noreturn]] void FailRedeclared(const std::string& name, Location where) {
    throw SyntaxError{where, Quoted(name) + " was declared differently before"};
}

} // namespace

// Both parts are cut from `text` without a copy, so the text must outlive the Semantic. If there
// is nothing but digits, or nothing at all, find_last_not_of gives npos, and npos + 1 wraps to 0,
// which leaves the name empty.
Semantic::Semantic(std::string_view text) : name(text.substr(0, text.find_last_not_of("0123456789") + 1)) {
    if (text.size() - name.size() > kMaxSemanticDigits) {
        name = text;
    }
    // With too many digits the name is the whole text and this range is empty, so the index stays
    // 0.
    std::from_chars(text.data() + name.size(), text.data() + text.size(), index);
}

bool Semantic::IsSystemValue() const {
    // SV_Position is left out because a vertex shader's input of that semantic comes from a vertex
    // stream.
    return EqualsIgnoringCase(name, "multiDrawID") ||
           (EqualsIgnoringCase(name.substr(0, 3), "SV_") && !EqualsIgnoringCase(name, "SV_Position"));
}

bool SameShape(const Variable& a, const Variable& b) {
    // The type's name counts for structures alone, as their base, rows and columns are all alike.
    return a.type.base == b.type.base && a.type.rows == b.type.rows && a.type.columns == b.type.columns &&
           (a.type.base != EBaseType::Struct || a.type.name == b.type.name) && a.arraySize == b.arraySize;
}

Variable DeclarationReader::ReadDeclarator(TokenCursor& cursor, const Type& type) const {
    Variable variable;
    variable.name = cursor.ExpectIdentifier("a name").text;
    variable.type = type;
    while (cursor.Peek() == "[") {
        const Location where = cursor.Peek().where;
        const TokenSpan size = cursor.Enclosed("[").Rest();
        // The first dimension finds 0 here and counts from 1. For `[4][3]` the second finds 4, may
        // be at most 65536 / 4 = 16384, and gives 12. Dividing the limit keeps the product within
        // it, so the multiplication cannot overflow.
        const int elements = std::max(variable.arraySize, 1);
        // Once one dimension is empty the whole array stays unsized, whatever dimensions follow.
        variable.arraySize =
            size.empty() || variable.arraySize == kUnsized
                ? kUnsized
                : elements * ReadInteger(size, where, 1, kMaxArraySize / elements, "an array size");
    }
    while (cursor.Accept(":")) {
        const Token& semantic = cursor.ExpectIdentifier("a semantic");
        if (semantic == "register" || semantic == "packoffset") {
            cursor.Enclosed("(");
        } else {
            variable.semantic = semantic.text;
        }
    }
    // An unsized array may pass if "=" follows, because ReadValue can then count its elements.
    if (variable.arraySize == kUnsized && cursor.Peek() != "=") {
        cursor.Fail("the array " + Quoted(variable.name) + " needs a size");
    }
    return variable;
}

std::string DeclarationReader::ReadSamplerTexture(TokenCursor state) {
    std::string texture;
    while (!state.AtEnd()) {
        TokenCursor assignment(state.Until({";"}), state.Peek().where);
        state.Accept(";");
        // Other states are passed over. The name may stand bare, as `<name>` or as `(name)`; the
        // closing bracket is not looked at.
        if (EqualsIgnoringCase(assignment.Next().text, "Texture")) {
            assignment.Expect("=");
            if (!assignment.Accept("<")) {
                assignment.Accept("(");
            }
            texture = assignment.ExpectIdentifier("a texture's name").text;
        }
    }
    return texture;
}

std::vector<double> DeclarationReader::ReadValue(TokenSpan initializer, Location where,
                                                 Variable& variable) const {
    const Constant value = Evaluate(initializer, where, mConstants);
    const auto components = static_cast<std::size_t>(variable.type.ComponentCount());
    if (variable.arraySize == kUnsized) {
        // Four numbers for a `float2 a[]` make 4 / 2 = 2 elements. A lone scalar makes 1 / 2 = 0,
        // which is raised to one element for Spread to fill.
        variable.arraySize = static_cast<int>(std::max<std::size_t>(value.numbers.size() / components, 1));
    }
    return Spread(value, components * static_cast<std::size_t>(std::max(variable.arraySize, 1)), where);
}

void DeclarationReader::RememberConstant(Variable constant, TokenSpan initializer) {
    // An array size other than 0 includes kUnsized, so no array is ever remembered.
    if (!constant.type.IsNumeric() || constant.arraySize != 0) {
        return;
    }
    try {
        // The empty location does no harm, since the error that would carry it is caught below.
        // Bool, Int and UInt come before Float in EBaseType and so count as integers; a float
        // constant cannot serve as an array size.
        Constant value{ReadValue(initializer, {}, constant), constant.type.base < EBaseType::Float};
        mConstants[constant.name] = std::move(value);
    } catch (const SyntaxError&) {
        // It may call a function. Only the shader compiler needs its value then.
    }
}

int DeclarationReader::ReadInteger(TokenSpan expression, Location where, int lowest, int highest,
                                   std::string_view what) const {
    const Constant value = Evaluate(expression, where, mConstants);
    const double number = value.numbers.front();
    // The comparison is negated so that NaN is refused too. The cast below relies on this check,
    // because converting a double that does not fit an int is undefined.
    if (!value.isInteger || value.numbers.size() != 1 || !(number >= lowest && number <= highest)) {
        throw SyntaxError{where, std::string(what) + " must be an integer from " + std::to_string(lowest) +
                                     " to " + std::to_string(highest)};
    }
    return static_cast<int>(number);
}

std::optional<Type> DeclarationReader::FindType(std::string_view name) const {
    // Structures are looked up first, so one that shares a built-in type's name hides it.
    if (mStructureSizes.contains(name)) {
        return Type{.base = EBaseType::Struct, .name = std::string(name)};
    }
    return BuiltInType(name);
}

bool DeclarationReader::AddParameter(Parameter parameter, Location where) {
    if (const Parameter* const known = mEffect.FindParameter(parameter.name)) {
        // Defaults and annotations are not compared; those of the first declaration stay.
        if (!SameShape(*known, parameter)) {
            FailRedeclared(parameter.name, where);
        }
        return false;
    }
    mEffect.parameters.push_back(std::move(parameter));
    return true;
}

bool DeclarationReader::AddStructure(Structure structure, Location where) {
    if (const Structure* const known = mEffect.FindStructure(structure.name)) {
        if (!std::ranges::equal(known->members, structure.members, SameShape)) {
            FailRedeclared(structure.name, where);
        }
        return false;
    }
    int size = 0;
    for (const Variable& member : structure.members) {
        const bool isNested = member.type.base == EBaseType::Struct;
        // With two scalars in A, `A a[3]; float z;` counts 1 + 3 * 2 + 1 = 8. The largest product,
        // 65536 * 1024, still fits an int, and the sum is checked after every member.
        size += 1 + (isNested ? std::max(member.arraySize, 1) * mStructureSizes[member.type.name] : 0);
        if (size > kMaxStructureSize) {
            throw SyntaxError{where, "the structure " + Quoted(structure.name) + " has too many members"};
        }
    }
    // The name becomes known after its members were read, so a structure cannot contain itself and
    // the recursion in AddVertexInputs ends.
    mStructureSizes[structure.name] = size;
    mEffect.structures.push_back(std::move(structure));
    return true;
}

void DeclarationReader::AddVertexInputs(const Variable& variable, Location where,
                                        std::vector<Variable>& inputs) const {
    const Semantic semantic(variable.semantic);
    if (semantic.IsSystemValue()) {
        return;
    }
    if (variable.type.base == EBaseType::Struct) {
        // The pointer is not checked: FindType gives a structure type for recorded names, and
        // AddStructure records name and structure together.
        for (const Variable& member : mEffect.FindStructure(variable.type.name)->members) {
            AddVertexInputs(member, where, inputs);
        }
        return;
    }
    if (!variable.type.IsNumeric() || variable.semantic.empty()) {
        throw SyntaxError{where,
                          "the vertex input " + Quoted(variable.name) + " must be numeric, with a semantic"};
    }

    // `float4x4 m[2] : WORLD` makes 2 * 4 = 8 inputs of four components. The first keeps "WORLD"
    // as written, the others become WORLD1 to WORLD7.
    const int count = std::max(variable.arraySize, 1) * variable.type.rows;
    for (int i = 0; i < count; ++i) {
        if (inputs.size() == kMaxVertexInputs) {
            throw SyntaxError{where, "too many vertex inputs"};
        }
        Variable& input = inputs.emplace_back(variable);
        input.arraySize = 0;
        input.type.rows = 1;
        if (i > 0) {
            input.semantic = std::string(semantic.name) + std::to_string(semantic.index + i);
        }
    }
}

} // namespace Vyr::Devices::EffectText
