/*
 * Builds an AParameter from one row of a table: MakeParameter picks the constructor, and
 * FillDefault turns the row's sixteen floats into the C++ type of the parameter and hands that to
 * Fill.
 */
#include "vyr/effects/parameters/ParameterTable.h"

#include "vyr/effects/parameters/Parameter.h"
#include "vyr/objects/UString.h"

#include <algorithm>
#include <memory>

namespace Vyr::Devices {

namespace {

/// The default as its C++ type, in every entry that the row fills.
template <ParameterValue T>
void Fill(AParameter& parameter, const ParameterRow& row, const T& value) {
    // An array row with 8 entries of which 3 are filled gets the same default in entries 0 to 2;
    // the rest stay as the constructor made them. With no filled entries nothing is written.
    if (row.arraySize == 0) {
        parameter.Value(value);
    } else if (row.filledEntries > 0) {
        const std::unique_ptr<T[]> entries(new (std::nothrow) T[static_cast<std::size_t>(row.filledEntries)]);
        std::fill_n(entries.get(), row.filledEntries, value);
        parameter.Array(entries.get(), row.filledEntries);
    }
}

void FillDefault(AParameter& parameter, const ParameterRow& row) {
    const std::array<float, 16>& v = row.value;
    switch (row.type) {
        case EParameterType::Bool: return Fill(parameter, row, v[0] != 0);
        // The row holds floats only, so the cast cuts off any fraction: 2.7 becomes 2.
        case EParameterType::Int: return Fill(parameter, row, static_cast<int>(v[0]));
        case EParameterType::Float: return Fill(parameter, row, v[0]);
        case EParameterType::Float2: return Fill(parameter, row, vec2<float>(v[0], v[1]));
        case EParameterType::Float3:
        case EParameterType::Color: return Fill(parameter, row, vec3<float>(v[0], v[1], v[2]));
        case EParameterType::Float4:
        case EParameterType::ColorAlpha: return Fill(parameter, row, vec4<float>(v[0], v[1], v[2], v[3]));
        case EParameterType::Float4x4:
        case EParameterType::Matrix: return Fill(parameter, row, mat4<float>(v.data()));
        case EParameterType::Texture1:
        case EParameterType::Texture2:
        case EParameterType::Texture3:
        case EParameterType::TextureCube: return parameter.AsTexture(nullptr);
        default: return;
    }
}

} // namespace

AParameter* MakeParameter(const ParameterRow& row) {
    // A slider row passes its default, limits and step straight to the constructor; its type,
    // array size and hasValue are not read.
    if (row.isSlider) {
        return new AParameter(Intern(row.name), row.value[0], row.slider.minimum, row.slider.maximum,
                              row.slider.step, true, false);
    }
    auto* parameter = new AParameter(Intern(row.name), row.type, row.arraySize);
    if (row.hasValue) {
        FillDefault(*parameter, row);
    }
    return parameter;
}

} // namespace Vyr::Devices
