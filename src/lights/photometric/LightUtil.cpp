/*
 * Holds the stateless arithmetic behind the photometric lights: unit and angle conversions, colour
 * space conversions, black body colours and the flux of a spot. A colour temperature runs through
 * BlackBodyXYZ, which sums Planck's law over the observer table, then is scaled to the wanted
 * luminance and turned into RGB. The matrices come in two layouts, by rows for vector * matrix and
 * by columns for matrix * vector, so each has to be used with the product that fits it.
 */
#include "vyr/lights/LightUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vyr::Devices {

// CIE 15:2004, table T.4: the 1931 standard colorimetric observer at every tenth nanometre.
const double LightUtil::CIE2XYZ[kCIERows][4] = {
    {0.001368, 0.000039, 0.006450, 380}, {0.004243, 0.000120, 0.020050, 390},
    {0.014310, 0.000396, 0.067850, 400}, {0.043510, 0.001210, 0.207400, 410},
    {0.134380, 0.004000, 0.645600, 420}, {0.283900, 0.011600, 1.385600, 430},
    {0.348280, 0.023000, 1.747060, 440}, {0.336200, 0.038000, 1.772110, 450},
    {0.290800, 0.060000, 1.669200, 460}, {0.195360, 0.090980, 1.287640, 470},
    {0.095640, 0.139020, 0.812950, 480}, {0.032010, 0.208020, 0.465180, 490},
    {0.004900, 0.323000, 0.272000, 500}, {0.009300, 0.503000, 0.158200, 510},
    {0.063270, 0.710000, 0.078250, 520}, {0.165500, 0.862000, 0.042160, 530},
    {0.290400, 0.954000, 0.020300, 540}, {0.433450, 0.994950, 0.008750, 550},
    {0.594500, 0.995000, 0.003900, 560}, {0.762100, 0.952000, 0.002100, 570},
    {0.916300, 0.870000, 0.001650, 580}, {1.026300, 0.757000, 0.001100, 590},
    {1.062200, 0.631000, 0.000800, 600}, {1.002600, 0.503000, 0.000340, 610},
    {0.854450, 0.381000, 0.000190, 620}, {0.642400, 0.265000, 0.000050, 630},
    {0.447900, 0.175000, 0.000020, 640}, {0.283500, 0.107000, 0.000000, 650},
    {0.164900, 0.061000, 0.000000, 660}, {0.087400, 0.032000, 0.000000, 670},
    {0.046770, 0.017000, 0.000000, 680}, {0.022700, 0.008210, 0.000000, 690},
    {0.011359, 0.004102, 0.000000, 700}, {0.005790, 0.002091, 0.000000, 710},
    {0.002899, 0.001047, 0.000000, 720}, {0.001440, 0.000520, 0.000000, 730},
    {0.000690, 0.000249, 0.000000, 740}, {0.000332, 0.000120, 0.000000, 750},
    {0.000166, 0.000060, 0.000000, 760}, {0.000083, 0.000030, 0.000000, 770},
    {0.000042, 0.000015, 0.000000, 780},
};

// Rows are picked by the numeric value of a LampColorPreset, so their order has to follow that
// enumeration.
const double LightUtil::PresetColor[kLampColorPresetCount][3] = {
    {1, 1, 1},
    {1, 0.993047, 0.898936},
    {1, 0.993043, 0.898932},
    {1, 0.978353, 0.868331},
    {0.975703, 1, 0.975703},
    {1, 0.957703, 0.841648},
    {1, 0.989105, 1},
    {1, 0.970823, 0.860656},
    {1, 0.970819, 0.860652},
    {1, 0.982097, 0.882574},
    {0.917281, 1, 0.917281},
    {0.870988, 1, 0.870988},
    {1, 0.928827, 0.800875},
    {1, 0.903386, 0.800000},
};

