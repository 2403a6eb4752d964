// The built-in effects' Direct3D 10 texts, drawn by the OpenGL driver, against the pictures of their GLSL
// texts.

#include "shaders/LineTexts.h"
#include "shaders/SolidTexts.h"
#include "support/HlslOnOpenGL.h"
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/effects/builtin/LineEffect.h"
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
    hlsl = hlsl.substr(0, hlsl.find("TECHNIQUE Main"));
    const HlslOnOpenGL text(hlsl, macros, "VS_Solid", "PS_Solid");
    EXPECT_TRUE(text.Ok()) << text.Log();
    std::string effect = text.Effect();
    const std::regex unnamed(R"(vertexInput_(\w+) : ;)");
    for (std::smatch m; std::regex_search(effect, m, unnamed);) {
        std::smatch declared;
        const std::string member = m[1];
        const std::string source(hlsl);
        const bool found =
            std::regex_search(source, declared, std::regex("\\b" + member + R"(\s*:\s*(\w+))"));
        EXPECT_TRUE(found) << member;
        effect.replace(static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)),
                       "vertexInput_" + member + " : " + (found ? declared[1].str() : "TEXCOORD0") + ";");
    }
    return effect;
}

/// How much of what the effect draws plainly the OpenGL text draws in a row, which keeps each row to its
/// point.
enum class Kept { All, Some, Nothing };

struct HlslCase {
    const char* name;
    Kept kept;
    std::vector<std::string> macros;
    std::function<void(ADrawContext&)> setUp;
};

struct EffectCase {
    const char* name;
    std::string_view text; ///< For Direct3D 10.
    std::function<AutoPtr<EffectInstance>(AVirtualDevice*)> makeInstance;
};

class HlslPicture : public PictureTest {
protected:
    HlslPicture() : PictureTest(kSize, kSize) {}

    /// Each triangle fills half of the picture; each line runs across it.
    AutoPtr<SimpleMesh> Mesh(bool lines) {
        if (!lines) {
            return MeshOf(EPrimitiveType::TriangleStrip,
                          {{Usage::Position, Float3, {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, -1, 0.5f}}});
        }
        std::vector<float> ends;
        for (const float y : {-0.9f, -0.4f, 0.1f, 0.6f}) {
            ends.insert(ends.end(), {-1, y, 0.5f, 1, y + 0.3f, 0.5f});
        }
        return MeshOf(EPrimitiveType::LineList, {{Usage::Position, Float3, ends}});
    }
};

// The text's stages, compiled by glslang and written back in GLSL by spirv-cross, draw the picture of the
// effect's own GLSL text: plainly, with the context's planes (which cut away a part) and with its alpha test
// (which keeps all or nothing).
TEST_F(HlslPicture, TheDirect3D10TextsDrawAsTheOpenGLTexts) {
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    for (int side = 0; side < 8; ++side) {
        planes->Add({std::cos(0.3f + 0.785f * side), std::sin(0.3f + 0.785f * side), 0, 0.7f});
    }
    const auto alphaTest = [](ECompare function) {
        return [function](ADrawContext& context) {
            context.AlphaTestEnabled(true);
            context.AlphaTestReference(0.5f);
            context.AlphaTestFunction(function);
        };
    };
    const HlslCase cases[] = {
        {"plain", Kept::All, {}, [](ADrawContext&) {}},
        {"clipped", Kept::Some, {"CLIPPING"}, [&](ADrawContext& context) { context.ClippingPlanes(planes); }},
        {"alpha test passes", Kept::All, {"ALPHA_TEST"}, alphaTest(ECompare::Greater)},
        {"alpha test fails", Kept::Nothing, {"ALPHA_TEST"}, alphaTest(ECompare::LessEqual)},
    };
    const EffectCase effects[] = {
        {"solid", kSolidTexts.direct3D10,
         [](AVirtualDevice* device) -> AutoPtr<EffectInstance> {
             return NewSolid(device, {{0.2f, 0.4f, 0.6f}, 0.8f});
         }},
        {"line", kLineTexts.direct3D10, [](AVirtualDevice* device) -> AutoPtr<EffectInstance> {
             auto line = NewStockInstance<LineEffectInstance>(device, L"Stock_Line");
             line->Color({0.2f, 0.4f, 0.6f});
             line->Opacity(0.8f);
             return line;
         }}};
    for (const EffectCase& effect : effects) {
        const bool lines = effect.text == kLineTexts.direct3D10;
        const auto mesh = Mesh(lines);
        const mat4<float> world = lines ? mat4<float>() : Scale({2, 3, 1});
        int plain = 0;
        for (const HlslCase& row : cases) {
            SCOPED_TRACE(testing::Message() << effect.name << ", " << row.name);
            mContext->ClippingPlanes(nullptr);
            mContext->AlphaTestEnabled(false);
            mContext->ExtraColorAndAlpha({1, 0.5f, 0, 0.75f});
            row.setUp(*mContext);
            const AutoPtr<EffectInstance> glsl = effect.makeInstance(mDevice);
            const Image expected = Render([&] { Draw(mesh, glsl, world); });
            const int drawn = kSize * kSize - expected.Count(kClear);
            plain = row.kept == Kept::All ? drawn : plain;
            ASSERT_GT(plain, 0);
            ASSERT_EQ(drawn == plain ? Kept::All : drawn == 0 ? Kept::Nothing : Kept::Some, row.kept);

            const AutoPtr<EffectInstance> hlsl = MakeInstance(EffectOf(effect.text, row.macros));
            for (const Activation& value :
                 {Activation{"Float3", "gColor", {0.2f, 0.4f, 0.6f}}, Activation{"Float", "gOpacity", {0.8f}},
                  Activation{"Float", "gDepthPriority", {0}}, Activation{"Float", "gLineWeight", {1}}}) {
                SetActivation(*hlsl, value);
            }
            EXPECT_THAT(Render([&] { Draw(mesh, hlsl, world); }), SamePixels(expected, kOneStep, 1));
        }
    }
}

} // namespace
} // namespace Vyr::Test
