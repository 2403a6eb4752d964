// Pictures drawn on the OpenGL device from graphs that the single-pass compiler compiled, against pictures
// computed here and against the stage compiler's pictures of the same graphs.

#include "fragments/Builders.h"
#include "fragments/PNOctahedron.h"
#include "fragments/compiler/StagePair.h"
#include "support/PictureTest.h"
#include "support/Vectors.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/buffers/MultiDrawParamBuffer.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/geometry/InstancedMesh.h"
#include "vyr/geometry/MultiDrawMesh.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;
/// A copy of a library graph inside a graph of its own, which compiling may change.
class Shader {
public:
    explicit Shader(std::string_view name) : mGraph(new FragmentGraph) {
        mGraph->Name(N("shader"));
        AutoPtr<AFragment> copy = ObjModel::Factory().CreateAs<AFragment>(N(name));
        EXPECT_TRUE(copy) << name;
        mGraph->AddFragment(copy);
        mRoot = copy->Output(0);
        mGraph->SetRoot(mRoot, true, false);
    }
    ~Shader() { Dismantle(*mGraph); }
    OutParameter* Root() const { return mRoot; }

private:
    AutoPtr<FragmentGraph> mGraph;
    OutParameter* mRoot = nullptr;
};

struct Effect {
    std::string text;
    AutoPtr<AVertexFormat> format;
};

Effect SinglePass(AVirtualDevice& device, std::string_view graph) {
    Shader shader(graph);
    FragmentCompiler compiler(device);
    Effect effect;
    EXPECT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("sphere"), shader.Root()));
    EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "");
    effect.text = compiler.FxFullSource().View();
    // A host asks for the format with a compilation of its own.
    Shader again(graph);
    FragmentCompiler asked(device);
    effect.format = asked.GetRequiredVertexFormat(again.Root(), EShaderType::Pixel);
    return effect;
}

Effect Staged(AVirtualDevice& device, std::string_view graph) {
    Shader shader(graph);
    ShaderStageCompiler compiler(device);
    Effect effect;
    EXPECT_TRUE(compiler.SetupShaderStages(shader.Root(), nullptr, InternA("sphere")) && compiler.Compile());
    EXPECT_EQ(compiler.Errors().View(), "");
    effect.text = compiler.FxFullSource().View();
    effect.format = compiler.GetRequiredVertexFormat();
    return effect;
}

/// One vertex of the sphere: position, unit normal, tangent along the longitude and texture coordinate.
struct Vertex {
    V3 p, n, t;
    double u, v;
};

constexpr V3 kCentre = {0.0, 0.0, 0.5};
constexpr double kRadius = 0.45;

Vertex SpherePoint(double theta, double phi) {
    const V3 n = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    return {Add(kCentre, Scale(n, kRadius)),
            n,
            {-std::sin(phi), 0.0, std::cos(phi)},
            phi / (2 * std::numbers::pi),
            theta / std::numbers::pi};
}

/// The triangles of the half of a UV sphere that faces the camera at the origin, each wound as the device's
/// front faces are: being convex, no two of them cover one pixel.
std::vector<std::array<Vertex, 3>> FrontOfSphere(int rings, int segments) {
    std::vector<std::array<Vertex, 3>> triangles;
    const auto add = [&](Vertex a, Vertex b, Vertex c) {
        const V3 centroid = Scale(Add(Add(a.p, b.p), c.p), 1.0 / 3.0);
        if (centroid[2] > kCentre[2]) {
            return;
        }
        const double area = (b.p[0] - a.p[0]) * (c.p[1] - a.p[1]) - (b.p[1] - a.p[1]) * (c.p[0] - a.p[0]);
        // Clockwise as seen with y up, unless the system takes counter-clockwise faces as the front.
        if ((area > 0) != Sys::FrontIsCounterClockwise()) {
            std::swap(b, c);
        }
        triangles.push_back({a, b, c});
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const double t0 = std::numbers::pi * i / rings, t1 = std::numbers::pi * (i + 1) / rings;
            const double p0 = 2 * std::numbers::pi * j / segments,
                         p1 = 2 * std::numbers::pi * (j + 1) / segments;
            const Vertex a = SpherePoint(t0, p0), b = SpherePoint(t0, p1), c = SpherePoint(t1, p0),
                         d = SpherePoint(t1, p1);
            if (i > 0) {
                add(a, b, c);
            }
            if (i + 1 < rings) {
                add(b, d, c);
            }
        }
    }
    return triangles;
}

