#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/objects/math/Vector.h"

#include <cstdint>

namespace Vyr::Devices {

class ALightingMode;

/// The lamp colours that a photometric light offers by name, as indices of `LightUtil::PresetColor`.
enum class LampColorPreset : int {
    D65White = 0,
    Fluorescent = 1,
    CoolWhite = 2,
    WhiteFluorescent = 3,
    DaylightFluorescent = 4,
    WarmWhite = 5,
    Mercury = 6,
    PhosphorMercury = 7,
    Halogen = 8,
    Incandescent = 9,
    Quartz = 10,
    MetalHalide = 11,
    HighPressureSodium = 12,
    LowPressureSodium = 13,
};

inline constexpr int kLampColorPresetCount = 14;

/// Conversions between light units, angles and colour spaces. Angles are in radians unless a name says
/// otherwise; nothing here allocates or locks.
class VYR_DEVICES_API LightUtil {
public:
    static constexpr double PlanckConstant = 6.6260689633e-34;   ///< J s
    static constexpr double BoltzmannConstant = 1.380650424e-23; ///< J/K
    static constexpr double LightVelocity = 299792458.0;         ///< m/s
    /// 2 h c^2, scaled for wavelengths in nanometres.
    static constexpr double FirstRadiationConstant = 119.10427590866344;
    /// h c / k, in nanometre kelvin.
    static constexpr double SecondRadiationConstant = 14387751.35874089;

    static constexpr int kCIERows = 41;
    /// The CIE 1931 2-degree standard observer: x-bar, y-bar, z-bar and the wavelength in nanometres, from
    /// 380 to 780 nm in steps of 10.
    static const double CIE2XYZ[kCIERows][4];
    /// R, G, B of each `LampColorPreset`.
    static const double PresetColor[kLampColorPresetCount][3];

    /// Row by row: Y, I, Q from R, G, B.
    static const mat3<float> mRGB2YIQ;
    /// Row by row: R, G, B from Y, I, Q.
    static const mat3<float> mYIQ2RGB;
    /// Column by column: linear BT.709 R, G, B (D65 white) from X, Y, Z.
    static const mat3<float> mXYZ2RGB;
    /// Column by column; the inverse of `mXYZ2RGB`.
    static const mat3<float> mRGB2XYZ;

    LightUtil() = delete;

    static double DegToRad(double degrees);
    static double RadToDeg(double radians);

    /// `s` is (radius, azimuth, polar angle).
    static void SphericalToCartesian(const vec3<double>& s, vec3<double>& out);
    /// Zero for the zero vector.
    static void CartesianToSpherical(const vec3<double>& v, vec3<double>& out);

    static double CandelasToLuxs(double candelas, double distance);
    static double LuxsToCandelas(double luxes, double distance);

    /// -1 when b exceeds a by more than `eps`, 1 when a exceeds b so, else 0.
    static int Compare(double a, double b, double eps);

    /// The Catmull-Rom spline from p[1] (t = 0) to p[2] (t = 1). For finite points and t in [0, 1] it is
    /// finite wherever the curve stays within the range of double, also for points near that limit.
    static double Catrom(const double p[4], double t);

    /// `m` is read row by row.
    static void RGBtoXYZ(const vec3<float>& in, vec3<float>& out, const mat3<float>& m);
    static void XYZtoRGB(const vec3<float>& in, vec3<float>& out, const mat3<float>& m);
    static void RGBtoYIQ(const vec3<float>& in, vec3<float>& out);
    static void YIQtoRGB(const vec3<float>& in, vec3<float>& out);
    static const mat3<float>& RGBtoYIQMatrix() { return mRGB2YIQ; }
    static const mat3<float>& YIQtoRGBMatrix() { return mYIQ2RGB; }

    /// Hue in degrees [0, 360), saturation and value; the channels are first limited to [0, 1].
    static void RGBtoHSV(const vec3<float>& in, vec3<float>& out);
    /// A hue outside [0, 360) gives black.
    static void HSVtoRGB(const vec3<float>& in, vec3<float>& out);

    /// Zero when y is not positive.
    static void ChromaticitiesToXYZ(const vec2<float>& xy, vec3<float>& out);
    static void XYZtoChromaticities(const vec3<float>& xyz, vec2<float>& out);

