// Complete shaders for previews and tests: the Blinn and Phong surfaces with one of their inputs fed from
// another fragment (a texture for the diffuse colour, an environment reflection, a normal flipped towards the
// viewer, a normal map), the Cook-Torrance surface under two lights of different kinds, and the shaders that
// show a vector of the pixel as a colour. The copy of the surface is always made last, after what feeds it.

#include "fragments/library/SurfaceFamilies.h"

#include <string>

namespace Vyr::Devices::FragmentLibrary {
namespace {

constexpr auto kLevel20 = EFeatureLevel::Level2_0;
constexpr auto kLevel30 = EFeatureLevel::Level3_0;

/// A complete shader rooted at the surface copy `surface`, lit by its `distantLight` copy.
FragmentGraph* RegisterLitSurface(Graph& graph, const char* surface, EFeatureLevel level = kLevel20) {
    return graph.Root(surface).Level(level).Keyword("fullShader").Register();
}

/// The material of a variant, set on the inputs of its `blinnDGFSurface` or `phongDGFSurface` copy.
struct MaterialValues {
    float diffuseColor[4];
    float specularColor[3];
    float f0;
    float specularPower;
};

/// `diffuseCoeff`, which one variant leaves at the surface's default, is set only when `diffuseCoeff` says
/// so.
void SetMaterial(Graph& graph, const std::string& surface, const MaterialValues& values, bool diffuseCoeff) {
    const auto input = [&](const char* name) { return surface + "." + name; };
    const float* d = values.diffuseColor;
    const float* s = values.specularColor;
    graph.Set(input("diffuseColor").c_str(), d[0], d[1], d[2], d[3]);
    if (diffuseCoeff) {
        graph.Set(input("diffuseCoeff").c_str(), 1.0f);
    }
    graph.Set(input("specularColor").c_str(), s[0], s[1], s[2])
        .Set(input("specularCoeff").c_str(), 1.0f)
        .Set(input("f0").c_str(), values.f0)
        .Set(input("specularPower").c_str(), values.specularPower);
}

/// The normal-map lookup reads the bitangent computed from the normal and the tangent, rather than the
/// default input `Bw`.
Graph& WithNormalMap(Graph& graph) {
    return graph.Rename("normals.Bw", "computeBw");
}

} // namespace

void DefineCook2LightTest() {
    Graph graph("cook2LightTest");
    graph.Copies({"cook", "distantLight", "pointLight"})
        .Set("cook.diffuseColor", 0.309f, 0.601f, 0.891f, 1.0f)
        .Wire({{"distantLight", "cook.light0"}, {"pointLight", "cook.light1"}});
    RegisterLitSurface(graph, "cook", kLevel30);
}

void DefineSurfaceVariants() {
    {
        Graph graph("blinnDGFTexDistantLight");
        graph.Copies({"diffuse=texture2Transform", "distantLight", "blinnDGFSurface"})
            .Wire({{"distantLight", "blinnDGFSurface.light0"}, {"diffuse", "blinnDGFSurface.diffuseColor"}});
        RegisterLitSurface(graph, "blinnDGFSurface");
    }
    {
        Graph graph("blinnDGFReflDistantLight");
        graph.Copies({"reflection=reflectFresnelSharp", "distantLight", "blinnDGFSurface"})
            .Set("distantLight.intensity", 2.0f);
        SetMaterial(graph, "blinnDGFSurface",
                    {{0.606f, 0.528f, 0.362f, 1.0f}, {0.345f, 0.296f, 0.197f}, 0.667f, 20.0f}, false);
        graph.Wire(
            {{"distantLight", "blinnDGFSurface.light0"}, {"reflection", "blinnDGFSurface.reflectionIn"}});
        RegisterLitSurface(graph, "blinnDGFSurface");
    }
    {
        Graph graph("blinnDGFTwoSidedDistantLight");
        graph.Copies({"faceForward", "distantLight", "blinnDGFSurface"});
        SetMaterial(graph, "blinnDGFSurface",
                    {{0.72f, 0.507f, 0.4f, 1.0f}, {0.928f, 0.669f, 0.447f}, 0.72f, 50.0f}, true);
        graph.Wire({{"distantLight", "blinnDGFSurface.light0"}, {"faceForward", "blinnDGFSurface.Nw"}});
        RegisterLitSurface(graph, "blinnDGFSurface");
    }
    {
        Graph graph("blinnDGFNormalDistantLight");
        graph.Copies({"normals=normalMapTransform", "distantLight", "blinnDGFSurface"});
        WithNormalMap(graph).Set("distantLight.intensity", 2.0f);
        SetMaterial(graph, "blinnDGFSurface",
                    {{0.62f, 0.507f, 0.3f, 1.0f}, {0.928f, 0.669f, 0.447f}, 0.72f, 30.0f}, true);
        graph.Wire({{"distantLight", "blinnDGFSurface.light0"}, {"normals", "blinnDGFSurface.Nw"}});
        RegisterLitSurface(graph, "blinnDGFSurface");
    }
    {
        // A surface itself: no light is attached, so its light inputs stay open.
        Graph graph("phongDGFNormal");
        graph.Copies({"normals=normalMapTransform", "phongDGFSurface"});
        WithNormalMap(graph);
        SetMaterial(graph, "phongDGFSurface",
                    {{0.62f, 0.507f, 0.3f, 1.0f}, {0.928f, 0.669f, 0.447f}, 0.52f, 40.0f}, true);
        graph.Wire({{"normals", "phongDGFSurface.Nw"}})
            .Root("phongDGFSurface")
            .Level(kLevel20)
            .Keyword("surface")
            .Register();
    }
    {
        // The one normal-map lookup also bends the reflection.
        Graph graph("blinnDGFNormalReflDistantLight");
        graph.Copies({"normals=normalMapTransform", "reflection=reflectFresnelSharp", "distantLight",
                      "blinnDGFSurface"});
        WithNormalMap(graph);
        SetMaterial(graph, "blinnDGFSurface",
                    {{0.606f, 0.524f, 0.48f, 1.0f}, {0.345f, 0.296f, 0.197f}, 0.367f, 50.0f}, true);
        graph.Wire({{"distantLight", "blinnDGFSurface.light0"},
                    {"normals", "blinnDGFSurface.Nw"},
                    {"normals", "reflection.Nw"},
                    {"reflection", "blinnDGFSurface.reflectionIn"}});
        RegisterLitSurface(graph, "blinnDGFSurface", kLevel30);
    }
    {
        // The two lookups keep their own textures: their inputs take the names of their copies.
        Graph graph("blinnDGFNormalTexDistantLight");
        graph.Copies(
            {"normals=normalMapTransform", "diffuse=texture2Transform", "distantLight", "blinnDGFSurface"});
        WithNormalMap(graph).Wire({{"distantLight", "blinnDGFSurface.light0"},
                                   {"normals", "blinnDGFSurface.Nw"},
                                   {"diffuse", "blinnDGFSurface.diffuseColor"}});
        RegisterLitSurface(graph, "blinnDGFSurface");
    }
}

void DefineVectorTestGraphs() {
    // Each maps a vector v to the colour (0.5 (v + 1), 1).
    const auto shown = [](const char* name, const char* vector) {
        Graph(name)
            .Copies({vector, "vec2Tex"})
            .Wire({{vector, "vec2Tex.vecVal"}})
            .Root("vec2Tex")
            .Level(kLevel20)
            .Keyword("fullShader")
            .Register();
    };
    shown("testNormal", "Nw");
    shown("testTangent", "Tw");
    shown("testBiTangent", "computeBw");
    // The normal to render target 0, the position to render target 1.
    Graph("testMultiOut")
        .Copies({"Nw", "Pw", "vec2Tex", "vec2Tex2=vec2Tex", "multiOut2"})
        .Wire({{"Nw", "vec2Tex.vecVal"},
               {"vec2Tex", "multiOut2.out0"},
               {"Pw", "vec2Tex2.vecVal"},
               {"vec2Tex2", "multiOut2.out1"}})
        .Root("multiOut2")
        .Level(kLevel20)
        .Keyword("fullShader")
        .Register();
}

} // namespace Vyr::Devices::FragmentLibrary