class FragmentCompilerPictures : public PNOctahedron::Pictures {
protected:
    FragmentCompilerPictures() : Pictures(64, 64) {}

    /// The mesh in the fields that the effect asks for.
    AutoPtr<SimpleMesh> Mesh(const std::vector<std::array<Vertex, 3>>& triangles,
                             const AVertexFormat& format) {
        std::vector<Channel> channels;
        for (const VertexField& field : format.Fields()) {
            Channel channel{field.FieldUsage(), field.FieldType(), {}};
            const int words = SizeInWords(field.FieldType());
            for (const auto& triangle : triangles) {
                for (const Vertex& vertex : triangle) {
                    std::array<double, 4> value{};
                    switch (BaseUsage(field.FieldUsage())) {
                        case EVertexFieldUsage::Position:
                            value = {vertex.p[0], vertex.p[1], vertex.p[2], 1};
                            break;
                        case EVertexFieldUsage::Normal:
                            value = {vertex.n[0], vertex.n[1], vertex.n[2], 0};
                            break;
                        case EVertexFieldUsage::Tangent:
                            value = {vertex.t[0], vertex.t[1], vertex.t[2], 0};
                            break;
                        case EVertexFieldUsage::TexCoord: value = {vertex.u, vertex.v, 0, 0}; break;
                        default: break;
                    }
                    for (int k = 0; k < words; ++k) {
                        channel.values.push_back(static_cast<float>(value[k]));
                    }
                }
            }
            channels.push_back(channel);
        }
        return MeshOf(EPrimitiveType::TriangleList, channels);
    }

    /// The picture of the formula at each pixel's centre, from the values that the device interpolates over
    /// the triangle that covers it; the background elsewhere.
    Image Expected(const std::vector<std::array<Vertex, 3>>& triangles,
                   const std::function<Color(const V3& p, const V3& n)>& shade) const {
        return Image(mWidth, mHeight, [&](int x, int y) {
            const double px = -1.0 + (2.0 * x + 1.0) / mWidth, py = 1.0 - (2.0 * y + 1.0) / mHeight;
            for (const auto& [a, b, c] : triangles) {
                const double area =
                    (b.p[0] - a.p[0]) * (c.p[1] - a.p[1]) - (b.p[1] - a.p[1]) * (c.p[0] - a.p[0]);
                const double wa = ((b.p[0] - px) * (c.p[1] - py) - (b.p[1] - py) * (c.p[0] - px)) / area;
                const double wb = ((c.p[0] - px) * (a.p[1] - py) - (c.p[1] - py) * (a.p[0] - px)) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) {
                    continue;
                }
                const V3 p = Add(Add(Scale(a.p, wa), Scale(b.p, wb)), Scale(c.p, wc));
                const V3 n = Normalize(Add(Add(Scale(a.n, wa), Scale(b.n, wb)), Scale(c.n, wc)));
                return shade(p, n);
            }
            return mBackground;
        });
    }
};

