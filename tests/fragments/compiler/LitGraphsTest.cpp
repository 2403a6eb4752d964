#include "fragments/Builders.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ShaderTextCheck.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"

#include <stdexcept>
#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices;

template <class T>
T Found(T p, const std::string& what) {
    if (!p) {
        throw std::runtime_error("cannot " + what);
    }
    return p;
}

/// A graph of library copies wired by "member.parameter" paths; a bare member name means its first output.
class Wiring {
public:
    explicit Wiring(const char* name) : graph(new FragmentGraph) { graph->Name(N(name)); }
    ~Wiring() {
        for (FragmentGraph* g : mGraphs) {
            for (AFragment* member : g->Fragments()) {
                for (int i = 0; i < member->OutputCount(); ++i) {
                    FragmentGraph::Disconnect(member->Output(i));
                }
            }
            g->Clear();
        }
    }

    /// A copy of the prototype, under `name` when one is given, in `into` or the outer graph.
    AFragment* Add(const char* prototype, const char* name = nullptr, FragmentGraph* into = nullptr) {
        AutoPtr<AFragment> copy = ObjModel::Factory().CreateAs<AFragment>(N(prototype));
        Found(copy, "make " + std::string(prototype));
        if (name) {
            copy->Name(N(name));
        }
        (into ? into : graph.Get())->AddFragment(copy);
        return copy;
    }
    /// A graph of its own, which `Attach` then adds to the outer graph whole.
    FragmentGraph* Inner(const char* name) {
        AutoPtr<FragmentGraph> inner = new FragmentGraph;
        inner->Name(N(name));
        mGraphs.insert(mGraphs.begin(), inner);
        mInner.push_back(inner);
        return inner;
    }
    void Attach(FragmentGraph* inner) const { graph->AddFragment(inner); }
    AFragment* Member(std::string_view name) const {
        for (FragmentGraph* g : mGraphs) {
            if (AFragment* found = g->Fragment(N(name))) {
                return found;
            }
        }
        throw std::runtime_error("no member " + std::string(name));
    }
    OutParameter* Out(std::string_view path) const {
        const auto dot = path.find('.');
        AFragment* member = Member(path.substr(0, dot));
        return dot == std::string_view::npos ? member->Output(0) : member->Output(N(path.substr(dot + 1)));
    }
    InParameter* In(std::string_view path) const {
        const auto dot = path.find('.');
        InParameter* input = Member(path.substr(0, dot))->Input(N(path.substr(dot + 1)));
        return Found(input, "find the input " + std::string(path));
    }
    void Wire(std::initializer_list<std::pair<const char*, const char*>> wires) const {
        for (const auto& [from, to] : wires) {
            FragmentGraph::Connect(Found(Out(from), "find the output " + std::string(from)), In(to));
        }
    }

    AutoPtr<FragmentGraph> graph;

private:
    std::vector<FragmentGraph*> mGraphs{graph.Get()};
    std::vector<AutoPtr<FragmentGraph>> mInner;
};

/// Cuts the connections of a graph's members, and of the members of the graphs in it, when it goes.
class Dismantled {
public:
    explicit Dismantled(FragmentGraph& graph) : mGraph(graph) {}
    Dismantled(const Dismantled&) = delete;
    Dismantled& operator=(const Dismantled&) = delete;
    ~Dismantled() { Cut(mGraph); }

private:
    static void Cut(FragmentGraph& graph) {
        for (AFragment* member : graph.Fragments()) {
            if (auto* inner = dynamic_cast<FragmentGraph*>(member)) {
                Cut(*inner);
            }
            for (int i = 0; i < member->OutputCount(); ++i) {
                FragmentGraph::Disconnect(member->Output(i));
            }
        }
        graph.Clear();
    }

    FragmentGraph& mGraph;
};

constexpr int kLights = 3;

/// Distant lights into the surface's light selector `lightSelector8`, over which the accumulator sums: light
/// k into its input k. Their uniforms take their names after the lights' ("light0_color" ...).
void AddLights(Wiring& wiring, const std::vector<int>& lights) {
    wiring.In("accumLight.selector")->AsString(L"lightSelector8");
    for (const int k : lights) {
        const std::string name = "light" + std::to_string(k);
        AFragment* light = wiring.Add("distantLight", name.c_str());
        FragmentGraph::Connect(light->Output(0), wiring.In("lightSelector8.light" + std::to_string(k)));
    }
}

