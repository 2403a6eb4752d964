#pragma once

// A material graph that the many-light loop can wire, and stand-ins for the library fragments the loop is
// built of.

#include "fragments/Builders.h"
#include "lights/LightFragments.h"
#include "vyr/fragments/MaterialInstance.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <vector>

namespace Vyr::Devices {

/// A fragment of float inputs and outputs, some of them float3.
using Names = std::vector<std::string_view>;

inline AutoPtr<ShadeFragment> Make(std::string_view name, const Names& inputs, const Names& outputs = {"out"},
                                   const Names& float3s = {}) {
    AutoPtr<ShadeFragment> fragment = MakeFragment(name, {}, {});
    const auto add = [&](std::string_view parameter, auto adder) {
        const bool wide = std::ranges::find(float3s, parameter) != float3s.end();
        adder(*fragment, parameter, wide ? EType::Float3 : EType::Float);
    };
    for (const std::string_view input : inputs) {
        add(input, [](AFragment& f, std::string_view n, EType t) { AddInput(f, n, t); });
    }
    for (const std::string_view output : outputs) {
        add(output, [](AFragment& f, std::string_view n, EType t) { AddOutput(f, n, t); });
    }
    return fragment;
}

/// A material graph with the fragments by which the many-light loop finds its place: a selector between the
/// irradiance and the surface, the first light input, the surface's BRDF and environment inputs, a normal
/// shader and a face-forward fragment.
struct LoopMaterial {
    struct Options {
        bool selectorInput = true;
        bool irradianceFeedsSurface = true;
        bool normalShader = true;
        bool diffuseSource = true;
        bool irradianceInputsFed = true;
    };

    explicit LoopMaterial(Options options) : graph(MakeGraph("material")) {
        auto selector =
            Make("selector",
                 {options.selectorInput ? "selector" : "choice", "lightIrradiance", "lightDiffuse", "light"},
                 {"lightIrradiance", "other"});
        auto lights = Make("lights", {"light0"}, {"out"}, {"light0"});
        auto irradiance = Make("irradianceSource", {"diffuse", "albedo"});
        auto diffuse = Make("diffuseSource", {});
        auto surface = Make("surface", {"brdf", "outRadianceEnv", "in", "facing"});
        auto facing = Make("faceForwardIntrinsicConditional", {"flag"});
        for (const char* name : {"brdfSource", "envSource", "diffuseCoefSource", "albedoSource"}) {
            sources.push_back(Make(name, {}));
        }
        Feed(*irradiance, *selector, "lightIrradiance");
        if (options.diffuseSource) {
            Feed(*diffuse, *selector, "lightDiffuse");
        }
        Feed(*lights, *selector, "light");
        FragmentGraph::Connect(
            selector->Output(N(options.irradianceFeedsSurface ? "lightIrradiance" : "other")),
            surface->Input(N("in")));
        Feed(*facing, *surface, "facing");
        Feed(*sources[0], *surface, "brdf");
        Feed(*sources[1], *surface, "outRadianceEnv");
        if (options.irradianceInputsFed) {
            Feed(*sources[2], *irradiance, "diffuse");
            Feed(*sources[3], *irradiance, "albedo");
        }
        graph->AddGraph(surface->Output(0), true);
        members = {selector, lights, irradiance, diffuse, surface, facing};
        instance = new MaterialInstance(graph);
        if (options.normalShader) {
            normal = Make("normal", {});
            instance->NormalShader(normal);
        }
    }
    ~LoopMaterial() { Dismantle(*graph); }

    AFragment* Member(std::string_view name) const { return graph->Fragment(N(name)); }

    AutoPtr<FragmentGraph> graph;
    std::vector<AutoPtr<ShadeFragment>> members;
    std::vector<AutoPtr<ShadeFragment>> sources;
    AutoPtr<ShadeFragment> normal;
    AutoPtr<MaterialInstance> instance;
};

/// The loop's library fragments have an HLSL form and none in GLSL; the loop itself is written by the stage.
inline AutoPtr<ShadeFragment> WithHLSLForm(AutoPtr<ShadeFragment> fragment) {
    if (TextOf(fragment->Name()) != "ManyLightLoop") {
        fragment->AddImplementation(new SourceImplementation(N("VyrRenderer"), N("HLSL"), 10.0f, 0.0f));
    }
    return fragment;
}

/// Files the many-light loop's fragments in the class factory.
inline void AddLoopPrototypes(Devices::Prototypes& prototypes) {
    using Row = std::tuple<const char*, Names, Names>;
    for (const auto& [name, inputs, outputs] : {
             Row{"ManyLightLoop", {"preloop", "N", "res", "diffuseColor"}, {"res", "diffuseColor"}},
             Row{"PreLoop", {"in0", "in1", "in2"}, {"out"}},
             Row{"GetLightNum", {}, {"N"}},
             Row{"GetLightShadingData", {"i"}, {"out"}},
             Row{"LightShadingData", {"LightShadingData"}, {"out"}},
             Row{"BRDF_Opaque_Specular", {"brdf", "diffuse"}, {"out"}},
             Row{"multiOut4", {"in0", "in1", "in2", "in3"}, {"out"}},
             Row{"GINormalDepth", {"specNormal", "diffNormal"}, {"out"}},
             Row{"GIDiffuseResult", {"diffuseColor", "diffNormal"}, {"out"}},
             Row{"GIAmbientSpecularResult", {"ambientColor", "specularColor"}, {"out"}},
             Row{"Zero3", {}, {"value"}},
             Row{"GIDiffuseCoef", {"diffuseCoef", "specCoef"}, {"out"}},
         }) {
        prototypes.Add(name, WithHLSLForm(Make(name, inputs, outputs)));
    }
    prototypes.Add("GetLightIntensity", WithHLSLForm(Make("GetLightIntensity", {"LightShadingData"},
                                                          {"irradiance"}, {"irradiance"})));
}

} // namespace Vyr::Devices
