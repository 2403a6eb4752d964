// The solid effect's Direct3D 10 text, drawn by the OpenGL driver, against the picture of its GLSL text.

#include "shaders/SolidTexts.h"
#include "support/HlslOnOpenGL.h"
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/objects/math/Plane.h"

#include <cmath>
#include <regex>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Usage = EVertexFieldUsage;
using enum EVertexFieldType;

constexpr int kSize = 32;

/// The effect that the text's vertex and pixel stages make, with the semantics of the vertex inputs, which
/// the stages take as members of `vertexInput`, filled in from the text.
std::string EffectOf(std::string_view hlsl, const std::vector<std::string>& macros) {
    // Cuts off the techniques, which the stages do not need. If the marker is absent, `find` gives
    // npos and the whole text is kept.
    hlsl = hlsl.substr(0, hlsl.find("TECHNIQUE Main"));
    const HlslOnOpenGL text(hlsl, macros, "VS_Solid", "PS_Solid");
    EXPECT_TRUE(text.Ok()) << text.Log();
    std::string effect = text.Effect();
    // The converted effect lists its vertex inputs without semantics, as `vertexInput_Name : ;`, a
    // form that the replacement below no longer matches.
    const std::regex unnamed(R"(vertexInput_(\w+) : ;)");
    // Searches from the start again after each replacement, because changing the string
    // invalidates the iterators in `m`. The loop ends since each round removes one match.
    for (std::smatch m; std::regex_search(effect, m, unnamed);) {
        std::smatch declared;
        const std::string member = m[1];
        // `declared` points into this string, so it has to be a named object that lives as long as
        // the match.
        const std::string source(hlsl);
        const bool found =
            std::regex_search(source, declared, std::regex("\\b" + member + R"(\s*:\s*(\w+))"));
        EXPECT_TRUE(found) << member;
        // The fallback TEXCOORD0 is needed even though the test has failed by then: left unfilled,
        // the same input would be found again and the loop would not end.
        effect.replace(static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)),
                       "vertexInput_" + member + " : " + (found ? declared[1].str() : "TEXCOORD0") + ";");
    }
    return effect;
}

enum class Covered { Whole, Part, Nothing };

// One feature, set up twice: `setUp` switches it on for the solid effect, whose picture is the
// reference, and `macros` compiles the same feature into the Direct3D text. The two must stay in
// step.
struct HlslCase {
    const char* name;
    Covered covered; ///< How much of the picture the OpenGL text draws, which keeps each row to its point.
    std::vector<std::string> macros;
    std::function<void(ADrawContext&, SolidEffectInstance&)> setUp;
    std::vector<Activation> values; ///< Besides the colour and the opacity.
};

class SolidHlslPicture : public PictureTest {
protected:
    SolidHlslPicture() : PictureTest(kSize, kSize) {}

    AutoPtr<SimpleMesh> Quad() {
        return MeshOf(EPrimitiveType::TriangleStrip,
                      {{Usage::Position, Float3, {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, -1, 0.5f}},
                       {Usage::Color, Float4, {1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 1, 1, 1, 1, 0.25f}}});
    }
};

TEST_F(SolidHlslPicture, TheDirect3D10TextDrawsAsTheOpenGLText) {
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    // Eight planes at steps of 0.785, about an eighth of a turn, stand 0.7 from the middle and
    // form an octagon. The start at 0.3 keeps its sides off the pixel grid's axes.
    for (int side = 0; side < 8; ++side) {
        planes->Add({std::cos(0.3f + 0.785f * side), std::sin(0.3f + 0.785f * side), 0, 0.7f});
    }
    // The drawn alpha is 0.8 * 0.75 = 0.6, the opacity times the context's alpha. Against the
    // reference 0.5, Greater therefore keeps the whole picture and LessEqual nothing.
    const auto alphaTest = [](ECompare function) {
        return [function](ADrawContext& context, SolidEffectInstance&) {
            context.AlphaTestEnabled(true);
            context.AlphaTestReference(0.5f);
            context.AlphaTestFunction(function);
        };
    };
    const HlslCase cases[] = {
        {"plain", Covered::Whole, {}, [](ADrawContext&, SolidEffectInstance&) {}, {}},
        {"clipped",
         Covered::Part,
         {"CLIPPING"},
         [&](ADrawContext& context, SolidEffectInstance&) { context.ClippingPlanes(planes); },
         {}},
        {"alpha test passes", Covered::Whole, {"ALPHA_TEST"}, alphaTest(ECompare::Greater), {}},
        {"alpha test fails", Covered::Nothing, {"ALPHA_TEST"}, alphaTest(ECompare::LessEqual), {}},
    };
    for (const HlslCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one context, so what an earlier row switched on must be switched off
        // before this row's set-up.
        mContext->ClippingPlanes(nullptr);
        mContext->AlphaTestEnabled(false);
        const AutoPtr<SolidEffectInstance> solid = NewSolid(mDevice, {{0.2f, 0.4f, 0.6f}, 0.8f});
        mContext->ExtraColorAndAlpha({1, 0.5f, 0, 0.75f});
        row.setUp(*mContext, *solid);
        const auto quad = Quad();
        // The scale makes world positions differ from the mesh's own, so clipping in the wrong
        // space would move the octagon's sides.
        const Image expected = Render([&] { Draw(quad, solid, Scale({2, 3, 1})); });
        const int clear = expected.Count(kClear);
        // Proves that the feature took effect in the reference. Two pictures that both ignored the
        // clipping would otherwise agree and pass.
        ASSERT_EQ(clear == 0               ? Covered::Whole
                  : clear == kSize * kSize ? Covered::Nothing
                                           : Covered::Part,
                  row.covered);

        const AutoPtr<EffectInstance> hlsl = MakeInstance(EffectOf(kSolidTexts.direct3D10, row.macros));
        // This instance is no SolidEffectInstance with setters, so the values are sent by name.
        // They have to repeat the colour and the opacity given to NewSolid above.
        std::vector<Activation> values = {{"Float3", "gColor", {0.2f, 0.4f, 0.6f}},
                                          {"Float", "gOpacity", {0.8f}},
                                          {"Float", "gDepthPriority", {0}}};
        values.insert(values.end(), row.values.begin(), row.values.end());
        for (const Activation& value : values) {
            SetActivation(*hlsl, value);
        }
        EXPECT_THAT(Render([&] { Draw(quad, hlsl, Scale({2, 3, 1})); }), SamePixels(expected, kOneStep, 1));
    }
}

} // namespace
} // namespace Vyr::Test