// A sphere under `blinnDGFNormalTexDistantLight`, its normal map flat and its diffuse map one colour: each
// compiler's picture is the other's and the Blinn formula's with its geometry and Fresnel terms.
TEST_F(FragmentCompilerPictures, BothCompilersDrawTheLitSphere) {
    const auto triangles = FrontOfSphere(24, 32);
    const AutoPtr<ASimpleTexture> flat = MakeTexture(
        Image(1, 1, [](int, int) { return Color(0.5f, 0.5f, 1.0f, 1.0f); }), EFORMAT_R32G32B32A32_FLOAT);
    const Color texel(0.8f, 0.5f, 0.25f, 1.0f);
    const AutoPtr<ASimpleTexture> diffuse =
        MakeTexture(Image(1, 1, [&](int, int) { return texel; }), EFORMAT_R32G32B32A32_FLOAT);
    const V3 direction = {0.4, -0.6, 0.6}, lightColor = {1.0, 0.8, 0.6}, lightSpecular = {0.5, 0.7, 0.9},
             specularColor = {0.9, 0.8, 0.7};
    const double intensity = 1.5, ks = 0.75, power = 12, f0 = 0.3;

    const auto draw = [&](const Effect& effect) {
        const AutoPtr<EffectInstance> instance = MakeInstance(effect.text);
        EXPECT_TRUE(instance) << effect.text;
        EXPECT_TRUE(effect.format);
        if (!instance || !effect.format) {
            return Image(mWidth, mHeight, kClear);
        }
        SetTexture(instance, "normals_map", flat);
        SetSampler(instance, "normals_samp", "PointClamp");
        Set(instance, "normals_texTransform", mat4<float>());
        SetTexture(instance, "diffuse_map", diffuse);
        SetSampler(instance, "diffuse_samp", "PointClamp");
        Set(instance, "diffuse_texTransform", mat4<float>());
        Set(instance, "ambientCoeff", 0.0f);
        Set(instance, "specularCoeff", static_cast<float>(ks));
        Set(instance, "specularColor", vec3<float>(0.9f, 0.8f, 0.7f));
        Set(instance, "specularPower", static_cast<float>(power));
        Set(instance, "f0", static_cast<float>(f0));
        Set(instance, "distantLight_intensity", static_cast<float>(intensity));
        Set(instance, "distantLight_direction", vec3<float>(0.4f, -0.6f, 0.6f));
        Set(instance, "distantLight_color", vec3<float>(1.0f, 0.8f, 0.6f));
        Set(instance, "distantLight_specularColor", vec3<float>(0.5f, 0.7f, 0.9f));
        const AutoPtr<SimpleMesh> mesh = Mesh(triangles, *effect.format);
        return Render([&] { Draw(mesh, instance); });
    };
    const Image singlePass = draw(SinglePass(*mDevice, "blinnDGFNormalTexDistantLight"));
    const Image staged = draw(Staged(*mDevice, "blinnDGFNormalTexDistantLight"));
    EXPECT_THAT(singlePass, SamePixels(staged, 0.0f));

    const V3 l = Normalize(Scale(direction, -1.0));
    const Image expected = Expected(triangles, [&](const V3& p, const V3& n) {
        const V3 v = Normalize(Scale(p, -1.0));
        const auto [h, nl, nv, nh, vh] = Cosines(n, l, v);
        const double d = Sat((power + 4) * std::pow(nh, power) / 50 * nl);
        const double g = Sat(2 * nh / (vh + 1e-7) * std::min(nl, nv));
        const double f = f0 + (1 - f0) * std::pow(1 - vh, 5);
        const V3 cd = {texel.x, texel.y, texel.z};
        std::array<float, 3> rgb{};
        for (int i = 0; i < 3; ++i) {
            rgb[i] = static_cast<float>(nl * lightColor[i] * intensity * cd[i] +
                                        ks * lightSpecular[i] * intensity * d * g * f * specularColor[i]);
        }
        return Color(std::min(rgb[0], 1.0f), std::min(rgb[1], 1.0f), std::min(rgb[2], 1.0f), texel.w);
    });
    // The pixels whose centres lie on the sphere's outline may fall either way.
    EXPECT_THAT(singlePass, SamePixels(expected, 2.0f * kOneStep, 16));
}

