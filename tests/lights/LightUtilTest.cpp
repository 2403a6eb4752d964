#include "vyr/lights/EulerAngles.h"
#include "vyr/lights/LightUtil.h"
#include "vyr/lights/LightingMode.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <tuple>

namespace Vyr::Test {
namespace {

using namespace Objects;

using Devices::EulerAngles;
using Devices::LightUtil;
constexpr double kPi = std::numbers::pi;

vec2<double> Chromaticity(const vec3<double>& xyz) {
    const double sum = xyz.x + xyz.y + xyz.z;
    return {xyz.x / sum, xyz.y / sum};
}

// CIE illuminant A is a black body at 2856 K; CIE 15 gives its chromaticity. The Planckian locus at the red
// and the blue end is the published one too, within what a table of every tenth nanometre gives.
TEST(LightUtil, BlackBodyAt2856KelvinIsIlluminantA) {
    const vec2<double> xy = Chromaticity(LightUtil::BlackBodyXYZ(2856));
    EXPECT_NEAR(xy.x, 0.4476, 5e-4);
    EXPECT_NEAR(xy.y, 0.4074, 5e-4);
    for (const auto& [kelvin, x, y] : {std::tuple(1000.0, 0.6528, 0.3444), {10000.0, 0.2807, 0.2884}}) {
        const vec2<double> locus = Chromaticity(LightUtil::BlackBodyXYZ(kelvin));
        EXPECT_NEAR(locus.x, x, 2e-4) << kelvin;
        EXPECT_NEAR(locus.y, y, 2e-4) << kelvin;
    }
    // An equal-energy spectrum lies at the white point E: the three functions have equal areas, which the
    // table sampled every 10 nm keeps to within 0.05%.
    vec3<double> sum;
    for (const auto& row : LightUtil::CIE2XYZ) {
        sum = sum + vec3<double>(row[0], row[1], row[2]);
    }
    EXPECT_NEAR(Chromaticity(sum).x, 1.0 / 3, 2e-4);
    EXPECT_NEAR(Chromaticity(sum).y, 1.0 / 3, 2e-4);
    EXPECT_EQ(LightUtil::BlackBodyXYZ(0), LightUtil::BlackBodyXYZ(6500));
    // The sum leaves out the step, so the rows must lie evenly, 10 nm apart from 380 to 780.
    for (int row = 0; row < LightUtil::kCIERows; ++row) {
        EXPECT_EQ(LightUtil::CIE2XYZ[row][3], 380 + 10 * row) << row;
    }
}

TEST(LightUtil, KelvinColourHasTheAskedLuminanceAndNoComponentBelowTheFloor) {
    for (const double kelvin : {1000.0, 3000.0, 5000.0, 6500.0, 12000.0}) {
        vec3<double> rgb, xyz;
        LightUtil::ConvertKelvinToRGB(kelvin, 0, rgb);
        EXPECT_GE(std::min({rgb.x, rgb.y, rgb.z}), 1e-6) << kelvin;
        vec3<double> unit;
        LightUtil::ConvertKelvinToRGB(kelvin, 1, unit);
        EXPECT_EQ(rgb, unit) << kelvin << ": a luminance of 0 asks for the default, 1";
        LightUtil::ConvertKelvinToRGB(kelvin, 3, rgb);
        const bool clipped = std::min({rgb.x, rgb.y, rgb.z}) <= 1e-6;
        // Near the white point the locus lies inside the primaries, so nothing may be clipped there.
        EXPECT_TRUE(!clipped || kelvin < 5000 || kelvin > 6500) << kelvin;
        if (!clipped) { // so the round trip is exact
            LightUtil::DefaultConvertRGBtoCIE(rgb, xyz);
            EXPECT_NEAR(xyz.y, 3, 1e-4) << kelvin;
        }
    }
}

// The BT.709 primaries and D65 white give the published XYZ to RGB matrix, which the table stores by
// columns while the computed one is written by rows.
TEST(LightUtil, PrimariesGiveThePublishedConversion) {
    mat3<float> computed;
    LightUtil::XYZtoRGBMatrix(computed, 0.64f, 0.30f, 0.15f, 0.33f, 0.60f, 0.06f, 0.3127f, 0.3290f, 1);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_NEAR(computed[3 * row + column], LightUtil::mXYZ2RGB[3 * column + row], 2e-3);
        }
    }
    vec3<double> xyz, rgb;
    LightUtil::DefaultConvertRGBtoCIE({1, 1, 1}, xyz);
    EXPECT_NEAR(xyz.y, 1, 1e-4);
    LightUtil::DefaultConvertXYZtoRGB(xyz, rgb);
    EXPECT_NEAR(rgb.x, 1, 1e-5);
    EXPECT_NEAR(rgb.z, 1, 1e-5);
}

