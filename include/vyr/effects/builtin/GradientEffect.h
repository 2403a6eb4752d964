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

    /// @name The indices of the parameters
    /// @{
    static constexpr int TypeID = 0;
    static constexpr int Color1ID = 1;
    static constexpr int Color2ID = 2;
    static constexpr int InvertFlagID = 3;
    static constexpr int TransformID = 4;
    static constexpr int UseDrawOrderZID = 5;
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
    vec4<float> Color1() const { return Get<vec4<float>>(GradientEffect::Color1ID); }
    void Color1(const vec4<float>& color) { SetInUnitRange(GradientEffect::Color1ID, color); }
    vec4<float> Color2() const { return Get<vec4<float>>(GradientEffect::Color2ID); }
    void Color2(const vec4<float>& color) { SetInUnitRange(GradientEffect::Color2ID, color); }
    /// Swaps them.
    bool InvertFlag() const { return Get<bool>(GradientEffect::InvertFlagID); }
    void InvertFlag(bool invert) { Set(GradientEffect::InvertFlagID, invert); }
    /// @}

    /// Applied to the texture coordinates.
    mat4<float> Transform() const { return Get<mat4<float>>(GradientEffect::TransformID); }
    void Transform(const mat4<float>& transform) { Set(GradientEffect::TransformID, transform); }
    /// Takes the depth from the draw order of the context and the vertices.
    bool UseDrawOrderZ() const { return Get<bool>(GradientEffect::UseDrawOrderZID); }
    void UseDrawOrderZ(bool use) { Set(GradientEffect::UseDrawOrderZID, use); }
};

} // namespace Vyr::Devices