/// The world position's x and y as red and green: what each instance adds to the position shows.
class PositionMaterial {
public:
    PositionMaterial() : mGraph(new FragmentGraph) {
        AutoPtr<AFragment> opaque = ObjModel::Factory().CreateAs<AFragment>(N("F3ToF4"));
        AutoPtr<AFragment> position = ObjModel::Factory().CreateAs<AFragment>(N("Pw"));
        mGraph->AddFragment(opaque);
        mGraph->AddFragment(position);
        FragmentGraph::Connect(position->Output(0), opaque->Input(0));
        mRoot = opaque->Output(0);
        mGraph->SetRoot(mRoot, true, false);
    }
    ~PositionMaterial() {
        for (AFragment* member : mGraph->Fragments()) {
            for (int i = 0; i < member->OutputCount(); ++i) {
                FragmentGraph::Disconnect(member->Output(i));
            }
        }
        mGraph->Clear();
    }
    OutParameter* Root() const { return mRoot; }

private:
    AutoPtr<FragmentGraph> mGraph;
    OutParameter* mRoot = nullptr;
};

Effect PositionEffect(AVirtualDevice& device, bool instanced, bool multiDraw = false) {
    Effect effect;
    {
        PositionMaterial material;
        FragmentCompiler compiler(device);
        compiler.UseInstanceDraw(instanced);
        compiler.UseMultiDraw(multiDraw);
        EXPECT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("moved"), material.Root()));
        EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "");
        effect.text = compiler.FxFullSource().View();
    }
    PositionMaterial material;
    FragmentCompiler compiler(device);
    compiler.UseInstanceDraw(instanced);
    compiler.UseMultiDraw(multiDraw);
    effect.format = compiler.GetRequiredVertexFormat(material.Root(), EShaderType::Pixel);
    return effect;
}

/// The same through the compiler that writes stage by stage.
Effect StagedPositionEffect(AVirtualDevice& device, bool instanced) {
    Effect effect;
    PositionMaterial material;
    ShaderStageCompiler compiler(device);
    compiler.UseInstanceDraw(instanced);
    EXPECT_TRUE(compiler.SetupShaderStages(material.Root(), nullptr, InternA("moved")));
    EXPECT_TRUE(compiler.Compile());
    EXPECT_EQ(compiler.Errors().View(), "");
    effect.text = compiler.FxFullSource().View();
    effect.format = compiler.GetRequiredVertexFormat();
    return effect;
}

class InstancedPictures : public FragmentCompilerPictures {
protected:
    void ExpectTheItemsDrawnSeparately(const std::function<Effect(AVirtualDevice&, bool)>& make);
};

// An instanced draw of one quad with three translations gives the picture of the three quads drawn one by
// one: the vertex stage reads each instance's matrix rows and moves the position that the material shows.
void InstancedPictures::ExpectTheItemsDrawnSeparately(
    const std::function<Effect(AVirtualDevice&, bool)>& make) {
    const std::vector<vec2<float>> places = {{-0.875f, -0.75f}, {-0.25f, 0.25f}, {0.375f, -0.5f}};
    constexpr float kSide = 0.5f;
    const Effect plain = make(*mDevice, false);
    const AutoPtr<EffectInstance> separately = MakeInstance(plain.text);
    ASSERT_TRUE(separately) << plain.text;
    const Image expected = Render([&] {
        for (const auto& [x, y] : places) {
            Draw(MakeQuad(x, y, x + kSide, y + kSide), separately);
        }
    });
    ASSERT_GT(expected.CountOtherThan(mBackground), 3 * 8 * 8);

    const Effect instanced = make(*mDevice, true);
    const AutoPtr<EffectInstance> together = MakeInstance(instanced.text);
    ASSERT_TRUE(together) << instanced.text;
    ASSERT_TRUE(instanced.format);
    // The matrix rows come from the instances, in the fields that the effect gives them.
    std::array<VertexField, 4> rows{};
    for (const VertexField& field : instanced.format->Fields()) {
        const std::wstring_view name = ViewOf(field.FieldName());
        if (name.starts_with(L"ZZZZinstancePosMtx")) {
            rows[name.back() - L'0'] = VertexField(field.FieldUsage(), EVertexFieldType::Float4);
        }
    }
    AutoPtr<VertexFormat> rowFormat = new VertexFormat;
    for (const VertexField& row : rows) {
        ASSERT_EQ(BaseUsage(row.FieldUsage()), EVertexFieldUsage::TexCoord) << instanced.text;
        rowFormat->AddField(row);
    }
    rowFormat->SetStdOffsets();
    std::vector<float> records;
    for (const auto& [x, y] : places) {
        records.insert(records.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1});
    }
    BufferCache& buffers = mDevice->Caches().Buffers();
    const std::vector<float> corners = {0, kSide, 0.5f, kSide, kSide, 0.5f, kSide, 0, 0.5f, 0, 0, 0.5f};
    const std::vector<std::uint32_t> quad = Sys::FrontIsCounterClockwise()
                                                ? std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}
                                                : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
    const AutoPtr<InstancedMesh> mesh = new InstancedMesh(
        EPrimitiveType::TriangleList,
        buffers.Acquire(AcquireFormat(mDevice, EVertexFormat::Position), 4, 0, corners.data(), {},
                        EAccessFlags::Read, EBufferState::Device),
        buffers.Acquire(int(quad.size()), EElementFormat::Index32, false, quad.data(), {}, EAccessFlags::Read,
                        EBufferState::Device),
        new BaseInstanceBuffer(buffers.Acquire(rowFormat, int(places.size()), 0, records.data(), {},
                                               EAccessFlags::Read, EBufferState::Device)));
    EXPECT_THAT(Render([&] { Draw(mesh, together); }), SamePixels(expected)) << instanced.text;
}

