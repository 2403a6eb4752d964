/*
 * Walks HLSL tokens once from front to back and builds the effect's parameters, structures and
 * techniques, passing over function bodies. Typedefs, shader objects and function parameter lists
 * are kept in maps beside the effect. A pass resolves its vertex shader through those maps at
 * once, so a function or shader object must come before the technique that uses it. A declaration
 * that no other rule claims is read as a global, and there an unknown type name becomes a
 * SyntaxError.
 */
#include "common/effect_text/HLSLReader.h"

#include "common/effect_text/TypeNames.h"

#include <algorithm>

namespace Vyr::Devices::EffectText {
namespace {

constexpr std::string_view kQualifiers[] = {
    "static",          "groupshared", "uniform",       "out",     "in",     "inout",           "extern",
    "const",           "shared",      "volatile",      "precise", "inline", "row_major",       "column_major",
    "linear",          "centroid",    "noperspective", "sample",  "unorm",  "nointerpolation", "snorm",
    "globallycoherent"};

// Effect-framework objects: neither values nor resources.
constexpr std::string_view kObjectTypes[] = {"VertexShader", "HullShader",        "DomainShader",
                                             "PixelShader",  "GeometryShader",    "ComputeShader",
                                             "BlendState",   "DepthStencilState", "RasterizerState"};
constexpr std::string_view kTechniqueKeywords[] = {"technique", "technique10", "technique11"};

bool IsAnyOf(const Token& token, std::span<const std::string_view> keywords) {
    return std::ranges::any_of(keywords,
                               [&](auto keyword) { return EqualsIgnoringCase(token.text, keyword); });
}

/// True at `[qualifiers] type name (`.
bool StartsFunction(TokenCursor cursor) {
    // The cursor is a copy, so looking ahead does not move the caller's. `float4 main(` stops at
    // "(" after two tokens, while `float x = f(1)` stops at "=" and `float4 c : register(c0)` at
    // ":", so neither is taken for a function.
    const TokenSpan head = cursor.Until({"(", ";", "=", ":", "{", "<"});
    return head.size() >= 2 && cursor.Peek() == "(";
}

/// A default that calls a function is left unknown: only a compiler could evaluate it.
bool CallsFunction(TokenSpan expression) {
    // `saturate(2)` counts as a call, but `float3(1, 2, 3)` does not, because float3 is a built-in
    // type and Evaluate knows constructors.
    return std::ranges::adjacent_find(expression, [](const Token& name, const Token& next) {
               return name.IsIdentifier() && next == "(" && !BuiltInType(name.text);
           }) != expression.end();
}

std::string ReadOptionalName(TokenCursor& cursor) {
    return cursor.Peek().IsIdentifier() ? std::string(cursor.Next().text) : std::string();
}

/// Adjacent strings are one.
std::string ReadStrings(TokenSpan strings) {
    std::string text;
    for (const Token& token : strings) {
        if (token.kind != ETokenKind::String) {
            throw SyntaxError{token.where, "expected a string before " + Quoted(token.text)};
        }
        // The bounds leave out the quotes at both ends. A backslash is dropped before another
        // backslash or a quote; in `\n` both characters stay.
        for (std::size_t i = 1; i + 1 < token.text.size(); ++i) {
            if (token.text[i] == '\\' && (token.text[i + 1] == '\\' || token.text[i + 1] == '"')) {
                ++i;
            }
            text += token.text[i];
        }
    }
    return text;
}

} // namespace

void HLSLReader::Read(TokenSpan text) {
    // The loop ends because ReadTopLevel takes at least one token or throws.
    for (TokenCursor cursor(text); !cursor.AtEnd();) {
        ReadTopLevel(cursor);
    }
}

void HLSLReader::ReadTopLevel(TokenCursor& cursor) {
    const Token& token = cursor.Peek();
    if (token == ";" || token.text.starts_with("#pragma")) {
        cursor.Next();
    } else if (token == "[") {
        cursor.Enclosed("["); // an attribute of the function that follows
    } else if (token == "cbuffer" || token == "tbuffer") {
        ReadConstantBuffer(cursor);
    } else if (token == "typedef") {
        ReadTypedef(cursor);
    } else if (IsAnyOf(token, kTechniqueKeywords)) {
        ReadTechnique(cursor);
    } else if (IsAnyOf(token, kObjectTypes)) {
        ReadObject(cursor);
    } else if (StartsFunction(cursor)) {
        ReadFunction(cursor);
    } else {
        ReadGlobals(cursor, {});
    }
}

void HLSLReader::ReadConstantBuffer(TokenCursor& cursor) {
    cursor.Next();
    // ReadDeclarator serves here to read the name and skip a `: register(b0)`; the default type it
    // is given is not used.
    const std::string name = ReadDeclarator(cursor, {}).name;
    ReadAnnotations(cursor);
    for (TokenCursor members = cursor.Enclosed("{"); !members.AtEnd();) {
        if (!members.Accept(";")) {
            // Each member becomes a parameter of its own and keeps the buffer's name as its only
            // tie to it.
            ReadGlobals(members, name);
        }
    }
}

void HLSLReader::ReadTypedef(TokenCursor& cursor) {
    cursor.Next();
    ReadQualifiers(cursor);
    // In `typedef struct { ... } Light;` the structure is recorded under a generated name, and
    // Light becomes an alias of that.
    const Type type = cursor.Peek() == "struct" ? ReadStructure(cursor) : ReadType(cursor);
    mTypedefs[std::string(cursor.ExpectIdentifier("a type's name").text)] = type;
    // Since ";" must follow the name, a typedef of an array is an error.
    cursor.Expect(";");
}

void HLSLReader::ReadObject(TokenCursor& cursor) {
    cursor.Next();
    const std::string_view name = cursor.ExpectIdentifier("a name").text;
    const bool isAssigned = cursor.Accept("=");
    const TokenSpan value = cursor.Until({";"});
    cursor.Expect(";");
    // After `VertexShader vs = compile vs_3_0 Main();` the name vs stands for Main. A declaration
    // without "=" right after the name, such as an array of objects, is passed over. If a name
    // comes twice, emplace keeps the first.
    if (isAssigned) {
        mShaderObjects.emplace(name, EntryPointOf(value));
    }
}

void HLSLReader::ReadFunction(TokenCursor& cursor) {
    // StartsFunction has made sure of at least two tokens before "(", and the last of them is the
    // name.
    const std::string_view name = cursor.Until({"("}).back().text;
    // The list is stored unread, and VertexInputsOf parses it for entry points alone. Unknown
    // types in helper functions therefore do no harm. A later function of the same name replaces
    // the list.
    mFunctionParameters[name] = cursor.Enclosed("(").Rest();
    if (cursor.Accept(":")) {
        cursor.ExpectIdentifier("a semantic");
    }
    // A ";" ends a mere prototype; otherwise the body is skipped as one block.
    if (!cursor.Accept(";")) {
        cursor.Enclosed("{");
    }
}

void HLSLReader::ReadGlobals(TokenCursor& cursor, std::string_view constantBuffer) {
    const Qualifiers qualifiers = ReadQualifiers(cursor);
    const bool definesStructure = cursor.Peek() == "struct";
    const Type type = definesStructure ? ReadStructure(cursor) : ReadType(cursor);
    // `struct Light { ... };` ends here, while `struct Light { ... } a, b;` goes on to declare two
    // globals of the new type.
    if (definesStructure && cursor.Accept(";")) {
        return;
    }
    do {
        ReadGlobal(cursor, type, qualifiers, constantBuffer);
    } while (cursor.Accept(","));
    cursor.Expect(";");
}

void HLSLReader::ReadGlobal(TokenCursor& cursor, const Type& type, const Qualifiers& qualifiers,
                            std::string_view constantBuffer) {
    // Taken before the declarator is read, so that errors name the line where the declaration
    // starts.
    const Location where = cursor.Peek().where;
    Parameter parameter;
    // The cast assigns the Variable part alone; the fields that Parameter adds are filled below.
    static_cast<Variable&>(parameter) = ReadDeclarator(cursor, type);
    parameter.constantBuffer = constantBuffer;
    parameter.annotations = ReadAnnotations(cursor);
    // A state block may follow the name without "=". Its "{" is only peeked at, because
    // ReadInitializer needs it to find the block.
    const bool isInitialized = cursor.Accept("=") || cursor.Peek() == "{";
    const TokenSpan initializer = isInitialized ? cursor.Until({",", ";"}) : TokenSpan();

    // The host cannot set a static or groupshared variable, so it does not become a parameter. Its
    // value may still be needed for a later array size. Plain `const` does not count as internal.
    if (qualifiers.isInternal) {
        RememberConstant(parameter, initializer);
        return;
    }
    if (isInitialized) {
        ReadInitializer(initializer, where, parameter);
    }
    // ReadValue has replaced kUnsized by now, unless it was not called, as for an initializer that
    // calls a function.
    if (parameter.arraySize == kUnsized) {
        throw SyntaxError{where, "the array " + Quoted(parameter.name) + " needs a size"};
    }
    AddParameter(std::move(parameter), where);
}

void HLSLReader::ReadInitializer(TokenSpan initializer, Location where, Parameter& parameter) const {
    if (parameter.type.base == EBaseType::Sampler) {
        TokenCursor state(initializer, where);
        state.Accept("sampler_state");
        // Unlike RememberConstant, this branch and the next let a SyntaxError through, so a
        // malformed default fails the whole read. Initializers of other types, such as textures,
        // are ignored.
        parameter.texture = ReadSamplerTexture(state.Enclosed("{"));
    } else if (parameter.type.IsNumeric() && !CallsFunction(initializer)) {
        parameter.defaultValue = ReadValue(initializer, where, parameter);
    }
}

Type HLSLReader::ReadStructure(TokenCursor& cursor) {
    const Location where = cursor.Next().where;
    Structure structure;
    structure.name = ReadOptionalName(cursor);
    if (structure.name.empty()) {
        // The number is the count of structures so far, which grows with each one added, so a
        // second unnamed structure gets another name.
        structure.name = "unnamed" + std::to_string(mEffect.structures.size());
    }
    for (TokenCursor members = cursor.Enclosed("{"); !members.AtEnd();) {
        if (members.Accept(";")) {
            continue;
        }
        ReadQualifiers(members);
        const Type type = ReadType(members);
        do {
            structure.members.push_back(ReadDeclarator(members, type));
        } while (members.Accept(","));
        members.Expect(";");
    }
    // The type copies the name before the move below takes the structure away.
    const Type type{.base = EBaseType::Struct, .name = structure.name};
    AddStructure(std::move(structure), where);
    return type;
}

void HLSLReader::ReadTechnique(TokenCursor& cursor) {
    cursor.Next();
    Technique technique;
    technique.name = ReadOptionalName(cursor);
    technique.annotations = ReadAnnotations(cursor);
    for (TokenCursor passes = cursor.Enclosed("{"); !passes.AtEnd();) {
        if (!passes.Accept(";")) {
            technique.passes.push_back(ReadPass(passes));
        }
    }
    mEffect.techniques.push_back(std::move(technique));
}

Pass HLSLReader::ReadPass(TokenCursor& cursor) const {
    if (!EqualsIgnoringCase(cursor.Peek().text, "pass")) {
        cursor.FailExpecting("'pass'");
    }
    cursor.Next();
    Pass pass;
    pass.name = ReadOptionalName(cursor);
    pass.annotations = ReadAnnotations(cursor);
    // Expect stands in the loop's step, so it also runs after each `continue`: it takes the ";"
    // behind a skipped state and the lone ";" of an empty statement.
    for (TokenCursor states = cursor.Enclosed("{"); !states.AtEnd(); states.Expect(";")) {
        if (states.Peek() == ";") {
            continue;
        }
        const Token& state = states.ExpectIdentifier("a pass state");
        const TokenSpan value = states.Until({";"});
        if (state != "SetVertexShader" && !EqualsIgnoringCase(state.text, "VertexShader")) {
            continue;
        }
        // A value without a known entry point, such as `NULL`, leaves the pass without vertex
        // inputs and is no error.
        if (const std::string_view entryPoint = EntryPointOf(value); !entryPoint.empty()) {
            pass.vertexInputs = VertexInputsOf(entryPoint, state.where);
        }
    }
    return pass;
}

// Understands "compile profile Entry(...)", "CompileShader(profile, Entry(...))" and a shader object's name.
std::string_view HLSLReader::EntryPointOf(TokenSpan shader) const {
    // Tokens that mean nothing here, such as the "=" or "(" in front of the value, are stepped
    // over.
    for (TokenCursor cursor(shader); !cursor.AtEnd();) {
        const Token& token = cursor.Next();
        if (token == "compile") {
            cursor.ExpectIdentifier("a shader profile");
            return cursor.ExpectIdentifier("an entry point").text;
        }
        if (token == "CompileShader") {
            TokenCursor arguments = cursor.Enclosed("(");
            // This passes over the profile, so `CompileShader(vs_5_0, Main())` gives Main.
            arguments.Until({","});
            arguments.Expect(",");
            return arguments.ExpectIdentifier("an entry point").text;
        }
        // An object's entry point was resolved when it was declared, so one lookup is enough even
        // if it was itself assigned from another object.
        if (const auto object = mShaderObjects.find(token.text); object != mShaderObjects.end()) {
            return object->second;
        }
    }
    return {};
}

std::vector<Variable> HLSLReader::VertexInputsOf(std::string_view entryPoint, Location where) const {
    const auto function = mFunctionParameters.find(entryPoint);
    if (function == mFunctionParameters.end()) {
        throw SyntaxError{where, "there is no function " + Quoted(entryPoint)};
    }

    std::vector<Variable> inputs;
    // Both `()` and `(void)` give an empty list.
    for (TokenCursor list(function->second); !list.AtEnd() && list.Peek() != "void"; list.Accept(",")) {
        TokenCursor parameter(list.Until({","}), where);
        const Qualifiers qualifiers = ReadQualifiers(parameter);
        // Uniforms are set by the host and `out` parameters carry results, so neither reads a
        // stream. An `inout` parameter sets neither flag and counts as an input. Until has already
        // taken the parameter's tokens, so `continue` loses nothing.
        if (qualifiers.isUniform || qualifiers.isOutput) {
            continue;
        }
        const Location line = parameter.Peek().where;
        const Type type = ReadType(parameter);
        // A default value behind the declarator is left unread.
        AddVertexInputs(ReadDeclarator(parameter, type), line, inputs);
    }
    return inputs;
}

HLSLReader::Qualifiers HLSLReader::ReadQualifiers(TokenCursor& cursor) {
    Qualifiers qualifiers;
    while (std::ranges::find(kQualifiers, cursor.Peek().text) != std::end(kQualifiers)) {
        const Token& token = cursor.Next();
        // The flags add up over the loop, so `static const` and `const static` give the same
        // result.
        qualifiers.isInternal |= token == "static" || token == "groupshared";
        qualifiers.isUniform |= token == "uniform";
        qualifiers.isOutput |= token == "out";
    }
    return qualifiers;
}

Type HLSLReader::ReadType(TokenCursor& cursor) const {
    const Token& name = cursor.ExpectIdentifier("a type");
    // Typedefs are searched first, so an alias hides a structure or built-in type of the same
    // name.
    if (const auto alias = mTypedefs.find(name.text); alias != mTypedefs.end()) {
        return alias->second;
    }
    const std::optional<Type> type = FindType(name.text);
    if (!type) {
        throw SyntaxError{name.where, Quoted(name.text) + " is not a type"};
    }
    // The arguments are dropped: `Texture2D<float4>` gives the same type as `Texture2D`.
    if (!type->IsNumeric() && cursor.Accept("<")) {
        cursor.Until({">"});
        cursor.Expect(">");
    }
    return *type;
}

std::vector<Annotation> HLSLReader::ReadAnnotations(TokenCursor& cursor) const {
    std::vector<Annotation> annotations;
    if (!cursor.Accept("<")) {
        return annotations;
    }
    while (!cursor.Accept(">")) {
        const Location where = cursor.Peek().where;
        const Type type = ReadType(cursor);
        Variable variable = ReadDeclarator(cursor, type);
        cursor.Expect("=");
        const TokenSpan value = cursor.Until({";"});
        cursor.Expect(";");

        Annotation& annotation = annotations.emplace_back();
        annotation.name = variable.name;
        annotation.type = type;
        if (type.IsNumeric()) {
            annotation.numbers = ReadValue(value, where, variable);
            // An array's annotation keeps its first element: `float2 r[2] = {1, 2, 3, 4}` is cut
            // to 1 and 2, which holds the numbers to exactly the type's component count.
            annotation.numbers.resize(static_cast<std::size_t>(type.ComponentCount()));
        } else {
            annotation.text = ReadStrings(value);
        }
    }
    return annotations;
}

} // namespace Vyr::Devices::EffectText
