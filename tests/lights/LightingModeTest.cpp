/*
 * Checks how lighting modes turn lumens and watts into candela and back, which frame they give a
 * light, and what they write into its raw record. The photometric tests write IES files into a
 * scratch folder, load them through a mode, have it make its web texture and compare samples,
 * sizes, keys and device calls with values worked out independently. Order matters in them: a mode
 * has samples and a texture only once GenerateTexture has succeeded. Messages and recorded device
 * calls are used up by reading them, so each check sees what came since the last one.
 */
#include "lights/IESFiles.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/lights/LightUtil.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/objects/UString.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"

#include <fcntl.h>
#include <glm/glm.hpp>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Objects;

using namespace Devices;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
constexpr double kPi = std::numbers::pi;

TEST(LightingModes, ConvertLumensForTheirDistribution) {
    const AutoPtr<IsotropicLightingMode> isotropic = new IsotropicLightingMode;
    const AutoPtr<DiffuseLightingMode> diffuse = new DiffuseLightingMode;
    // An isotropic source spreads its flux over the whole sphere, 4 pi steradians, so 4 pi lumens
    // make 1 candela. A diffuse one follows the cosine over a half sphere, whose integral is pi.
    EXPECT_NEAR(isotropic->LumensToCandelas(4 * kPi), 1, 1e-12);
    EXPECT_NEAR(diffuse->LumensToCandelas(kPi), 1, 1e-12);
    EXPECT_NEAR(diffuse->CandelasToLumens(2), 2 * kPi, 1e-12);
    // The second argument is lumens per watt: 3 watts at 7 are 21 lumens. The way back divides by
    // it.
    EXPECT_DOUBLE_EQ(diffuse->WattsToCandelas(3, 7), diffuse->LumensToCandelas(21));
    EXPECT_DOUBLE_EQ(diffuse->CandelasToWatts(3, 7), diffuse->CandelasToLumens(3) / 7);

    const AutoPtr<SpotLightingMode> spot = new SpotLightingMode(0.6f, 1.2f, 2, {1, 0.5f, 0.25f});
    // The angles stay float literals, as in the constructor above, so that both sides start from
    // the same rounded values and the results can agree to double precision.
    const double flux = LightUtil::ComputeNormalizedSpotFlux(0.6f, 1.2f);
    EXPECT_DOUBLE_EQ(spot->CandelasToLumens(10), 10 * flux);
    EXPECT_DOUBLE_EQ(spot->LumensToCandelas(10 * flux), 10);
    // The default spot has a beam of 0 and still converts.
    EXPECT_TRUE(std::isfinite(AutoPtr<SpotLightingMode>(new SpotLightingMode)->LumensToCandelas(100)));

    // The description only points at the record, so the record has to outlive each SetValues call
    // that writes through it.
    SLightDesc::_LightRaw raw;
    SLightDesc description;
    description.raw = &raw;
    spot->SetValues(description);
    EXPECT_EQ(raw.LightType.y, static_cast<int>(ELightingMode::Spot));
    // The mode holds full angles, the record cosines of half angles: a beam of 0.6 becomes cos 0.3
    // and a field of 1.2 becomes cos 0.6.
    EXPECT_FLOAT_EQ(raw.SpotProps.x, std::cos(0.3f));
    EXPECT_FLOAT_EQ(raw.SpotProps.y, std::cos(0.6f));
    EXPECT_EQ(raw.SpotProps.z, 2);
    EXPECT_EQ(raw.SpotProps.w, 1);
    EXPECT_EQ(raw.SpotAttenuation, vec4<float>(1, 0.5f, 0.25f, 0));
    diffuse->SetValues(description);
    EXPECT_EQ(raw.LightType.y, static_cast<int>(ELightingMode::Diffuse));
    EXPECT_EQ(LightingModeNames()[static_cast<int>(ELightingMode::IES)], KString(L"IES"));
}

// Three independent normal components have a joint density that depends on their length alone, so
// the normalised vector favours no direction. Uniform components would crowd towards the corners
// of a cube.
vec3<float> RandomDirection(std::mt19937& random) {
    std::normal_distribution<float> normal;
    return Normalize(vec3<float>(normal(random), normal(random), normal(random)));
}

glm::vec3 Glm(const vec3<float>& v) {
    return {v.x, v.y, v.z};
}

