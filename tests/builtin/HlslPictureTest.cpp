// The built-in effects' Direct3D 10 texts, drawn by the OpenGL driver, against the pictures of their GLSL
// texts.

#include "shaders/DepthMapTexts.h"
#include "shaders/GoochTexts.h"
#include "shaders/GradientTexts.h"
#include "shaders/HatchTexts.h"
#include "shaders/LineTexts.h"
#include "shaders/SilhouetteTexts.h"
#include "shaders/SolidTexts.h"
#include "shaders/SymbolSetTexts.h"
#include "shaders/ZebraTexts.h"
#include "support/HlslOnOpenGL.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"
#include "support/StockEffects.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/builtin/DepthMapEffect.h"
#include "vyr/effects/builtin/GoochEffect.h"
#include "vyr/effects/builtin/GradientEffect.h"
#include "vyr/effects/builtin/LineEffect.h"
#include "vyr/effects/builtin/ZebraEffect.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/DeviceNames.h"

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
std::string EffectOf(std::string_view hlsl, const std::vector<std::string>& macros,
                     const char* vertexEntry = "VS_Solid", const char* pixelEntry = "PS_Solid") {
    hlsl = hlsl.substr(0, hlsl.find("TECHNIQUE Main"));
    const HlslOnOpenGL text(hlsl, macros, vertexEntry, pixelEntry);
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

    /// The macros of the variant that one draw of the instance makes on a device that claims Direct3D 10, and
    /// the values of its own parameters that the draw sends; those of system semantics the drawing device
    /// sets itself.
    static std::pair<std::vector<std::string>, std::vector<Activation>> RecordDirect3D10(
        const wchar_t* stock, const std::function<void(EffectInstance&, ADrawContext&)>& configure) {
        DiagnosticSetup setup{.className = DeviceNames::Dx10()};
        const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
        const AutoPtr<EffectInstance> instance = NewStockInstance<EffectInstance>(device, stock);
        const AutoPtr<ADrawContext> context = new ADrawContext(device);
        context->ViewMatrix(nullptr);
        context->ProjMatrix(nullptr);
        configure(*instance, *context);
        TakeCalls(device);
        DrawManager::DrawEffectPasses(*context, *instance, AutoPtr<SimpleMesh>(new SimpleMesh));
        std::pair<std::vector<std::string>, std::vector<Activation>> recorded;
        for (const std::string& call : TakeCalls(device)) {
            if (call.starts_with("NewFXEffect(")) {
                static const std::regex macro(R"(, (\w+))");
                for (auto m = std::sregex_iterator(call.begin(), call.end(), macro);
                     m != std::sregex_iterator(); ++m) {
                    recorded.first.push_back((*m)[1]);
                }
            } else if (std::optional<Activation> value = ParseActivation(call)) {
                recorded.second.push_back(*value);
            }
        }
        return recorded;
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
        {"linked list", Kept::All, {"LINKED_LIST_OIT"}, [](ADrawContext&) {}},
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

bool HasSystemSemantic(const EffectInstance& instance, const std::string& name) {
    const auto& parameters = instance.Values().Parameters();
    const int index = parameters.IndexOfName(Intern(ToWide(name)));
    const AParameter* parameter = index >= 0 ? parameters[index] : nullptr;
    if (!parameter || !parameter->Semantic()) {
        return false;
    }
    std::wstring semantic(parameter->Semantic()->View());
    std::ranges::transform(semantic, semantic.begin(), [](wchar_t c) { return std::towlower(c); });
    return Sys::ShaderParameters().Find(Intern(semantic)) != nullptr;
}

// The surface effects' Direct3D 10 texts, given the macros and the values that each effect sends a Direct3D
// 10 device, draw the pictures of their GLSL texts: the stages and declarations that only HLSL has are the
// ones that this sees.
TEST_F(HlslPicture, TheSurfaceEffectsDirect3D10TextsDrawAsTheirOpenGLTexts) {
    using Configure = std::function<void(EffectInstance&, ADrawContext&)>;
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    planes->Add({0.6f, 0.8f, 0, 0.1f});
    const auto clipped = [&](ADrawContext& context) { context.ClippingPlanes(planes); };
    const struct {
        const char* name;
        const wchar_t* stock;
        std::string_view text;
        const char *vertex, *pixel;
        Configure configure;
        bool onlyHlslIsClipped = false;
    } cases[] = {
        {"Gooch", L"Stock_Gooch", kGoochTexts.direct3D10, "VS_Gooch", "PS_Gooch",
         [](EffectInstance& instance, ADrawContext&) {
             auto& gooch = static_cast<GoochEffectInstance&>(instance);
             gooch.LightDirection({-2, -1, 4});
             gooch.BaseColor({0.8f, 0.2f, 0.5f});
             gooch.Opacity(0.6f);
         }},
        {"Gooch with vertex colours, clipped", L"Stock_Gooch", kGoochTexts.direct3D10, "VS_Gooch", "PS_Gooch",
         [&](EffectInstance& instance, ADrawContext& context) {
             auto& gooch = static_cast<GoochEffectInstance&>(instance);
             gooch.LightDirection({1, -1, 0.5f});
             gooch.VertexColorSource(GoochEffect::ColorSource::VertexColors);
             gooch.VertexColorAlphaFlag(true);
             clipped(context);
         }},
        {"zebra", L"Stock_Zebra", kZebraTexts.direct3D10, "VS_Zebra", "PS_Zebra",
         [](EffectInstance& instance, ADrawContext&) {
             auto& zebra = static_cast<ZebraEffectInstance&>(instance);
             zebra.ZebraEffectType(ZebraEffect::_ZebraEffectType::StripeTunnelReflection);
             zebra.StripeDensity(3);
             zebra.StripeColor0({0.1f, 0.2f, 1});
         }},
        {"zebra, clipped", L"Stock_Zebra", kZebraTexts.direct3D10, "VS_Zebra", "PS_Zebra",
         [&](EffectInstance& instance, ADrawContext& context) {
             static_cast<ZebraEffectInstance&>(instance).StripeDensity(2);
             clipped(context);
         },
         true},
        {"gradient", L"Stock_Gradient", kGradientTexts.direct3D10, "VS_Gradient", "PS_Gradient",
         [&](EffectInstance& instance, ADrawContext& context) {
             auto& gradient = static_cast<GradientEffectInstance&>(instance);
             gradient.Type(GradientEffect::GradientType::SPHERICAL);
             gradient.Color1({1, 0.2f, 0, 0.9f});
             gradient.Color2({0, 0.6f, 1, 0.3f});
             clipped(context);
         }},
        {"gradient, alpha tested", L"Stock_Gradient", kGradientTexts.direct3D10, "VS_Gradient", "PS_Gradient",
         [&](EffectInstance& instance, ADrawContext& context) {
             static_cast<GradientEffectInstance&>(instance).Color2({1, 1, 1, 0});
             context.AlphaTestEnabled(true);
             context.AlphaTestFunction(ECompare::Greater);
             context.AlphaTestReference(0.45f);
         }},
        {"depth map", L"Stock_DepthMap", kDepthMapTexts.direct3D10, "VS_DepthMap", "PS_DepthMap",
         [&](EffectInstance& instance, ADrawContext& context) {
             auto& map = static_cast<DepthMapEffectInstance&>(instance);
             map.Type(DepthMapEffect::Type::Linear);
             map.Range({0.2f, 0.8f});
             map.ConstantBias(0.05f);
             clipped(context);
         }},
    };
    // Normals, colours and texture coordinates that differ at each corner.
    const auto mesh =
        MeshOf(EPrimitiveType::TriangleStrip,
               {{Usage::Position, Float3, {-1, 1, 0.3f, 1, 1, 0.5f, -1, -1, 0.5f, 1, -1, 0.7f}},
                {Usage::Normal, Float3, {0.3f, 0.2f, -1, -0.4f, 0.3f, -1, 0.2f, -0.5f, -1, -0.1f, -0.2f, -1}},
                {Usage::Color,
                 Float4,
                 {0.9f, 0.3f, 0.6f, 0.25f, 0.1f, 0.8f, 0.4f, 1, 0.5f, 0.5f, 0, 0.5f, 1, 1, 1, 1}},
                {Usage::TexCoord, Float2, {0, 0, 1, 0, 0, 1, 1, 1}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mContext->ClippingPlanes(nullptr);
        mContext->AlphaTestEnabled(false);
        const AutoPtr<EffectInstance> glsl = NewStockInstance<EffectInstance>(mDevice, c.stock);
        c.configure(*glsl, *mContext);
        const Image plain = Render([&] { Draw(mesh, glsl); });
        ASSERT_LT(plain.Count(kClear), kSize * kSize);
        const Image expected = Image(kSize, kSize, [&](int x, int y) {
            const float planeDistance =
                0.6f * ((2.0f * x + 1) / kSize - 1) + 0.8f * (1 - (2.0f * y + 1) / kSize) + 0.1f;
            return c.onlyHlslIsClipped && planeDistance < 0 ? kClear : plain.At(x, y);
        });

        const auto [macros, values] = RecordDirect3D10(c.stock, c.configure);
        // Without the techniques, which only the effect reader takes.
        const std::string stages = std::regex_replace(
            std::string(c.text),
            std::regex(R"(\btechnique(10|11)?\s+\w+\s*\{([^{}]|\{[^{}]*\})*\})", std::regex::icase), "");
        // The pixel stage takes the varyings themselves, which the vertex stage writes as its output's first
        // member.
        const AutoPtr<EffectInstance> hlsl = MakeInstance(std::regex_replace(
            EffectOf(stages, macros, c.vertex, c.pixel), std::regex(R"(\bvaryings_)"), "v_varyings_"));
        for (const Activation& value : values) {
            if (!HasSystemSemantic(*hlsl, value.name)) {
                SetActivation(*hlsl, value);
            }
        }
        EXPECT_THAT(Render([&] { Draw(mesh, hlsl); }), SamePixels(expected, kOneStep, kSize));
    }
}

// A cascaded depth map draws each triangle into four viewports: the vertex of cascade c goes to viewport c,
// through that cascade's view-projection and view, with its range.
TEST_F(HlslPicture, ACascadeVertexTakesItsCascadesViewportMatricesAndRange) {
    std::string text(kDepthMapTexts.direct3D10);
    text.resize(text.find("TECHNIQUE TECHNIQUE_NAME"));
    // The cascades' values, which a probe cannot upload into arrays: cascade c moves x by c + 1, scales the
    // view's z by c + 2, and has the range (c, 10 c).
    const auto replace = [&](const std::string& declaration, const std::string& constant) {
        const std::size_t at = text.find(declaration);
        ASSERT_NE(at, std::string::npos) << declaration;
        text.replace(at, declaration.size(), constant);
    };
    std::string projections, views, ranges;
    for (int c = 0; c < 4; ++c) {
        const std::string n = std::to_string(c);
        projections += (c ? ", " : "") + std::string("float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, ") +
                       std::to_string(c + 1) + ", 0, 0, 1)";
        views += (c ? ", " : "") + std::string("float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, ") +
                 std::to_string(c + 2) + ", 0, 0, 0, 0, 1)";
        ranges += (c ? ", " : "") + std::string("float2(") + n + ", " + std::to_string(10 * c) + ")";
    }
    ASSERT_NO_FATAL_FAILURE(
        replace("float4x4 gViewProjections[CASCADE_COUNT] : ViewProjection4;",
                "static const float4x4 gViewProjections[CASCADE_COUNT] = {" + projections + "};"));
    ASSERT_NO_FATAL_FAILURE(replace("float4x4 gViews[CASCADE_COUNT] : View4;",
                                    "static const float4x4 gViews[CASCADE_COUNT] = {" + views + "};"));
    ASSERT_NO_FATAL_FAILURE(replace("float2 gRanges[CASCADE_COUNT] : Ranges;",
                                    "static const float2 gRanges[CASCADE_COUNT] = {" + ranges + "};"));
    ASSERT_NO_FATAL_FAILURE(replace("UNIFORM float gProjectionZSense : ProjectionZSense = 1.0;",
                                    "static const float gProjectionZSense = -1.0;"));
    const std::string probe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    WorldVertex world;
    world.position = float4(1.0, 2.0, 3.0, 1.0);
    CascadeVertex v = InCascade(world, uint(position.x));
    if (position.y < 1.0) return float4(float(v.viewport), v.position.x, v.varyings.viewDepth, v.varyings.range.y);
    return float4(v.varyings.clipPosition.x, v.varyings.range.x, v.position.w, 0.0);
}
)";
    const AutoPtr<EffectInstance> instance = MakeInstance(
        PixelProbeEffect(HlslProbeAsGlsl(text + probe, "PS_Probe", "-DCSMMV -DLINEAR -DNO_CLIP")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 4, 2);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        // The target keeps its rows bottom up.
        EXPECT_THAT(pixels.At(c, 1), IsColor(Color(float(c), float(c + 2), -3.0f * (c + 2), 10.0f * c)));
        EXPECT_THAT(pixels.At(c, 0), IsColor(Color(float(c + 2), float(c), 1, 0)));
    }
}

// A radial cascade vertex carries its offset from the camera, whose length the pixel stage takes.
TEST_F(HlslPicture, ARadialCascadeVertexCarriesItsOffsetFromTheCamera) {
    std::string text(kDepthMapTexts.direct3D10);
    text.resize(text.find("TECHNIQUE TECHNIQUE_NAME"));
    const std::string camera = "UNIFORM float3 gWorldCameraPosition : WorldCameraPosition;";
    ASSERT_NE(text.find(camera), std::string::npos);
    text.replace(text.find(camera), camera.size(),
                 "static const float3 gWorldCameraPosition = float3(0.5, 1.0, -2.0);");
    const std::string probe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    WorldVertex world;
    world.position = float4(1.0, 2.0, 3.0, 1.0);
    return float4(InCascade(world, 1u).varyings.fromCamera, 1.0);
}
)";
    const AutoPtr<EffectInstance> instance = MakeInstance(
        PixelProbeEffect(HlslProbeAsGlsl(text + probe, "PS_Probe", "-DCSMMV -DRADIAL -DNO_CLIP")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 1, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    EXPECT_THAT(ReadBack(target).At(0, 0), IsColor(Color(0.5f, 1, 5, 1)));
}

// Direct3D 9 clips a draw by its clip position, so the stages of a clipped draw that is layered by draw order
// carry its depth to the pixel and write it there.
TEST_F(HlslPicture, AClippedDirect3D9DrawInDrawOrderWritesItsDepthPerPixel) {
    const struct {
        std::string_view text;
        const char *end, *stages;
    } effects[] = {{kGradientTexts.direct3D9, "// The technique TECHNIQUE_NAME", R"(
    VertexInput input;
    input.inPosition = float3(0.0, 0.0, 0.5);
    input.inUV = float2(0.0, 0.0);
    input.inDrawOrder = 0.5;
    Varyings v = VS_Gradient(input).varyings;
    PixelOutput pixel = PS_Gradient(v);)"},
                   {kSolidTexts.direct3D9, "technique Main", R"(
    SurfacePoint p = EmptySurfacePoint();
    p.drawOrder = 0.5;
    Varyings v = Project(p);
    PixelOutput pixel = PS_Solid(v);)"},
                   {kLineTexts.direct3D9, "technique Main", R"(
    LinePoint p;
    p.position = float4(0.0, 0.0, 0.5, 1.0);
    p.color = float4(1.0, 1.0, 1.0, 1.0);
    p.uv = float2(0.0, 0.0);
    p.antialiasData = float3(0.0, 0.0, 0.0);
    p.extrusion = float3(0.0, 0.0, 0.0);
    p.drawOrder = 0.5;
    Varyings v = Project(p);
    PixelOutput pixel = PS_Solid(v);)"}};
    for (const auto& [whole, end, stages] : effects) {
        std::string text(whole);
        SCOPED_TRACE(text.substr(0, 40));
        text.resize(text.find(end));
        const std::string order = "UNIFORM float gDrawOrderZ : DrawOrderZ = 1.0;";
        ASSERT_NE(text.find(order), std::string::npos);
        text.replace(text.find(order), order.size(), "static const float gDrawOrderZ = 0.75;");
        const std::string probe =
            std::string("float4 PS_Probe(float4 position : SV_Position) : SV_Target {") + stages +
            "\n    return float4(v.depth, pixel.depth, 0.0, 1.0);\n}\n";
        const AutoPtr<EffectInstance> instance = MakeInstance(PixelProbeEffect(
            HlslProbeAsGlsl(text + probe, "PS_Probe",
                            "--hlsl-dx9-compatible -DPOSITION=SV_Position -DDRAW_ORDER_Z -DCLIPPING")));
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 1, 1);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        EXPECT_THAT(ReadBack(target).At(0, 0), IsColor(Color(0.25f, 0.25f, 0, 1)));
    }
}

// Direct3D 9's hatch pixel stage finds its pixel from the clip position, so it must divide by w: a point
// whose clip position is scaled lands where it did, on a line when it lies on one and between lines
// otherwise.
TEST_F(HlslPicture, TheDirect3D9HatchFindsItsPixelFromTheClipPositionDividedByW) {
    std::string text(kHatchTexts.direct3D9);
    const std::string technique = "technique Main {\n    pass P0 {\n        VertexShader = compile vs_2_0";
    const std::size_t at = text.find(technique);
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find("}\n}\n", at) + 4 - at);
    // The probe has no uniforms of its own: the hatch's defaults and a 40 by 40 viewport stand in for them.
    text = std::regex_replace(text, std::regex(R"(UNIFORM (float\d?) (g\w+) : \w+ = ([^;]+);)"),
                              "static const $1 $2 = $3;");
    const std::string viewport = "UNIFORM float2 gViewportPixelSize : ViewportPixelSize;";
    ASSERT_NE(text.find(viewport), std::string::npos);
    text.replace(text.find(viewport), viewport.size(),
                 "static const float2 gViewportPixelSize = float2(40.0, 40.0);");
    // With slope 1 and period 10, (0, 0.05) in normalised coordinates lies on a line, whose colour is black;
    // (0, 0.3) lies half a period away, in the yellow tint.
    const std::string probe = R"(
float HatchRed(float2 ndc, float w) {
    Varyings v;
    v.clipPosition = float4(ndc * w, 0.5 * w, w);
    v.diffuseColor = float3(0.0, 0.0, 0.0);
    v.specularColor = float3(0.0, 0.0, 0.0);
    return PS_Hatch(v).r;
}
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    return float4(HatchRed(float2(0.0, 0.05), 1.0), HatchRed(float2(0.0, 0.05), 4.0),
                  HatchRed(float2(0.0, 0.3), 1.0), HatchRed(float2(0.0, 0.3), 4.0));
}
)";
    const AutoPtr<EffectInstance> instance =
        MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text + probe, "PS_Probe", "--hlsl-dx9-compatible")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 1, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    // Red on the line and in the tint, each at w = 1 and w = 4.
    const Color red = ReadBack(target).At(0, 0);
    EXPECT_LT(red.x, 0.5f);
    EXPECT_FLOAT_EQ(red.y, red.x);
    EXPECT_FLOAT_EQ(red.z, 1.0f);
    EXPECT_FLOAT_EQ(red.w, 1.0f);
}

