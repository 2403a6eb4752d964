#include "proctex/Functions.h"
#include "support/BlindImageHandler.h"
#include "support/SystemFixture.h"
#include "vyr/proctex/Noise.h"
#include "vyr/proctex/functions/CheckerTexture.h"
#include "vyr/proctex/functions/GradientTexture.h"
#include "vyr/proctex/functions/ImageTexture.h"
#include "vyr/proctex/functions/PatternTexture.h"
#include "vyr/proctex/functions/TileTexture.h"

#include <algorithm>
#include <numbers>

namespace Vyr::Devices {
namespace {

using Test::Grey, Test::IsNear, Test::Make;
using Color = vec4<float>;
using EInterpolation = GradientTexture::EInterpolation;

class PlaneTextureTest : public Test::DeviceTest {
protected:
    /// One evaluation in a run of its own.
    Color At(ATextureFunction* function, float u, float v) {
        function->StartEvaluation({2, 2}, *mDevice);
        const Color color = function->Evaluate({u, v, 0});
        function->EndEvaluation();
        return color;
    }

    static AutoPtr<GradientTexture> BlackToWhite() {
        return Make<GradientTexture>([](auto& t) {
            t.AddFlag(1, {1, 1, 1, 1}, EInterpolation::Linear);
            t.AddFlag(0, {0, 0, 0, 1}, EInterpolation::Linear);
        });
    }
};

TEST_F(PlaneTextureTest, TileableFunctionsRepeatOrEndAtTheUnitSquare) {
    const AutoPtr<ATextureFunction> functions[] = {Make<CheckerTexture>(), BlackToWhite(),
                                                   Make<TileTexture>()};
    for (const auto& function : functions) {
        EXPECT_EQ(At(function, -1.625f, 3.125f), At(function, 0.375f, 0.125f));
        function->RepeatX(false);
        EXPECT_EQ(At(function, 1.0001f, 0.125f), Color());
        EXPECT_NE(At(function, 1, 3.125f), Color());
    }
}

TEST_F(PlaneTextureTest, SoftCheckerIsTheHardOneUnderABoxFilter) {
    const auto hard = Make<CheckerTexture>();
    EXPECT_EQ(hard->Evaluate({0.5f, 0.25f, 0}).x, 1);
    EXPECT_EQ(hard->Evaluate({0.75f, 0.25f, 0}).x, 0);

    // Every edge falls between two samples, so the sum is the exact integral.
    constexpr float kStep = 1 / 32.0f;
    for (const int samples : {4, 22, 50}) {
        const auto soft = Make<CheckerTexture>([&](auto& t) { t.Soften(samples * kStep); });
        for (const vec3<float>& point : {vec3<float>(15, 1, 0) * kStep, vec3<float>(-7, 49, 0) * kStep}) {
            float sum = 0;
            for (int i = 0; i < samples * samples; ++i) {
                const vec2<float> offset = vec2<float>(vec2(i % samples, i / samples)) - (samples - 1) / 2.0f;
                sum += hard->Evaluate(point + vec3(offset * kStep, 0.0f)).x;
            }
            EXPECT_NEAR(soft->Evaluate(point).x, sum / (samples * samples), 1e-5) << samples;
        }
    }
}

TEST_F(PlaneTextureTest, GradientShapesHaveTheirClosedForms) {
    using enum GradientTexture::EType;
    const struct {
        GradientTexture::EType shape;
        float u, v, expected;
    } kCases[] = {
        {Corner, 0.5f, 0.3f, 0.25f},  {Corner, 0.5f, 0, 0.5f},
        {Box, 0.4f, 0.8f, 0.6f},      {Diagonal, 0.7f, 0.2f, std::numbers::sqrt2_v<float> / 2},
        {Mapped, 0.25f, 0.9f, 0.25f}, {Pong, 0.8f, 0.2f, 0.25f},
        {Pong, 0.2f, 0.4f, 0.5f},     {Radial, 0.65f, 0.7f, 0.5f},
        {Spiral, 0, 0.5f, 0.25f},     {Spiral, 1, 0.5f, 0.75f},
        {Spiral, 0.5f, 0.5f, 0.25f},  {Sweep, 0.3f, 0.3f, 0.5f},
        {Tartan, 0.4f, 0.9f, 0.8f},
    };
    const auto gradient = BlackToWhite();
    for (const auto& [shape, u, v, expected] : kCases) {
        gradient->Type(shape);
        EXPECT_NEAR(At(gradient, u, v).x, expected, 1e-6) << static_cast<int>(shape);
    }
}

TEST_F(PlaneTextureTest, GradientBlendsEachSpanInItsOwnWay) {
    using enum GradientTexture::EInterpolation;
    const auto gradient = Make<GradientTexture>([](auto& t) {
        t.Interpolation(PerFlag);
        t.AddFlag(0.9f, Color(6), Linear);
        t.AddFlag(0.1f, Color(1), EaseIn);
        t.AddFlag(0.3f, Color(2), Linear);
        t.AddFlag(0.3f, Color(3), EaseOut); // The later of two flags at one position starts the span.
        t.AddFlag(0.5f, Color(4), EaseInOut);
        t.AddFlag(0.8f, Color(5), Solid);
    });
    const std::pair<float, float> kCases[] = {{0, 1},        {0.2f, 1.35f},    {0.3f, 3},
                                              {0.4f, 3.65f}, {0.55f, 4.1875f}, {0.6f, 4.4f},
                                              {0.89f, 5},    {0.9f, 6},        {1, 6}};
    for (const auto& [u, expected] : kCases) {
        EXPECT_NEAR(At(gradient, u, 0).w, expected, 1e-5) << u;
    }
    gradient->Interpolation(Linear);
    EXPECT_NEAR(At(gradient, 0.85f, 0).w, 5.5f, 1e-5);

    // A lone flag colours everything.
    const auto single = Make<GradientTexture>([](auto& t) { t.AddFlag(0.5f, Color(7), Linear); });
    EXPECT_EQ(At(single, 0.2f, 0), Color(7));
    EXPECT_EQ(At(single, 0.7f, 0), Color(7));
}

TEST_F(PlaneTextureTest, GradientNoiseIsClampedWithRoundedCorners) {
    const auto gradient = BlackToWhite();
    gradient->NoiseAmount(0.5f);
    const float noise = (Noise3({0.53f * 20 + 1, 0.27f * 20 + 1, 0}) + 1) / 2;
    const auto limitedNoise = [&] { return At(gradient, 0.53f, 0.27f).x - 0.53f + 0.5f; };
    EXPECT_NEAR(limitedNoise(), noise, 1e-5);

    gradient->NoiseThreshold(noise + 0.1f, noise + 0.2f);
    EXPECT_NEAR(limitedNoise(), noise + 0.1f, 1e-5);

    // Right at a limit the parabola lies a quarter of the smoothing width, 0.1, inside it.
    gradient->NoiseThresholdSmooth(1);
    gradient->NoiseThreshold(noise - 0.2f, noise);
    EXPECT_NEAR(limitedNoise(), noise - 0.025f, 1e-5);
    // Above the lower limit by half the width: 0.15 past where the parabola begins, (0.15)^2 / (4 * 0.1) over
    // it.
    gradient->NoiseThreshold(noise - 0.05f, noise + 0.15f);
    EXPECT_NEAR(limitedNoise(), noise - 0.05f + 0.05625f, 1e-5);

    // Fractal noise sums four octaves, turbulence their magnitudes.
    for (const bool turbulence : {false, true}) {
        const auto octaves = BlackToWhite();
        octaves->NoiseAmount(0.5f);
        octaves->NoiseType(turbulence ? GradientTexture::ENoiseType::Turbulence
                                      : GradientTexture::ENoiseType::Fractal);
        EXPECT_NEAR(At(octaves, 0.53f, 0.27f).x - 0.53f + 0.5f,
                    (FractalNoise3({0.53f * 20 + 1, 0.27f * 20 + 1, 0}, 4, turbulence) + 1) / 2, 1e-5)
            << turbulence;
    }
}

TEST_F(PlaneTextureTest, TilesHaveTheirFixedShiftsAndShades) {
    const auto tiles = Make<TileTexture>([](auto& t) {
        t.LineShift(0.25f);
        t.RandomShift(0.3f);
        t.RandomSeed(7);
        t.ColorVariance(0.8f);
    });
    EXPECT_NEAR(At(tiles, 0.31f, 0.62f).x, 0.6271f, 2e-4);
    EXPECT_NEAR(At(tiles, -1.42f, 0.37f).x, 0.4297f, 2e-4);
    EXPECT_NEAR(At(tiles, 0.77f, -2.15f).x, 0.3825f, 2e-4);
}

// Four tiles a side with half a percent of grout between them: a tile is whole to within a hundredth of a
// cell of its edge, in both directions.
TEST_F(PlaneTextureTest, TilesAreWholeUpToTheirGrout) {
    const auto tiles = Make<TileTexture>();
    const float cell = 1 / (0.005f + 4);
    const float gap = 0.005f / cell;
    const auto at = [&](float x, float y) { return At(tiles, (1 + x) * cell, y * cell); };
    const Color whole = at(0.5f, 0.5f);
    EXPECT_NE(whole, Color(0, 0, 0, 1));
    // Laid out from the start, also for an evaluation outside a run.
    EXPECT_EQ(Make<TileTexture>()->Evaluate({1.5f * cell, 0.5f * cell, 0}), whole);
    for (const float across : {gap + 0.01f, 0.3f, 1 - gap - 0.01f}) {
        EXPECT_EQ(at(across, 0.5f), whole) << across;
        EXPECT_EQ(at(0.5f, across), whole) << across;
    }
    for (const float grout : {gap - 0.01f, 1 - gap + 0.01f}) {
        EXPECT_EQ(at(grout, 0.5f), Color(0, 0, 0, 1)) << grout;
        EXPECT_EQ(at(0.5f, grout), Color(0, 0, 0, 1)) << grout;
    }
}

// Every other row is shifted by half a tile and the line shift: with no line shift the grout between two
// tiles of a row meets the middle of a tile in the rows above and below.
TEST_F(PlaneTextureTest, OddRowsAreShiftedByHalfATileAndTheLineShift) {
    const float cell = 1 / (0.005f + 4);
    const float gap = 0.005f / cell;
    for (const float shift : {0.0f, 0.25f}) {
        const auto tiles = Make<TileTexture>([&](auto& t) { t.LineShift(shift); });
        for (int row = 0; row < 6; ++row) {
            // Where the grout between the first two tiles lies in this row.
            const float x = 1 + gap / 2 - (row % 2 == 1 ? 0.5f + shift : 0);
            const float v = (row + 0.5f) * cell;
            EXPECT_EQ(At(tiles, x * cell, v), Color(0, 0, 0, 1)) << shift << ", row " << row;
            EXPECT_NE(At(tiles, (x + 0.5f) * cell, v), Color(0, 0, 0, 1)) << shift << ", row " << row;
        }
    }
}

// Which tiles of the first eight rows are holes, a row to a word, at some chances of a hole.
TEST_F(PlaneTextureTest, HolesFallOnTheirFixedTiles) {
    const float cell = 1 / (0.005f + 4);
    const std::pair<int, std::string> cases[] = {{3, ".... .... .... ..oo .... .... .... ..oo "},
                                                 {20, "o..o .... .... .ooo o..o .... .... .ooo "},
                                                 {60, "o.oo o..o .... oooo o.oo o..o .... oooo "}};
    for (const auto& [holes, expected] : cases) {
        const auto tiles = Make<TileTexture>([holes = holes](auto& t) { t.Holes(holes); });
        std::string pattern;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 4; ++column) {
                const bool hole = At(tiles, (column + 0.5f) * cell, (row + 0.5f) * cell) == Color(0, 0, 0, 1);
                pattern += hole ? 'o' : '.';
            }
            pattern += ' ';
        }
        EXPECT_EQ(pattern, expected) << holes;
    }
}