TEST(LightUtil, HSVConversions) {
    const struct {
        vec3<float> rgb, hsv;
    } cases[] = {
        {{2, -1, 0.5f}, {330, 1, 1}},
        {{0.4f, 0.4f, 0.4f}, {0, 0, 0.4f}},
        {{0.5f, 1, 0}, {90, 1, 1}},
        {{1, 0.5f / 60, 0}, {0.5f, 1, 1}}, // just past red
        {{1, 0, 0.5f / 60}, {359.5f, 1, 1}},
        {{0, 0, 0}, {0, 0, 0}},
        // Dim and pale, one in each sixth of the circle.
        {{0.5f, 0.25f, 0.25f}, {0, 0.5f, 0.5f}},
        {{0.4f, 0.8f, 0.2f}, {100, 0.75f, 0.8f}},
        {{0.2f, 0.8f, 0.6f}, {160, 0.75f, 0.8f}},
        {{0.2f, 0.6f, 0.8f}, {200, 0.75f, 0.8f}},
        {{0.6f, 0.2f, 0.8f}, {280, 0.75f, 0.8f}},
        {{0.8f, 0.2f, 0.6f}, {320, 0.75f, 0.8f}},
    };
    for (const auto& c : cases) {
        vec3<float> hsv;
        LightUtil::RGBtoHSV(c.rgb, hsv);
        EXPECT_NEAR(hsv.x, c.hsv.x, 1e-3);
        EXPECT_NEAR(hsv.y, c.hsv.y, 1e-6);
        EXPECT_NEAR(hsv.z, c.hsv.z, 1e-6);
        if (c.hsv.z < 1 && c.hsv.y > 0) {
            vec3<float> back;
            LightUtil::HSVtoRGB(c.hsv, back);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(back[i], c.rgb[i], 1e-5) << c.hsv.x << " " << i;
            }
        }
    }
    vec3<float> rgb;
    LightUtil::HSVtoRGB({90, 1, 1}, rgb);
    EXPECT_EQ(rgb, vec3<float>(0.5f, 1, 0));
    LightUtil::HSVtoRGB({0, 0, 0.4f}, rgb);
    EXPECT_EQ(rgb, vec3<float>(0.4f));
    LightUtil::HSVtoRGB({360, 1, 1}, rgb);
    EXPECT_EQ(rgb, vec3<float>(0));

    // A hue that rounds up to 360 is the hue 0, and comes back as the colour.
    vec3<float> hsv;
    LightUtil::RGBtoHSV({1, 0, 1e-8f}, hsv);
    EXPECT_GE(hsv.x, 0);
    EXPECT_LT(hsv.x, 360);
    LightUtil::HSVtoRGB(hsv, rgb);
    EXPECT_NEAR(rgb.x, 1, 1e-6);
}

TEST(LightUtil, ScaleColorOnlyScalesWhatExceedsTheLimit) {
    EXPECT_EQ(LightUtil::ScaleColor({0.2f, -0.1f, 0.5f}, 1), vec3<float>(0.2f, -0.1f, 0.5f));
    EXPECT_EQ(LightUtil::ScaleColor({4, -2, 1}, 2), vec3<float>(2, 0, 0.5f));
    EXPECT_EQ(LightUtil::ScaleColor({2, -2, 1}, 2), vec3<float>(2, -2, 1)) << "at the limit";
}

