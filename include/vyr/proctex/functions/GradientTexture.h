#pragma once

#include "vyr/objects/List.h"
#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// A ramp of colours laid over the unit square in one of several shapes, which noise may disturb. Changes
/// to the flags and thresholds show from the next `StartEvaluation`. A setter ignores values outside the
/// range it names.
class VYR_DEVICES_API GradientTexture : public ATextureFunction {
public:
    /// The shapes. Those that would need a surface, a light or a second map are all the linear one.
    enum class EType : int {
        Corner = 0,   ///< The square of u.
        Box = 1,      ///< Nested squares about the centre.
        Diagonal = 2, ///< The distance from the line u = v.
        Lighting = 3,
        Linear = 4, ///< Along u.
        Mapped = 5,
        Normal = 6,
        Pong = 7,    ///< A fan about the origin, up to the diagonal and down again.
        Radial = 8,  ///< Circles about the centre.
        Spiral = 9,  ///< One turn about the centre.
        Sweep = 10,  ///< A quarter turn about the origin.
        Tartan = 11, ///< A cross through the centre.
    };

    /// How the colour goes from one flag to the next.
    enum class EInterpolation : int {
        PerFlag = 0, ///< For the texture only: each flag has its own way.
        EaseIn = 1,
        EaseInOut = 2,
        EaseOut = 3,
        Linear = 4,
        Solid = 5, ///< No blend.
    };

    enum class ENoiseType : int { Regular = 0, Fractal = 1, Turbulence = 2 };

    /// A colour stop.
    struct Flag {
        std::uint32_t index = 0; ///< The order of adding, which decides between equal positions.
        float position = 0;
        vec4<float> color;
        EInterpolation interpolation = EInterpolation::Linear;
        // The span up to the next flag, as it was prepared for a run.
        EInterpolation effectiveInterpolation = EInterpolation::Linear;
        float inverseSpan = 0;
    };

    GradientTexture();

    using ATextureFunction::Type;
    void Type(EType type) { mShape = type; }
    void Interpolation(EInterpolation interpolation) { mInterpolation = interpolation; }

    /// Ignored for a position outside 0 to 1, or with `PerFlag`. Without flags the texture is transparent.
    void AddFlag(float position, const vec4<float>& color, EInterpolation interpolation);

    void NoiseType(ENoiseType type) { mNoiseType = type; }
    /// 0, no noise, to 1.
    void NoiseAmount(float amount);
    /// 0.001 to 100000.
    void NoiseSize(float size);
    /// Limits the noise, taken as 0 to 1, to a range within that; low < high.
    void NoiseThreshold(float low, float high);
    /// Rounds the limits off, 0 to 1.
    void NoiseThresholdSmooth(float smooth);
    /// The number of octaves, 1 to 10.
    void NoiseLevels(float levels);
    /// -1000 to 1000.
    void NoisePhase(float phase);

    bool IsTileable() const override { return true; }
    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

protected:
    void StartEvaluationImp(const vec2<int>& size, AVirtualDevice& device) override;

private:
    static bool CompareFlags(const Flag& a, const Flag& b);
    void PrepareFlags(_ArrayList<Flag>& flags) const;
    float SmoothingWidth() const;

    float ComputeGradient(const vec2<float>& uv) const;
    float ComputeNoise(const vec2<float>& p) const;
    float ApplyThreshold(float noise) const;
    vec4<float> ComputeColor(float position) const;

    EType mShape = EType::Linear;
    EInterpolation mInterpolation = EInterpolation::Linear;
    _ArrayList<Flag> mFlags;
    ENoiseType mNoiseType = ENoiseType::Regular;
    float mNoiseAmount = 0;
    float mNoiseSize = 1;
    float mThresholdLow = 0;
    float mThresholdHigh = 1;
    float mThresholdSmooth = 0;
    float mSmoothingWidth = 0;
    float mNoiseLevels = 4;
    float mNoisePhase = 0;
};

} // namespace Vyr::Devices
