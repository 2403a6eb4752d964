/*
 * Compares two sets of parameter values by content, provided both use the same parameter list.
 * ValueEquals checks that the sets match in shape, then walks the parameters and stops at the
 * first difference. EqualsAt picks the comparison from the parameter's type: bytes for plain
 * shader types, ValueEquals for structs, textures and effect instances, and the bare result of
 * Resolve for samplers and buffers. A type that no branch takes is reported as an error and counts
 * as different.
 */
#include "effects/parameters/CellRules.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Devices {
namespace {

using EType = EParameterType;

// Two nulls are equal, while a null never equals an object. An object equals itself without a call
// to ValueEquals.
template <class T>
bool SameValue(const T* a, const T* b) {
    return a == b || (a && b && a->ValueEquals(b));
}

bool SameBytes(const void* a, const void* b, std::size_t size) {
    return a == b || (a && b && std::memcmp(a, b, size) == 0);
}

/// The plain types that a shader can take.
bool IsShaderConstant(EType type) {
    // The ranges depend on the order of the enumerators: a type inserted between Bool and
    // ColorAlpha would be compared as bytes.
    return (type >= EType::Bool && type <= EType::ColorAlpha && type != EType::LongLong) ||
           (type >= EType::Int2 && type <= EType::Int4) || type == EType::Uint;
}

} // namespace

bool ParameterValues::ValueEquals(const ParameterValues* other) const {
    // The list must be the same object, because one index is used for both sets.
    if (!other || &other->mParameters != &mParameters || other->mCells.size() != mCells.size()) {
        return false;
    }
    for (int i = 0; ParameterAt(i); ++i) {
        if (!EqualsAt(i, *other)) {
            return false;
        }
    }
    return true;
}

bool ParameterValues::EqualsAt(int index, const ParameterValues& other) const {
    const AParameter& parameter = *mParameters[index];
    const EType type = parameter.Type();
    const int arraySize = parameter.CellArraySize();

    if (IsShaderConstant(type)) {
        // A single value has array size 0, which std::max turns into one element; size 3 compares
        // three. Floats are compared by bits, so 0.0 and -0.0 differ.
        return SameBytes(Resolve(index), other.Resolve(index),
                         RulesOf(type).elementSize * std::max(arraySize, 1));
    }
    if (type == EType::Struct) {
        return SameValue(AsStruct(index), other.AsStruct(index));
    }
    if (parameter.IsTextureType()) {
        bool same = SameValue(AsTexture(index), other.AsTexture(index));
        // With arraySize 4 this reads entries 1, 2 and 3; with 0 it reads none.
        for (int entry = 1; same && entry < arraySize; ++entry) {
            same =
                SameValue(AsTextureInstanceArray(index, entry), other.AsTextureInstanceArray(index, entry));
        }
        return same;
    }
    if (arraySize > 0) {
        ObjModel::Error(L"Unrecognized array parameter type.");
        return false;
    }
    if (type == EType::Undefined || type == EType::Sampler || parameter.IsBufferType()) {
        return Resolve(index) == other.Resolve(index);
    }
    if (HasType(index, EType::String)) {
        const KString* a = AsString(index);
        const KString* b = other.AsString(index);
        return a == b || (a && b && *a == *b);
    }
    if (type == EType::EffectInstanceArray) {
        // Lists of different length are unequal, and order counts.
        return std::ranges::equal(AsEffectInstanceArray(index), other.AsEffectInstanceArray(index),
                                  SameValue<EffectInstance>);
    }
    ObjModel::Error(L"Unrecognized parameter type.");
    return false;
}

} // namespace Vyr::Devices