// Edges roughened by more than a cell take a filter as wide as the cell: each tile is blended with its grout.
TEST_F(PlaneTextureTest, TilesRoughenedBeyondACellAreBlendedWithTheirGrout) {
    const auto tiles = Make<TileTexture>([](auto& t) {
        t.EdgeRoughness(1e6f);
        t.FadeVariance(0);
    });
    const float gap = 0.005f * (0.005f + 4);
    const float blended = 0.5f * (1 - 2 * gap) * (1 - 2 * gap);
    const vec2<float> points[] = {{0.13f, 0.21f}, {0.37f, 0.52f}, {0.61f, 0.88f}, {0.92f, 0.07f},
                                  {0.45f, 0.33f}, {0.77f, 0.64f}, {0.08f, 0.96f}, {0.29f, 0.71f}};
    for (const auto [u, v] : points) {
        EXPECT_NEAR(At(tiles, u, v).x, blended, 1e-5) << u << ", " << v;
    }
}

// Edges are roughened by gradient noise of 17 bumps a cell, which is still at its lattice: there the rough
// tiles are the smooth ones, and between them they are not.
TEST_F(PlaneTextureTest, RoughEdgesStayWhereTheirNoiseIsStill) {
    const auto smooth = Make<TileTexture>();
    const auto rough = Make<TileTexture>([](auto& t) { t.EdgeRoughness(100); });
    const float bump = 1 / (0.005f + 4) / 17;
    int moved = 0;
    for (int i = 0; i <= 2 * 17; ++i) {
        for (int j = 0; j <= 17; ++j) {
            const float u = static_cast<float>(i) * bump, v = static_cast<float>(j) * bump;
            ASSERT_NEAR(At(rough, u, v).x, At(smooth, u, v).x, 1e-4) << i << ", " << j;
            moved += At(rough, u + bump / 2, v + bump / 2) != At(smooth, u + bump / 2, v + bump / 2);
        }
    }
    EXPECT_GT(moved, 10);
}

