/*
 * Turns a declaration from the effect text into a parameter that can hold and send its value.
 * `BindingOf` picks the stored type and the activation functions, and `StoreDefault` must write
 * the default in the layout that this type implies. A change to one of them usually needs a change
 * to the other. Annotations of parameters, techniques and passes share one conversion, which hands
 * every value over as a wide text, floats or ints.
 */
#include "common/effects/DeclaredParameter.h"

#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/objects/Text.h"
#include "vyr/system/Sys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vyr::Devices {
namespace {

using EffectText::EBaseType;
using EType = AParameter::EType;

// Targets have no operation for unsigned numbers.
void ActivateUint(ADrawContext&, const AParameter*& parameter, const ParameterValues* values, int index,
                  IParameterActivationTarget* target) {
    // The bits stay the same: 4294967295 is sent as -1.
    target->ActivateInt(*parameter, static_cast<int>(values->AsUint(index)));
}

void ActivateUintArray(ADrawContext&, const AParameter*& parameter, const ParameterValues* values, int index,
                       IParameterActivationTarget* target) {
    // No copy is needed, since an `unsigned` may be read through a pointer to `int`.
    const auto* bits = reinterpret_cast<const int*>(values->AsUintArray(index));
    target->ActivateIntArray(*parameter, bits, parameter->CellArraySize());
}

/// How a declared type is stored and sent.
struct Binding {
    EType type;
    // Null where a type has no function for that form.
    ParameterActivationFunction single = nullptr;
    ParameterActivationFunction array = nullptr;
};

// By the number of components, less one.
constexpr Binding kInts[] = {{EType::Int, ActivateParameterInt, ActivateParameterIntArray},
                             {EType::Int2, ActivateParameterInt2, ActivateParameterInt2Array},
                             {EType::Int3, ActivateParameterInt3, ActivateParameterInt3Array},
                             {EType::Int4, ActivateParameterInt4, ActivateParameterInt4Array}};
constexpr Binding kFloats[] = {{EType::Float, ActivateParameterFloat, ActivateParameterFloatArray},
                               {EType::Float2, ActivateParameterFloat2, ActivateParameterFloat2Array},
                               {EType::Float3, ActivateParameterFloat3, ActivateParameterFloat3Array},
                               {EType::Float4, ActivateParameterFloat4, ActivateParameterFloat4Array}};
// Doubles can be stored, but have no activation function in either form.
constexpr Binding kDoubles[] = {{EType::Double}, {EType::Double2}, {EType::Double3}, {EType::Double4}};

Binding BindingOf(const EffectText::Type& type) {
    // A matrix of any size or base type is stored as a full 4x4 of floats. `StoreComponents` pads
    // for this.
    if (type.IsMatrix()) {
        return {EType::Float4x4, ActivateParameterMatrix, ActivateParameterMatrixArray};
    }
    // Index into the tables above: a `float3` has 3 columns and takes entry 2, `Float3`.
    const int row = type.columns - 1;
    const auto texture = [&](EType stored) -> Binding {
        return {stored, type.writable ? ActivateParameterRWTexture : ActivateParameterTexture,
                ActivateParameterTextureArray};
    };
    // The array function stays null, which makes `MakeDeclaredParameter` drop the array size.
    const auto buffer = [&](EType readable, EType writable) {
        return type.writable ? Binding{writable, ActivateParameterBufferUAV}
                             : Binding{readable, ActivateParameterBufferSRV};
    };
    switch (type.base) {
        case EBaseType::Bool:
            // Only a single bool has its own type. A `bool3` is stored as `Int3`, so its
            // components are ints.
            return row == 0 ? Binding{EType::Bool, ActivateParameterBool, ActivateParameterBoolArray}
                            : kInts[row];
        case EBaseType::UInt:
            // Vectors of unsigned numbers likewise share the int types.
            return row == 0 ? Binding{EType::Uint, ActivateUint, ActivateUintArray} : kInts[row];
        case EBaseType::Int: return kInts[row];
        case EBaseType::Float: return kFloats[row];
        case EBaseType::Double: return kDoubles[row];
        case EBaseType::String: return {EType::String};
        case EBaseType::Struct: return {EType::Struct, ActivateParameterStruct, ActivateParameterStruct};
        case EBaseType::Texture1D: return texture(EType::Texture1);
        case EBaseType::Texture2D: return texture(EType::Texture2);
        case EBaseType::Texture3D: return texture(EType::Texture3);
        case EBaseType::TextureCube: return texture(EType::TextureCube);
        case EBaseType::Sampler: return {EType::Sampler, ActivateParameterSampler};
        // A plain buffer has the same type whether writable or not, and only the function differs.
        case EBaseType::Buffer: return buffer(EType::Buffer, EType::Buffer);
        case EBaseType::ByteAddressBuffer: return buffer(EType::Buffer, EType::RWByteAddressBuffer);
        case EBaseType::StructuredBuffer: return buffer(EType::StructuredBuffer, EType::RWStructuredBuffer);
    }
    return {EType::Undefined};
}

/// Any number of the text as a component: integers wrap as they would in a shader.
template <class T>
T ComponentOf(double number) {
    if constexpr (std::is_same_v<T, int>) {
        constexpr double kRange = 4294967296.0;
        // `fmod` brings the number into the range of the 64-bit integer, and the narrowing then
        // keeps the low 32 bits. So 4294967301 becomes 5, 4294967295 becomes -1, and 2.7 becomes
        // 2. Infinity and NaN give 0, because converting them would be undefined.
        return std::isfinite(number) ? static_cast<int>(static_cast<std::int64_t>(std::fmod(number, kRange)))
                                     : 0;
    } else {
        // As a bool, any number but zero is true.
        return static_cast<T>(number);
    }
}

template <class T>
void StoreComponents(const EffectText::Parameter& declared, T* cell) {
    const auto rows = static_cast<std::size_t>(declared.type.rows);
    const auto columns = static_cast<std::size_t>(declared.type.columns);
    // The default is a tight list, row after row, while a stored matrix always has 4 rows of 4.
    // Cells outside the declared size are not written.
    const std::size_t rowStride = declared.type.IsMatrix() ? 4 : columns;
    const std::size_t rowsPerElement = declared.type.IsMatrix() ? 4 : 1;
    for (std::size_t i = 0; i < declared.defaultValue.size(); ++i) {
        const std::size_t row = i / columns;
        // Skips the padding rows between array elements. For an array of 3x2 matrices, number 7 is
        // in row 3, column 1. That is row 0 of the second element, stored as row 4, so it goes to
        // cell 4 * 4 + 1 = 17.
        const std::size_t storedRow = row / rows * rowsPerElement + row % rows;
        cell[storedRow * rowStride + i % columns] = ComponentOf<T>(declared.defaultValue[i]);
    }
}

void StoreDefault(const EffectText::Parameter& declared, AParameter& parameter) {
    void* const cell = parameter.Storage();
    // Without a default or a place to store it, the parameter stays as it was created and isn't
    // marked as set.
    if (declared.defaultValue.empty() || !declared.type.IsNumeric() || !cell) {
        return;
    }
    // Matrices come first, since even one of ints or doubles is stored as floats.
    if (declared.type.IsMatrix() || declared.type.base == EBaseType::Float) {
        StoreComponents(declared, static_cast<float*>(cell));
    } else if (declared.type.base == EBaseType::Double) {
        // Doubles keep their full precision here, unlike in annotations.
        StoreComponents(declared, static_cast<double*>(cell));
    } else if (parameter.Type() == EType::Bool) {
        // Asks for the stored type, not the declared one, because bool vectors are stored as ints
        // and belong in the last branch.
        StoreComponents(declared, static_cast<bool*>(cell));
    } else {
        // Signed and unsigned numbers and bool vectors. An unsigned value is written as the int
        // with the same bits.
        StoreComponents(declared, static_cast<int*>(cell));
    }
    parameter.IsSet(true);
}

template <class T>
std::vector<T> NumbersOf(const EffectText::Annotation& annotation) {
    std::vector<T> numbers(annotation.numbers.size());
    std::ranges::transform(annotation.numbers, numbers.begin(), ComponentOf<T>);
    return numbers;
}

/// Calls `add(name, type, value, count)` with each annotation as a text, floats or ints.
template <class Add>
void ForEachAnnotation(std::span<const EffectText::Annotation> annotations, Add add) {
    // Annotations of other types, such as textures, are passed over.
    for (const EffectText::Annotation& annotation : annotations) {
        const char* const name = annotation.name.c_str();
        const int count = static_cast<int>(annotation.numbers.size());
        if (annotation.type.base == EBaseType::String) {
            // This text and the vectors below are temporaries that are gone once `add` returns, so
            // `add` must not keep the pointer.
            add(name, EType::String, ToWide(annotation.text).c_str(), 1);
        } else if (annotation.type.base == EBaseType::Float || annotation.type.base == EBaseType::Double) {
            add(name, EType::Float, NumbersOf<float>(annotation).data(), count);
        } else if (annotation.type.IsNumeric()) {
            // Bools and unsigned numbers become ints as well.
            add(name, EType::Int, NumbersOf<int>(annotation).data(), count);
        }
    }
}

} // namespace

