#pragma once

#include "vyr/effects/builtin/UnlitEffect.h"

namespace Vyr::Devices {

/// "Stock_Solid": draws in one unlit colour, or in those of the vertices or a texture.
///
/// The draw decides the rest: clipping planes, the alpha test, the scheme's order-independent transparency,
/// and sprites for points, whenever the rasterizer's point size is not 1.
class VYR_DEVICES_API SolidEffect : public AUnlitEffect, public NetObjectCountImpl<SolidEffect> {
public:
    VYR_OBJECT(SolidEffect, AUnlitEffect, L"Vyr.Devices.SolidEffect")

    /// Quadratic patches have 9 control points, cubic ones 16; a rational point's weight is its w.
    enum class BezierPatchType {
        None = 0,
        Quadratic = 1,
        RationalQuadratic = 2,
        Cubic = 3,
        RationalCubic = 4
    };

    /// The parameters, in the order of their indices.
    static constexpr std::array kParameters =
        Concat(UnlitParameters(L"TextureTint"),
               std::array{
                   Param(L"Instanced Flag", false),
                   Param(L"Antialias enabled", false),
                   Param(L"Extrusion enabled", false),
                   Param(L"Line Length LOD enabled", false),
                   Param(L"Line Length LOD amount", 1.0f).Sends(L"LLLODAmount").When("LINE_LENGTH_LOD"),
                   Param(L"PN Triangle Tessellation Enabled", false),
                   Param(L"Bezier Patch Tessellation Enabled", ToBits(BezierPatchType::None)),
                   Param(L"Stream Out Enabled", false),
                   Param(L"TintColor", EParameterType::ColorAlpha, {1, 1, 1, 1})
                       .Sends(L"TintColor")
                       .When("TINT_COLOR"),
               });

    /// With `outputDepth` the red of the colour or the texture is written as depth, and no colour; only
    /// Direct3D 10 and later do that.
    SolidEffect(AVirtualDevice& device, bool outputDepth);
    /// A copy compiles variants of its own.
    SolidEffect(const SolidEffect& other);

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;
    AVertexFormat& StreamOutFormat(const EffectInstance* instance) override;

private:
    bool OutputsDepth() const { return FixedMacros() != 0; }
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API SolidEffectInstance : public AUnlitEffectInstance,
                                            public NetObjectCountImpl<SolidEffectInstance> {
public:
    VYR_OBJECT(SolidEffectInstance, AUnlitEffectInstance, L"SolidEffectInstance")

    SolidEffectInstance(IRenderEffect& effect, unsigned id) : AUnlitEffectInstance(effect, id) {}
    SolidEffectInstance* Clone() const override;

    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const override;

    /// Each instance brings its matrix in texture coordinates 1 to 4 and its colour in 5.
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;

    /// Multiplies the result; not on Direct3D 9, Direct3D 12 or OpenGL.
    vec4<float> TintColor() const;
    void TintColor(const vec4<float>& tint);

    /// @name Wide lines, drawn as triangles
    /// @{
    /// Moves each vertex by half the context's line weight along the direction in texture coordinate 7.
    bool ExtrusionEnabled() const;
    void ExtrusionEnabled(bool enabled);
    /// Draws the line's core in the opaque pass and its fringe in the transparent one, from the data in
    /// texture coordinate 6. The setter also switches extrusion, on and off.
    bool AntialiasEnabled() const;
    void AntialiasEnabled(bool enabled);
    /// Fades lines that are shorter on the screen than `LLLODAmount` pixels.
    bool LineLengthLODEnabled() const;
    void LineLengthLODEnabled(bool enabled);
    float LLLODAmount() const;
    void LLLODAmount(float pixels);
    /// @}

    /// @name Tessellation
    /// The setters do nothing below feature level 5_0. PN triangles and Bezier patches exclude each other:
    /// switch the one off before the other on.
    /// @{
    bool PNTriangleEnabled() const;
    void PNTriangleEnabled(bool enabled);
    SolidEffect::BezierPatchType BezierPatchEnabled() const;
    void BezierPatchEnabled(SolidEffect::BezierPatchType type);
    /// Writes the tessellated triangles to the output stream instead of drawing them; not on OpenGL.
    bool StreamOutEnabled() const;
    void StreamOutEnabled(bool enabled);
    /// @}

private:
    template <class T>
    void SetTessellationValue(int parameter, T value);
};

} // namespace Vyr::Devices