// The Direct3D symbol vertex stage hands each symbol's colour and texture place on to the pixel.
TEST_F(HlslPicture, TheDirect3DSymbolVertexKeepsItsColourAndPlaceInTheTexture) {
    std::string text(kSymbolSetTexts.direct3D10);
    ASSERT_NE(text.find("technique10 Main"), std::string::npos);
    text.resize(text.find("technique10 Main"));
    const std::string probe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    VertexInput input;
    input.inAnchor = float3(0.0, 0.0, 0.0);
    input.inColor = float4(0.2, 0.4, 0.6, 0.8);
    input.inOffset = float2(0.0, 0.0);
    input.inUV = float2(0.25, 0.75);
    RasterVertex vertex = VS_Symbol(input);
    return float4(vertex.color.xz, vertex.uv);
}
)";
    const AutoPtr<EffectInstance> instance =
        MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text + probe, "PS_Probe")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 1, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    EXPECT_THAT(ReadBack(target).At(0, 0), IsColor(Color(0.2f, 0.6f, 0.25f, 0.75f)));
}

/// `text` with the stream of its geometry stage replaced by one of the probe's own, which counts the vertices
/// and strips that it is given and sums each vertex's `weight` times its place in the stream. The stream is
/// declared before the first `before`.
std::string WithCountingStream(std::string text, const std::string& stream, const std::string& vertex,
                               const std::string& weight, const std::string& before = "[maxvertexcount") {
    text = std::regex_replace(text, std::regex(stream), "CountingStream");
    text = std::regex_replace(text, std::regex(R"(stream\.Append\()"), "Append(stream, ");
    text = std::regex_replace(text, std::regex(R"(stream\.RestartStrip\(\))"), "RestartStrip(stream)");
    const std::string counter = R"(
struct CountingStream {
    uint appended, strips;
    float places;
};
void Append(inout CountingStream stream, )" +
                                vertex + R"( v) {
    stream.appended += 1;
    stream.places += stream.appended * ()" +
                                weight + R"();
}
void RestartStrip(inout CountingStream stream) { stream.strips += 1; }
)";
    text.insert(text.find(before), counter);
    return text;
}

