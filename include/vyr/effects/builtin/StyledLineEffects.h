#pragma once

// Wide lines, solid or dashed, whose edges, caps and joins are worked out for each pixel. They draw the quads
// that `Utilities::NewLineStyleHelper` makes of lines, and are meant to be blended.

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// What the four styled line effects share.
class VYR_DEVICES_API AStyledLineEffect : public ABuiltInEffect {
public:
    /// @name The values of a cap type
    /// Any other is round too.
    /// @{
    static constexpr float ROUND_CAP = 0;
    static constexpr float SQUARE_CAP = 1;
    static constexpr float TRIANGULAR_CAP = 2;

    /// The rows that begin the table of each styled line effect.
    static constexpr std::array kStyledParameters = {
        // No shader reads this; lines are drawn in "LineColor".
        Param(L"Color", EParameterType::Color, {1, 1, 1}),
        Param(L"UseDrawOrderZ", false),
    };
    /// @}

    /// Keeps line lists, with or without adjacency, and refuses the rest. That speaks of the lines before
    /// they are made into quads.
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) override;

protected:
    AStyledLineEffect(AVirtualDevice& device, const BuiltInProgram& program);
};

class VYR_DEVICES_API AStyledLineEffectInstance : public ABuiltInEffectInstance {
public:
    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;

    /// Always, because of the soft edge; the setter does nothing.
    bool IsTransparent(const ADrawContext&, const vec4<float>*) const override { return true; }
    void IsTransparent(bool) override {}

    /// White at first. A colour whose red, green or blue lies outside 0 to 1 is ignored.
    vec4<float> LineColor() const;
    void LineColor(const vec4<float>& color);
    /// In pixels; 1 at first.
    float LineWidth() const;
    void LineWidth(float pixels);
    /// How far inside its edge the line begins to fade, in pixels; 1 at first.
    float HalfFilterWidth() const;
    void HalfFilterWidth(float pixels);

    /// At the start of the line and of each dash: one of `AStyledLineEffect`'s cap types, round at first.
    float LeftCapType() const;
    void LeftCapType(float type);
    /// The same at their ends.
    float RightCapType() const;
    void RightCapType(float type);

    /// Selects a variant of its own, which draws like the other: these lines have no draw order.
    bool UseDrawOrderZ() const;
    void UseDrawOrderZ(bool use);

protected:
    /// The indices of the parameters that solid and patterned lines keep at different places.
    struct StyleParameters {
        int lineColor, lineWidth, halfFilterWidth, leftCapType, rightCapType;
    };

    using ABuiltInEffectInstance::ABuiltInEffectInstance;

    virtual StyleParameters Style() const = 0;
};

// ---- Solid lines

class VYR_DEVICES_API ASolidLineEffect : public AStyledLineEffect {
public:
    /// The parameters, in the order of their indices.
    static constexpr std::array kParameters = Concat(
        kStyledParameters, std::array{
                               Param(L"LineWidth", 1.0f).Sends(L"LineWidth"),
                               Param(L"HalfFilterWidth", 1.0f).Sends(L"HalfFilterWidth"),
                               Param(L"LeftCapType", ROUND_CAP).Sends(L"LeftCapType"),
                               Param(L"RightCapType", ROUND_CAP).Sends(L"RightCapType"),
                               Param(L"LineColor", EParameterType::Float4, {1, 1, 1, 1}).Sends(L"LineColor"),
                           });

protected:
    ASolidLineEffect(AVirtualDevice& device, const BuiltInProgram& program);
};

class VYR_DEVICES_API ASolidLineEffectInstance : public AStyledLineEffectInstance {
protected:
    using AStyledLineEffectInstance::AStyledLineEffectInstance;

private:
    StyleParameters Style() const override;
};

