// Each blend function's fragment, as a material takes it: a copy placed in a material graph, compiled by the
// stage compiler into an effect of the OpenGL device, its values set by name from a map and a constant, and
// drawn over the whole target. Each pixel is the blend computed in double from the texel under it.

#include "fragments/Builders.h"
#include "support/PictureTest.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/TextureInstance.h"

#include <array>
#include <cmath>
#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace Utilities::ShadeFragment;

using D4 = std::array<double, 4>;

constexpr int kSize = 16;  ///< The target, a square of pixels.
constexpr int kTexels = 8; ///< The map, a square of texels.
constexpr const wchar_t kPrefix[] = L"blend";

/// Every texel differs from its neighbours in every channel; alpha runs from 0.1 to 0.9.
D4 Texel(int x, int y) {
    // Red rises with x, green falls with y, blue grows along the diagonal and alpha cycles with
    // period nine. Texel(0, 0) is (0.0625, 0.9375, 0.2, 0.1), and the largest blue, at (7, 7), is
    // 0.9, so the stored texels stay within 0 to 1.
    return {(x + 0.5) / kTexels, 1 - (y + 0.5) / kTexels, 0.2 + 0.05 * (x + y),
            0.1 + 0.1 * ((x + 2 * y) % 9)};
}

// Scales by (0.75, 1.5) and offsets by (0.125, -0.25): applied to row vectors, the offset is the last row.
constexpr mat4<float> kMapTransform(0.75f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1, 0, 0.125f, -0.25f, 0, 1);
// The green factor above 1 lifts some texels out of the 0 to 1 range: 0.9375 becomes 1.171875, and
// -0.171875 once inverted. The expected values are not clamped, so the shader and the target must
// not clamp either.
constexpr std::array<double, 3> kTint = {0.5, 1.25, 0.8};

/// The map's texel under the pixel's centre, read with point sampling and clamping, tinted and inverted as
/// the map asks.
D4 MapAt(int x, int y, bool invert, const mat4<float>& transform = kMapTransform,
         const std::array<double, 3>& tint = kTint) {
    // The picture's pixel (x, y) is taken at its centre, with v growing in the direction of y.
    const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
    // Row vector times matrix, so each result coordinate reads one column. Pixel (0, 0) has u = v
    // = 0.03125, which gives s = 0.1484375 and t = -0.203125.
    const double s = u * transform.m[0] + v * transform.m[4] + transform.m[12];
    const double t = u * transform.m[1] + v * transform.m[5] + transform.m[13];
    // For pixel (0, 0), s * 8 is 1.1875 and picks column 1. With either transform used here no
    // pixel centre falls on a border between texels, so rounding in the shader cannot pick a
    // neighbour.
    const int tx = std::clamp(static_cast<int>(std::floor(s * kTexels)), 0, kTexels - 1);
    // Here the clamp is at work at both ends: t * 8 is -1.625 for row 0 and gives 0, and 9.625 for
    // row 15 and gives 7.
    const int ty = std::clamp(static_cast<int>(std::floor(t * kTexels)), 0, kTexels - 1);
    D4 m = Texel(tx, ty);
    // Stops before alpha, so neither tint nor inversion reaches m[3]. The tint comes first: the
    // inverted channel is 1 - m * tint, not (1 - m) * tint.
    for (int i = 0; i < 3; ++i) {
        m[i] *= tint[i];
        m[i] = invert ? 1 - m[i] : m[i];
    }
    return m;
}

// Does not clamp t, nor expect a and b to lie within 0 to 1.
double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
// The weight that a three-channel map gives where a single float is needed; alpha takes no part.
double Average(const D4& m) {
    return (m[0] + m[1] + m[2]) / 3;
}
/// A float result as the material shows it, opaque in every channel.
D4 Grey(double f) {
    return {f, f, f, 1};
}

// One row of the table: what to set on the fragment, and the formula that predicts the pixel from
// the same numbers.
struct BlendCase {
    const char* name;
    BlendFunctionEnum function;
    // The constant. Functions that blend a float use only its first component.
    D4 value;
    double factor;
    bool invert;
    // Receives the texel already tinted and inverted by MapAt. A formula that leaves the factor
    // unnamed states that the factor has no influence on the result.
    std::function<D4(const D4& value, double factor, const D4& m)> formula;
};