/// The diffuse half of `ashikhminNayarMaterial`: a selector between a Lambert and an Oren-Nayar term feeds
/// the accumulator.
void SelectedDiffuse(Wiring& w) {
    for (const char* copy : {"lightSelector8", "irradiance", "HVector", "shaderGeom", "orenNayarDiffuse",
                             "orenNayarAB", "lambertianDiffuse", "accumLight", "addADSR"}) {
        w.Add(copy);
    }
    AFragment* selector = w.Add("float3Selector4", "diffuseShaderSel");
    selector->Input(0)->Name(N("selectDiffuse"));
    selector->Input(1)->Name(N("lambert"));
    selector->Input(2)->Name(N("orenNayar"));
    w.Wire({{"orenNayarAB", "orenNayarDiffuse.ab"},
            {"lightSelector8", "irradiance.irradiance"},
            {"irradiance.L", "shaderGeom.Lw"},
            {"irradiance.L", "HVector.Lw"},
            {"irradiance.L", "orenNayarDiffuse.Lw"},
            {"HVector", "shaderGeom.Hw"},
            {"shaderGeom", "orenNayarDiffuse.NL_NV_NH_VH"},
            {"shaderGeom", "lambertianDiffuse.NL_NV_NH_VH"},
            {"irradiance.diffuseI", "orenNayarDiffuse.diffuseI"},
            {"irradiance.diffuseI", "lambertianDiffuse.diffuseI"},
            {"orenNayarDiffuse", "diffuseShaderSel.orenNayar"},
            {"lambertianDiffuse", "diffuseShaderSel.lambert"},
            {"diffuseShaderSel", "accumLight.scaledDiffuse"},
            {"accumLight.scaledDiffuse", "addADSR.diffuseIn"}});
}

/// The same from a building block, as `ashikhminNayarMaterial2` has it: the selector and its terms are a
/// graph of their own whose inputs of one name the outer graph feeds once.
void SelectedDiffuseBlock(Wiring& w) {
    for (const char* copy :
         {"lightSelector8", "irradiance", "HVector", "shaderGeom", "accumLight", "addADSR"}) {
        w.Add(copy);
    }
    FragmentGraph* block = w.Inner("lambertNayarSelect");
    for (const char* copy : {"orenNayarDiffuse", "orenNayarAB", "lambertianDiffuse"}) {
        w.Add(copy, nullptr, block);
    }
    AFragment* selector = w.Add("float3Selector4", "diffuseShaderSel", block);
    selector->Input(0)->Name(N("selectDiffuse"));
    selector->Input(1)->Name(N("lambert"));
    selector->Input(2)->Name(N("orenNayar"));
    w.Wire({{"orenNayarAB", "orenNayarDiffuse.ab"},
            {"orenNayarDiffuse", "diffuseShaderSel.orenNayar"},
            {"lambertianDiffuse", "diffuseShaderSel.lambert"}});
    block->SetRoot(selector->Output(0), true, false);
    w.Attach(block);
    w.Wire({{"lightSelector8", "irradiance.irradiance"},
            {"irradiance.L", "shaderGeom.Lw"},
            {"irradiance.L", "HVector.Lw"},
            {"HVector", "shaderGeom.Hw"},
            {"diffuseShaderSel", "accumLight.scaledDiffuse"},
            {"accumLight.scaledDiffuse", "addADSR.diffuseIn"}});
    FragmentGraph::Connect(w.Out("irradiance.L"), block->Input(N("Lw")));
    FragmentGraph::Connect(w.Out("shaderGeom"), block->Input(N("NL_NV_NH_VH")));
    FragmentGraph::Connect(w.Out("irradiance.diffuseI"), block->Input(N("diffuseI")));
}

