// Materials of library fragments compiled whole by the stage compiler for the OpenGL device: a PN-tessellated
// octahedron against its patches evaluated in double, and depth peeling against blending sorted back to
// front.

#include "support/PictureTest.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/TextureInstance.h"

#include <array>
#include <cmath>
#include <optional>

namespace Vyr::Test {
namespace {

using namespace Devices;

using V3 = std::array<double, 3>;

V3 Add(const V3& a, const V3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
V3 Sub(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 Scale(const V3& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

AutoPtr<AFragment> Prototype(const char* name) {
    return ObjModel::Factory().CreateAs<AFragment>(Intern(ToWide(name)));
}

/// Cuts every connection of the graph's members, which otherwise hold each other alive.
void Dismantle(FragmentGraph& graph) {
    for (AFragment* member : graph.Fragments()) {
        for (int i = 0; i < member->OutputCount(); ++i) {
            FragmentGraph::Disconnect(member->Output(i));
        }
    }
    graph.Clear();
}

/// A material graph: the fragments in order, each feeding the first input of the next, closed on the last.
struct Chain {
    explicit Chain(const std::vector<const char*>& prototypes) : graph(new FragmentGraph) {
        graph->Name(Intern(L"material"));
        OutParameter* previous = nullptr;
        for (const char* prototype : prototypes) {
            AutoPtr<AFragment> fragment = Prototype(prototype);
            graph->AddFragment(fragment);
            if (previous) {
                FragmentGraph::Connect(previous, fragment->Input(0));
            }
            previous = fragment->Output(0);
        }
        graph->AddGraph(previous, false);
    }
    ~Chain() { Dismantle(*graph); }

    AutoPtr<FragmentGraph> graph;
};

AutoPtr<IRenderEffect> Compile(AVirtualDevice& device, FragmentGraph& graph, ShaderStageSet* stages) {
    ShaderStageCompiler compiler(device);
    EXPECT_TRUE(compiler.SetupShaderStages(graph.Output(0), stages, InternA("material")))
        << compiler.Errors().View();
    EXPECT_TRUE(compiler.Compile()) << compiler.Errors().View();
    AutoPtr<IRenderEffect> effect = compiler.ToEffect(nullptr, 0);
    EXPECT_TRUE(effect) << compiler.FxFullSource().View();
    return effect;
}

// --- PN triangles ------------------------------------------------------------------------------------

struct Corner {
    V3 p;
    V3 n;
};

/// The hull's control points of one corner, in the order of its output record.
std::array<V3, 5> ControlPoint(const std::array<Corner, 3>& face, int c) {
    const int d = c < 2 ? c + 1 : 0;
    const V3 &pi = face[c].p, &pj = face[d].p, &ni = face[c].n, &nj = face[d].n;
    const auto w = [](const V3& from, const V3& to, const V3& n) { return Dot(Sub(to, from), n); };
    const V3 position1 = Scale(Sub(Add(Scale(pi, 2), pj), Scale(ni, w(pi, pj, ni))), 1.0 / 3);
    const V3 position2 = Scale(Sub(Add(Scale(pj, 2), pi), Scale(nj, w(pj, pi, nj))), 1.0 / 3);
    const V3 e = Sub(pj, pi);
    const double ee = Dot(e, e);
    const double v = ee == 0 ? 0 : 2 * Dot(e, Add(ni, nj)) / ee;
    return {pi, position1, position2, ni, Sub(Add(ni, nj), Scale(e, v))};
}

/// The domain's point at barycentric (u, v, w), corner 0 at w = 1.
V3 PNPoint(const std::array<Corner, 3>& face, double u, double v, double w) {
    const auto p0 = ControlPoint(face, 0), p1 = ControlPoint(face, 1), p2 = ControlPoint(face, 2);
    const V3 b300 = p0[0], b210 = p0[1], b120 = p0[2], b030 = p1[0], b021 = p1[1], b012 = p1[2], b003 = p2[0],
             b102 = p2[1], b201 = p2[2];
    const V3 e = Scale(Add(Add(Add(b210, b120), Add(b021, b012)), Add(b102, b201)), 1.0 / 6);
    const V3 centre = Scale(Add(Add(b003, b030), b300), 1.0 / 3);
    const V3 b111 = Add(e, Scale(Sub(e, centre), 0.5));
    V3 p = Add(Add(Scale(b300, w * w * w), Scale(b030, u * u * u)), Scale(b003, v * v * v));
    p = Add(p, Add(Scale(b210, 3 * w * w * u), Scale(b120, 3 * w * u * u)));
    p = Add(p, Add(Scale(b201, 3 * w * w * v), Scale(b021, 3 * u * u * v)));
    p = Add(p, Add(Scale(b102, 3 * w * v * v), Scale(b012, 3 * u * v * v)));
    return Add(p, Scale(b111, 6 * w * u * v));
}

/// A triangle of the picture, in its x, y and depth.
using Triangle = std::array<V3, 3>;

/// At a level of detail of 2 every edge of a patch is halved and the inside is the patch's centre, so the
/// patch is drawn as the fan of six triangles from its centre to its corners and edge midpoints.
std::vector<Triangle> Tessellated(const std::array<Corner, 3>& face) {
    const V3 ring[6] = {PNPoint(face, 0, 0, 1),     PNPoint(face, 0.5, 0, 0.5), PNPoint(face, 1, 0, 0),
                        PNPoint(face, 0.5, 0.5, 0), PNPoint(face, 0, 1, 0),     PNPoint(face, 0, 0.5, 0.5)};
    const V3 centre = PNPoint(face, 1.0 / 3, 1.0 / 3, 1.0 / 3);
    std::vector<Triangle> fan;
    for (int k = 0; k < 6; ++k) {
        fan.push_back({centre, ring[k], ring[(k + 1) % 6]});
    }
    return fan;
}

/// The depth of the nearest triangle whose inside, grown by `grow` (negative shrinks it), holds the point.
std::optional<double> NearestDepth(const std::vector<Triangle>& triangles, double x, double y, double grow) {
    std::optional<double> nearest;
    for (const Triangle& t : triangles) {
        const auto edge = [&](const V3& a, const V3& b) {
            const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
            return ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / length;
        };
        double e0 = edge(t[1], t[2]), e1 = edge(t[2], t[0]), e2 = edge(t[0], t[1]);
        const double area =
            (t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[1][1] - t[0][1]) * (t[2][0] - t[0][0]);
        if (std::abs(area) < 1e-12) {
            continue;
        }
        const double sign = area > 0 ? 1 : -1;
        if (sign * e0 < -grow || sign * e1 < -grow || sign * e2 < -grow) {
            continue;
        }
        // Barycentric weights by the signed areas, for the depth.
        const auto weight = [&](const V3& a, const V3& b) {
            return ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / area;
        };
        const double z =
            weight(t[1], t[2]) * t[0][2] + weight(t[2], t[0]) * t[1][2] + weight(t[0], t[1]) * t[2][2];
        nearest = nearest ? std::min(*nearest, z) : z;
    }
    return nearest;
}

class CompiledPictures : public PictureTest {
protected:
    CompiledPictures() : PictureTest(48, 48) {}
};

// The octahedron's corners carry their own directions as normals, so every patch bulges out of its face;
// each patch is drawn as its points at the tessellated corners, edge midpoints and centre. The picture
// shows the model position that the domain stage hands on, of the nearest surface: x and y are the pixel's,
// the depth is the patch's.
TEST_F(CompiledPictures, PNTrianglesTessellateAnOctahedron) {
    AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
    stages->SetFlags(EStageFlags::UseTessellationShader, true);
    for (const auto& [stage, prototype] :
         {std::pair{EShaderType::Hull, "PNHullShader"}, std::pair{EShaderType::Domain, "PNDomainShader"}}) {
        AutoPtr<ShaderStageInstance> instance = new ShaderStageInstance(stage);
        instance->ShaderFragment(Prototype(prototype));
        stages->AddInstance(instance);
    }
    const Chain material({"Pm", "F3ToF4"});
    const AutoPtr<IRenderEffect> effect = Compile(*mDevice, *material.graph, stages);
    ASSERT_TRUE(effect);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();

    // Turned a quarter of a right angle about z and a little about x, and stretched, so that its outline
    // has no symmetry the picture could hide a fault behind.
    const double cz = std::cos(0.4), sz = std::sin(0.4), cx = std::cos(0.3), sx = std::sin(0.3);
    const auto turn = [&](const V3& d) {
        const V3 r = {cz * d[0] - sz * d[1], sz * d[0] + cz * d[1], d[2]};
        return V3{r[0], cx * r[1] - sx * r[2], sx * r[1] + cx * r[2]};
    };
    const V3 centre = {0.05, -0.04, 0.5};
    const V3 axes[3] = {{0.8, 0, 0}, {0, 0.6, 0}, {0, 0, 0.3}};
    std::vector<Corner> corners;
    for (const V3& axis : axes) {
        for (const double sign : {1.0, -1.0}) {
            const V3 d = turn(Scale(axis, sign));
            corners.push_back({Add(centre, d), Scale(d, 1 / std::sqrt(Dot(d, d)))});
        }
    }
    std::vector<float> vertices;
    std::vector<Triangle> expected;
    for (int face = 0; face < 8; ++face) {
        const std::array<Corner, 3> patch = {corners[face & 1], corners[2 + ((face >> 1) & 1)],
                                             corners[4 + ((face >> 2) & 1)]};
        for (const Corner& c : patch) {
            for (const double value : {c.p[0], c.p[1], c.p[2], c.n[0], c.n[1], c.n[2]}) {
                vertices.push_back(static_cast<float>(value));
            }
        }
        for (const Triangle& t : Tessellated(patch)) {
            expected.push_back(t);
        }
    }
    const AutoPtr<SimpleMesh> octahedron =
        MakeMesh(EPrimitiveType::TriangleList, EVertexFormat::Position | EVertexFormat::Normal, vertices);
    // The draw's level of detail reaches the hull as it stands, so that 2 halves every edge.
    mContext->LODforDeviceCB([](float lod) { return lod; });
    mContext->ActiveGeomLOD(2);
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
    RenderInto({target}, mDepthTarget, [&] {
        UseState("FillNoCull");
        Draw(octahedron, instance);
    });
    const Image got = ReadBack(target);

    int compared = 0, covered = 0;
    const double pixel = 2.0 / mWidth;
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            const double px = -1 + (x + 0.5) * pixel, py = 1 - (y + 0.5) * pixel;
            // A pixel whose centre lies on an outline may go either way; elsewhere the picture is decided.
            const auto inner = NearestDepth(expected, px, py, -0.01 * pixel);
            const auto outer = NearestDepth(expected, px, py, 0.01 * pixel);
            if (inner.has_value() != outer.has_value() || (inner && std::abs(*inner - *outer) > 1e-6)) {
                continue;
            }
            ++compared;
            const Color want = inner ? Color(static_cast<float>(px), static_cast<float>(py),
                                             static_cast<float>(*inner), 1.0f)
                                     : mBackground;
            covered += inner ? 1 : 0;
            EXPECT_THAT(got.At(x, y), IsColor(want, 2e-5f)) << "pixel " << x << ", " << y;
        }
    }
    // Nearly every pixel is decided, and the octahedron fills a good part of the picture.
    EXPECT_GT(compared, mWidth * mHeight * 9 / 10);
    EXPECT_GT(covered, mWidth * mHeight / 4);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// --- Depth peeling -----------------------------------------------------------------------------------

struct Sheet {
    float left, bottom, right, top, z;
    Color color;
};

/// A transparency graph's copy fed by a copy of the clip position, closed as a material.
struct Peeling {
    explicit Peeling(const char* prototype) : graph(new FragmentGraph) {
        graph->Name(Intern(L"material"));
        AutoPtr<AFragment> oit = Prototype(prototype);
        AutoPtr<AFragment> position = Prototype("PosC");
        graph->AddFragment(oit);
        graph->AddFragment(position);
        FragmentGraph::Connect(position->Output(0), oit->Input(Intern(L"PosC")));
        graph->AddGraph(oit->Output(0), false);
    }
    ~Peeling() { Dismantle(*graph); }

    AutoPtr<FragmentGraph> graph;
};

// Three sheets overlap off the centre, drawn out of order. The init pass keeps the nearest layer and each
// peel the next one behind the depth that the pass before it wrote; composed front to back, the layers give
// the picture of the sheets blended over the background from the back to the front. A fourth peel finds
// nothing.
TEST_F(CompiledPictures, DepthPeelingEqualsSortedBlending) {
    // In front of the middle of the depth range, so that every sheet lies in front of the depth 0 that a
    // cleared depth target holds where the layer before found nothing.
    const Sheet sheets[] = {{-0.3f, -0.9f, 0.8f, 0.3f, 0.4f, {0.1f, 0.8f, 0.3f, 0.6f}},
                            {-0.8f, -0.6f, 0.4f, 0.7f, 0.1f, {0.9f, 0.2f, 0.1f, 0.5f}},
                            {-0.6f, -0.2f, 0.6f, 0.9f, 0.25f, {0.2f, 0.3f, 0.9f, 0.4f}}};
    const Color background(0.25f, 0.5f, 0.75f, 1);

    const Peeling init("OITDepthPeelingInit"), peel("OITDepthPeelingPeel");
    const AutoPtr<IRenderEffect> initEffect = Compile(*mDevice, *init.graph, nullptr);
    const AutoPtr<IRenderEffect> peelEffect = Compile(*mDevice, *peel.graph, nullptr);
    ASSERT_TRUE(initEffect && peelEffect);
    const AutoPtr<EffectInstance> initInstance = initEffect->NewInstance();
    const AutoPtr<EffectInstance> peelInstance = peelEffect->NewInstance();

    const auto drawSheets = [&](EffectInstance* instance, const char* color) {
        for (const Sheet& s : sheets) {
            Set(instance, color, s.color);
            Draw(MakeQuad(s.left, s.bottom, s.right, s.top, s.z), instance);
        }
    };
    constexpr int kLayers = 4;
    std::vector<Image> layers;
    AutoPtr<ATarget> previousDepth;
    for (int layer = 0; layer < kLayers; ++layer) {
        const AutoPtr<ATarget> color = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        const AutoPtr<ATarget> depth = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        // The init pass writes what light passes in alpha, the peels their coverage.
        mBackground = layer == 0 ? Color(0, 0, 0, 1) : kClear;
        if (layer > 0) {
            // The peel reads the depth of the layer before through the draw context.
            AutoPtr<TextureInstance> front = new TextureInstance(previousDepth);
            front->SamplerState(AcquireSamplerState(mDevice, Intern(L"PointClamp")));
            mContext->DepthTexture(front);
        }
        RenderInto({color, depth}, mDepthTarget, [&] {
            drawSheets(layer == 0 ? initInstance.Get() : peelInstance.Get(),
                       layer == 0 ? "depthPeelingInitInColor" : "depthPeelingPeelInColor");
        });
        layers.push_back(ReadBack(color));
        previousDepth = depth;
    }
    EXPECT_THAT(layers.back(), AllPixels(kClear, 0));

    const Image composed(mWidth, mHeight, [&](int x, int y) {
        vec3<float> sum = layers[0].At(x, y).xyz();
        float through = layers[0].At(x, y).w;
        for (int layer = 1; layer < kLayers; ++layer) {
            const Color& c = layers[static_cast<std::size_t>(layer)].At(x, y);
            sum = sum + c.xyz() * through;
            through *= 1 - c.w;
        }
        return Color(sum + background.xyz() * through, 1);
    });

    const AutoPtr<EffectInstance> flat = MakeInstance(R"(
uniform vec4 Tint;
attribute vertexInS { vec3 position : POSITION; }
attribute varyings { vec4 unused; }
attribute fragOutS { vec4 ColorOut; }
uniform mat4 ToClip : WorldViewProjection;
GLSLShader VS { void main() { unused = vec4(0.0); gl_Position = ToClip * vec4(position, 1.0); } }
GLSLShader PS { void main() { ColorOut = vec4(Tint.rgb, 1.0) * Tint.a; } }
technique Main { pass P0 {
    VertexShader (in vertexInS, out varyings) = VS;
    PixelShader (in varyings, out fragOutS) = PS;
} }
)");
    std::vector<Sheet> sorted(std::begin(sheets), std::end(sheets));
    std::ranges::sort(sorted, [](const Sheet& a, const Sheet& b) { return a.z > b.z; });
    mBackground = background;
    const AutoPtr<ATarget> blended = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
    RenderInto({blended}, mDepthTarget, [&] {
        // Premultiplied over: the colour plus what lies behind it times what the sheet lets through.
        UseState("BlendOver");
        for (const Sheet& s : sorted) {
            Set(flat, "Tint", s.color);
            Draw(MakeQuad(s.left, s.bottom, s.right, s.top, s.z), flat);
        }
    });
    const Image reference = ReadBack(blended);
    const Image expected(mWidth, mHeight, [&](int x, int y) { return Color(reference.At(x, y).xyz(), 1); });
    EXPECT_THAT(composed, SamePixels(expected, 1e-6f));
    // Each sheet shows: the pictures differ from the background wherever a sheet lies.
    EXPECT_LT(composed.Count(Color(background.xyz(), 1), 1e-6f), mWidth * mHeight / 2);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
