#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// "Stock_Gradient": blends from one colour to another by the first texture coordinates.
class VYR_DEVICES_API GradientEffect : public ABuiltInEffect, public NetObjectCountImpl<GradientEffect> {
public:
    VYR_OBJECT(GradientEffect, ABuiltInEffect, L"Vyr.Devices.GradientEffect")

    /// Each says where the second colour is pure.
    enum class GradientType {
        LINEAR = 0,        ///< At u = 1.
        CYLINDRICAL = 1,   ///< At u = 0.5.
        SPHERICAL = 2,     ///< At (0.5, 0.5).
        HEMISPHERICAL = 3, ///< At (0.5, 0).
        CURVED = 4         ///< Near (0.5, 0), falling off more slowly along u.
    };

    /// The parameters, in the order of their indices. An inverted gradient sends the colours the other way
    /// round.
    static constexpr std::array kParameters = {
        Param(L"Type", ToBits(GradientType::LINEAR)).Sends(L"Type"),
        Param(L"Color 1", EParameterType::ColorAlpha, {1, 1, 1, 1}).SendsComputed({L"Color1"}),
        Param(L"Color 2", EParameterType::ColorAlpha, {0, 0, 0, 1}).SendsComputed({L"Color2"}),
        Param(L"Invert Flag", false),
        Param(L"Transform", EParameterType::Float4x4, kIdentityMatrix).Sends(L"Transform"),
        Param(L"UseDrawOrderZ", false),
    };

    /// @name The indices of the parameters
    /// @{
    static constexpr int TypeID = RowIndex(kParameters, L"Type");
    static constexpr int Color1ID = RowIndex(kParameters, L"Color 1");
    static constexpr int Color2ID = RowIndex(kParameters, L"Color 2");
    static constexpr int InvertFlagID = RowIndex(kParameters, L"Invert Flag");
    static constexpr int TransformID = RowIndex(kParameters, L"Transform");
    static constexpr int UseDrawOrderZID = RowIndex(kParameters, L"UseDrawOrderZ");
    /// @}

    explicit GradientEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    GradientEffect(const GradientEffect& other) : GradientEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
    void Translate(ValueTranslator& values) const override;
};

class VYR_DEVICES_API GradientEffectInstance : public ABuiltInEffectInstance,
                                               public NetObjectCountImpl<GradientEffectInstance> {
public:
    VYR_OBJECT(GradientEffectInstance, ABuiltInEffectInstance, L"GradientEffectInstance")

    GradientEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    GradientEffectInstance* Clone() const override;

    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    using ABuiltInEffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;

    /// An unknown type is linear.
    GradientEffect::GradientType Type() const {
        return Get<GradientEffect::GradientType>(GradientEffect::TypeID);
    }
    void Type(GradientEffect::GradientType type) { Set(GradientEffect::TypeID, type); }

    /// @name The colours
    /// One that has a component outside 0 to 1 is ignored.
    /// @{
    vec4<float> Color1() const { return Get<GradientEffect::kParameters, GradientEffect::Color1ID>(); }
    void Color1(const vec4<float>& color) { SetInUnitRange(GradientEffect::Color1ID, color); }
    vec4<float> Color2() const { return Get<GradientEffect::kParameters, GradientEffect::Color2ID>(); }
    void Color2(const vec4<float>& color) { SetInUnitRange(GradientEffect::Color2ID, color); }
    /// Swaps them.
    bool InvertFlag() const { return Get<GradientEffect::kParameters, GradientEffect::InvertFlagID>(); }
    void InvertFlag(bool invert) { Set<GradientEffect::kParameters, GradientEffect::InvertFlagID>(invert); }
    /// @}

    /// Applied to the texture coordinates.
    mat4<float> Transform() const { return Get<GradientEffect::kParameters, GradientEffect::TransformID>(); }
    void Transform(const mat4<float>& transform) {
        Set<GradientEffect::kParameters, GradientEffect::TransformID>(transform);
    }
    /// Takes the depth from the draw order of the context and the vertices.
    bool UseDrawOrderZ() const { return Get<GradientEffect::kParameters, GradientEffect::UseDrawOrderZID>(); }
    void UseDrawOrderZ(bool use) { Set<GradientEffect::kParameters, GradientEffect::UseDrawOrderZID>(use); }
};

} // namespace Vyr::Devices