// The frame's rows, as the record reads them, hold s, d and t; the light's direction is its y axis.
TEST(LightingModes, RotationMatrixAgreesWithGlm) {
    const AutoPtr<IsotropicLightingMode> mode = new IsotropicLightingMode;
    // The fixed seed gives the same pairs on every run, so a failing trial can be repeated.
    std::mt19937 random(3);
    for (int trial = 0; trial < 50; ++trial) {
        const vec3<float> d = RandomDirection(random), up = RandomDirection(random);
        const glm::vec3 s = glm::normalize(glm::cross(Glm(d), Glm(up)));
        const glm::vec3 t = glm::normalize(glm::cross(s, Glm(d)));
        // The glm constructor takes columns, so the transpose makes s, d and t the rows. That
        // frame is orthonormal, and its inverse therefore has them as columns again: it carries
        // the y axis to d.
        const glm::mat4 frame = glm::transpose(
            glm::mat4(glm::vec4(s, 0), glm::vec4(Glm(d), 0), glm::vec4(t, 0), glm::vec4(0, 0, 0, 1)));
        const glm::mat4 expected = glm::inverse(frame);
        // The factors 3 and 2 show that neither the direction nor up has to be of unit length.
        const mat4<float> m = mode->RotationMatrix(d * 3.0f, up * 2.0f);
        for (int k = 0; k < 16; ++k) {
            // Both matrices are read as 16 consecutive floats, column after column, so equal
            // indices mean equal elements.
            EXPECT_NEAR(m[k], (&expected[0][0])[k], 1e-5) << k;
        }
    }
    // Lights along the default up still get a rotation that carries the y axis to them.
    for (const vec3<float> d : {vec3<float>(0, 0, 1), vec3<float>(0, 0, -1), vec3<float>(0, 0, 1e-9f)}) {
        // Direction and up are parallel here, so their cross product is zero and gives no side
        // axis. The length of 1e-9 also checks that a tiny direction is normalised and not taken
        // for zero.
        const mat4<float> m = mode->RotationMatrix(d, {0, 0, 1});
        const vec4<float> y = m * vec4<float>(0, 1, 0, 0);
        EXPECT_NEAR(y.z, d.z > 0 ? 1 : -1, 1e-6);
        // A matrix whose transpose is its inverse neither scales nor shears, which the check of
        // the y axis alone would not show.
        const mat4<float> product = Multiply(Transpose(m), m);
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(product[k], Identity()[k], 1e-6) << k;
        }
    }
    // Along up, the side axis is the direction crossed with the axis least along it.
    const std::pair<vec3<float>, vec3<float>> sides[] = {
        {{0, 0, 1}, {0, 1, 0}},              // across x
        {{0.8f, 0, 0.6f}, {-0.6f, 0, 0.8f}}, // across y
        {{0.6f, 0.8f, 0}, {0.8f, -0.6f, 0}}, // across z
    };
    // Passing d as up too forces the fallback. For (0.8, 0, 0.6) the smallest component is y, and
    // d crossed with (0, 1, 0) is (-0.6, 0, 0.8). For (0, 0, 1) x and y tie, and x is taken.
    for (const auto& [d, side] : sides) {
        const vec4<float> s = mode->RotationMatrix(d, d) * vec4<float>(1, 0, 0, 0);
        EXPECT_NEAR(Length(vec3<float>(s.x, s.y, s.z) - side), 0, 1e-6) << d.x << " " << d.y << " " << d.z;
    }
    // A zero direction has no axis to turn to; the result is a default-made matrix, not one of
    // NaNs from dividing by the length.
    EXPECT_EQ(mode->RotationMatrix({0, 0, 0}, {0, 0, 1}), mat4<float>());
    const mat4<float> down = mode->RotationMatrix({0, -1, 0}, {0, 0, 1});
    EXPECT_EQ(down * vec4<float>(0, 1, 0, 0), vec4<float>(0, -1, 0, 0));
}

// Gives the tests of photometric modes a folder for their files and an integral to measure a
// finished web by.
class IESMode : public DeviceTest {
protected:
    // Returns the interned path of the written file, ready for a mode's constructor. A test that
    // needs several files side by side passes a name for each, as the default is the same every
    // time.
    UString* Write(const IESFile& file, std::string_view name = "lamp.ies") {
        return Intern(mFolder.Write(name, file.Text()).View());
    }