// The geometry stage of a cascaded depth map sends the triangle's corners into every cascade in turn, one
// strip for each: the probe's stream sums the cascade of each corner, plus one, times its place in the
// stream.
TEST_F(HlslPicture, ACascadedTriangleGoesIntoEveryCascade) {
    std::string text(kDepthMapTexts.direct3D10);
    text.resize(text.find("TECHNIQUE TECHNIQUE_NAME"));
    const std::string probe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    WorldVertex corners[3];
    for (int i = 0; i < 3; ++i) corners[i].position = float4(0.0, 0.0, 0.0, 1.0);
    CountingStream stream;
    stream.appended = 0;
    stream.strips = 0;
    stream.places = 0.0;
    GS_DepthMap(corners, stream);
    return float4(stream.appended, stream.strips, stream.places, 1.0);
}
)";
    const AutoPtr<EffectInstance> instance = MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(
        WithCountingStream(text, "TriangleStream<CascadeVertex>", "CascadeVertex", "v.viewport + 1.0") +
            probe,
        "PS_Probe", "-DCSMMV -DLINEAR -DNO_CLIP")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 1, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    EXPECT_THAT(ReadBack(target).At(0, 0), IsColor(Color(12, 4, 6 + 2 * 15 + 3 * 24 + 4 * 33, 1)));
}