TEST_F(PlaneTextureTest, TileEditsAndHolesMoveTheGrout) {
    const auto tiles = Make<TileTexture>();
    const auto isGrout = [&](float u, float v) { return At(tiles, u, v) == Color(0, 0, 0, 1); };
    EXPECT_FALSE(isGrout(0.125f, 0.125f));
    EXPECT_TRUE(isGrout(0.25f, 0.375f));

    tiles->UseRowEdit(true);
    tiles->ChangeRow(2);
    EXPECT_TRUE(isGrout(0.25f, 0.125f));
    EXPECT_FALSE(isGrout(0.25f, 0.375f));
    EXPECT_TRUE(isGrout(0.5f, 0.375f));

    tiles->HorizontalGap(0);
    EXPECT_FALSE(isGrout(0.25f, 0.125f));
    tiles->Holes(100);
    EXPECT_TRUE(isGrout(0.125f, 0.125f));
}

TEST_F(PlaneTextureTest, PatternsCoverTheirKnownAreas) {
    using std::numbers::pi, std::numbers::sqrt2;
    constexpr double kElement = 1 / 1.2;
    constexpr double kIncircle = (sqrt2 - 1) / 2; // Of the triangles between the diagonal grid's lines.
    const std::pair<PatternTexture::EType, double> kBackgroundAreas[] = {
        {PatternTexture::Bricks, kElement * kElement},
        {PatternTexture::Dots, pi * kElement * kElement / 4},
        {PatternTexture::StaggeredDots, pi * kElement * kElement / 4},
        {PatternTexture::Hexagons, 0.7128}, // A cell with each side moved in by half the gap.
        {PatternTexture::DiagonalGrid, std::pow(1 - 0.1 / kIncircle, 2)},
        {PatternTexture::Crosses, 0.4 * 0.4 + 4 * pi * 0.2 * 0.2 / 2},
        {PatternTexture::Custom, 0.5},
    };
    constexpr int kSamples = 10946, kGoldenStep = 6765; // A Fibonacci lattice, which lines up with no edge.
    for (const auto& [type, area] : kBackgroundAreas) {
        const auto pattern = Make<PatternTexture>([type = type](auto& t) { t.Type(type); });
        double mask = 0;
        for (int i = 0; i < kSamples; ++i) {
            mask +=
                pattern->Evaluate(vec3<float>(vec3(i, i * kGoldenStep % kSamples, 0)) * 2 / kSamples - 1).w;
        }
        EXPECT_NEAR(1 - mask / kSamples, area, 0.005) << type;
    }
}

