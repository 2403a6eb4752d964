#pragma once

#include "vyr/effects/builtin/UnlitEffect.h"

#include <numbers>

namespace Vyr::Devices {

/// How a wide line ends. Every cap reaches half the line's width beyond the end point.
enum class LineCapType { None = 0, Round = 1, Triangle = 2, Square = 3 };

/// What fills the gap on the outer side of a wide line's corner.
enum class LineJoinType { None = 0, Bevel = 1, Round = 2, Miter = 3, Diamond = 4 };

/// "Stock_Line": draws lines and Bezier curves in one unlit colour, or in those of the vertices or a texture.
/// Lines can be as wide as the draw context's `LineWeight`, with caps, joins and smooth edges.
///
/// On a next-generation device only one thread at a time may draw with it or ask for its formats.
class VYR_DEVICES_API LineEffect : public AUnlitEffect, public NetObjectCountImpl<LineEffect> {
public:
    VYR_OBJECT(LineEffect, AUnlitEffect, L"Vyr.Devices.LineEffect")

    /// Quadratic curves have 3 control points, cubic ones 4; a rational point's weight is its w.
    enum class BezierCurveType {
        None = 0,
        Quadratic = 1,
        RationalQuadratic = 2,
        Cubic = 3,
        RationalCubic = 4
    };

    /// The parameters, in the order of their indices.
    static constexpr std::array kParameters =
        Concat(UnlitParameters(nullptr),
               std::array{
                   Param(L"Antialias enabled", false),
                   Param(L"Extrusion enabled", false),
                   Param(L"Use shader model 4", false),
                   Param(L"LOD", 0).Sends(L"LOD").When("EXTRUSION_SM4"),
                   Param(L"Miter Angle Limit", std::numbers::pi_v<float> / 2)
                       .Sends(L"MiterAngleLimit")
                       .When("EXTRUSION_SM4"),
                   Param(L"Miter Length Limit", 0.0f).Sends(L"MiterLengthLimit").When("EXTRUSION_SM4"),
                   Param(L"Line Cap", ToBits(LineCapType::None)),
                   Param(L"Line Join", ToBits(LineJoinType::None)),
                   Param(L"Bezier Curve Tessellation Enabled", ToBits(BezierCurveType::None)),
               });

    explicit LineEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    LineEffect(const LineEffect& other) : LineEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;
    /// Keeps line lists, with or without adjacency, and refuses the rest.
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
    void PrepareSources(const SpecializationKey& key) override;
    /// Has the Direct3D 12 records name the entry points of each of the key's passes.
    void UpdateShaders(const SpecializationKey& key);
};

class VYR_DEVICES_API LineEffectInstance : public AUnlitEffectInstance,
                                           public NetObjectCountImpl<LineEffectInstance> {
public:
    VYR_OBJECT(LineEffectInstance, AUnlitEffectInstance, L"LineEffectInstance")

    static constexpr int MAX_LOD = 15;

    LineEffectInstance(IRenderEffect& effect, unsigned id) : AUnlitEffectInstance(effect, id) {}
    LineEffectInstance* Clone() const override;

    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const override;

    /// @name Wide lines
    /// @{
    bool ExtrusionEnabled() const;
    void ExtrusionEnabled(bool enabled);
    /// Draws a wide line's core in the opaque pass and its fringe in the transparent one. The setter also
    /// switches extrusion, on and off.
    bool AntialiasEnabled() const;
    void AntialiasEnabled(bool enabled);
    /// With it, geometry stages widen lines with adjacency; an adjacent point that repeats its neighbour
    /// marks an end. Without it, the lines are triangles that bring their directions of extrusion in texture
    /// coordinate 7 and their antialiasing data in 6, and have neither caps nor joins.
    bool UseShaderModel4() const;
    /// Answers what it has stored, which is false below feature level 4_0.
    bool UseShaderModel4(bool use);
    /// @}

    /// @name Caps and joins
    /// @{
    LineCapType LineCap() const;
    void LineCap(LineCapType cap);
    LineJoinType LineJoin() const;
    void LineJoin(LineJoinType join);
    /// How finely round caps and joins are drawn, clamped to 0 to `MAX_LOD`.
    int Lod() const;
    void Lod(int level);
    /// In radians; a right angle at first. A line that turns by more is bevelled instead of mitred.
    float MiterAngleLimit() const;
    void MiterAngleLimit(float angle);
    /// In pixels from the corner; a longer mitre is cut there. A limit that leaves no more than a bevel, such
    /// as the initial 0, leaves no join at all.
    float MiterLengthLimit() const;
    void MiterLengthLimit(float pixels);
    /// @}

    /// Draws patches as curves, in 8 times the context's `ActiveGeomLODForDevice` steps; not together with
    /// extrusion by shader model 4. The setter does nothing below feature level 5_0.
    LineEffect::BezierCurveType BezierCurveEnabled() const;
    void BezierCurveEnabled(LineEffect::BezierCurveType type);
};

} // namespace Vyr::Devices