// The geometry stages of a wide line end each piece of its outline as a strip of its own: a body of two cross
// sections, and here, a segment without neighbours, a square cap of two at either end.
TEST_F(HlslPicture, EachPieceOfAWideLinesOutlineIsAStripOfItsOwn) {
    std::string text(kLineTexts.direct3D10);
    text.resize(text.find("TECHNIQUE Main"));
    const std::string probe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    RasterVertex points[4];
    for (int i = 0; i < 4; ++i) {
        points[i].position = float4(i < 2 ? 0.0 : 0.5, 0.0, 0.5, 1.0);
        points[i].varyings.clipPosition = points[i].position;
    }
    CountingStream stream;
    stream.appended = 0;
    stream.strips = 0;
    stream.places = 0.0;
    if (position.x < 1.0) GS_WideAABodies(points, stream);
    else GS_WideAASquareCaps(points, stream);
    return float4(stream.appended, stream.strips, stream.places, 1.0);
}
)";
    const AutoPtr<EffectInstance> instance = MakeInstance(
        PixelProbeEffect(HlslProbeAsGlsl(WithCountingStream(text, "TriangleStream<RasterVertex>",
                                                            "RasterVertex", "1.0", "void EmitVaryings(") +
                                             probe,
                                         "PS_Probe", "-DEXTRUSION_SM4 -DLINECAP_SQUARE")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 2, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    EXPECT_THAT(pixels.At(0, 0), IsColor(Color(4, 1, 10, 1))) << "a body";
    EXPECT_THAT(pixels.At(1, 0), IsColor(Color(8, 2, 36, 1))) << "two caps";
}

// A curve's hull stage asks for one line, in eight steps for each level of detail, at most 64.
TEST_F(HlslPicture, ALineCurveIsOneLineInStepsOfItsDetail) {
    std::string text(kLineTexts.direct3D10);
    text.resize(text.find("TECHNIQUE Main"));
    const std::string detail = "UNIFORM float gGeomLOD : GeomLOD = 8.0;";
    ASSERT_NE(text.find(detail), std::string::npos);
    text.replace(text.find(detail), detail.size(), "static float gGeomLOD = 8.0;");
    const std::string probe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    gGeomLOD = position.x < 1.0 ? 3.0 : 9.0;
    TessellationFactors factors = ComputeFactors();
    return float4(factors.linesAndSteps[0], factors.linesAndSteps[1], 0.0, 1.0);
}
)";
    const AutoPtr<EffectInstance> instance = MakeInstance(
        PixelProbeEffect(HlslProbeAsGlsl(text + probe, "PS_Probe", "-DTESSELLATION -DBEZIER -DCUBICBEZIER")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 2, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    EXPECT_THAT(pixels.At(0, 0), IsColor(Color(1, 24, 0, 1)));
    EXPECT_THAT(pixels.At(1, 0), IsColor(Color(1, 64, 0, 1)));
}

// The solid text's geometry stages: one streams each triangle's corners out in order, as one strip; the other
// makes a sprite of a point, a clockwise strip from the top left, its side in pixels twice the point size.
TEST_F(HlslPicture, TheSolidGeometryStagesStreamOutTrianglesAndMakeSprites) {
    const auto replace = [](std::string& text, const std::string& declaration, const std::string& constant) {
        ASSERT_NE(text.find(declaration), std::string::npos) << declaration;
        text.replace(text.find(declaration), declaration.size(), constant);
    };
    std::string streamed(kSolidTexts.direct3D10);
    streamed.resize(streamed.find("TECHNIQUE Main"));
    const std::string streamProbe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    SurfacePoint corners[3];
    for (int i = 0; i < 3; ++i) {
        corners[i] = EmptySurfacePoint();
        corners[i].position = float4(i + 1, 0.0, 0.0, 1.0);
        corners[i].normal = float3(0.0, i + 1, 0.0);
        corners[i].uv = float2(0.0, i + 1);
    }
    CountingStream stream;
    stream.appended = 0;
    stream.strips = 0;
    stream.places = 0.0;
    GS_StreamOut(corners, stream);
    return float4(stream.appended, stream.strips, stream.places, 1.0);
}
)";
    std::string sprites(kSolidTexts.direct3D10);
    sprites.resize(sprites.find("TECHNIQUE Main"));
    ASSERT_NO_FATAL_FAILURE(replace(sprites, "UNIFORM float gPointSize : PointSize = 1.0;",
                                    "static const float gPointSize = 4.0;"));
    ASSERT_NO_FATAL_FAILURE(replace(sprites, "UNIFORM float2 gViewportPixelSize : ViewportPixelSize;",
                                    "static const float2 gViewportPixelSize = float2(8.0, 8.0);"));
    const std::string spriteProbe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    RasterVertex centre[1];
    centre[0].varyings.clipPosition = float4(0.0, 0.0, 0.5, 1.0);
    centre[0].position = centre[0].varyings.clipPosition;
    CountingStream stream;
    stream.appended = 0;
    stream.strips = 0;
    stream.places = 0.0;
    GS_PointSprite(centre, stream);
    return float4(stream.appended, stream.strips, stream.places, 1.0);
}
)";
    const struct {
        std::string text, probe;
        const char *stream, *vertex, *weight, *before, *macros;
        Color expected;
    } stages[] = {{streamed, streamProbe, "TriangleStream<StreamedVertex>", "StreamedVertex",
                   "v.position.x + 10.0 * v.normal.y + 100.0 * v.uv.y", "[maxvertexcount(3)]", "-DSTREAMOUT",
                   Color(3, 1, 111 * (1 + 4 + 9), 1)},
                  {sprites, spriteProbe, "TriangleStream<RasterVertex>", "RasterVertex",
                   "v.varyings.clipPosition.x + 10.0 * v.varyings.clipPosition.y", "[maxvertexcount(4)]",
                   "-DPOINT_SPRITE", Color(4, 1, 1 * 4.5f + 2 * 5.5f - 3 * 5.5f - 4 * 4.5f, 1)}};
    for (const auto& [text, probe, stream, vertex, weight, before, macros, expected] : stages) {
        SCOPED_TRACE(macros);
        const AutoPtr<EffectInstance> instance = MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(
            WithCountingStream(text, stream, vertex, weight, before) + probe, "PS_Probe", macros)));
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 1, 1);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        EXPECT_THAT(ReadBack(target).At(0, 0), IsColor(expected));
    }
}