// The flux of the intensity cos^m of the angle from the axis, which halves at the beam's edge, within the
// field, by numerical integration over the solid angle.
double SpotFluxByIntegration(double beam, double field) {
    const double cosine = std::cos(std::max(beam, 1e-4) / 2);
    const double m = cosine <= 0 ? 0 : std::log(0.5) / std::log(cosine);
    const double limit = std::min(field / 2, kPi);
    const int steps = 200000;
    double flux = 0;
    for (int i = 0; i < steps; ++i) {
        const double theta = (i + 0.5) * limit / steps;
        const double c = std::cos(theta);
        flux += (c > 0 ? std::pow(c, m) : (m == 0 ? 1 : 0)) * std::sin(theta);
    }
    return 2 * kPi * flux * limit / steps;
}

TEST(LightUtil, SpotFluxMatchesTheIntegralOfItsCosinePower) {
    const struct {
        double beam, field;
    } cases[] = {{0.5, 1.0}, {1.0, 2.0}, {0.3, 4.0}, {2.0, 2.5}};
    for (const auto& c : cases) {
        EXPECT_NEAR(LightUtil::ComputeNormalizedSpotFlux(c.beam, c.field),
                    SpotFluxByIntegration(c.beam, c.field), 1e-4 * SpotFluxByIntegration(c.beam, c.field))
            << c.beam << " " << c.field;
    }
    // A beam of 0, the default of a spot, and a beam past a half turn stay finite.
    const double narrow = LightUtil::ComputeNormalizedSpotFlux(0, kPi);
    EXPECT_TRUE(std::isfinite(narrow));
    EXPECT_GT(narrow, 0);
    // It is spread as the narrowest beam a spot keeps, 1e-4 radians: the exponent of that cosine lobe
    // fixes the candela of a default spot, so it is pinned here.
    const double exponent = std::log(0.5) / std::log(std::cos(1e-4 / 2)) + 1;
    EXPECT_NEAR(narrow, 2 * kPi / exponent, 1e-9 * narrow);
    EXPECT_DOUBLE_EQ(LightUtil::ComputeNormalizedSpotFlux(4, 1), 2 * kPi * (1 - std::cos(0.5)));
    EXPECT_DOUBLE_EQ(LightUtil::ComputeNormalizedSpotFlux(4, 7), 2 * kPi);
}

