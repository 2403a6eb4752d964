/*
 * Answers the text name of a parameter type from a fixed table, or null for a type that the table
 * does not list.
 */
#include "vyr/effects/parameters/ParameterTypes.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices {
namespace {

using EType = EParameterType;

// Rows are found by their type, so their order is free. The names cannot be derived from the
// enumerators: the last three, for instance, begin with buffer and end in Param. A renamed
// enumerator therefore leaves its text name as it was.
constexpr std::pair<EType, const char*> kTypeNames[] = {
    {EType::Undefined, "undefined"},
    {EType::Struct, "struct"},
    {EType::Bool, "bool"},
    {EType::Int, "int"},
    {EType::Float, "float"},
    {EType::Float2, "float2"},
    {EType::Float3, "float3"},
    {EType::Float4, "float4"},
    {EType::Float4x4, "float4x4"},
    {EType::Color, "color"},
    {EType::ColorAlpha, "colorAlpha"},
    {EType::Texture1, "texture1"},
    {EType::Texture2, "texture2"},
    {EType::Texture3, "texture3"},
    {EType::TextureCube, "textureCube"},
    {EType::Sampler, "sampler"},
    {EType::Object, "object"},
    {EType::CountedObject, "countedObject"},
    {EType::String, "string"},
    {EType::Enum, "enum"},
    {EType::Camera, "camera"},
    {EType::Lighting, "lighting"},
    {EType::World, "world"},
    {EType::StateSetter, "stateSetter"},
    {EType::ExtendedStateSetter, "extendedStateSetter"},
    {EType::EffectInstance, "effectInstance"},
    {EType::EffectInstanceArray, "effectInstanceArray"},
    {EType::Target, "target"},
    {EType::StringArray, "stringArray"},
    {EType::Renderer, "renderer "}, // The blank is meant: fragment documents carry the name.
    {EType::SimpleMesh, "simpleMesh"},
    {EType::PointStream, "pointStream"},
    {EType::LineStream, "lineStream"},
    {EType::TriStream, "triStream"},
    {EType::Int2, "int2"},
    {EType::Int3, "int3"},
    {EType::Int4, "int4"},
    {EType::Buffer, "buffer"},
    {EType::Double, "double"},
    {EType::Double2, "double2"},
    {EType::Double3, "double3"},
    {EType::Double4, "double4"},
    {EType::Uint, "uint"},
    {EType::RWByteAddressBuffer, "bufferRWByteAddressParam"},
    {EType::RWStructuredBuffer, "bufferRWStructuredParam"},
    {EType::StructuredBuffer, "bufferStructuredParam"},
};

} // namespace

const char* ParameterTypeName(EParameterType type) {
    // The projection compares only the first member of each pair, and the first match wins: Float3
    // is found at the seventh row, which answers float3.
    const auto* row = std::ranges::find(kTypeNames, type, &std::pair<EType, const char*>::first);
    // A new type needs a row above before it has a name. The answer points to a string literal, so
    // the caller must not free it.
    return row != std::end(kTypeNames) ? row->second : nullptr;
}

} // namespace Vyr::Devices