TEST_F(PlaneTextureTest, PatternEdgesAreHardOrSmoothButAlwaysFinite) {
    const auto bricks = Make<PatternTexture>([](auto& t) { t.Spacing(1); });
    EXPECT_EQ(At(bricks, 0.5f, 0.5f).w, 1); // Even rows are shifted.
    EXPECT_EQ(At(bricks, 0.5f, 1.5f).w, 0);
    EXPECT_TRUE(std::isfinite(At(bricks, 0.25f, 1.25f).w));
    bricks->Smooth(0.1f);
    EXPECT_NEAR(At(bricks, 0.25f, 1.5f).w, 0.5f, 1e-5);
    // Halfway along each ramp, which ends on the element's rim, or on a line's edge.
    const std::tuple<PatternTexture::EType, float, float> kMidRamps[] = {
        {PatternTexture::Dots, 0.5f + 5 / 12.0f - 0.05f, 0.5f},
        {PatternTexture::StaggeredDots, 0.5f, 2 - 5 / 12.0f + 0.05f},
        {PatternTexture::DiagonalGrid, 0.5f, 0.05f},
    };
    const auto smooth = Make<PatternTexture>([](auto& t) { t.Smooth(0.1f); });
    for (const auto& [type, u, v] : kMidRamps) {
        smooth->Type(type);
        EXPECT_NEAR(At(smooth, u, v).w, 0.5f, 1e-5) << type;
    }

    bricks->Type(PatternTexture::Custom);
    bricks->CustomFunction(new ConstantTexture({0.9f, 0, 0.3f, 1}));
    EXPECT_NEAR(At(bricks, 0, 0).w, 0.4f, 1e-6);
    EXPECT_EQ(bricks->SubTextureCount(), 3);
}