TEST(LightUtil, SmallConversions) {
    vec3<double> s;
    LightUtil::CartesianToSpherical({0, 0, 0}, s);
    EXPECT_EQ(s, vec3<double>(0, 0, 0));
    LightUtil::CartesianToSpherical({0, 0, 2}, s);
    EXPECT_EQ(s, vec3<double>(2, 0, 0));
    vec3<double> back;
    LightUtil::CartesianToSpherical({1, -2, 3}, s);
    LightUtil::SphericalToCartesian(s, back);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, -2, 1e-12);
    EXPECT_NEAR(back.z, 3, 1e-12);

    EXPECT_DOUBLE_EQ(LightUtil::DegToRad(90), kPi / 2);
    EXPECT_DOUBLE_EQ(LightUtil::RadToDeg(kPi / 4), 45);
    EXPECT_DOUBLE_EQ(LightUtil::ShiftKelvinColor(2, 0.5), 2 * std::pow(0.5, 0.42));
    EXPECT_DOUBLE_EQ(LightUtil::ShiftKelvinColor(2, 1), 2);
    // The matrix is read row by row.
    const mat3<float> rows(1, 2, 3, 4, 5, 6, 7, 8, 10);
    vec3<float> converted;
    LightUtil::RGBtoXYZ({1, 0, -1}, converted, rows);
    EXPECT_EQ(converted, vec3<float>(-2, -2, -3));
    LightUtil::XYZtoRGB({0, 1, 0}, converted, rows);
    EXPECT_EQ(converted, vec3<float>(2, 5, 8));

    EXPECT_EQ(LightUtil::Compare(1, 1.05, 0.1), 0);
    EXPECT_EQ(LightUtil::Compare(1, 1.2, 0.1), -1);
    EXPECT_EQ(LightUtil::Compare(1.2, 1, 0.1), 1);
    EXPECT_DOUBLE_EQ(LightUtil::LuxsToCandelas(LightUtil::CandelasToLuxs(50, 3), 3), 50);

    const double line[4] = {1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(LightUtil::Catrom(line, 0), 2);
    EXPECT_DOUBLE_EQ(LightUtil::Catrom(line, 0.25), 2.25);
    EXPECT_DOUBLE_EQ(LightUtil::Catrom(line, 1), 3);

    vec3<float> yiq, xyz;
    LightUtil::RGBtoYIQ({1, 1, 1}, yiq);
    EXPECT_NEAR(yiq.x, 1, 1e-6);
    // The pair of published matrices undo each other to within their rounding, 0.0085 at the most.
    for (const vec3<float> rgb :
         {vec3<float>(1, 0, 0), vec3<float>(0, 1, 0), vec3<float>(0, 0, 1), vec3<float>(0.2f, 0.7f, 0.4f)}) {
        vec3<float> back;
        LightUtil::RGBtoYIQ(rgb, yiq);
        LightUtil::YIQtoRGB(yiq, back);
        EXPECT_NEAR(Length(back - rgb), 0, 0.01f) << rgb.x << " " << rgb.y << " " << rgb.z;
    }
    vec2<float> xy;
    LightUtil::ChromaticitiesToXYZ({0.3f, 0}, xyz);
    EXPECT_EQ(xyz, vec3<float>(0));
    LightUtil::XYZtoChromaticities({0, 0, 0}, xy);
    EXPECT_EQ(xy, vec2<float>(0, 0));
    LightUtil::ChromaticitiesToXYZ({0.3127f, 0.3290f}, xyz);
    LightUtil::XYZtoChromaticities(xyz, xy);
    EXPECT_NEAR(xy.x, 0.3127f, 1e-6);
}

TEST(LightIntensity, ConvertsThroughTheMode) {
    Devices::LightIntensity intensity;
    const AutoPtr<Devices::IsotropicLightingMode> isotropic = new Devices::IsotropicLightingMode;
    intensity.LumensValue(4 * kPi, isotropic);
    EXPECT_NEAR(intensity.CandelaValue(), 1, 1e-12);
    intensity.WattsValue(2, isotropic, 2 * kPi);
    EXPECT_NEAR(intensity.CandelaValue(), 1, 1e-12);
    EXPECT_NEAR(intensity.WattsValue(isotropic, kPi), 4, 1e-12);
    intensity.LumensValue(100, nullptr);
    intensity.WattsValue(100, nullptr, 10);
    EXPECT_NEAR(intensity.CandelaValue(), 1, 1e-12);
    EXPECT_EQ(intensity.LumensValue(nullptr), 0);
    EXPECT_EQ(intensity.WattsValue(nullptr, 10), 0);
    intensity.LuxValue(8, 2);
    EXPECT_EQ(intensity.CandelaValue(), 32);
    EXPECT_EQ(intensity.LuxValue(4), 2);
}

