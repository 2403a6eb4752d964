// The shadower graphs, each a shadow-map filter that modifies an irradiance record, and the light graphs
// assembled from radiance, geometry and attenuation terms, bare or with a shadower attached.

#include "fragments/library/SurfaceFamilies.h"

#include <initializer_list>
#include <string>

namespace Vyr::Devices::FragmentLibrary {
namespace {

struct ShadowerRow {
    const char* name;
    EFeatureLevel level;
    const char* combiner;
    const char* filter;
    bool projected; ///< The filter takes the light-space position `Pl`.
    bool depth;     ///< And the normalised light depth `Dl`.
};

constexpr auto kLevel20 = EFeatureLevel::Level2_0;
constexpr auto kLevel30 = EFeatureLevel::Level3_0;

constexpr ShadowerRow kShadowers[] = {
    {"shadowerPCF1", kLevel20, "shadowCombine", "shadowPCF1", true, false},
    {"shadowerPCF4", kLevel20, "shadowColorCombine", "shadowPCF4", true, false},
    {"shadowerCSM4", kLevel20, "shadowColorCombine", "shadowCSM4", false, false},
    {"shadowerCEVSM4", kLevel20, "shadowColorCombine", "shadowCEVSM4", false, false},
    {"shadowerVar4", kLevel20, "shadowColorCombine", "varianceShadow", true, true},
    // Level 2_0 although its filter asks for 3_0.
    {"shadowerVar4Cube", kLevel20, "shadowColorCombine", "varianceShadowCube", false, false},
    {"shadowerExpVar4", kLevel30, "shadowColorCombine", "expVarianceShadow", true, true},
    {"shadowerExpVar4WrapDepth", kLevel30, "shadowColorCombine", "expVarianceShadowWrapDepth", true, true},
    {"shadowerExpVar4Cube", kLevel30, "shadowColorCombine", "expVarianceShadowCube", false, false},
    {"shadowerOmni", kLevel30, "shadowColorCombine", "shadowOmni", false, false},
    {"shadowerPCSS", kLevel20, "shadowColorCombine", "shadowPCSS", true, false},
};

std::string Path(const char* member, const char* parameter) {
    return std::string(member) + "." + parameter;
}

void Shadower(const ShadowerRow& row) {
    Graph graph(row.name);
    graph.Copies({row.combiner, row.filter});
    const std::string pl = Path(row.filter, "Pl"), dl = Path(row.filter, "Dl"),
                      shadowIn = Path(row.combiner, "shadowIn");
    if (row.projected) {
        graph.Copies({"lightSpacePosition"}).Wire({{"lightSpacePosition", pl.c_str()}});
    }
    if (row.depth) {
        graph.Copies({"lightSpaceDepth"}).Wire({{"lightSpaceDepth", dl.c_str()}});
    }
    graph.Wire({{row.filter, shadowIn.c_str()}})
        .Root(row.combiner, true)
        .Level(row.level)
        .Keyword("light")
        .Keyword("shadowShader")
        .Register();
}

/// A light graph: the radiance, the geometry G and the spot term S into `lightCombine`.
void Light(const char* name, const char* geometry, const char* spot) {
    const bool projected = std::string_view(spot) == "superQuadAtten";
    Graph graph(name);
    graph.Copies({"lightBase", geometry, "distanceAtten"});
    if (projected) {
        graph.Copies({"lightSpacePosition"});
    }
    graph.Copies({spot, "lightCombine"});
    const std::string lwd = Path(spot, "Lwd"), pl = Path(spot, "Pl");
    graph.Wire({{"lightBase", "lightCombine.radianceIn"},
                {geometry, "lightCombine.Lwd"},
                {geometry, "distanceAtten.Lwd"}});
    graph.Wire({projected ? std::pair{"lightSpacePosition", pl.c_str()} : std::pair{geometry, lwd.c_str()}});
    graph.Wire({{"distanceAtten", "lightCombine.falloffIn"}, {spot, "lightCombine.distributionIn"}})
        .Root("lightCombine", true)
        .Level(kLevel20)
        .Keyword("light")
        .Keyword("lightShader")
        .Register();
}

/// A light graph with a shadower after it.
void Shadowed(const char* name, const char* light, const char* shadower) {
    const std::string into = Path(shadower, "irradianceIn");
    Graph(name)
        .Copies({light, shadower})
        .Wire({{light, into.c_str()}})
        .Root(shadower, true)
        .Level(kLevel20)
        .Keyword("light")
        .Keyword("lightShader")
        .Register();
}

/// A shadowed graph made of a light graph: its own name and the shadower it is registered with.
struct ShadowedBy {
    const char* name;
    const char* shadower;
};

/// A light graph and, after it, the shadowed graphs made of it, in their order.
struct LightRow {
    const char* name;
    const char* geometry;
    const char* spot;
    std::initializer_list<ShadowedBy> shadowed;
};

} // namespace

void DefineLightGraphs() {
    for (const ShadowerRow& row : kShadowers) {
        Shadower(row);
    }
    const LightRow lights[] = {
        {"spotLight",
         "positionalGeom",
         "coneAtten",
         {{"spotLightS4", "shadowerPCF4"}, {"spotLightS1", "shadowerPCF1"}}},
        {"superSpotLight",
         "positionalGeom",
         "superQuadAtten",
         {{"superSpotLightS4", "shadowerPCF4"}, {"superSpotLightSV", "shadowerVar4"}}},
        {"rectAreaLight",
         "rectangularAreaGeom",
         "cosineAtten",
         {{"rectAreaLightS1", "shadowerPCF1"}, {"rectAreaLightSV", "shadowerVar4"}}},
        {"discAreaLight",
         "discAreaGeom",
         "cosineAtten",
         {{"discAreaLightS1", "shadowerPCF1"},
          {"discAreaLightS4", "shadowerPCF4"},
          {"discAreaLightSV", "shadowerVar4"}}},
    };
    for (const LightRow& row : lights) {
        Light(row.name, row.geometry, row.spot);
        for (const ShadowedBy& by : row.shadowed) {
            Shadowed(by.name, row.name, by.shadower);
        }
    }
}

} // namespace Vyr::Devices::FragmentLibrary