TEST_F(InstancedPictures, InOnePassEqualTheItemsDrawnSeparately) {
    ExpectTheItemsDrawnSeparately(
        [](AVirtualDevice& device, bool instanced) { return PositionEffect(device, instanced); });
}

TEST_F(InstancedPictures, StageByStageEqualTheItemsDrawnSeparately) {
    ExpectTheItemsDrawnSeparately(StagedPositionEffect);
}

// A multi-draw of three ranges, each with its own world matrix, gives the picture of the three items drawn
// one by one under those matrices: the world matrix comes from the draw's entry of the matrix array.
TEST_F(FragmentCompilerPictures, AMultiDrawEqualsTheItemsDrawnSeparately) {
    const std::vector<vec2<float>> places = {{-0.875f, -0.75f}, {-0.25f, 0.25f}, {0.375f, -0.5f}};
    constexpr float kSide = 0.5f;
    const auto translation = [](const vec2<float>& place) {
        mat4<float> world;
        world[12] = place.x;
        world[13] = place.y;
        return world;
    };
    const Effect plain = PositionEffect(*mDevice, false);
    const AutoPtr<EffectInstance> separately = MakeInstance(plain.text);
    ASSERT_TRUE(separately) << plain.text;
    const Image expected = Render([&] {
        for (const vec2<float>& place : places) {
            Draw(MakeQuad(0, 0, kSide, kSide), separately, translation(place));
        }
    });
    ASSERT_GT(expected.CountOtherThan(mBackground), 3 * 8 * 8);

    const Effect multi = PositionEffect(*mDevice, false, true);
    EXPECT_NE(multi.text.find("#version 430\r\n"), std::string::npos);
    const AutoPtr<EffectInstance> together = MakeInstance(multi.text);
    ASSERT_TRUE(together) << multi.text;
    // One strip of the quad; each draw takes all of it, with the matrix of its own index.
    const std::vector<float> strip = {0, kSide, 0.5f, kSide, kSide, 0.5f, 0, 0, 0.5f, kSide, 0, 0.5f};
    const AutoPtr<MultiDrawMesh> mesh = new MultiDrawMesh(
        EPrimitiveType::TriangleStrip,
        mDevice->Caches().Buffers().Acquire(AcquireFormat(mDevice, EVertexFormat::Position), 4, 0,
                                            strip.data(), {}, EAccessFlags::Read, EBufferState::Device),
        nullptr, nullptr, nullptr, mDevice);
    const AutoPtr<MultiDrawParamBuffer> worlds = new MultiDrawParamBuffer;
    for (const vec2<float>& place : places) {
        mesh->Inventory()->AddDraw(4, 1, 0, 0, 0);
        worlds->AddWorldMatrix(translation(place));
    }
    mesh->AddRefCountedAttachment(Intern(L"MultiDrawParamBuffer"), worlds);
    EXPECT_THAT(Render([&] {
                    UseState("FillNoCull");
                    Draw(mesh, together);
                }),
                SamePixels(expected))
        << multi.text;
}

