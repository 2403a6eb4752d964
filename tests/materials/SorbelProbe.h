#pragma once

// What the tests that probe the material's HLSL text share: its numbers as the text writes them, a stretch
// cut from the text, and a probe stage drawn by the driver into a float target.

#include "shaders/SorbelTexts.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"

#include <cstdio>
#include <string>

namespace Vyr::Test {

/// `value` as an HLSL float literal, with a point or an exponent.
inline std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string number = text;
    return number.find_first_of(".e") == std::string::npos ? number + ".0" : number;
}

/// The material's Direct3D 11 text from the line `begin` up to `end`; empty, failing the test, where either
/// is missing.
inline std::string SorbelSection(const std::string& begin, const std::string& end) {
    const std::string text(Devices::kSorbelTexts.direct3D11);
    const std::size_t from = text.find(begin);
    const std::size_t to = text.find(end, from);
    EXPECT_NE(from, std::string::npos) << begin;
    EXPECT_NE(to, std::string::npos) << end;
    return from == std::string::npos || to == std::string::npos ? "" : text.substr(from, to - from);
}

class SorbelProbeTest : public PictureTest {
protected:
    explicit SorbelProbeTest(int width = 32, int height = 32) : PictureTest(width, height) {}

    /// The float picture of `hlsl`'s pixel stage `PS_Probe` under `macros`, drawn over width x height.
    Image DrawProbe(const std::string& hlsl, const std::string& macros, int width, int height) {
        const Objects::AutoPtr<Devices::EffectInstance> instance =
            MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(hlsl, "PS_Probe", macros)));
        const Objects::AutoPtr<Devices::ATarget> target =
            MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, width, height);
        RenderInto({target}, nullptr, [&] { PictureTest::Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }
};

} // namespace Vyr::Test