/// The base layer of `ashikhminIso2Layer` between `beginLayers` and `endLayers`: the accumulator reads
/// members of the layer record.
void OpaqueLayer(Wiring& w) {
    for (const char* copy : {"lightSelector8", "irradiance", "beginLayers", "shaderGeom", "lambertianDiffuse",
                             "endOpaqueLayer", "endLayers", "accumLight", "addADSR"}) {
        w.Add(copy);
    }
    w.Add("layerIn", "LambertLayerIn");
    // No half vector feeds these cosines, and no fragment computes one by default.
    w.In("shaderGeom.Hw")->Name(N("unused"));
    w.Wire({{"lightSelector8", "irradiance.irradiance"},
            {"irradiance.irradiance", "beginLayers.irradIn"},
            {"beginLayers", "LambertLayerIn.layerIn"},
            {"LambertLayerIn.N", "shaderGeom.Nw"},
            {"LambertLayerIn.V", "shaderGeom.Vw"},
            {"LambertLayerIn.L", "shaderGeom.Lw"},
            {"LambertLayerIn.diffuseI", "lambertianDiffuse.diffuseI"},
            {"shaderGeom", "lambertianDiffuse.NL_NV_NH_VH"},
            {"lambertianDiffuse", "endOpaqueLayer.diffuseIn"},
            {"LambertLayerIn.layerIn", "endOpaqueLayer.layerIn"},
            {"endOpaqueLayer", "endLayers.layerIn"},
            {"endLayers.sumDiffuseI", "accumLight.scaledDiffuse"},
            {"endLayers.sumSpecularI", "accumLight.scaledSpecular"},
            {"accumLight.scaledDiffuse", "addADSR.diffuseIn"},
            {"accumLight.scaledSpecular", "addADSR.specularIn"}});
}

struct LitCase {
    const char* name;
    void (*build)(Wiring&);
    int selectDiffuse; ///< -1 where the graph has no selector.
};

void PrintTo(const LitCase& row, std::ostream* out) {
    *out << row.name;
}

class LitGraphs : public PictureTest, public testing::WithParamInterface<LitCase> {
protected:
    /// The effect text of the surface under the lights given, for the device, by either compiler.
    std::string Text(AVirtualDevice& device, const std::vector<int>& lights, bool singlePass = false) {
        const LitCase& row = GetParam();
        Wiring wiring(row.name);
        row.build(wiring);
        AddLights(wiring, lights);
        wiring.graph->SetRoot(wiring.Out("addADSR"), true, false);
        if (row.selectDiffuse >= 0) {
            wiring.In("diffuseShaderSel.selectDiffuse")->AsInt(row.selectDiffuse);
        }
        // What is compiled is a copy, as the compile path makes one of a material's graph.
        const AutoPtr<FragmentGraph> copy = wiring.graph->Clone();
        const Dismantled dismantled(*copy);
        if (singlePass) {
            FragmentCompiler compiler(device);
            EXPECT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA(row.name), copy->Output(0)));
            EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "");
            return std::string(compiler.FxFullSource().View());
        }
        ShaderStageCompiler compiler(device);
        EXPECT_TRUE(compiler.SetupShaderStages(copy->Output(0), nullptr, InternA(row.name)));
        EXPECT_TRUE(compiler.Compile());
        EXPECT_EQ(compiler.Errors().View(), "");
        return std::string(compiler.FxFullSource().View());
    }

    /// The surface under the lights given, compiled and drawn over the picture.
    Image Lit(const std::vector<int>& lights, bool singlePass = false) {
        const std::string text = Text(*mDevice, lights, singlePass);
        const AutoPtr<EffectInstance> instance = MakeInstance(text);
        // No ambient light: the picture is linear in the lights.
        Set(instance, "ambientIn", vec3<float>(0.0f, 0.0f, 0.0f));
        Set(instance, "diffuseColor", vec4<float>(1.0f, 1.0f, 1.0f, 1.0f));
        static constexpr vec3<float> kColours[kLights] = {
            {0.3f, 0.05f, 0.1f}, {0.05f, 0.25f, 0.1f}, {0.1f, 0.1f, 0.3f}};
        static constexpr vec3<float> kDirections[kLights] = {
            {0.0f, 0.0f, 1.0f}, {0.6f, 0.0f, 0.8f}, {0.0f, -0.8f, 0.6f}};
        for (const int k : lights) {
            const std::string prefix = "light" + std::to_string(k) + "_";
            Set(instance, prefix + "color", kColours[k]);
            Set(instance, prefix + "specularColor", vec3<float>(0.0f, 0.0f, 0.0f));
            Set(instance, prefix + "direction", kDirections[k]);
        }
        return Render([&] { Draw(MakeQuad(), instance); });
    }
};