// `texturedPointBillboard` names its geometry stage inside the graph: each point becomes a square of
// `pointSize` pixels around it, over which the atlas is spread, its first row where the square's v is 0.
TEST_F(FragmentCompilerPictures, ThePointBillboardSpreadsTheAtlasOverASquare) {
    Shader shader("texturedPointBillboard");
    FragmentCompiler compiler(*mDevice);
    ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("billboard"), shader.Root()));
    EXPECT_EQ(ViewOf(compiler.ShaderName(EShaderType::Geometry)), "billboard_GS");
    const std::string text(compiler.FxFullSource().View());
    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    ASSERT_TRUE(instance) << text;
    const Image atlas(
        2, 2, [](int x, int y) { return Color(x == 0 ? 1.0f : 0.25f, y == 0 ? 1.0f : 0.5f, 0.0f, 1.0f); });
    SetTexture(instance, "billboard1_atlas", MakeTexture(atlas));
    SetSampler(instance, "billboard1_atlasSampler", "PointClamp");
    constexpr float kPixels = 16.0f;
    Set(instance, "pointSize", vec2<float>(kPixels, kPixels));
    Set(instance, "billboard1_tint", vec4<float>(1.0f, 1.0f, 1.0f, 1.0f));
    const std::vector<vec2<float>> points = {{-0.5f, 0.5f}, {0.25f, -0.375f}};
    std::vector<float> vertices;
    for (const auto& [x, y] : points) {
        vertices.insert(vertices.end(), {x, y, 0.5f});
    }
    const AutoPtr<SimpleMesh> mesh = MakeMesh(EPrimitiveType::PointList, EVertexFormat::Position, vertices);
    // Half a square in the units of the picture, which spans 2 across its width.
    const float half = 0.5f * kPixels / static_cast<float>(mWidth) * 2.0f * 0.5f;
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        const float px = -1.0f + (2.0f * x + 1.0f) / mWidth, py = 1.0f - (2.0f * y + 1.0f) / mHeight;
        for (const auto& [cx, cy] : points) {
            const float u = (px - (cx - half)) / (2 * half), v = (py - (cy - half)) / (2 * half);
            if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
                return atlas.At(u < 0.5f ? 0 : 1, v < 0.5f ? 0 : 1);
            }
        }
        return mBackground;
    });
    ASSERT_EQ(expected.CountOtherThan(mBackground), 2 * 8 * 8);
    // Whichever side of the strip faces the camera.
    EXPECT_THAT(Render([&] {
                    UseState("FillNoCull");
                    Draw(mesh, instance);
                }),
                SamePixels(expected))
        << text;
}