// The Q row is kept as it has always been, though white then has Q = -0.005.
const mat3<float> LightUtil::mRGB2YIQ(0.299f, 0.587f, 0.114f, 0.596f, -0.275f, -0.321f, 0.212f, -0.528f,
                                      0.311f);
// Stored by rows like mRGB2YIQ, for use as vector * matrix.
const mat3<float> LightUtil::mYIQ2RGB(1, 0.9557f, 0.6199f, 1, -0.2716f, -0.6469f, 1, -1.1082f, 1.7051f);
// Stored by columns, unlike the YIQ matrices: red is 3.240479 X - 1.537150 Y - 0.498535 Z, taken
// from elements 0, 3 and 6. It has to stay above mRGB2XYZ, which is computed from it during
// initialisation in order of definition.
const mat3<float> LightUtil::mXYZ2RGB(3.240479f, -0.969256f, 0.055648f, -1.537150f, 1.875992f, -0.204043f,
                                      -0.498535f, 0.041556f, 1.057311f);
const mat3<float> LightUtil::mRGB2XYZ = Inverse(LightUtil::mXYZ2RGB);

namespace {

constexpr double kPi = std::numbers::pi;

// The matrix as stored, applied to a column vector in double precision.
vec3<double> Apply(const mat3<float>& m, const vec3<double>& v) {
    // Elements 0, 1 and 2 form the first column, so a row of the product steps through the
    // elements by three.
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

} // namespace

double LightUtil::DegToRad(double degrees) {
    return degrees * kPi / 180;
}

double LightUtil::RadToDeg(double radians) {
    return radians * 180 / kPi;
}

// The input holds radius, azimuth and polar angle in x, y and z, with angles in radians and the
// polar angle measured from the +z axis. For example (2, 0, pi / 2) lands on (2, 0, 0), up to
// rounding.
void LightUtil::SphericalToCartesian(const vec3<double>& s, vec3<double>& out) {
    const double radius = s.x, azimuth = s.y, polar = s.z;
    out = {radius * std::cos(azimuth) * std::sin(polar), radius * std::sin(azimuth) * std::sin(polar),
           radius * std::cos(polar)};
}

void LightUtil::CartesianToSpherical(const vec3<double>& v, vec3<double>& out) {
    const double radius = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The origin has no direction, and the division by the radius below would give NaN.
    if (radius == 0) {
        out = {0, 0, 0};
        return;
    }
    // The azimuth comes out between -pi and pi, the polar angle between 0 and pi.
    out = {radius, std::atan2(v.y, v.x), std::acos(v.z / radius)};
}

double LightUtil::CandelasToLuxs(double candelas, double distance) {
    return candelas / (distance * distance);
}

double LightUtil::LuxsToCandelas(double luxes, double distance) {
    return luxes * distance * distance;
}

// Orders two numbers as -1, 0 or 1, where a gap within eps counts as equal: 1 and 1.05 with eps
// 0.1 give 0. A NaN fails both tests and so gives 0 too.
int LightUtil::Compare(double a, double b, double eps) {
    if (b > a + eps) {
        return -1;
    }
    return a > b + eps ? 1 : 0;
}

namespace {

// The Catmull-Rom cubic in Horner form. It runs from p[1] at t = 0 to p[2] at t = 1, while p[0]
// and p[3] only shape the slopes. For points 0, 1, 2, 3 the terms are a = 0, b = 0, c = 1, so t =
// 0.5 gives 1.5.
double CatromTerms(const double p[4], double t) {
    const double a = 0.5 * (p[3] - p[0]) + 1.5 * (p[1] - p[2]);
    const double b = p[0] - 2.5 * p[1] + 2 * p[2] - 0.5 * p[3];
    const double c = 0.5 * (p[2] - p[0]);
    return ((a * t + b) * t + c) * t + p[1];
}

} // namespace

double LightUtil::Catrom(const double p[4], double t) {
    const double value = CatromTerms(p, t);
    // The second try is only for finite input whose result is not finite; a NaN or infinity that
    // came in is passed on.
    if (std::isfinite(value) || !std::isfinite(t) ||
        !std::all_of(p, p + 4, [](double point) { return std::isfinite(point); })) {
        return value;
    }
    // Points near the limit of double overflow in the coefficients, though the curve between them may
    // not. Scaling by a power of two is exact, so the curve is the same; what still overflows lies
    // beyond double.
    constexpr double kScale = 0x1p-64;
    const double scaled[4] = {p[0] * kScale, p[1] * kScale, p[2] * kScale, p[3] * kScale};
    return CatromTerms(scaled, t) / kScale;
}

// Expects a matrix laid out by rows, as RGBtoXYZMatrix writes it.
void LightUtil::RGBtoXYZ(const vec3<float>& in, vec3<float>& out, const mat3<float>& m) {
    out = in * m; // each row of the stored matrix with the vector
}

void LightUtil::XYZtoRGB(const vec3<float>& in, vec3<float>& out, const mat3<float>& m) {
    out = in * m;
}

void LightUtil::RGBtoYIQ(const vec3<float>& in, vec3<float>& out) {
    out = in * mRGB2YIQ;
}

void LightUtil::YIQtoRGB(const vec3<float>& in, vec3<float>& out) {
    out = in * mYIQ2RGB;
}

// Hue is in degrees from 0 up to but not including 360; saturation and value lie between 0 and 1.
// Components are clamped first, so a colour brighter than 1 loses its excess: (2, 1, 1) is treated
// as white.
void LightUtil::RGBtoHSV(const vec3<float>& in, vec3<float>& out) {
    const float r = std::max(std::min(in.x, 1.0f), 0.0f);
    const float g = std::max(std::min(in.y, 1.0f), 0.0f);
    const float b = std::max(std::min(in.z, 1.0f), 0.0f);
    const float value = std::max({r, g, b});
    // Black has no saturation to compute, since that divides by the value.
    if (value == 0) {
        out = {0, 0, 0};
        return;
    }
    const float delta = value - std::min({r, g, b});
    const float saturation = delta / value;
    float hue = 0;
    if (saturation != 0) {
        // The largest component picks the third of the colour circle, and the other two give the
        // offset within it. For (1, 0, 0.5) the hue is (0 - 0.5) / 1 = -0.5, which becomes -30
        // degrees and wraps to 330.
        if (r == value) {
            hue = (g - b) / delta;
        } else if (g == value) {
            hue = 2 + (b - r) / delta;
        } else {
            hue = 4 + (r - g) / delta;
        }
        hue *= 60;
        if (hue < 0) {
            hue += 360;
        }
        // A hue just below 0 can round to 360, which lies outside the range and converts back to black.
        if (hue >= 360) {
            hue = 0;
        }
    }
    out = {hue, saturation, value};
}

// Takes the hue in degrees. With any saturation, a hue below 0 or from 360 up gives black rather
// than wrapping round.
void LightUtil::HSVtoRGB(const vec3<float>& in, vec3<float>& out) {
    const float hue = in.x, saturation = in.y, value = in.z;
    // A grey ignores the hue, so even one outside the range is accepted here.
    if (saturation <= 0) {
        out = vec3<float>(value);
        return;
    }
    const float h = static_cast<float>(static_cast<double>(hue) / 60.0);
    const int sector = static_cast<int>(h);
    // The position within the 60 degree sector. Hue 90 with saturation and value 1 gives h = 1.5,
    // sector 1 and f = 0.5, hence p = 0, q = 0.5 and the colour (0.5, 1, 0).
    const float f = h - static_cast<float>(sector);
    const float p = value * (1 - saturation);
    const float q = value * (1 - f * saturation);
    const float t = value * (1 - (1 - f) * saturation);
    // The cast to int cuts towards zero, so a hue of -30 (h = -0.5) would pass for sector 0
    // without the test for a negative h.
    switch (h < 0 ? -1 : sector) {
        case 0: out = {value, t, p}; break;
        case 1: out = {q, value, p}; break;
        case 2: out = {p, value, t}; break;
        case 3: out = {p, q, value}; break;
        case 4: out = {t, p, value}; break;
        case 5: out = {value, p, q}; break;
        default: out = {0, 0, 0}; break;
    }
}

// Gives the colour at luminance Y = 1: (0.25, 0.5) becomes (0.5, 1, 0.5). A y of 0 or less has no
// such colour and gives zeros.
void LightUtil::ChromaticitiesToXYZ(const vec2<float>& xy, vec3<float>& out) {
    if (xy.y <= 0) {
        out = {0, 0, 0};
        return;
    }
    out = {xy.x / xy.y, 1, (1 - xy.x - xy.y) / xy.y};
}

// Drops the brightness, so ChromaticitiesToXYZ restores the colour only at Y = 1.
void LightUtil::XYZtoChromaticities(const vec3<float>& xyz, vec2<float>& out) {
    const float sum = xyz.x + xyz.y + xyz.z;
    if (sum <= 0) {
        out = {0, 0};
        return;
    }
    out = {xyz.x / sum, xyz.y / sum};
}

// Builds the matrix for a set of primaries and a white point by finding how much of each primary
// is needed for RGB (1, 1, 1) to land on the white with luminance Yw. yw must not be 0, and the
// three primaries must not lie on one line, or the determinant is 0.
void LightUtil::RGBtoXYZMatrix(mat3<float>& out, float xr, float xg, float xb, float yr, float yg, float yb,
                               float xw, float yw, float Yw) {
    const float zr = 1 - xr - yr, zg = 1 - xg - yg, zb = 1 - xb - yb;
    const vec3<float> white(xw / yw * Yw, Yw, (1 - xw - yw) / yw * Yw);
    // Cramer's rule on the columns of the primaries.
    const vec3<float> red(xr, yr, zr), green(xg, yg, zg), blue(xb, yb, zb);
    const float determinant = Dot(red, Cross(green, blue));
    const float sr = Dot(white, Cross(green, blue)) / determinant;
    const float sg = Dot(red, Cross(white, blue)) / determinant;
    const float sb = Dot(red, Cross(green, white)) / determinant;
    // Laid out by rows, with each scaled primary forming a column, as RGBtoXYZ reads it.
    out = mat3<float>(sr * xr, sg * xg, sb * xb, sr * yr, sg * yg, sb * yb, sr * zr, sg * zg, sb * zb);
}

void LightUtil::XYZtoRGBMatrix(mat3<float>& out, float xr, float xg, float xb, float yr, float yg, float yb,
                               float xw, float yw, float Yw) {
    mat3<float> forward;
    RGBtoXYZMatrix(forward, xr, xg, xb, yr, yg, yb, xw, yw, Yw);
    out = Inverse(forward);
}

void LightUtil::DefaultConvertRGBtoCIE(const vec3<double>& rgb, vec3<double>& xyz) {
    xyz = Apply(mRGB2XYZ, rgb);
}

void LightUtil::DefaultConvertXYZtoRGB(const vec3<double>& xyz, vec3<double>& rgb) {
    rgb = Apply(mXYZ2RGB, xyz);
}

// Planck's law with both arguments as reciprocals, so that the fifth power and the exponent are
// plain products. Neither may be 0, or the denominator vanishes.
double LightUtil::BlackBody(double inverseKelvin, double inverseNanometres) {
    const double fifth =
        inverseNanometres * inverseNanometres * inverseNanometres * inverseNanometres * inverseNanometres;
    return fifth * FirstRadiationConstant /
           (std::exp(inverseKelvin * inverseNanometres * SecondRadiationConstant) - 1);
}

// Sums the spectrum against the three observer curves. Only the ratios of the result carry
// meaning, as it has no absolute scale. A temperature of 0 stands for 6500 kelvin.
vec3<double> LightUtil::BlackBodyXYZ(double kelvin) {
    constexpr double kDefaultKelvin = 6500;
    const double inverseKelvin = 1 / (kelvin == 0 ? kDefaultKelvin : kelvin);
    vec3<double> sum;
    for (int row = 0; row < kCIERows; ++row) {
        const double* entry = CIE2XYZ[row];
        // The trapezoidal rule; the width of a step is left out.
        const double weight =
            BlackBody(inverseKelvin, 1 / entry[3]) * (row == 0 || row == kCIERows - 1 ? 0.5 : 1.0);
        sum = sum + vec3<double>(entry[0], entry[1], entry[2]) * weight;
    }
    return sum;
}

// A luminance of 0 is read as 1, so it cannot be used to ask for black.
void LightUtil::ConvertKelvinToRGB(double kelvin, double luminance, vec3<double>& rgb) {
    constexpr double kSmallest = 1e-6;
    vec3<double> xyz = BlackBodyXYZ(kelvin);
    const double target = luminance == 0 ? 1 : luminance;
    // Scaling Y to the target cancels the step width that BlackBodyXYZ leaves out.
    xyz = xyz * (target / xyz.y);
    DefaultConvertXYZtoRGB(xyz, rgb);
    // Very warm colours lie outside the RGB gamut and get a negative component; the floor keeps
    // each one above 0.
    rgb = {std::max(rgb.x, kSmallest), std::max(rgb.y, kSmallest), std::max(rgb.z, kSmallest)};
}

// Dims a value as the factor falls below 1: a factor of 0.5 multiplies it by about 0.747. A factor
// of 1 or more changes nothing.
double LightUtil::ShiftKelvinColor(double value, double factor) {
    return factor < 1 ? value * std::pow(factor, 0.42) : value;
}

void LightUtil::ConvertPresetToRGB(LampColorPreset preset, vec3<double>& rgb) {
    const double* entry = PresetColor[static_cast<int>(preset)];
    rgb = {entry[0], entry[1], entry[2]};
}

// Flux in lumens of a spot with a peak of one candela, for full angles in radians. The lobe is
// cos^n, with n chosen so that half the intensity is left at half the beam angle, and the field
// angle cuts it off. A beam of 120 degrees has n = 1 and exponent 2, giving pi over the
// hemisphere; a field of 90 degrees keeps half of that.
double LightUtil::ComputeNormalizedSpotFlux(double beamAngle, double fieldAngle) {
    // A beam of 0, the default, would divide by ln 1; a beam past a half turn has no cosine to take the
    // logarithm of, and is spread like a cosine lobe.
    constexpr double kSmallestBeam = 1e-4;
    const double beamCosine = std::cos(std::max(beamAngle, kSmallestBeam) / 2);
    // The added 1 comes from integrating cos^n over the solid angle.
    const double exponent = beamCosine <= 0 ? 1.0 : std::log(0.5) / std::log(beamCosine) + 1;
    const double flux = 2 * kPi / exponent;
    const double fieldCosine = std::cos(fieldAngle / 2);
    // A field of a half turn or more cuts nothing off, so the whole flux counts.
    return fieldCosine > 0 ? flux * (1 - std::pow(fieldCosine, exponent)) : flux;
}

// Scales all components alike so that the largest meets the limit and the hue is kept: (2, 1, 0.5)
// with limit 1 becomes (1, 0.5, 0.25). Negative components are raised to 0 only when scaling takes
// place.
vec3<float> LightUtil::ScaleColor(const vec3<float>& color, float limit) {
    const float largest = std::max({color.x, color.y, color.z});
    if (largest <= limit) {
        return color;
    }
    const float scale = limit / largest;
    return {std::max(color.x * scale, 0.0f), std::max(color.y * scale, 0.0f),
            std::max(color.z * scale, 0.0f)};
}

} // namespace Vyr::Devices