TEST(LightColorSet, DerivedFormsFollowTheLastSetter) {
    Devices::LightColorSet color;
    color.YIQColor({0.5f, 0.1f, 0});
    EXPECT_EQ(color.StaleFlags(), Devices::LightColorSet::StaleHSV | Devices::LightColorSet::StaleXYZ);
    vec3<float> expected;
    LightUtil::RGBtoHSV(color.RGBColor(), expected);
    EXPECT_EQ(color.HSVColor(), expected);
    EXPECT_EQ(color.StaleFlags(), Devices::LightColorSet::StaleXYZ);

    color.XYZColor({0.9505f, 1, 1.089f}); // D65 white
    EXPECT_EQ(color.StaleFlags(), Devices::LightColorSet::StaleHSV | Devices::LightColorSet::StaleYIQ);
    EXPECT_NEAR(color.RGBColor().x, 1, 1e-3);
    EXPECT_NEAR(color.RGBColor().z, 1, 1e-3);
    color.Preset(Devices::LampColorPreset::LowPressureSodium);
    EXPECT_EQ(color.RGBColor(), vec3<float>(1, 0.903386f, 0.8f));
    EXPECT_EQ(color.StaleFlags(), Devices::LightColorSet::StaleAll);

    // Each sixth of the hue circle, against the textbook conversion; blue's sixths among them.
    for (const float hue : {30.0f, 90.0f, 150.0f, 210.0f, 270.0f, 330.0f}) {
        constexpr float kSaturation = 0.5f, kValue = 0.8f;
        const auto channel = [&](float n) {
            const float k = std::fmod(n + hue / 60, 6.0f);
            return kValue - kValue * kSaturation * std::max(0.0f, std::min({k, 4 - k, 1.0f}));
        };
        color.HSVColor({hue, kSaturation, kValue});
        EXPECT_EQ(color.StaleFlags(), Devices::LightColorSet::StaleYIQ | Devices::LightColorSet::StaleXYZ);
        const vec3<float> rgb = color.RGBColor();
        EXPECT_NEAR(rgb.x, channel(5), 1e-6) << hue;
        EXPECT_NEAR(rgb.y, channel(3), 1e-6) << hue;
        EXPECT_NEAR(rgb.z, channel(1), 1e-6) << hue;
        vec3<float> hsv;
        LightUtil::RGBtoHSV(rgb, hsv);
        EXPECT_NEAR(hsv.x, hue, 1e-4) << hue;
    }
    // The other forms of white, worked out when asked for.
    color.RGBColor({1, 1, 1});
    EXPECT_NEAR(color.YIQColor().x, 1, 1e-6);
    EXPECT_NEAR(color.YIQColor().y, 0, 1e-6);
    EXPECT_EQ(color.StaleFlags(), Devices::LightColorSet::StaleHSV | Devices::LightColorSet::StaleXYZ);
    EXPECT_NEAR(color.XYZColor().x, 0.9505f, 1e-3);
    EXPECT_NEAR(color.XYZColor().y, 1, 1e-3);
    EXPECT_NEAR(color.XYZColor().z, 1.089f, 1e-3);
    color.ColorTemperature(3000, 2);
    vec3<double> warm;
    LightUtil::ConvertKelvinToRGB(3000, 2, warm);
    EXPECT_EQ(color.RGBColor(), vec3<float>(warm));

    Devices::LightColorSet assigned;
    assigned = color;
    EXPECT_EQ(assigned.RGBColor(), color.RGBColor());
    EXPECT_EQ(assigned.StaleFlags(), Devices::LightColorSet::StaleAll);
}

// A lamp's colour is a tint: its brightest channel is 1, and only the daylight preset is white.
TEST(LightUtil, EveryLampPresetIsATintWhoseBrightestChannelIsOne) {
    for (int i = 0; i < Devices::kLampColorPresetCount; ++i) {
        vec3<double> rgb;
        LightUtil::ConvertPresetToRGB(static_cast<Devices::LampColorPreset>(i), rgb);
        EXPECT_EQ(std::max({rgb.x, rgb.y, rgb.z}), 1) << i;
        EXPECT_GT(std::min({rgb.x, rgb.y, rgb.z}), 0.75) << i;
        EXPECT_EQ(rgb == vec3<double>(1, 1, 1), i == 0) << i;
    }
}