    /// The lumens of the mode's web texture: the samples integrated over the sphere.
    static double WebLumens(const IESLightingMode& mode) {
        // The mode must have its samples already: they are read here without a check for null.
        int width = 0, height = 0;
        EXPECT_TRUE(mode.WebTextureSize(width, height));
        GonioType type;
        int nv, nh;
        mode.Data()->GetPhotoData(type, nv, nh);
        // Samples lie on both ends of each range, so there is one interval fewer than samples: 37
        // columns over 180 degrees are 5 degrees apart, and so are 73 rows over 360.
        const double dv = kPi / (width - 1), dh = 2 * kPi / (height - 1);
        const float* samples = mode.SampleData();
        double sum = 0;
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const double v = i * dv;
                // Type C measures from the nadir; types A and B from the equator.
                const double area = type == GonioType::TypeC ? std::sin(v) : std::cos(v - kPi / 2);
                // The trapezoid rule halves the samples at the ends. The first and last rows are
                // the same half plane, at 0 and 360 degrees, and so count once together. A web of
                // 2 rows works too: dh is then the full turn and each row has half of it.
                const double weight =
                    (j == 0 || j == height - 1 ? 0.5 : 1) * (i == 0 || i == width - 1 ? 0.5 : 1);
                sum += samples[j * width + i] * area * weight;
            }
        }
        return sum * dv * dh;
    }

    ScratchFolder mFolder;
};

// One lamp is described by grids of differing extent, and the lumens of the web must match the
// closed integral of its formula, whichever part of the sphere the file leaves to symmetry.
TEST_F(IESMode, CosinePowerFilesOfEverySymmetryGiveTheirLumens) {
    const double i0 = 1000;
    for (const int n : {1, 2, 5}) {
        // The factor in h averages to 1 over a full turn, so it leaves the lumens alone, and it is
        // mirrored at 0, 90 and 180 degrees, so a quarter, half or full turn describes the same
        // lamp. Above 90 degrees the lamp is dark, which also keeps odd powers of a negative
        // cosine out.
        const auto typeC = [&](double v, double h) {
            return v > 90
                       ? 0.0
                       : i0 * std::pow(std::cos(v * kPi / 180), n) * (1 + 0.5 * std::cos(2 * h * kPi / 180));
        };
        const auto typeAB = [&](double v, double h) {
            return i0 * std::pow(std::cos(v * kPi / 180), n) * std::pow(std::cos(h * kPi / 180), 2);
        };
        // This is the integral of cos^n v sin v over the lower half sphere; for n = 1 it is 1000
        // pi, about 3142 lumens.
        const double coneLumens = 2 * kPi * i0 / (n + 1);
        // The area element of types A and B is cos v, so the vertical part integrates cos^(n+1),
        // the gamma quotient, and cos^2 h over half a turn gives the last pi / 2. For n = 1 the
        // vertical part is pi / 2 as well, about 2467 lumens in all.
        const double beamLumens =
            i0 * std::sqrt(kPi) * std::tgamma((n + 2) / 2.0) / std::tgamma((n + 3) / 2.0) * kPi / 2;
        // The goniometer number is the file's own code: 1 is type C, 2 type B and 3 type A.
        // Vertical angles that end at 90 in type C leave the upper half unmeasured, and the web
        // must be dark there.
        const struct {
            int goniometer;
            std::vector<double> vertical, horizontal;
            Devices::Symmetry symmetry;
            double lumens;
        } cases[] = {
            {1, Angles(0, 180, 5), {0}, Symmetry::AxisSymmetry, coneLumens},
            {1, Angles(0, 90, 5), Angles(0, 90, 10), Symmetry::DoubleSymmetry, coneLumens},
            {1, Angles(0, 180, 5), Angles(0, 180, 10), Symmetry::SingleSymmetry, coneLumens},
            {1, Angles(0, 90, 5), Angles(0, 360, 10), Symmetry::NoSymmetry, coneLumens},
            {2, Angles(-90, 90, 5), Angles(0, 90, 10), Symmetry::SingleSymmetry, beamLumens},
            {3, Angles(-90, 90, 5), Angles(-90, 90, 10), Symmetry::NoSymmetry, beamLumens},
        };
        for (const auto& c : cases) {
            IESFile file;
            file.goniometer = c.goniometer;
            file.vertical = c.vertical;
            file.horizontal = c.horizontal;
            if (c.goniometer == 1) {
                // A file with one plane needs the average over h: at 45 degrees cos 2h is 0 and
                // the factor is 1. Both branches are wrapped in std::function because two lambdas
                // have no common type for the conditional.
                file.candela = c.symmetry == Symmetry::AxisSymmetry
                                   ? std::function([&](double v, double) { return typeC(v, 45); })
                                   : std::function(typeC);
            } else {
                file.candela = typeAB;
            }
            const AutoPtr<IESLightingMode> mode = new IESLightingMode(Write(file));
            ASSERT_TRUE(mode->Data()) << n;
            EXPECT_EQ(mode->Symmetry(), c.symmetry);
            ASSERT_TRUE(mode->GenerateTexture(mDevice));
            // Half a percent leaves room for the trapezoid sum and for samples interpolated
            // between the file's angles.
            EXPECT_NEAR(WebLumens(*mode), c.lumens, 0.005 * c.lumens)
                << "n " << n << ", type " << c.goniometer << ", symmetry " << static_cast<int>(c.symmetry);
        }
    }
}

