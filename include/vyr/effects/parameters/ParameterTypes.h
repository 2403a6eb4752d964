#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/objects/math/Vector.h"

#include <cstdint>

namespace Vyr::Devices {

class ADrawContext;
class AParameter;
class IParameterActivationTarget;
class ParameterValues;

/// What a parameter holds; also known as `AParameter::EType`. With the array size it fixes the meaning of a
/// value cell.
enum class EParameterType : int {
    Undefined = 0,
    Struct = 1, ///< An `AStructWrapper`.
    Bool = 2,
    Int = 3,
    LongLong = 4,
    Float = 5,
    Float2 = 6,
    Float3 = 7,
    Float4 = 8,
    Float4x4 = 9,
    Matrix = 10,     ///< Stored as `Float4x4`.
    Color = 11,      ///< Stored as `Float3`.
    ColorAlpha = 12, ///< Stored as `Float4`.
    Texture1 = 13,   ///< A `TextureInstance`, like the three that follow.
    Texture2 = 14,
    Texture3 = 15,
    TextureCube = 16,
    Sampler = 17,
    Object = 18,        ///< An untyped pointer that is not held.
    CountedObject = 19, ///< An `ARefCounted`.
    String = 20,
    Enum = 21,     ///< The position of an option, stored as `Int`.
    Toggle = 22,   ///< Stored as `Bool`.
    FileName = 23, ///< Stored as `String`.
    Box2 = 24,
    Camera = 25,
    Lighting = 26, ///< A `GraphicScheme`.
    World = 27,    ///< An `ARefCounted`.
    StateSetter = 28,
    ExtendedStateSetter = 29,
    EffectInstance = 30,
    EffectInstanceArray = 31,
    Target = 32,
    StringArray = 33, ///< A `ListOfPUStrings`.
    Renderer = 34,    ///< An `ARefCounted`.
    SimpleMesh = 35,
    Retired = 36,     ///< No longer accepted.
    PointStream = 37, ///< The three geometry-shader streams have no value and need an array size.
    LineStream = 38,
    TriStream = 39,
    Box3 = 40,
    Int2 = 41,
    Int3 = 42,
    Int4 = 43,
    Buffer = 44,
    Double = 45,
    Double2 = 46,
    Double3 = 47,
    Double4 = 48,
    Uint = 49,
    RWByteAddressBuffer = 50,
    RWStructuredBuffer = 51,
    StructuredBuffer = 52,
};

/// The element type of a texture or buffer parameter; also known as `AParameter::ESubType`.
enum class EParameterSubType : int {
    None = 0,
    Float,
    Float2,
    Float3,
    Float4,
    Int,
    Int2,
    Int3,
    Int4,
    Uint,
    Uint2,
    Uint3,
    Uint4,
    Double,
    Double2,
    Double3,
    Double4,
};

/// When an effect sends a parameter to the device again.
enum class EParameterActivationGroup : int {
    Instance = 0,       ///< When the effect instance or its value changed.
    Frame = 1,          ///< Once per scene.
    Lighting = 2,       ///< As `Frame`, and when the graphic scheme or its light set changed.
    Item = 3,           ///< On every draw.
    Clipping = 4,       ///< While clipping planes are in use, and once after.
    AlphaTest = 5,      ///< When the alpha test changed.
    FrameLocale = 6,    ///< As `Frame`, and when the world locale changed.
    LightingLocale = 7, ///< As `Lighting`, and when the world locale changed.
};

/// Reads a parameter's value and hands it to `target`. Instance parameters get the instance's values and
/// their own index; every other group gets null and 0.
using ParameterActivationFunction = void (*)(ADrawContext& context, const AParameter*& parameter,
                                             const ParameterValues* values, int index,
                                             IParameterActivationTarget* target);

/// The name under which fragment documents write a type; null for a type that has none.
VYR_DEVICES_API const char* ParameterTypeName(EParameterType type);

/// The parameter type that stores a C++ type by value; `Undefined` when there is none.
template <class T>
inline constexpr EParameterType ParameterTypeOf = EParameterType::Undefined;
// clang-format off
template <> inline constexpr auto ParameterTypeOf<bool> = EParameterType::Bool;
template <> inline constexpr auto ParameterTypeOf<int> = EParameterType::Int;
template <> inline constexpr auto ParameterTypeOf<vec2<int>> = EParameterType::Int2;
template <> inline constexpr auto ParameterTypeOf<vec3<int>> = EParameterType::Int3;
template <> inline constexpr auto ParameterTypeOf<vec4<int>> = EParameterType::Int4;
template <> inline constexpr auto ParameterTypeOf<unsigned> = EParameterType::Uint;
template <> inline constexpr auto ParameterTypeOf<long> = EParameterType::LongLong;
template <> inline constexpr auto ParameterTypeOf<long long> = EParameterType::LongLong;
template <> inline constexpr auto ParameterTypeOf<float> = EParameterType::Float;
template <> inline constexpr auto ParameterTypeOf<vec2<float>> = EParameterType::Float2;
template <> inline constexpr auto ParameterTypeOf<vec3<float>> = EParameterType::Float3;
template <> inline constexpr auto ParameterTypeOf<vec4<float>> = EParameterType::Float4;
template <> inline constexpr auto ParameterTypeOf<mat4<float>> = EParameterType::Float4x4;
template <> inline constexpr auto ParameterTypeOf<double> = EParameterType::Double;
template <> inline constexpr auto ParameterTypeOf<vec2<double>> = EParameterType::Double2;
template <> inline constexpr auto ParameterTypeOf<vec3<double>> = EParameterType::Double3;
template <> inline constexpr auto ParameterTypeOf<vec4<double>> = EParameterType::Double4;
template <> inline constexpr auto ParameterTypeOf<_Box2> = EParameterType::Box2;
template <> inline constexpr auto ParameterTypeOf<SBox3> = EParameterType::Box3;
// clang-format on
static_assert(sizeof(long) == sizeof(long long),
              "both spellings of a 64-bit integer share one parameter type");

/// A C++ type that parameters store by value.
template <class T>
concept ParameterValue = ParameterTypeOf<T> != EParameterType::Undefined;

} // namespace Vyr::Devices