// A graph that names the library's PN hull and domain stages through its "GPUStage" inputs draws the
// octahedron's patches tessellated: the hull hands on each corner's control points, the domain evaluates
// the cubic patch, and the picture shows the model position it hands on, of the nearest surface. A fragment
// that feeds the domain stage reads a value left unfed from the patch's first control point.
TEST_F(FragmentCompilerPictures, PNTrianglesTessellateAnOctahedron) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade =
        MakeShade("staged", {{"Pm", EType::Float3}, {"GPUStage", EType::Undefined, L"GPUStage"}},
                  {"color", EType::Float4}, "float4 staged(float3 p) { return float4(p, 1.0); }",
                  "vec4 staged(vec3 p) { return vec4(p, 1.0); }");
    AutoPtr<ShadeFragment> frame = MakeShade(
        "frame", {{"Pw", EType::Float3, L"POSITION", true}}, {"m", EType::Float4x4},
        "float4x4 frame(float3 p) { return float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }",
        "mat4 frame(vec3 p) { return mat4(1.0); }");
    AutoPtr<AFragment> position = ObjModel::Factory().CreateAs<AFragment>(N("Pm"));
    AutoPtr<AFragment> hull = ObjModel::Factory().CreateAs<AFragment>(N("PNHullShader"));
    AutoPtr<AFragment> domain = ObjModel::Factory().CreateAs<AFragment>(N("PNDomainShader"));
    for (AFragment* member : {static_cast<AFragment*>(shade.Get()), static_cast<AFragment*>(frame.Get()),
                              position.Get(), hull.Get(), domain.Get()}) {
        graph->AddFragment(member);
    }
    FragmentGraph::Connect(position->Output(0), shade->Input(0));
    FragmentGraph::Connect(frame->Output(0), domain->Input(N("WorldIT")));
    FragmentGraph::Connect(domain->Output(N("GPUStage")), shade->Input(1));
    FragmentGraph::Connect(hull->Output(N("GPUStage")), domain->Input(N("GPUStage")));
    graph->SetRoot(shade->Output(0), true, false);
    std::string text;
    {
        FragmentCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("pn"), shade->Output(0)));
        EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "");
        text = compiler.FxFullSource().View();
    }
    EXPECT_THAT(text, testing::HasSubstr("frame( DS_IN[0].Pw )"));
    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    ASSERT_TRUE(instance) << text;

    DrawAndExpect(instance);
    EXPECT_THAT(Messages(), testing::IsEmpty()) << text;
    for (AFragment* member : graph->Fragments()) {
        for (int i = 0; i < member->OutputCount(); ++i) {
            FragmentGraph::Disconnect(member->Output(i));
        }
    }
    graph->Clear();
}

// The vertex colour read past the library's PN stages is one of the values that the domain stage
// interpolates from the patch's corners.
TEST_F(FragmentCompilerPictures, PNTrianglesHandOnTheVertexColour) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade =
        MakeShade("staged", {{"c", EType::Float4}, {"GPUStage", EType::Undefined, L"GPUStage"}},
                  {"color", EType::Float4}, "float4 staged(float4 c) { return c; }",
                  "vec4 staged(vec4 c) { return c; }");
    AutoPtr<AFragment> colour = ObjModel::Factory().CreateAs<AFragment>(N("C_DW"));
    AutoPtr<AFragment> hull = ObjModel::Factory().CreateAs<AFragment>(N("PNHullShader"));
    AutoPtr<AFragment> domain = ObjModel::Factory().CreateAs<AFragment>(N("PNDomainShader"));
    for (AFragment* member : {static_cast<AFragment*>(shade.Get()), colour.Get(), hull.Get(), domain.Get()}) {
        graph->AddFragment(member);
    }
    FragmentGraph::Connect(colour->Output(0), shade->Input(0));
    FragmentGraph::Connect(domain->Output(N("GPUStage")), shade->Input(1));
    FragmentGraph::Connect(hull->Output(N("GPUStage")), domain->Input(N("GPUStage")));
    graph->SetRoot(shade->Output(0), true, false);
    FragmentCompiler compiler(*mDevice);
    ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("pn"), shade->Output(0)));
    EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "");
    const std::string text(compiler.FxFullSource().View());
    EXPECT_THAT(text, testing::HasSubstr("gl_TessCoord.z * DS_IN[0].C_DW + gl_TessCoord.x * DS_IN[1].C_DW + "
                                         "gl_TessCoord.y * DS_IN[2].C_DW;"));
    EXPECT_THAT(text, testing::HasSubstr("DS_OUT.C_DW = C_DWb(  ); "));
    EXPECT_TRUE(MakeInstance(text)) << text;
    for (AFragment* member : graph->Fragments()) {
        for (int i = 0; i < member->OutputCount(); ++i) {
            FragmentGraph::Disconnect(member->Output(i));
        }
    }
    graph->Clear();
}

} // namespace
} // namespace Vyr::Test
