/*
 * Turns a type keyword into a base type, a shape and a writable flag. `BuiltInType` tries the
 * numeric names first and the resource names second. The numeric reader matches a stem and then
 * reads the dimensions behind it, while the resource reader strips prefixes and looks up the rest
 * as a whole. Both take the name by value and write into one `Type`, which is dropped when neither
 * knows the name.
 */
#include "common/effect_text/TypeNames.h"

#include "common/effect_text/Token.h"

namespace Vyr::Devices::EffectText {
namespace {

using enum EBaseType;

struct Spelling {
    std::string_view text;
    EBaseType base;
};

// No stem here begins another one, so their order does not matter.
constexpr Spelling kScalars[] = {{"bool", Bool},   {"int", Int},    {"uint", UInt},    {"dword", UInt},
                                 {"float", Float}, {"half", Float}, {"double", Double}};
constexpr Spelling kGLSLVectors[] = {
    {"bvec", Bool}, {"ivec", Int}, {"uvec", UInt}, {"vec", Float}, {"dvec", Double}};

// Matched without regard to case: the three dialects capitalise them differently.
constexpr Spelling kResources[] = {
    {"string", String},
    {"texture", Texture2D},
    {"texture1D", Texture1D},
    {"texture1DArray", Texture1D},
    {"texture2D", Texture2D},
    {"texture2DArray", Texture2D},
    {"texture2DMS", Texture2D},
    {"texture2DMSArray", Texture2D},
    {"texture3D", Texture3D},
    {"textureCube", TextureCube},
    {"textureCubeArray", TextureCube},
    {"sampler", Sampler},
    {"SamplerState", Sampler},
    {"SamplerComparisonState", Sampler},
    {"sampler1D", Sampler},
    {"sampler1DArray", Sampler},
    {"sampler2D", Sampler},
    {"sampler2DArray", Sampler},
    {"sampler2DMS", Sampler},
    {"sampler2DMSArray", Sampler},
    {"sampler3D", Sampler},
    {"samplerCube", Sampler},
    {"samplerCubeArray", Sampler},
    {"samplerBuffer", Sampler},
    {"Buffer", Buffer},
    {"ByteAddressBuffer", ByteAddressBuffer},
    {"StructuredBuffer", StructuredBuffer},
    {"RWStructuredBuffer", StructuredBuffer},
};

bool RemovePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

bool IsDimension(char c) {
    return c >= '1' && c <= '4';
}

/// Reads what follows a numeric type's stem: nothing, "N" or "NxM".
bool ReadShape(std::string_view suffix, Type& type) {
    if (suffix.size() == 1 && IsDimension(suffix[0])) {
        // "float3" gets three columns and keeps the default row count; "float3x4" gets three rows
        // and four columns.
        type.columns = suffix[0] - '0';
    } else if (suffix.size() == 3 && IsDimension(suffix[0]) && suffix[1] == 'x' && IsDimension(suffix[2])) {
        type.rows = suffix[0] - '0';
        type.columns = suffix[2] - '0';
    } else {
        // Nothing after the stem means a scalar. Other endings, as in "float5", are refused, and
        // the shape is then untouched.
        return suffix.empty();
    }
    return true;
}

bool ReadNumericType(std::string_view name, Type& type) {
    for (const auto& [stem, base] : kScalars) {
        type.base = base;
        // The first stem that fits decides: the result rests on the suffix alone, and no later
        // stem is tried.
        if (RemovePrefix(name, stem)) {
            return ReadShape(name, type);
        }
    }
    for (const auto& [stem, base] : kGLSLVectors) {
        type.base = base;
        if (RemovePrefix(name, stem)) {
            // A GLSL vector needs exactly one digit, so plain "vec" and "vec2x2" are refused.
            return name.size() == 1 && ReadShape(name, type);
        }
    }
    // A GLSL column is stored like an HLSL row, so "matNxM" has the shape of "floatNxM".
    type.base = Float;
    if (name == "matrix") {
        name = "mat4";
    }
    if (!RemovePrefix(name, "mat") || name.empty() || !ReadShape(name, type)) {
        return false;
    }
    // A single digit fills only the columns, so the rows are copied from them: "mat3" becomes 3 by
    // 3.
    if (name.size() == 1) {
        type.rows = type.columns;
    }
    return true;
}

bool ReadResourceType(std::string_view name, Type& type) {
    // At most one prefix is removed. "RWTexture2D" is looked up as "Texture2D" and marked
    // writable.
    type.writable = RemovePrefix(name, "RW") || RemovePrefix(name, "Append") || RemovePrefix(name, "Consume");
    // Drops the letter for the integer kinds, so "isampler2D" is found as "sampler2D".
    if (name.starts_with("isampler") || name.starts_with("usampler")) {
        name.remove_prefix(1);
    }
    for (const auto& [text, base] : kResources) {
        type.base = base;
        if (EqualsIgnoringCase(name, text)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<Type> BuiltInType(std::string_view name) {
    Type type;
    if (!ReadNumericType(name, type) && !ReadResourceType(name, type)) {
        return std::nullopt;
    }
    // The readers shortened only their own copies, so this is still the full keyword, prefix and
    // dimensions included.
    type.name = name;
    return type;
}

} // namespace Vyr::Devices::EffectText