TEST_F(PlaneTextureTest, APointOnTheBorderOfTwoCrossesBelongsToTheLeftOne) {
    // Equally far from the centres (0.5, 0) and (1.5, 0.5), and from no third one.
    constexpr vec2<float> kBorder(0.9375f, 0.375f), kLeftCentre(0.5f, 0), kRightCentre(1.5f, 0.5f);
    const auto crosses = Make<PatternTexture>([](auto& t) {
        t.Type(PatternTexture::Crosses);
        t.Smooth(0.25f); // Wide enough that both crosses reach the border, each with its own value.
    });
    const auto near = [&](const vec2<float>& centre) {
        const vec2<float> p = kBorder + (centre - kBorder) * 0.001f;
        return At(crosses, p.x, p.y).w;
    };
    ASSERT_GT(std::abs(near(kLeftCentre) - near(kRightCentre)), 0.1f);
    EXPECT_NEAR(At(crosses, kBorder.x, kBorder.y).w, near(kLeftCentre), 0.005f);
}

/// Loads every file but "missing" as two by two texels with padded rows, whose unused bytes are 0.
class FourTexelHandler : public BlindImageHandler {
public:
    IMemoryWrapper<void>* LoadImage(ImageDescription& description, const KString& file, int, int, int,
                                    EFormat format) override {
        constexpr std::uint32_t kTexels[] = {0xFF0000, 0x00FF00, 0, 0x0000FF, 0x333333, 0};
        if (file == L"missing") {
            return nullptr;
        }
        description = {.width = 2, .height = 2, .format = format, .bytesPerRow = 12};
        auto* block = VyrAllocateArray<std::uint32_t>(std::size(kTexels));
        std::ranges::copy(kTexels, block);
        return new MemoryArrayWrapper<void, std::uint32_t>(block);
    }
};