TEST_F(IESMode, ChoosesTheSymmetryAndTheWebSize) {
    // A web samples at twice the file's density: steps of 10 degrees give samples every 5, so 180
    // / 5 + 1 = 37 columns and 360 / 5 + 1 = 73 rows. Axis symmetry needs just 2 rows. The refused
    // grids stop at 45 or 120 degrees vertically, have falling horizontal angles, or give type B a
    // single plane.
    const struct {
        int goniometer;
        std::vector<double> vertical, horizontal;
        // Where this is false, the symmetry and sizes after it are fillers that no check reads.
        bool loads;
        Devices::Symmetry symmetry;
        int width, height;
    } cases[] = {
        {1, Angles(0, 90, 10), {0}, true, Symmetry::AxisSymmetry, 37, 2},
        {1, {-1e-6, 45, 90}, {0}, true, Symmetry::AxisSymmetry, 7, 2}, // from 0 within the tolerance
        {1, Angles(0, 180, 10), {0, 360}, true, Symmetry::AxisSymmetry, 37, 2},
        {1, Angles(0, 90, 10), Angles(0, 90, 10), true, Symmetry::DoubleSymmetry, 37, 73},
        {1, Angles(90, 180, 10), Angles(0, 180, 10), true, Symmetry::SingleSymmetry, 37, 73},
        {1, Angles(0, 90, 10), Angles(0, 350, 10), true, Symmetry::NoSymmetry, 37, 73},
        {1, Angles(0, 90, 10), Angles(0, 360, 10), true, Symmetry::NoSymmetry, 37, 71},
        {1, Angles(0, 90, 10), {360}, true, Symmetry::AxisSymmetry, 37, 2},
        {2, Angles(0, 90, 10), Angles(-90, 0, 10), true, Symmetry::SingleSymmetry, 37, 73},
        {3, Angles(-90, 90, 10), Angles(-90, 90, 10), true, Symmetry::NoSymmetry, 37, 73},
        {2, Angles(0, 45, 5), Angles(0, 90, 10), false, {}, 0, 0},
        {1, Angles(0, 120, 10), {0}, false, {}, 0, 0},
        {1, Angles(0, 90, 10), {10, 0}, false, {}, 0, 0},
        {2, Angles(0, 90, 10), {0}, false, {}, 0, 0},
    };
    for (const auto& c : cases) {
        IESFile file;
        file.goniometer = c.goniometer;
        file.vertical = c.vertical;
        file.horizontal = c.horizontal;
        const AutoPtr<IESLightingMode> mode = new IESLightingMode(Write(file));
        ASSERT_EQ(mode->Data() != nullptr, c.loads) << c.goniometer << " " << c.horizontal.size();
        if (c.loads) {
            EXPECT_EQ(mode->Symmetry(), c.symmetry);
            int width = 0, height = 0;
            EXPECT_TRUE(mode->WebTextureSize(width, height));
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        } else {
            // Exactly one message for each refused file, beginning with its full path, so that a
            // user can tell which file was at fault.
            EXPECT_THAT(Messages(),
                        ElementsAre(StartsWith("Load IES file fail. " + ToUtf8(mode->FileName()->Text()) +
                                               " Its angles are not a grid")));
        }
    }
}