AutoPtr<AParameter> MakeDeclaredParameter(const EffectText::Parameter& declared) {
    // The activation functions in it are used only if the system parameters don't claim the
    // parameter below.
    const Binding binding = BindingOf(declared.type);
    // Samplers, buffers and strings have no array form.
    const int arraySize = binding.array || declared.type.IsNumeric() ? declared.arraySize : 0;
    // Without a semantic the pointer is null, not an empty string.
    UString* const semantic = declared.semantic.empty() ? nullptr : Intern(ToWide(declared.semantic));
    AutoPtr<AParameter> parameter =
        new AParameter(Intern(ToWide(declared.name)), semantic, binding.type, true, arraySize);

    StoreDefault(declared, *parameter);
    ForEachAnnotation(declared.annotations, [&](const char* name, EType type, const void* value, int count) {
        parameter->AddAnnotation(name, type, value, count);
    });
    // Comes after the default and the annotations, so the system parameters are offered a
    // parameter that already has both.
    if (!Sys::ShaderParameters().UpdateParameter(*parameter)) {
        // A size of 0 means no array. An array of one element still uses the array function.
        parameter->ActivationFunction(arraySize > 0 ? binding.array : binding.single);
    }
    // The cast only fits the type of the setter. The declaration itself is not changed here.
    parameter->ActivationContext(const_cast<EffectText::Parameter*>(&declared));
    return parameter;
}

Annotations* NewAnnotations(std::span<const EffectText::Annotation> declared) {
    auto* annotations = new Annotations;
    ForEachAnnotation(declared, [&](const char* name, EType type, const void* value, int) {
        annotations->Add(name, type, value);
    });
    return annotations;
}

} // namespace Vyr::Devices
