#pragma once

// A class that has a fixed list of parameters writes each of them once, as a row of a `constexpr` table: its
// name, type and default, and how its value reaches the shader. The declarations, the list of semantics, the
// copying into a variant and the types of the accessors all come from the table.
//
//     static constexpr std::array kParameters = {
//         Param(L"Stripe Density", 20.0f).Sends(L"StripeDensity"),
//         Param(L"Light Direction", EParameterType::Float3).SendsNormalized(L"LightDirectionParameter")
//             .Unless("LIGHT_DIR_FROM_SYSTEM"),
//     };
//     static constexpr int StripeDensityID = RowIndex(kParameters, L"Stripe Density");

#include "vyr/effects/parameters/ParameterTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>

namespace Vyr::Devices {

class TextureInstance;

/// How the value of a parameter reaches the shader.
enum class ESendRule : std::uint8_t {
    None,      ///< It does not: the variant's key or the class's own code reads it.
    Copy,      ///< To its semantic as it is.
    Normalize, ///< A direction, to its semantic at unit length.
    Texture,  ///< A texture instance, to the semantics of its texture, sampler, transform, presence and tint.
    Computed, ///< The class computes what its semantics receive.
};

/// One parameter of a table.
struct ParameterRow {
    static constexpr std::size_t kMaxSemantics = 6;
    static constexpr std::size_t kMaxMacros = 2;

    struct Range {
        float minimum = 0;
        float maximum = 0;
        float step = 0;
    };

    /// @name Builders, for the tables
    /// @{
    constexpr ParameterRow Sends(const wchar_t* semantic) const { return With(ESendRule::Copy, {semantic}); }
    constexpr ParameterRow SendsNormalized(const wchar_t* semantic) const {
        return With(ESendRule::Normalize, {semantic});
    }
    /// Null for a part that the shader lacks.
    constexpr ParameterRow SendsTexture(const wchar_t* texture, const wchar_t* sampler,
                                        const wchar_t* transform = nullptr,
                                        const wchar_t* isPresent = nullptr,
                                        const wchar_t* tint = nullptr) const {
        return With(ESendRule::Texture, {texture, sampler, transform, isPresent, tint});
    }
    constexpr ParameterRow SendsComputed(std::initializer_list<const wchar_t*> names) const {
        return With(ESendRule::Computed, names);
    }
    /// Sent only to the variants that define every one of these macros.
    constexpr ParameterRow When(std::string_view macro, std::string_view other = {}) const {
        ParameterRow row = *this;
        row.when = {macro, other};
        return row;
    }
    /// Sent only to the variants that define none of these macros.
    constexpr ParameterRow Unless(std::string_view macro, std::string_view other = {}) const {
        ParameterRow row = *this;
        row.unless = {macro, other};
        return row;
    }
    /// A float that the user interface shows as a slider.
    constexpr ParameterRow Slider(float minimum, float maximum, float step) const {
        ParameterRow row = *this;
        row.slider = {minimum, maximum, step};
        row.isSlider = true;
        return row;
    }
    /// An array of `size` entries, of which the first `filled` hold the default.
    constexpr ParameterRow Array(int size, int filled) const {
        ParameterRow row = *this;
        row.arraySize = size;
        row.filledEntries = filled;
        return row;
    }
    /// A texture parameter that starts out holding no texture, rather than without a value.
    constexpr ParameterRow Empty() const {
        ParameterRow row = *this;
        row.hasValue = true;
        return row;
    }
    /// @}

    /// The number of semantics that the row sends to.
    constexpr int SemanticCount() const {
        int count = 0;
        for (const wchar_t* semantic : semantics) {
            count += semantic != nullptr;
        }
        return count;
    }

