// The blends of the multi-draw Sorbel material's Direct3D 11 text, between colours whose alpha is below 1,
// which the pictures' plain colours and solid maps never have: the functions are cut from the text and run
// in a probe stage, one case per pixel. It runs here, beside the other pictures of the library's OpenGL
// device, rather than in the program's own folder, whose pictures drive the driver directly.

#include "materials/HlslLiterals.h"
#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

using V4 = std::array<double, 4>;

/// The text from the line that begins with `first` up to the one that begins with `end`.
std::string Cut(const std::string& text, const std::string& first, const std::string& end) {
    const std::size_t begin = text.find(first), stop = text.find(end, begin);
    EXPECT_NE(begin, std::string::npos) << first;
    EXPECT_NE(stop, std::string::npos) << end;
    return begin == std::string::npos || stop == std::string::npos ? "" : text.substr(begin, stop - begin);
}

using MultiDrawSorbelBlends = PictureTest;

// Blend mixes two colours by its method, where the second brings its alpha: a product, the first's red by
// the alpha, blends by the alpha and the factor or by the alpha squared, a grey blend by the factor, a
// product with the alphas, the first with the alphas multiplied, and the tint; others keep the first.
// Blend1 takes a single value by the alpha or towards the second's average.
TEST_F(MultiDrawSorbelBlends, EachMethodMixesByTheAlphaOfTheSecondColour) {
    const V4 c0 = {0.25, 0.75, 0.5, 0.8}, c1 = {0.625, 0.375, 0.875, 0.6};
    const double f = 0.25, v = 0.4;
    const auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    const double average = (c1[0] + c1[1] + c1[2]) / 3, grey = mix(c0[0], average, f);
    V4 tint{0, 0, 0, c0[3]};
    for (std::size_t i = 0; i < 3; ++i) {
        const double overlay = c0[i] < 0.5 ? 2 * c0[i] * c1[i] : 1 - 2 * (1 - c0[i]) * (1 - c1[i]);
        const double mixed = mix(c0[i], overlay, 0.5);
        tint[i] = mix(mixed, c1[i] * mixed, 0.5);
    }
    const auto each = [&](auto channel) { return V4{channel(0), channel(1), channel(2), c0[3]}; };
    const double redByAlpha = c0[0] * c1[3];
    const V4 blends[] = {
        c0,
        each([&](std::size_t i) { return c0[i] * c1[i]; }),
        {redByAlpha, redByAlpha, redByAlpha, redByAlpha},
        each([&](std::size_t i) { return mix(c0[i], c1[i], c1[3] * f); }),
        each([&](std::size_t i) { return mix(c0[i], c1[i], c1[3] * c1[3]); }),
        {grey, grey, grey, grey},
        {c0[0] * c1[0], c0[1] * c1[1], c0[2] * c1[2], c0[3] * c1[3]},
        {c0[0], c0[1], c0[2], c0[3] * c1[3]},
        tint,
        c0,
    };
    struct Case {
        std::string expression;
        V4 expected;
    };
    std::vector<Case> cases;
    for (int method = 0; method < 10; ++method) {
        cases.push_back({"Blend(" + Float4(c0) + ", " + Float4(c1) + ", " + Number(f) + ", " +
                             std::to_string(method) + ")",
                         blends[method]});
    }
    for (const auto& [method, value] : {std::pair{0, v}, {2, v * c1[3]}, {5, mix(v, average, f)}, {7, v}}) {
        cases.push_back({"Blend1(" + Number(v) + ", " + Float4(c1) + ", " + Number(f) + ", " +
                             std::to_string(method) + ").xxxx",
                         {value, value, value, value}});
    }

    const std::string text(kMultiDrawSorbelMaterialTexts.direct3D11);
    std::string probe = Cut(text, "float Average(float3 c) {", "// Textures are chosen") +
                        Cut(text, "float3 Tint(float3 s, float3 t) {", "// The lobes,") +
                        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
                        "    int row = int(position.x);\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        probe += "    if (row == " + std::to_string(i) + ") return " + cases[i].expression + ";\n";
    }
    probe += "    return float4(-5.0, -5.0, -5.0, -5.0);\n}\n";
    const AutoPtr<EffectInstance> instance =
        MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(probe, "PS_Probe")));
    const int count = static_cast<int>(cases.size());
    const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, count, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(pixels.At(i, 0)[c],
                        cases[static_cast<std::size_t>(i)].expected[static_cast<std::size_t>(c)], 1e-6)
                << cases[static_cast<std::size_t>(i)].expression << ", component " << c;
        }
    }
}

} // namespace
} // namespace Vyr::Test