// The rows mix plain and inverted maps. Where only the map's alpha is used, the inverted map also
// checks that inversion leaves alpha alone.
const BlendCase kCases[] = {
    {"multiplyColorWithMap",
     BlendFunctionEnum::MultiplyColorWithMap,
     {0.8, 0.5, 0.25, 0.3},
     0,
     false,
     [](const D4& c, double, const D4& m) {
         return D4{c[0] * m[0], c[1] * m[1], c[2] * m[2], 1};
     }},
    {"multiplyFloatWithMapAlpha",
     BlendFunctionEnum::MultiplyFloatWithMapAlpha,
     {0.7, 0, 0, 0},
     0,
     true,
     [](const D4& c, double, const D4& m) { return Grey(c[0] * m[3]); }},
    {"lerpColorToMap",
     BlendFunctionEnum::LerpColorToMap,
     {0.2, 0.4, 0.6, 1},
     0.75,
     false,
     [](const D4& c, double f, const D4& m) {
         // The weight is the factor times the map's alpha: with alpha 0.4 it is 0.75 * 0.4 = 0.3.
         return D4{Lerp(c[0], m[0], f * m[3]), Lerp(c[1], m[1], f * m[3]), Lerp(c[2], m[2], f * m[3]), 1};
     }},
    {"lerpColorToMapAlpha",
     BlendFunctionEnum::LerpColorToMapAlpha,
     {0.9, 0.1, 0.5, 1},
     0.3,
     true,
     [](const D4& c, double, const D4& m) {
         // The weight is the alpha squared, so alpha 0.5 moves the colour a quarter of the way.
         // The row still passes a factor of 0.3, which must not show in the picture.
         const double t = m[3] * m[3];
         return D4{Lerp(c[0], m[0], t), Lerp(c[1], m[1], t), Lerp(c[2], m[2], t), 1};
     }},
    {"lerpFloatToMap",
     BlendFunctionEnum::LerpFloatToMap,
     {0.35, 0, 0, 0},
     0.6,
     false,
     [](const D4& c, double f, const D4& m) { return Grey(Lerp(c[0], Average(m), f)); }},
    {"multiplyAlphaWithMapAlpha",
     BlendFunctionEnum::MultiplyAlphaWithMapAlpha,
     {0.3, 0.6, 0.9, 0.8},
     0,
     true,
     [](const D4& c, double, const D4& m) {
         // The one row whose result carries its own alpha: the colour passes through untouched and
         // only the alpha is scaled by the map's.
         return D4{c[0], c[1], c[2], c[3] * m[3]};
     }},
};

// Compile, Map, Draw and ExpectPixels are used in that order; between Map and Draw the test sets
// the values on the instance, which otherwise knows nothing of the map.
class BlendGraphPictures : public PictureTest {
protected:
    BlendGraphPictures() : PictureTest(kSize, kSize) {}

    /// The blend copy named by the prefix, made opaque where its result is not a float4, in a material
    /// graph closed as a material closes its own, and compiled for the OpenGL device.
    AutoPtr<EffectInstance> Compile(AFragment* blend) {
        // The name becomes the prefix of the fragment's parameters, so it must be set before
        // compiling and be the same one that the tests later pass when they set values.
        blend->Name(Intern(kPrefix));
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        graph->Name(Intern(L"material"));
        graph->AddFragment(blend);
        OutParameter* root = blend->Output(0);
        // Appends a converter to the end of the graph and moves root to its output, so that calls
        // can follow one another.
        const auto then = [&](const char* prototype) {
            const AutoPtr<AFragment> next =
                ObjModel::Factory().CreateAs<AFragment>(Intern(ToWide(prototype)));
            graph->AddFragment(next);
            FragmentGraph::Connect(root, next->Input(0));
            root = next->Output(0);
        };
        // The order of the two checks matters: a float result becomes a float3 here and is then
        // caught by the next check, which adds the alpha. A float4 passes both untouched.
        if (root->Type() == EParameterType::Float) {
            then("FToF3");
        }
        if (root->Type() == EParameterType::Float3) {
            then("F3ToF4");
        }
        // Has to come before the compiler is set up, which starts from the graph's Output(0).
        EXPECT_TRUE(graph->AddGraph(root, false));
        ShaderStageCompiler compiler(*mDevice);
        // These checks are EXPECT and not ASSERT because a fatal assertion cannot be used in a
        // function that returns a value. The compiler's errors are printed with the failure.
        EXPECT_TRUE(compiler.SetupShaderStages(graph->Output(0), nullptr, InternA("material")))
            << compiler.Errors().View();
        EXPECT_TRUE(compiler.Compile()) << compiler.Errors().View();
        const AutoPtr<IRenderEffect> effect = compiler.ToEffect(nullptr, 0);
        EXPECT_TRUE(effect) << compiler.FxFullSource().View();
        // The graph is taken apart only once the compiler is done with it; the instance comes from
        // the effect alone.
        Dismantle(*graph);
        // Null when no effect was made, so each caller asserts the instance before using it.
        return effect ? AutoPtr<EffectInstance>(effect->NewInstance()) : AutoPtr<EffectInstance>();
    }