TEST_F(IESMode, ConvertsByTheFilesLumensAndMaximum) {
    IESFile file;
    // Two lamps of 500 lumens make 1000 for the file, and its candela peak at 400 where v is 0.
    // Lumens therefore convert by 400 / 1000, whatever the shape between.
    file.lamps = 2;
    file.lumensPerLamp = 500;
    file.candela = [](double v, double) { return 400 - v; };
    AutoPtr<IESLightingMode> mode = new IESLightingMode(Write(file));
    EXPECT_DOUBLE_EQ(mode->GetMaximumIntensity(), 400);
    EXPECT_DOUBLE_EQ(mode->LumensToCandelas(1000), 400);
    EXPECT_DOUBLE_EQ(mode->CandelasToLumens(400), 1000);

    SLightDesc::_LightRaw raw;
    // The web stores the file's candela, so the intensity has to be divided by the file's maximum:
    // 100 / 400 leaves 0.25, and 0.25 times the peak sample is 100 again.
    raw.LightParam3.w = 100;
    SLightDesc description;
    description.raw = &raw;
    mode->SetValues(description);
    EXPECT_FLOAT_EQ(raw.LightParam3.w, 0.25f);
    EXPECT_FALSE(description.webTexture);
    ASSERT_TRUE(mode->GenerateTexture(mDevice));
    // This call also divides w a second time; nothing reads it before it is set anew below.
    mode->SetValues(description);
    EXPECT_EQ(description.webTexture.Get(), mode->GetTextureInstance());
    // A copy and an assignment draw with the web already made, not without one.
    const AutoPtr<IESLightingMode> copy = mode->Clone();
    AutoPtr<IESLightingMode> assigned = new IESLightingMode(Write(file, "assigned.ies"));
    *assigned = *mode;
    for (const IESLightingMode* other : {copy.Get(), assigned.Get()}) {
        // Without this, two null textures would compare equal and the next check would prove
        // nothing.
        ASSERT_NE(mode->GetTextureInstance(), nullptr);
        EXPECT_EQ(other->GetTextureInstance(), mode->GetTextureInstance());
    }

    // Without lumens, -1 or none, the file's candela are absolute.
    for (const double lumens : {-1.0, 0.0}) {
        file.lumensPerLamp = lumens;
        mode = new IESLightingMode(Write(file, lumens < 0 ? "absolute.ies" : "unmeasured.ies"));
        EXPECT_EQ(mode->LumensToCandelas(123), 123) << lumens;
        EXPECT_EQ(mode->CandelasToLumens(123), 123) << lumens;
    }

    // The file has lumens but a maximum of 0, which is a divisor in both conversions and in
    // SetValues. Each must give 0, not infinity or NaN.
    file.candela = [](double, double) { return 0.0; };
    file.lumensPerLamp = 500;
    mode = new IESLightingMode(Write(file, "dark.ies"));
    ASSERT_TRUE(mode->Data());
    EXPECT_EQ(mode->LumensToCandelas(100), 0);
    EXPECT_EQ(mode->CandelasToLumens(100), 0);
    raw.LightParam3.w = 7;
    mode->SetValues(description);
    EXPECT_EQ(raw.LightParam3.w, 0);

    const AutoPtr<IESLightingMode> empty = new IESLightingMode;
    EXPECT_EQ(empty->LumensToCandelas(5), 0);
    EXPECT_EQ(empty->GetMaximumIntensity(), 0);
}

TEST_F(IESMode, LoadsTheSameFileAgain) {
    UString* name = Write(IESFile());
    const AutoPtr<IESLightingMode> mode = new IESLightingMode(name);
    ASSERT_TRUE(mode->Data());
    EXPECT_TRUE(mode->LoadFile(name));
    // Without an argument the mode loads the file it already names.
    EXPECT_TRUE(mode->LoadFile());
    const AutoPtr<IESLightingMode> copy = mode->Clone();
    EXPECT_TRUE(copy->Data());
    // Names are compared by pointer, so the copy has to hold the very same interned string.
    EXPECT_EQ(copy->FileName(), name);
}