/// "Stock_SolidLineSegment": separate segments, each with a cap at both ends.
class VYR_DEVICES_API SolidLineSegmentEffect : public ASolidLineEffect,
                                               public NetObjectCountImpl<SolidLineSegmentEffect> {
public:
    VYR_OBJECT(SolidLineSegmentEffect, ASolidLineEffect, L"Vyr.Devices.SolidLineSegmentEffect")

    explicit SolidLineSegmentEffect(AVirtualDevice& device);
    SolidLineSegmentEffect(const SolidLineSegmentEffect& other)
        : SolidLineSegmentEffect(*other.VirtualDevice()) {}
    IRenderEffect* CloneEffect(AVirtualDevice& device) override { return new SolidLineSegmentEffect(device); }

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API SolidLineSegmentEffectInstance
    : public ASolidLineEffectInstance,
      public NetObjectCountImpl<SolidLineSegmentEffectInstance> {
public:
    VYR_OBJECT(SolidLineSegmentEffectInstance, ASolidLineEffectInstance, L"SolidLineSegmentEffectInstance")

    SolidLineSegmentEffectInstance(IRenderEffect& effect, unsigned id)
        : ASolidLineEffectInstance(effect, id) {}
    SolidLineSegmentEffectInstance* Clone() const override {
        return new SolidLineSegmentEffectInstance(*this);
    }
};

/// "Stock_SolidPolyline": connected segments with round joins, and caps only where the polyline ends.
class VYR_DEVICES_API SolidPolylineEffect : public ASolidLineEffect,
                                            public NetObjectCountImpl<SolidPolylineEffect> {
public:
    VYR_OBJECT(SolidPolylineEffect, ASolidLineEffect, L"Vyr.Devices.SolidPolylineEffect")

    explicit SolidPolylineEffect(AVirtualDevice& device);
    SolidPolylineEffect(const SolidPolylineEffect& other) : SolidPolylineEffect(*other.VirtualDevice()) {}
    IRenderEffect* CloneEffect(AVirtualDevice& device) override { return new SolidPolylineEffect(device); }

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API SolidPolylineEffectInstance : public ASolidLineEffectInstance,
                                                    public NetObjectCountImpl<SolidPolylineEffectInstance> {
public:
    VYR_OBJECT(SolidPolylineEffectInstance, ASolidLineEffectInstance, L"SolidPolylineEffectInstance")

    SolidPolylineEffectInstance(IRenderEffect& effect, unsigned id) : ASolidLineEffectInstance(effect, id) {}
    SolidPolylineEffectInstance* Clone() const override { return new SolidPolylineEffectInstance(*this); }
};

// ---- Patterned lines

class VYR_DEVICES_API APatternedLineEffect : public AStyledLineEffect {
public:
    /// The parameters, in the order of their indices. The pattern is sent only while there is one.
    static constexpr std::array kParameters =
        Concat(kStyledParameters,
               std::array{
                   Param(L"LineScreenPatterned", false),
                   Param(L"LineWidth", 1.0f).Sends(L"LineWidth"),
                   Param(L"HalfFilterWidth", 1.0f).Sends(L"HalfFilterWidth"),
                   Param(L"DashDotPatternIndex", 0.0f).Sends(L"DashDotPatternIndex"),
                   Param(L"LeftCapType", ROUND_CAP).Sends(L"LeftCapType"),
                   Param(L"RightCapType", ROUND_CAP).Sends(L"RightCapType"),
                   Param(L"LineColor", EParameterType::Float4, {1, 1, 1, 1}).Sends(L"LineColor"),
                   Param(L"Period", 1.0f).Sends(L"Period"),
                   Param(L"Texture", EParameterType::Texture2).SendsComputed({L"Texture", L"TextureSampler"}),
                   Param(L"Scale", 1.0f).Sends(L"Scale"),
               });

protected:
    APatternedLineEffect(AVirtualDevice& device, const BuiltInProgram& program);

private:
    void Translate(ValueTranslator& values) const override;
};

class VYR_DEVICES_API APatternedLineEffectInstance : public AStyledLineEffectInstance {
public:
    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;

    /// Held. Each row is one period of a pattern, to be sampled without filtering. A texel describes the dash
    /// nearest to its place, in the pattern's units from the start of the period: x and y are where the dash
    /// starts and ends; z is 1 before the dash, -1 beyond it and 0 within; w is the nearer of x and y.
    using AStyledLineEffectInstance::Texture;
    TextureInstance* Texture() const;
    void Texture(TextureInstance* texture);
    /// The texture coordinate of the row.
    float DashDotPatternIndex() const;
    void DashDotPatternIndex(float v);
    /// In the pattern's units; 1 at first.
    float Period() const;
    void Period(float period);

    /// The length of one of the pattern's units; 1 at first.
    float Scale() const;
    void Scale(float scale);
    /// Whether that length is in pixels instead of in model units.
    bool LineScreenPatterned() const;
    void LineScreenPatterned(bool inPixels);

protected:
    using AStyledLineEffectInstance::AStyledLineEffectInstance;

private:
    StyleParameters Style() const override;
};

/// "Stock_PatternedLineSegment": separate segments, on each of which the pattern starts anew.
class VYR_DEVICES_API PatternedLineSegmentEffect : public APatternedLineEffect,
                                                   public NetObjectCountImpl<PatternedLineSegmentEffect> {
public:
    VYR_OBJECT(PatternedLineSegmentEffect, APatternedLineEffect, L"Vyr.Devices.PatternedLineSegmentEffect")

    explicit PatternedLineSegmentEffect(AVirtualDevice& device);
    PatternedLineSegmentEffect(const PatternedLineSegmentEffect& other)
        : PatternedLineSegmentEffect(*other.VirtualDevice()) {}
    IRenderEffect* CloneEffect(AVirtualDevice& device) override {
        return new PatternedLineSegmentEffect(device);
    }

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API PatternedLineSegmentEffectInstance
    : public APatternedLineEffectInstance,
      public NetObjectCountImpl<PatternedLineSegmentEffectInstance> {
public:
    VYR_OBJECT(PatternedLineSegmentEffectInstance, APatternedLineEffectInstance,
               L"PatternedLineSegmentEffectInstance")

    PatternedLineSegmentEffectInstance(IRenderEffect& effect, unsigned id)
        : APatternedLineEffectInstance(effect, id) {}
    PatternedLineSegmentEffectInstance* Clone() const override {
        return new PatternedLineSegmentEffectInstance(*this);
    }
};

/// "Stock_PatternedPolyline": a pattern that runs on round the corners. The quads bring their distances along
/// the line, in pixels if the instance is `LineScreenPatterned`.
class VYR_DEVICES_API PatternedPolylineEffect : public APatternedLineEffect,
                                                public NetObjectCountImpl<PatternedPolylineEffect> {
public:
    VYR_OBJECT(PatternedPolylineEffect, APatternedLineEffect, L"Vyr.Devices.PatternedPolylineEffect")

    explicit PatternedPolylineEffect(AVirtualDevice& device);
    PatternedPolylineEffect(const PatternedPolylineEffect& other)
        : PatternedPolylineEffect(*other.VirtualDevice()) {}
    IRenderEffect* CloneEffect(AVirtualDevice& device) override {
        return new PatternedPolylineEffect(device);
    }

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API PatternedPolylineEffectInstance
    : public APatternedLineEffectInstance,
      public NetObjectCountImpl<PatternedPolylineEffectInstance> {
public:
    VYR_OBJECT(PatternedPolylineEffectInstance, APatternedLineEffectInstance,
               L"PatternedPolylineEffectInstance")

    PatternedPolylineEffectInstance(IRenderEffect& effect, unsigned id)
        : APatternedLineEffectInstance(effect, id) {}
    PatternedPolylineEffectInstance* Clone() const override {
        return new PatternedPolylineEffectInstance(*this);
    }
};

} // namespace Vyr::Devices