    // The device's side of MapAt: transform, tint, inversion and sampling here must stay in step
    // with that function and its defaults.
    AutoPtr<TextureInstance> Map(bool invert) {
        const Image texels(kTexels, kTexels, [](int x, int y) {
            const D4 t = Texel(x, y);
            return Color(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]),
                         static_cast<float>(t[3]));
        });
        // Full floats keep the texels exact to float precision. Eight bits per channel could be
        // off by about 0.002, far more than ExpectPixels tolerates.
        AutoPtr<TextureInstance> map = new TextureInstance(MakeTexture(texels, EFORMAT_R32G32B32A32_FLOAT));
        map->Transform(kMapTransform);
        map->Brightness(
            {static_cast<float>(kTint[0]), static_cast<float>(kTint[1]), static_cast<float>(kTint[2])});
        map->Invert(invert);
        // Point sampling and clamping are what the floor and the clamp in MapAt reproduce.
        map->SamplerState(AcquireSamplerState(mDevice, Intern(L"PointClamp")));
        return map;
    }

    // Hides the base class's Draw, hence the qualified call inside. The float target keeps results
    // below 0 and above 1, which the tint and the inversion produce.
    Image Draw(EffectInstance* instance) {
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, nullptr, [&] { PictureTest::Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }

    // A failed assertion leaves only this function, at the first wrong component; the calling test
    // goes on with its next row.
    static void ExpectPixels(const Image& got, const std::function<D4(int, int)>& expected) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const D4 want = expected(x, y);
                for (int i = 0; i < 4; ++i) {
                    // The tolerance leaves room for several float roundings, each about 1e-7 near
                    // 1, in the interpolation, the transform and the blend.
                    ASSERT_NEAR(got.At(x, y)[i], want[i], 2e-6)
                        << "pixel " << x << ", " << y << ", component " << i;
                }
            }
        }
    }
};