TEST_F(IESMode, OrientsTheWebByItsGoniometer) {
    std::mt19937 random(5);
    // A mode without a file is oriented like type C, so it serves as the reference for the other
    // two types below.
    const AutoPtr<IESLightingMode> typeC = new IESLightingMode;
    for (int trial = 0; trial < 20; ++trial) {
        vec3<float> d = RandomDirection(random);
        // The sign of z alternates so that both half spheres are covered in equal number; the
        // length stays 1.
        d.z = trial % 2 ? -std::abs(d.z) : std::abs(d.z);
        // The web's axis, where its vertical angle is 0, goes along the light.
        const vec4<float> axis = typeC->RotationMatrix(d, {0, 0, 1}) * vec4<float>(0, 0, 1, 0);
        EXPECT_NEAR(axis.x, d.x, 1e-5);
        EXPECT_NEAR(axis.y, d.y, 1e-5);
        EXPECT_NEAR(axis.z, d.z, 1e-5);
    }
    IESFile file;
    file.goniometer = 3;
    file.vertical = Angles(-90, 90, 10);
    file.horizontal = Angles(-90, 90, 10);
    const AutoPtr<IESLightingMode> typeA = new IESLightingMode(Write(file));
    const vec3<float> d = RandomDirection(random);
    // Type A turns the web half a turn about its axis.
    const mat4<float> turned = Multiply(typeC->RotationMatrix(d, {}), RotationZ(-std::numbers::pi_v<float>));
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(typeA->RotationMatrix(d, {})[k], turned[k], 1e-5) << k;
    }
    // Type B turns it by its first horizontal angle about the axis, then half a turn about y and about x.
    file.goniometer = 2;
    // The first angle is -60 degrees, that is -pi / 3, which is the turn about z below. A start at
    // 0 would not show whether it is applied.
    file.horizontal = Angles(-60, 90, 10);
    const AutoPtr<IESLightingMode> typeB = new IESLightingMode(Write(file, "typeB.ies"));
    // This float constant hides the double one of the namespace for the rest of the test.
    constexpr float kPi = std::numbers::pi_v<float>;
    // The product leads from the world to the web, with the rightmost factor applied first: undo
    // the type C rotation, then turn about z, y and x. RotationMatrix goes the other way, hence
    // the inverse below.
    const mat4<float> toWeb = Multiply(
        RotationX(-kPi),
        Multiply(RotationY(-kPi), Multiply(RotationZ(-kPi / 3), Inverse(typeC->RotationMatrix(d, {})))));
    const mat4<float> expected = Inverse(toWeb);
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(typeB->RotationMatrix(d, {})[k], expected[k], 1e-5) << k;
    }
}

TEST_F(IESMode, MakesAWebTextureOnceForAFile) {
    IESFile file;
    file.horizontal = Angles(0, 90, 15);
    file.candela = [](double v, double h) { return 100 + v + h; };
    UString* name = Write(file);
    // Drops the calls recorded so far, so that the counts below are those of this test's modes.
    TakeCalls(mDevice);
    const AutoPtr<IESLightingMode> mode = new IESLightingMode(name);
    ASSERT_TRUE(mode->GenerateTexture(mDevice));
    int width, height;
    ASSERT_TRUE(mode->WebTextureSize(width, height));
    ASSERT_TRUE(mode->SimpleTexture());
    EXPECT_EQ(mode->SimpleTexture()->LevelSize(0), vec3<int>(width, height, 1));
    EXPECT_EQ(mode->SampleCount(), width * height);
    EXPECT_EQ(TakeCalls(mDevice, "CreateTexture").size(), 1u);
    // Row j, column i holds the candela of horizontal angle j * 360 / (H - 1), vertical i * 180 / (W - 1).
    const double h = 5 * 360.0 / (height - 1), v = 3 * 180.0 / (width - 1);
    // Horizontal angles from 0 to 90 give double symmetry, hence this sampler. Row and column
    // differ, so a web with its axes swapped would fail.
    EXPECT_FLOAT_EQ(mode->SampleData()[5 * width + 3], mode->Data()->SampleDataDoubleSymmetry(v, h));
    // A copy and an assignment share the samples, and know how many there are.
    const AutoPtr<IESLightingMode> copy = mode->Clone();
    const AutoPtr<IESLightingMode> assigned = new IESLightingMode;
    *assigned = *mode;
    for (const IESLightingMode* m : {copy.Get(), assigned.Get()}) {
        EXPECT_EQ(m->SampleData(), mode->SampleData());
        EXPECT_EQ(m->SampleCount(), width * height);
        EXPECT_EQ(m->SampleFloatCount(), mode->SampleFloatCount());
    }
    // Assigned a mode without samples, it holds none.
    *assigned = *AutoPtr<IESLightingMode>(new IESLightingMode);
    // The counts must be reset with the pointer, or a reader would trust a length that no samples
    // stand behind.
    EXPECT_EQ(std::tuple(assigned->SampleData(), assigned->SampleCount(), assigned->SampleFloatCount()),
              std::tuple(nullptr, 0, std::size_t(0)));

    const AutoPtr<IESLightingMode> other = new IESLightingMode(name);
    ASSERT_TRUE(other->GenerateTexture(mDevice));
    EXPECT_EQ(other->SimpleTexture(), mode->SimpleTexture());
    // Values are compared here, not addresses: the second mode may hold an array of its own, while
    // the texture must be the same object.
    EXPECT_TRUE(
        std::equal(mode->SampleData(), mode->SampleData() + mode->SampleCount(), other->SampleData()));
    EXPECT_THAT(TakeCalls(mDevice, "CreateTexture"), IsEmpty());

    // A file that changes gets a new key, and its own texture.
    std::filesystem::last_write_time(
        ToUtf8(ViewOf(name)), std::filesystem::last_write_time(ToUtf8(ViewOf(name))) + std::chrono::hours(1));
    // The contents are unchanged and only the time has moved by an hour, so it is the time that
    // must make the key differ. The first mode keeps its old key and texture.
    const AutoPtr<IESLightingMode> touched = new IESLightingMode(name);
    EXPECT_NE(touched->TextureKey(), mode->TextureKey());
    ASSERT_TRUE(touched->GenerateTexture(mDevice));
    EXPECT_NE(touched->SimpleTexture(), mode->SimpleTexture());
    EXPECT_EQ(TakeCalls(mDevice, "CreateTexture").size(), 1u);
}

