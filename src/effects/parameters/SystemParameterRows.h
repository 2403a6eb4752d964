#pragma once

#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/objects/math/DevMatrix.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Vyr::Devices {

/// One semantic of the default registry.
struct SystemParameterRow {
    std::wstring_view semantic;
    EParameterActivationGroup group;
    ParameterActivationFunction function;
};

/// The rows of each family of system parameters.
std::span<const SystemParameterRow> TransformParameterRows();
std::span<const SystemParameterRow> DrawStateParameterRows();
std::span<const SystemParameterRow> MultiDrawMatrixRows();
std::span<const SystemParameterRow> LightParameterRows();
std::span<const SystemParameterRow> ConeTracingParameterRows();
std::span<const SystemParameterRow> EnvironmentParameterRows();
/// Defined with the multi-draw materials, whose instances they read.
std::span<const SystemParameterRow> MultiDrawMaterialParameterRows();

/// The item's matrices that draws send most. The item group's rows that send one of them are told by
/// `ItemMatrixOf`, so that a draw reads the matrix itself rather than calling the row.
enum class EItemMatrix : std::uint8_t { None, World, WorldInverseTranspose, WorldViewProjection };

/// The matrix of a kind other than none. `Context` is the draw context, whose getters are then called
/// directly; only the files that see its class read it.
template <class Context>
[[gnu::always_inline]] inline SharedMatrix* ItemMatrix(const Context& context, EItemMatrix matrix) {
    switch (matrix) {
        case EItemMatrix::World: return context.WorldMatrix();
        case EItemMatrix::WorldInverseTranspose: return context.WorldNormalMatrix();
        default: return context.DeviceDependentWorldViewProjMatrix();
    }
}

/// The matrix that `function` sends when it is the row of one of those matrices, else none.
EItemMatrix ItemMatrixOf(ParameterActivationFunction function);

/// Where the value of one system parameter goes. `Send` picks the target's operation by the value's type.
struct ParameterSink {
    const AParameter& parameter;
    IParameterActivationTarget& target;

    void Send(bool value) const { target.ActivateBool(parameter, value); }
    void Send(int value) const { target.ActivateInt(parameter, value); }
    void Send(float value) const { target.ActivateFloat(parameter, value); }
    void Send(const vec2<float>& value) const { target.ActivateFloat2(parameter, value); }
    void Send(const vec3<float>& value) const { target.ActivateFloat3(parameter, value); }
    void Send(const vec4<float>& value) const { target.ActivateFloat4(parameter, value); }
    void Send(const mat4<float>& value) const { target.ActivateMatrix(parameter, value); }
    void Send(const ADevMatrix* value) const { target.ActivateMatrixElements(parameter, value->Data()); }
    void Send(IBaseRaster* raster) const { target.ActivateTexture(parameter, raster, false, false); }
    void Send(ASamplerState* sampler) const { target.ActivateSampler(parameter, sampler); }
};

/// A row whose function is `Activate(context, sink)`, which makes at most one call on the target. A function
/// that hands the context on to a drawn resource takes the draw context itself.
template <auto Activate>
constexpr SystemParameterRow ActivationRow(std::wstring_view semantic, EParameterActivationGroup group) {
    return {semantic, group,
            [](ADrawContext& context, const AParameter*& parameter, const ParameterValues*, int,
               IParameterActivationTarget* target) {
                if constexpr (std::is_invocable_v<decltype(Activate), ADrawContext&, ParameterSink>) {
                    Activate(context, {*parameter, *target});
                } else {
                    Activate(EffectView(context), {*parameter, *target});
                }
            }};
}

/// A row that always sends what a lambda without captures reads from the draw context. Files that use it see
/// the context's class, whose getters are then called directly, not through the effects' view of it.
template <class Read>
constexpr SystemParameterRow ContextRow(std::wstring_view semantic, EParameterActivationGroup group, Read) {
    return {semantic, group,
            [](ADrawContext& context, const AParameter*& parameter, const ParameterValues*, int,
               IParameterActivationTarget* target) {
                ParameterSink{*parameter, *target}.Send(Read{}(std::as_const(context)));
            }};
}

} // namespace Vyr::Devices

/// A `ContextRow` whose value is an expression over `context`, the draw context.
#define VYR_CONTEXT_ROW(Semantic, Group, Expression)       \
    ContextRow(Semantic, EParameterActivationGroup::Group, \
               []([[maybe_unused]] const ADrawContext& context) { return Expression; })