TEST_F(BlendGraphPictures, BlendTheirMapWithTheirConstant) {
    for (const BlendCase& row : kCases) {
        SCOPED_TRACE(row.name);
        // Literal means that the colour or float comes from a parameter, which
        // ApplyBlendFragmentValues fills below, and not from the geometry.
        const AutoPtr<AFragment> blend = GetBlendFragment(row.function, SourceEnum::Literal);
        // Unlike a wrong pixel, a missing fragment ends the whole test, so the rows after it are
        // not tried.
        ASSERT_TRUE(blend);
        const AutoPtr<EffectInstance> instance = Compile(blend);
        ASSERT_TRUE(instance);
        const AutoPtr<TextureInstance> map = Map(row.invert);
        const vec4<float> value(static_cast<float>(row.value[0]), static_cast<float>(row.value[1]),
                                static_cast<float>(row.value[2]), static_cast<float>(row.value[3]));
        ASSERT_TRUE(ApplyBlendFragmentValues(instance, row.function, Intern(kPrefix), value, map,
                                             static_cast<float>(row.factor), SourceEnum::Literal,
                                             BlendSourceEnum::Diffuse));
        // Predicts from the row's doubles, while the shader received them rounded to float; that
        // difference is well within the tolerance.
        ExpectPixels(Draw(instance), [&](int x, int y) {
            return row.formula(row.value, row.factor, MapAt(x, y, row.invert));
        });
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// The function without a map multiplies two colours, set by the two-colour form.
TEST_F(BlendGraphPictures, MultiplyTwoColours) {
    const AutoPtr<AFragment> blend = GetBlendFragment(BlendFunctionEnum::MultiplyFloat4, SourceEnum::Literal);
    ASSERT_TRUE(blend);
    const AutoPtr<EffectInstance> instance = Compile(blend);
    ASSERT_TRUE(instance);
    const vec4<float> in0(0.5f, 0.25f, 0.8f, 0.6f), in1(0.3f, 0.9f, 0.5f, 0.75f);
    // This overload takes neither function nor map, only the prefix and the two colours.
    ASSERT_TRUE(ApplyBlendFragmentValues(instance, Intern(kPrefix), in0, in1, BlendSourceEnum::Diffuse));
    ExpectPixels(Draw(instance), [&](int, int) {
        // Widens the same floats that were set, so no rounding of the inputs enters the
        // comparison. Alpha is multiplied as well, 0.6 * 0.75 = 0.45, as the float4 result gets no
        // converter.
        return D4{double(in0.x) * in1.x, double(in0.y) * in1.y, double(in0.z) * in1.z, double(in0.w) * in1.w};
    });
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// The colour that a material takes from the geometry: the vertex colour, interpolated over the quad, or the
// extra colour of the draw context, each lerped towards the map by the map's alpha.
TEST_F(BlendGraphPictures, TakeTheirColourFromTheGeometry) {
    // Linear in u and v, so that interpolation within either triangle gives this very formula. A
    // term such as u * v would differ between the corners and the inside.
    const auto vertexColor = [](double u, double v) {
        return D4{0.2 + 0.5 * u, 0.7 - 0.4 * v, 0.3 + 0.2 * (u + v), 1};
    };
    std::vector<Channel> channels = {{EVertexFieldUsage::Position, EVertexFieldType::Float3, {}},
                                     {EVertexFieldUsage::TexCoord, EVertexFieldType::Float2, {}},
                                     {EVertexFieldUsage::Color, EVertexFieldType::Float4, {}}};
    // Two triangles that share the diagonal from (0, 0) to (1, 1). Each vertex appends to all
    // three channels, which must stay equally long in vertices.
    for (const auto& [u, v] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) {
        // Clip position from the corner: (u, v) = (1, 0) becomes (1, 1, 0.5). Turning v over keeps
        // it growing with the picture's y, as MapAt assumes.
        for (const float value : {2.0f * u - 1, 1 - 2.0f * v, 0.5f}) {
            channels[0].values.push_back(value);
        }
        channels[1].values.push_back(float(u));
        channels[1].values.push_back(float(v));
        for (const double value : vertexColor(u, v)) {
            channels[2].values.push_back(static_cast<float>(value));
        }
    }
    const AutoPtr<SimpleMesh> quad = MeshOf(EPrimitiveType::TriangleList, channels);
    // Its alpha of 0.5 must not show: the expected pixel is opaque and the weight holds only the
    // factor and the map's alpha.
    const D4 extra = {0.6, 0.3, 0.9, 0.5};
    constexpr double kFactor = 0.8;
    for (const SourceEnum source : {SourceEnum::VertexColor, SourceEnum::ExtraColor}) {
        SCOPED_TRACE(source == SourceEnum::VertexColor ? "vertex colour" : "extra colour");
        const AutoPtr<AFragment> blend = GetBlendFragment(BlendFunctionEnum::LerpColorToMap, source);
        ASSERT_TRUE(blend);
        const AutoPtr<EffectInstance> instance = Compile(blend);
        ASSERT_TRUE(instance);
        const AutoPtr<TextureInstance> map = Map(false);
        // The constant is left at its default since the colour comes from elsewhere. The source
        // must be the one that the fragment was requested with.
        ASSERT_TRUE(ApplyBlendFragmentValues(instance, BlendFunctionEnum::LerpColorToMap, Intern(kPrefix),
                                             vec4<float>(), map, static_cast<float>(kFactor), source,
                                             BlendSourceEnum::Diffuse));
        // Set for both sources, so the vertex colour case also shows that the extra colour is not
        // picked up by mistake.
        mContext->ExtraColorAndAlpha(vec4<float>(static_cast<float>(extra[0]), static_cast<float>(extra[1]),
                                                 static_cast<float>(extra[2]), static_cast<float>(extra[3])));
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, nullptr, [&] {
            UseState("FillNoCull");
            PictureTest::Draw(quad, instance);
        });
        ExpectPixels(ReadBack(target), [&](int x, int y) {
            // The vertex colour is evaluated at the pixel's centre, where the rasterizer
            // interpolates it.
            const D4 c =
                source == SourceEnum::VertexColor ? vertexColor((x + 0.5) / kSize, (y + 0.5) / kSize) : extra;
            const D4 m = MapAt(x, y, false);
            const double t = kFactor * m[3];
            return D4{Lerp(c[0], m[0], t), Lerp(c[1], m[1], t), Lerp(c[2], m[2], t), 1};
        });
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// The graphs that materials reach by name, their maps set by name as a material sets them.
TEST_F(BlendGraphPictures, TheGraphsReachedByNameBlendAsTheirNamesSay) {
    // A second map read as it stands, flipped across and inverted.
    const mat4<float> flip(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1);
    // Builds names such as "blend_map1_texTint" from the graph's prefix and the name of the map's
    // copy inside it. The literal "blend_" repeats kPrefix and must change with it.
    const auto mapSet = [&](EffectInstance* instance, TextureInstance* map, const std::string& copy) {
        const auto name = [&](const char* suffix) { return Intern(ToWide("blend_" + copy + suffix)); };
        SetMapFragmentValues(instance->Values().Parameters(), instance->Values(), map, name("_map"),
                             name("_samp"), name("_texTransform"), name("_texTint"), name("_texInvert"));
    };
    // An overlay of map channel x with tint t, mixed half with x, then half with itself times t.
    // For x = 0.25 and t = 0.6: o = 0.3, r = 0.275, and the result is 0.22.
    const auto overlay = [](double x, double t) {
        // Both branches give t at x = 0.5, so the curve has no step there.
        const double o = x < 0.5 ? 2 * x * t : 1 - 2 * (1 - x) * (1 - t);
        const double r = Lerp(x, o, 0.5);
        return Lerp(r, t * r, 0.5);
    };
    struct Case {
        const char* graph;
        // Sets the constants of a graph with one map. Left empty, it marks the graph with two
        // maps, which has no constants to set.
        std::function<void(EffectInstance*)> set;
        std::function<D4(int x, int y)> expected;
    };
    const Case cases[] = {
        {"lerpColorWithMap",
         [](EffectInstance* i) {
             Set(i, "blend_start", vec3<float>(0.1f, 0.9f, 0.4f));
             Set(i, "blend_end", vec3<float>(0.8f, 0.2f, 0.6f));
         },
         [](int x, int y) {
             // The map's average is the weight. The ends are float literals so that they match the
             // values set above bit for bit.
             const double t = Average(MapAt(x, y, false));
             return D4{Lerp(0.1f, 0.8f, t), Lerp(0.9f, 0.2f, t), Lerp(0.4f, 0.6f, t), 1};
         }},
        {"lerpFloatWithMap",
         [](EffectInstance* i) {
             Set(i, "blend_start", 0.25f);
             Set(i, "blend_end", 0.75f);
         },
         [](int x, int y) { return Grey(Lerp(0.25, 0.75, Average(MapAt(x, y, false)))); }},
        {"mixMapWithTint", [](EffectInstance* i) { Set(i, "blend_tint", vec3<float>(0.3f, 0.6f, 0.9f)); },
         [&](int x, int y) {
             const D4 m = MapAt(x, y, false);
             return D4{overlay(m[0], 0.3f), overlay(m[1], 0.6f), overlay(m[2], 0.9f), 1};
         }},
        {"multiplyMapWithMap", nullptr,
         [&](int x, int y) {
             // The second map has its own transform, no tint and inversion. The flip gives s = 1 -
             // u, so pixel column 0 reads s * 8 = 7.75, texel column 7.
             const D4 a = MapAt(x, y, false), b = MapAt(x, y, true, flip, {1, 1, 1});
             return D4{a[0] * b[0], a[1] * b[1], a[2] * b[2], 1};
         }},
    };
    // Comes before the factory is asked for the graphs by name, as this test does not go through
    // GetBlendFragment.
    InitializeBlendFragments();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.graph);
        const AutoPtr<AFragment> blend = ObjModel::Factory().CreateAs<AFragment>(Intern(ToWide(row.graph)));
        ASSERT_TRUE(blend);
        const AutoPtr<EffectInstance> instance = Compile(blend);
        ASSERT_TRUE(instance);
        const AutoPtr<TextureInstance> map = Map(false);
        // An empty std::function tests false, which chooses the branch with two maps.
        if (row.set) {
            row.set(instance);
            mapSet(instance, map, "texture2Transform");
        } else {
            // Map hands out the shared transform and tint, so both are replaced here to match the
            // arguments of MapAt in the expected value; the inversion and the sampler stay.
            const AutoPtr<TextureInstance> second = Map(true);
            second->Transform(flip);
            second->Brightness({1, 1, 1});
            mapSet(instance, map, "map1");
            mapSet(instance, second, "map2");
        }
        ExpectPixels(Draw(instance), row.expected);
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
