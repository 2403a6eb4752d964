// Materials of library fragments compiled whole by the stage compiler for the OpenGL device: a PN-tessellated
// octahedron against its patches evaluated in double, and depth peeling against blending sorted back to
// front.

#include "fragments/Builders.h"
#include "fragments/PNOctahedron.h"
#include "support/PictureTest.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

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

class CompiledPictures : public PNOctahedron::Pictures {
protected:
    CompiledPictures() : Pictures(48, 48) {}
};

// --- PN triangles ------------------------------------------------------------------------------------

// Each patch of the octahedron is drawn as its points at the tessellated corners, edge midpoints and centre.
// The picture shows the model position that the domain stage hands on, of the nearest surface.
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

    DrawAndExpect(instance);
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