    /// The RGB to XYZ matrix, row by row, of primaries at (xr, yr), (xg, yg), (xb, yb) and a white point
    /// (xw, yw) of luminance Yw. Degenerate primaries give infinite or NaN elements.
    static void RGBtoXYZMatrix(mat3<float>& out, float xr, float xg, float xb, float yr, float yg, float yb,
                               float xw, float yw, float Yw);
    /// The inverse of `RGBtoXYZMatrix`.
    static void XYZtoRGBMatrix(mat3<float>& out, float xr, float xg, float xb, float yr, float yg, float yb,
                               float xw, float yw, float Yw);

    static void DefaultConvertRGBtoCIE(const vec3<double>& rgb, vec3<double>& xyz);
    static void DefaultConvertXYZtoRGB(const vec3<double>& xyz, vec3<double>& rgb);

    /// Planck's law up to a constant factor, from 1/kelvin and 1/nanometres.
    static double BlackBody(double inverseKelvin, double inverseNanometres);
    /// The colour of a black body; 0 K is taken as 6500 K.
    static vec3<double> BlackBodyXYZ(double kelvin);
    /// The black body's colour with Y = `luminance` (0 taken as 1); no component below 1e-6.
    static void ConvertKelvinToRGB(double kelvin, double luminance, vec3<double>& rgb);
    static double ShiftKelvinColor(double value, double factor);
    static void ConvertPresetToRGB(LampColorPreset preset, vec3<double>& rgb);

    /// The flux of a unit-candela cosine-power spot of full cone angles `beamAngle` (half intensity) and
    /// `fieldAngle` (cut-off), in radians.
    static double ComputeNormalizedSpotFlux(double beamAngle, double fieldAngle);

    /// The colour scaled so that its largest component is `limit`, negative components made 0; a colour
    /// within the limit is answered as it is.
    static vec3<float> ScaleColor(const vec3<float>& color, float limit);
};

/// A light's intensity, kept in candela. Lumens and watts need the lighting mode that spreads it.
class VYR_DEVICES_API LightIntensity {
public:
    LightIntensity() = default;

    double CandelaValue() const { return mCandela; }
    void CandelaValue(double candela) { mCandela = candela; }

    /// Lux at `distance`.
    double LuxValue(double distance) const;
    void LuxValue(double lux, double distance);

    /// 0 without a mode; setting with a null mode keeps the value.
    double LumensValue(const ALightingMode* mode) const;
    void LumensValue(double lumens, const ALightingMode* mode);

    /// `efficacy` in lumens per watt.
    double WattsValue(const ALightingMode* mode, double efficacy) const;
    void WattsValue(double watts, const ALightingMode* mode, double efficacy);

private:
    double mCandela = 0;
};

/// A light colour kept in RGB, whose HSV, YIQ and XYZ forms are derived when first read.
class VYR_DEVICES_API LightColorSet {
public:
    LightColorSet() = default;
    LightColorSet(const LightColorSet& other) = default;
    /// Takes the source's RGB only; the derived forms are computed again.
    LightColorSet& operator=(const LightColorSet& other);

    const vec3<float>& RGBColor() const { return mRGB; }
    void RGBColor(const vec3<float>& rgb);

    const vec3<float>& HSVColor();
    void HSVColor(const vec3<float>& hsv);
    const vec3<float>& YIQColor();
    void YIQColor(const vec3<float>& yiq);
    const vec3<float>& XYZColor();
    void XYZColor(const vec3<float>& xyz);

    void ColorTemperature(double kelvin, double luminance);
    /// `preset` must be one of the 14 values.
    void Preset(LampColorPreset preset);

    /// Which derived forms are out of date.
    enum EStale : std::uint8_t { StaleHSV = 1, StaleYIQ = 2, StaleXYZ = 4, StaleAll = 7 };
    std::uint8_t StaleFlags() const { return mStale; }

private:
    vec3<float> mRGB;
    vec3<float> mHSV;
    vec3<float> mYIQ;
    vec3<float> mXYZ;
    std::uint8_t mStale = 0;
};

} // namespace Vyr::Devices