TEST_F(IESMode, ReportsWhyThereIsNoTexture) {
    const AutoPtr<IESLightingMode> empty = new IESLightingMode;
    // Nothing was loaded and so nothing has been reported yet; the message comes from the request
    // for a texture.
    EXPECT_FALSE(empty->GenerateTexture(mDevice));
    EXPECT_THAT(Messages(), ElementsAre("IES data is not ready"));

    // Each failure once, with the file and what failed: at the load, and not again when the texture is
    // asked for of the same file unchanged.
    const KString bad = mFolder.Write("bad.ies", "TILT=NONE\n");
    const AutoPtr<IESLightingMode> unreadable = new IESLightingMode(Intern(bad.View()));
    EXPECT_FALSE(unreadable->Data());
    EXPECT_THAT(Messages(), ElementsAre("Error Reading IES File! " + ToUtf8(bad.View()) + " line 2"));
    EXPECT_FALSE(unreadable->GenerateTexture(mDevice));
    EXPECT_THAT(Messages(), IsEmpty());

    const KString none = mFolder.Path("none.ies");
    const AutoPtr<IESLightingMode> missing = new IESLightingMode(Intern(none.View()));
    EXPECT_THAT(Messages(),
                ElementsAre("Load IES file fail. " + ToUtf8(none.View()) + " There is no such file."));
    EXPECT_FALSE(missing->GenerateTexture(mDevice));
    EXPECT_THAT(Messages(), IsEmpty());
    // A file that has come since is read, and textured.
    mFolder.Write("none.ies", IESFile().Text());
    EXPECT_TRUE(missing->GenerateTexture(mDevice));

    // More vertical angles than the device's widest texture has room for at twice their density.
    IESFile dense;
    const int widest = mDevice->Caps()->TextureSizeLimits(ETextureType::Texture2D).x;
    // For a widest texture of 4096 this makes 1025 steps in 90 degrees, 2050 in 180 and, at twice
    // the density, 4101 columns: just too many.
    dense.vertical = Angles(0, 90, 90.0 / (widest / 4 + 1));
    const AutoPtr<IESLightingMode> crowded = new IESLightingMode(Write(dense));
    ASSERT_TRUE(crowded->Data());
    EXPECT_FALSE(crowded->GenerateTexture(mDevice));
    // Refused by the device's limit, or before it by the web's own where the device allows more.
    int width = 0, height = 0;
    const int tallest = mDevice->Caps()->TextureSizeLimits(ETextureType::Texture2D).y;
    // The condition is evaluated first, so width and height are filled in before the text is put
    // together. Where it is false they are not used.
    const std::string why = crowded->WebTextureSize(width, height)
                                ? "Its web of " + std::to_string(width) + " x " + std::to_string(height) +
                                      " samples is larger than the device's largest texture, " +
                                      std::to_string(widest) + " x " + std::to_string(tallest) + "."
                                : "Its grid is finer than a web may be: at most 4096 samples a side and "
                                  "4194304 in all.";
    EXPECT_THAT(Messages(), ElementsAre("Generate IES web texture fail. " +
                                        ToUtf8(ViewOf(crowded->FileName())) + " " + why));
    EXPECT_FALSE(crowded->SimpleTexture());

    Diag(mDevice).FailCalls("CreateTexture");
    const AutoPtr<IESLightingMode> refused = new IESLightingMode(Write(IESFile(), "refused.ies"));
    EXPECT_FALSE(refused->GenerateTexture(mDevice));
    EXPECT_FALSE(refused->SampleData());
    std::vector<std::string> messages = Messages();
    // Calling back() on an empty vector is undefined, so the test stops here. Only the last
    // message is matched, which leaves room for others before it.
    ASSERT_FALSE(messages.empty());
    EXPECT_THAT(messages.back(),
                testing::MatchesRegex("Generate IES web texture fail\\. .*/refused\\.ies The device did not "
                                      "make its texture of [0-9]+ x [0-9]+ samples\\."));
}