    std::wstring_view name;
    EParameterType type = EParameterType::Undefined;
    /// The components of the default, row by row for a matrix; a bool or an int is the first.
    std::array<float, 16> value = {};
    bool hasValue = false;
    bool isSlider = false;
    Range slider = {};
    int arraySize = 0;
    int filledEntries = 0;
    ESendRule rule = ESendRule::None;
    /// A texture row's are in the order of `SendsTexture`; others' are packed from the first.
    std::array<const wchar_t*, kMaxSemantics> semantics = {};
    std::array<std::string_view, kMaxMacros> when = {};
    std::array<std::string_view, kMaxMacros> unless = {};

private:
    constexpr ParameterRow With(ESendRule sendRule, std::initializer_list<const wchar_t*> names) const {
        ParameterRow row = *this;
        row.rule = sendRule;
        std::size_t i = 0;
        for (const wchar_t* semantic : names) {
            row.semantics[i++] = semantic;
        }
        return row;
    }
};

/// @name Rows
/// An enumeration's default is its `ToBits`, an int.
/// @{
constexpr ParameterRow Param(std::wstring_view name, EParameterType type) {
    return {.name = name, .type = type};
}

constexpr ParameterRow Param(std::wstring_view name, EParameterType type,
                             std::initializer_list<float> value) {
    ParameterRow row{.name = name, .type = type, .hasValue = true};
    std::size_t i = 0;
    for (const float component : value) {
        row.value[i++] = component;
    }
    return row;
}

constexpr ParameterRow Param(std::wstring_view name, bool value) {
    return Param(name, EParameterType::Bool, {value ? 1.0f : 0.0f});
}

constexpr ParameterRow Param(std::wstring_view name, int value) {
    return Param(name, EParameterType::Int, {static_cast<float>(value)});
}

constexpr ParameterRow Param(std::wstring_view name, float value) {
    return Param(name, EParameterType::Float, {value});
}

inline constexpr std::initializer_list<float> kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0,
                                                                 0, 0, 1, 0, 0, 0, 0, 1};
/// @}

/// The index of the row of that name; a name that the table lacks does not compile.
template <std::size_t N>
consteval int RowIndex(const std::array<ParameterRow, N>& table, std::wstring_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].name == name) {
            return static_cast<int>(i);
        }
    }
    throw std::logic_error("no parameter of that name");
}

/// One table after the other, for a class that adds parameters to its base's.
template <std::size_t N, std::size_t M>
constexpr std::array<ParameterRow, N + M> Concat(const std::array<ParameterRow, N>& first,
                                                 const std::array<ParameterRow, M>& second) {
    std::array<ParameterRow, N + M> rows{};
    for (std::size_t i = 0; i < N; ++i) {
        rows[i] = first[i];
    }
    for (std::size_t i = 0; i < M; ++i) {
        rows[N + i] = second[i];
    }
    return rows;
}

/// The C++ type in which a parameter of that type keeps its value.
template <EParameterType T>
struct StoredValue {};
// clang-format off
template <> struct StoredValue<EParameterType::Bool> { using Type = bool; };
template <> struct StoredValue<EParameterType::Int> { using Type = int; };
template <> struct StoredValue<EParameterType::Float> { using Type = float; };
template <> struct StoredValue<EParameterType::Float2> { using Type = vec2<float>; };
template <> struct StoredValue<EParameterType::Float3> { using Type = vec3<float>; };
template <> struct StoredValue<EParameterType::Color> { using Type = vec3<float>; };
template <> struct StoredValue<EParameterType::Float4> { using Type = vec4<float>; };
template <> struct StoredValue<EParameterType::ColorAlpha> { using Type = vec4<float>; };
template <> struct StoredValue<EParameterType::Float4x4> { using Type = mat4<float>; };
template <> struct StoredValue<EParameterType::Matrix> { using Type = mat4<float>; };
// clang-format on

/// The type of the accessors of row `I`.
template <const auto& Table, int I>
using ValueAt = typename StoredValue<Table[I].type>::Type;

/// A new parameter as the row describes it, with its default, not yet in any set.
VYR_DEVICES_API AParameter* MakeParameter(const ParameterRow& row);

} // namespace Vyr::Devices