// The accumulator writes what it sums once per connected light: under three lights the picture is the sum
// of the pictures under each alone, whether its source is a selector's choice or a member of a structure,
// and for every choice of the selector.
TEST_P(LitGraphs, SumTheConnectedLights) {
    Image sum(mWidth, mHeight, kBlack);
    for (int k = 0; k < kLights; ++k) {
        const Image alone = Lit({k});
        EXPECT_THAT(alone, testing::Not(SamePixels(Image(mWidth, mHeight, kBlack))));
        sum = Image(mWidth, mHeight, [&](int x, int y) {
            const Color a = sum.At(x, y);
            const Color b = alone.At(x, y);
            return Color(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f);
        });
    }
    EXPECT_THAT(Lit({0, 1, 2}), SamePixels(sum, 2.0f * kOneStep));
}

// The single-pass compiler writes the same sums: its picture under three lights is the stage compiler's.
TEST_P(LitGraphs, SumAlikeInBothCompilers) {
    const Image staged = Lit({0, 1, 2});
    EXPECT_THAT(staged, testing::Not(SamePixels(Image(mWidth, mHeight, kBlack))));
    EXPECT_THAT(Lit({0, 1, 2}, true), SamePixels(staged, 0.0f));
}

// The same surfaces as HLSL 10.0, which glslang compiles.
TEST_P(LitGraphs, CompileAsHLSL10) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    const std::string text = Text(*direct3D, {0, 1, 2});
    EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
}

class LayerRecord : public PictureTest {};

// The transmission that `endLayers` reads out of the layer record is a float of a float3 member: its first
// component, as HLSL converts it, in both languages. Under an opaque layer it is 0, which the opacity shows.
TEST_F(LayerRecord, ReadTheTransmissionAsAFloat) {
    Wiring wiring("transmission");
    for (const char* copy : {"irradiance", "beginLayers", "endOpaqueLayer", "endLayers", "opacitySplitter"}) {
        wiring.Add(copy);
    }
    wiring.Add("distantLight", "light0");
    wiring.Wire({{"light0", "irradiance.irradiance"},
                 {"irradiance.irradiance", "beginLayers.irradIn"},
                 {"beginLayers", "endOpaqueLayer.layerIn"},
                 {"endOpaqueLayer", "endLayers.layerIn"},
                 {"endLayers.productT", "opacitySplitter.opacity"}});
    wiring.graph->SetRoot(wiring.Out("opacitySplitter"), true, false);
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    for (AVirtualDevice* device : {direct3D.Get(), mDevice}) {
        ShaderStageCompiler compiler(*device);
        ASSERT_TRUE(
            compiler.SetupShaderStages(wiring.Out("opacitySplitter"), nullptr, InternA("transmission")));
        ASSERT_TRUE(compiler.Compile());
        const std::string text(compiler.FxFullSource().View());
        EXPECT_NE(text.find(".productT.x"), std::string::npos) << text;
        if (device == direct3D.Get()) {
            EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
            continue;
        }
        const AutoPtr<EffectInstance> instance = MakeInstance(text);
        Set(instance, "diffuseColor", vec4<float>(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }),
                    SamePixels(Image(mWidth, mHeight, Color(0.25f, 0.5f, 0.75f, 0.0f))));
    }
}

INSTANTIATE_TEST_SUITE_P(, LitGraphs,
                         testing::Values(LitCase{"selectedLambert", SelectedDiffuse, 0},
                                         LitCase{"selectedOrenNayar", SelectedDiffuse, 1},
                                         LitCase{"blockLambert", SelectedDiffuseBlock, 0},
                                         LitCase{"blockOrenNayar", SelectedDiffuseBlock, 1},
                                         LitCase{"opaqueLayer", OpaqueLayer, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Vyr::Test