TEST_F(PlaneTextureTest, ImagesAreOpaqueUprightAndLoadedOnlyForARun) {
    Sys::ImageHandler(new FourTexelHandler);
    const auto image = Make<ImageTexture>([](auto& t) { t.Filename(Intern(L"any")); });
    EXPECT_EQ(At(image, 0, 1), Color(1, 0, 0, 1));
    EXPECT_EQ(At(image, -0.01f, 0.9f), Color(0, 1, 0, 1));
    EXPECT_EQ(At(image, 0, 0), Color(0, 0, 1, 1));
    EXPECT_EQ(image->Evaluate({0, 0, 0}), Color(0, 0, 0, 1));

    image->RGBAmount({10, 2, 0});
    image->Invert(true);
    const auto parent = Make<CheckerTexture>([&](auto& t) { t.Color1(image); });
    EXPECT_THAT(At(parent, 0.75f, 0.25f), IsNear(Color(0, 0.6f, 1, 1), 1e-6));

    image->Filename(Intern(L"missing"));
    EXPECT_EQ(At(image, 0, 0), Color(0, 0, 0, 1));

    // A run without a file has no pixels, whatever a run left unfinished before it had loaded.
    image->Filename(Intern(L"any"));
    image->StartEvaluation({2, 2}, *mDevice);
    image->Filename(nullptr);
    image->StartEvaluation({2, 2}, *mDevice);
    EXPECT_EQ(image->Evaluate({0, 1, 0}), Color(0, 0, 0, 1));
    image->EndEvaluation();
}

/// Loads one texel of sixteen bytes, as the pixel format that a test sets, whatever it was asked for.
class OneTexelHandler : public BlindImageHandler {
public:
    IMemoryWrapper<void>* LoadImage(ImageDescription& description, const KString&, int, int, int,
                                    EFormat) override {
        constexpr float kTexel[] = {0.25f, 0.5f, 0.75f, 0.125f};
        description = {.width = 1, .height = 1, .format = format, .bytesPerRow = sizeof kTexel};
        auto* block = VyrAllocateArray<float>(std::size(kTexel));
        std::ranges::copy(kTexel, block);
        return new MemoryArrayWrapper<void, float>(block);
    }

    EFormat format = EFORMAT_UNKNOWN;
};

TEST_F(PlaneTextureTest, ImagesDecodeTheirChannelsByThePixelFormat) {
    auto* handler = new OneTexelHandler;
    Sys::ImageHandler(handler);
    const auto image = Make<ImageTexture>([](auto& t) { t.Filename(Intern(L"any")); });
    // The first float's bytes are 00 00 80 3E.
    constexpr float k3E = 0x3E / 255.0f, k80 = 0x80 / 255.0f;
    const std::pair<EFormat, Color> kCases[] = {
        {EFORMAT_R8G8B8A8_UNORM, {0, 0, k80, k3E}},
        {EFORMAT_R8G8B8X8, {0, 0, k80, 1}},
        {EFORMAT_B8G8R8A8, {k80, 0, 0, k3E}},
        {EFORMAT_B8G8R8X8, {k80, 0, 0, 1}},
        {EFORMAT_R32G32B32A32_FLOAT, {0.25f, 0.5f, 0.75f, 0.125f}},
        {EFORMAT_A8, {0, 0, 0, 1}}, // Neither four bytes nor sixteen.
    };
    for (const auto& [format, expected] : kCases) {
        handler->format = format;
        EXPECT_EQ(At(image, 0.5f, 0.5f), expected) << format;
    }
    handler->format = EFORMAT_R32G32B32A32_FLOAT;
    image->RepeatX(false);
    EXPECT_EQ(At(image, -0.01f, 0.5f), Color(0, 0, 0, 0)) << "off the picture";
    EXPECT_EQ(At(image, 1, 0.5f), Color(0.25f, 0.5f, 0.75f, 0.125f)) << "its last column";
    handler->format = EFORMAT_R16G16_UNORM;
    EXPECT_EQ(At(image, 0.5f, 0.5f), Color(0, 0, 0, 1));
    EXPECT_THAT(Messages(), testing::ElementsAre("Currently not supported."));
}

} // namespace
} // namespace Vyr::Devices