// A file whose time of change cannot be written as text (after the year 9999) gives no key to share its
// texture by: a warning, and no data. Only a file system that keeps such times can hold the file.
TEST_F(IESMode, AFileChangedAfterTheYear9999IsRefusedWithAWarning) {
    std::string folder = "/dev/shm/vyr-test-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer,
    // and the folder has its real name only afterwards.
    if (!mkdtemp(folder.data())) {
        GTEST_SKIP() << "no memory file system";
    }
    const std::string file = folder + "/far.ies";
    // The temporary stream closes at the end of this statement. Were it still open, a later flush
    // would set the time of change again.
    std::ofstream(file) << IESFile().Text();
    const timespec times[2] = {{253402300800, 0}, {253402300800, 0}}; // the first second of the year 10000
    struct stat status {};
    // A file system may accept the call and yet store another time, so the time is read back.
    // Entry 0 is the time of access, entry 1 that of change.
    const bool kept = utimensat(AT_FDCWD, file.c_str(), times, 0) == 0 && stat(file.c_str(), &status) == 0 &&
                      status.st_mtime == times[1].tv_sec;
    // The mode reads the file while it is there. The folder is removed before the skip and the
    // checks, so it goes on either path.
    const AutoPtr<IESLightingMode> far = new IESLightingMode(Intern(ToWide(file)));
    std::filesystem::remove_all(folder);
    if (!kept) {
        GTEST_SKIP() << "the file system keeps no such time";
    }
    EXPECT_FALSE(far->Data());
    EXPECT_THAT(Messages(), ElementsAre("fail to retrieve the time stamp of the file " + file));
}

TEST_F(IESMode, ItemsCompareByProfileAndName) {
    const AutoPtr<IESLightingModeItem> item = new IESLightingModeItem(mDevice);
    ASSERT_TRUE(item->Mode());
    item->Name(VYR_NAME(L"a"));
    const AutoPtr<IESLightingModeItem> copy = new IESLightingModeItem(*item);
    EXPECT_TRUE(copy->ValueEquals(item));
    copy->Name(VYR_NAME(L"b"));
    EXPECT_FALSE(copy->ValueEquals(item));
    EXPECT_FALSE(copy->ValueEquals(nullptr));
    // An assigned item takes the other's profile as well as its name.
    const AutoPtr<IESLightingModeItem> assigned = new IESLightingModeItem(mDevice);
    assigned->Name(VYR_NAME(L"b"));
    // Both are named b by now, so the difference can only come from the profiles: the copy has the
    // first item's, this one its own.
    EXPECT_FALSE(assigned->ValueEquals(copy));
    *assigned = *copy;
    EXPECT_TRUE(assigned->ValueEquals(copy));
    for (const EMemoryScope scope : {EMemoryScope::System, EMemoryScope::All}) {
        // The mode has no file loaded and no samples, so the object itself is all there is to
        // count, and nothing of it is on the device.
        EXPECT_EQ(item->SizeInMemory(scope), sizeof(IESLightingMode));
    }
    EXPECT_EQ(item->SizeInMemory(EMemoryScope::Device), 0u);
    EXPECT_EQ(item->Owner(), &mDevice->Caches().IESLightingModes());
}

} // namespace
} // namespace Vyr::Test