// The silhouette's geometry stage draws the edges of a front face whose neighbour faces away, and its borders
// only when asked to: here the edge from the first corner to the second, and the border from the third to the
// first.
TEST_F(HlslPicture, ASilhouetteTriangleDrawsItsEdgesThatTurnAway) {
    std::string text(kSilhouetteTexts.direct3D10);
    text.resize(text.find("technique"));
    for (const char* declaration :
         {"UNIFORM float4x4 gViewProjection : ViewProjection;",
          "UNIFORM float3 gViewDirection : ViewDirection;", "UNIFORM bool gDrawEdge : DrawEdge = false;"}) {
        ASSERT_NE(text.find(declaration), std::string::npos) << declaration;
        text.erase(text.find(declaration), std::strlen(declaration));
    }
    text.insert(
        text.find("struct MeshVertex"),
        "static const float4x4 gViewProjection = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);\n"
        "static const float3 gViewDirection = float3(0.0, 0.0, 1.0);\nstatic bool gDrawEdge = false;\n");
    const std::string probe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    // The triangle's corners, each followed by the far corner of the triangle across the edge to the next one.
    float3 corners[6] = {float3(0, 0, 0), float3(1, 0, 1), float3(0, 1, 0), float3(1, 1, 0), float3(1, 0, 0),
                         float3(0, 1, 0)};
    MeshVertex vertices[6];
    for (int i = 0; i < 6; ++i) vertices[i].world = corners[i];
    gDrawEdge = position.x > 1.0;
    CountingStream stream;
    stream.appended = 0;
    stream.strips = 0;
    stream.places = 0.0;
    SilhouetteGS(vertices, stream);
    return float4(stream.appended, stream.strips, stream.places, 1.0);
}
)";
    const AutoPtr<EffectInstance> instance = MakeInstance(
        PixelProbeEffect(HlslProbeAsGlsl(WithCountingStream(text, "LineStream<LineVertex>", "LineVertex",
                                                            "v.position.x + 2.0 * v.position.y") +
                                             probe,
                                         "PS_Probe")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 2, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    EXPECT_THAT(pixels.At(0, 0), IsColor(Color(2, 1, 4, 1))) << "without borders";
    EXPECT_THAT(pixels.At(1, 0), IsColor(Color(4, 2, 7, 1))) << "with borders";
}

// The normal of a Bezier patch comes from its tangents: on a rational patch whose control points lie on a
// plane, whatever their weights, it is the plane's, facing the viewer in front of it; on z = u (u + v), whose
// control points are the Bernstein coefficients of that, it is (2u + v, u, -1) before its length is 1.
TEST_F(HlslPicture, ABezierPatchsNormalIsCrossedFromItsTangents) {
    std::string text(kSolidTexts.direct3D10);
    text.resize(text.find("TECHNIQUE Main"));
    const std::string probe = R"(
float4 PS_Probe(float4 position : SV_Position) : SV_Target {
    bool curved = position.y > 1.0;
    SurfacePoint controlPoints[BEZIER_PATCH_POINTS];
    for (int row = 0; row < BEZIER_ORDER; ++row) {
        for (int column = 0; column < BEZIER_ORDER; ++column) {
            SurfacePoint p = EmptySurfacePoint();
            float u = column / 3.0, v = row / 3.0;
            if (curved) {
                float uu = column < 2 ? 0.0 : (column == 2 ? 1.0 / 3.0 : 1.0);
                p.position = float4(u, v, uu + u * v, 1.0);
            } else {
                v += 0.1 * column * column;
                p.position = float4(u, v, 0.5 * u - 2.0 * v + 1.0, 1.0 + row + 2.0 * column * row);
            }
            controlPoints[row * BEZIER_ORDER + column] = p;
        }
    }
    SurfacePoint s = EvaluateBezierPatch(controlPoints, float2(0.3 + 0.2 * floor(position.x), 0.6));
    float offPlane = s.position.z - (0.5 * s.position.x - 2.0 * s.position.y + 1.0);
    return float4(normalize(s.normal), curved ? s.position.z : offPlane);
}
)";
    const AutoPtr<EffectInstance> instance = MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(
        text + probe, "PS_Probe", "-DTESSELLATION -DBEZIER -DCUBICBEZIER -DRATIONALPATCHES")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 2, 2);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    for (int x = 0; x < 2; ++x) {
        SCOPED_TRACE(x);
        // The patch's uv is (v, u) of the evaluation, and the target keeps its rows bottom up.
        const float u = 0.3f + 0.2f * x, v = 0.6f;
        const vec3<float> flat = Normalize(vec3<float>(0.5f, -2, -1));
        const vec3<float> curved = Normalize(vec3<float>(2 * u + v, u, -1));
        EXPECT_THAT(pixels.At(x, 1), IsColor(Color(flat.x, flat.y, flat.z, 0), 1e-5f)) << "flat";
        EXPECT_THAT(pixels.At(x, 0), IsColor(Color(curved.x, curved.y, curved.z, u * (u + v)), 1e-5f))
            << "curved";
    }
}

// A depth priority moves the Direct3D text's vertices by that much in its own clip depth, which runs from 0
// to w: on the OpenGL device, whose depth runs from -w to w, that is half as far in window depth.
TEST_F(HlslPicture, TheDirect3D10SolidTextMovesByItsPriorityInItsOwnDepthRange) {
    mContext->DepthPriority(1 << 16);
    const AutoPtr<EffectInstance> hlsl = MakeInstance(EffectOf(kSolidTexts.direct3D10, {}));
    SetActivation(*hlsl, {"Float", "gOpacity", {1}});
    Render([&] { Draw(Mesh(false), hlsl); });
    EXPECT_NEAR(ReadBack(mDepthTarget).At(5, 5).x, 0.5 - 1 / 32.0, 1e-6);
}

} // namespace
} // namespace Vyr::Test