// Shoemake's matrix of a static x, y, z order is Rz * Ry * Rx for column vectors.
TEST(EulerAngles, StaticXYZIsTheProductOfThreeRotations) {
    // Static orders turn about their axes in turn: a repeated axis and an odd parity among them.
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const std::tuple<std::uint32_t, glm::vec3, glm::vec3, glm::vec3> orders[] = {
        {EulerAngles::EulOrdXYZs, x, y, z}, {EulerAngles::EulOrdXYXs, x, y, x},
        {EulerAngles::EulOrdXZYs, x, z, y}, {EulerAngles::EulOrdYZXs, y, z, x},
        {EulerAngles::EulOrdZYXs, z, y, x},
    };
    for (const auto& [order, first, second, third] : orders) {
        mat3<float> turned;
        EulerAngles::EulerToMatrix(EulerAngles(0.3f, -0.7f, 1.9f, order), turned);
        const glm::mat4 expected = glm::rotate(glm::mat4(1), 1.9f, third) *
                                   glm::rotate(glm::mat4(1), -0.7f, second) *
                                   glm::rotate(glm::mat4(1), 0.3f, first);
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                EXPECT_NEAR(turned[column * 3 + row], expected[column][row], 1e-6) << order;
            }
        }
    }
    const EulerAngles angles(0.3f, -0.7f, 1.9f, EulerAngles::EulOrdXYZs);
    mat3<float> m;
    EulerAngles::EulerToMatrix(angles, m);
    // Turning about the rotating axes z, y, x is turning about the fixed ones x, y, z.
    mat3<float> rotating;
    EulerAngles::EulerToMatrix(EulerAngles(1.9f, -0.7f, 0.3f, EulerAngles::EulOrdZYXr), rotating);
    EXPECT_EQ(rotating, m);
    const EulerAngles back = EulerAngles::EulerFromMat(m, EulerAngles::EulOrdZYXr, true);
    EXPECT_NEAR(back.x, 1.9f, 1e-5);
    EXPECT_NEAR(back.z, 0.3f, 1e-5);
}

TEST(EulerAngles, EveryOrderRoundTrips) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> turn(-3.1f, 3.1f), half(-1.5f, 1.5f), positive(0.05f, 3.1f);
    for (std::uint32_t order = 0; order < 24; ++order) {
        int i, j, k, h, n, s, f;
        EulerAngles::EulGetOrd(order, i, j, k, h, n, s, f);
        for (int trial = 0; trial < 20; ++trial) {
            // Odd parity turns the other way, so a repeated axis has its principal angles below 0.
            const float y = s ? (n ? -positive(random) : positive(random)) : half(random);
            const EulerAngles angles(turn(random), y, turn(random), order);
            mat3<float> m;
            EulerAngles::EulerToMatrix(angles, m);
            const EulerAngles back = EulerAngles::EulerFromMat(m, order, true);
            EXPECT_NEAR(back.x, angles.x, 2e-4) << order;
            EXPECT_NEAR(back.y, angles.y, 2e-4) << order;
            EXPECT_NEAR(back.z, angles.z, 2e-4) << order;
            // The other triple gives the same matrix.
            mat3<float> other;
            EulerAngles::EulerToMatrix(EulerAngles::EulerFromMat(m, order, false), other);
            for (int e = 0; e < 9; ++e) {
                EXPECT_NEAR(other[e], m[e], 1e-5) << order;
            }
        }
        // In gimbal lock, a repeated axis unturned or the middle one a quarter turn, the first and last axes
        // coincide: the angles found are others, with the last one 0, that give the same matrix.
        const EulerAngles locked(0.4f, s ? 0.0f : std::numbers::pi_v<float> / 2, -1.1f, order);
        mat3<float> m;
        EulerAngles::EulerToMatrix(locked, m);
        for (const bool principal : {true, false}) {
            const EulerAngles back = EulerAngles::EulerFromMat(m, order, principal);
            EXPECT_EQ(f ? back.x : back.z, 0) << order;
            mat3<float> again;
            EulerAngles::EulerToMatrix(back, again);
            for (int e = 0; e < 9; ++e) {
                EXPECT_NEAR(again[e], m[e], 1e-5) << order << " " << principal;
            }
        }
    }
}

} // namespace
} // namespace Vyr::Test
