// The environment graphs that image-based lighting copies by name, and the importance-sampled specular
// lookup.

#include "fragments/library/TextureFamilies.h"
#include "shaders/ImportanceSamplingText.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// One lookup graph: a sampler prototype whose first output feeds the `map` input of `adjustGain`.
struct LookupRow {
    const char* graph;
    const char* sampler;
    bool ownReflectionCoeff; ///< Each copy inside a larger graph keeps a coefficient of its own.
};

// A row with `true` must yield a graph that exposes an input called `reflectionCoeff`, because the
// loop that reads the table dereferences it unchecked. The specular graphs copy some of these
// graphs by name, so renaming a row means changing those calls too.
constexpr LookupRow kLookups[] = {
    {"environmentRadiance", "sampleCubeReflect", true},
    {"environmentRadianceLatLong", "sampleLatLongReflect", true},
    {"environmentIrradiance", "sampleCubeNormal", false},
    {"environmentTransIrradiance", "sampleCubeView", false},
    {"environmentGlossyVolume", "sampleLatLongVolumeReflect", true},
    {"environmentIrradianceLatLong", "sampleLatLongNormal", false},
    {"environmentTransIrradianceLatLong", "sampleLatLongView", false},
};

// Changes the name under which a registered graph exposes an input. When the graph has no input
// called `from`, nothing happens and nothing is reported, so a misspelt name goes unnoticed.
void Rename(FragmentGraph& graph, const char* from, const char* to) {
    if (InParameter* input = graph.Input(Name(from))) {
        input->Name(Name(to));
    }
}

/// A glossy lookup and a radiance lookup under one normal, blended by exponent.
FragmentGraph* SpecularGraph(const char* name, const char* radiance, const char* glossy, const char* blend,
                             bool sharedExponent) {
    // `Graph` takes plain character pointers, so these strings stay alive as locals while the
    // lists are read. The fixed member names `radiance` and `glossy` let the wires ignore which
    // prototypes were passed, and let one prototype serve as both.
    const std::string radianceCopy = std::string("radiance=") + radiance;
    const std::string glossyCopy = std::string("glossy=") + glossy;
    const std::string blendEnv = std::string(blend) + ".glossyEnv";
    const std::string blendRadiance = std::string(blend) + ".radianceEnv";
    const std::string blendExponent = std::string(blend) + ".exponent";
    Graph graph(name);
    graph.Copies({radianceCopy.c_str(), glossyCopy.c_str(), "normalPassThrough", blend})
        .Wire({{"normalPassThrough", "glossy.Nw"},
               {"normalPassThrough", "radiance.Nw"},
               {"glossy", blendEnv.c_str()},
               {"radiance", blendRadiance.c_str()}});
    // One pass-through drives both the glossy lookup and the blend, so the two cannot receive
    // different exponents. This needs an `exponent` input on both; with `blendGlossyRadianceEnv`
    // the second wire ends at `blendGlossyRadianceEnv.exponent`.
    if (sharedExponent) {
        graph.Copies({"exponentPassThrough"})
            .Wire(
                {{"exponentPassThrough", "glossy.exponent"}, {"exponentPassThrough", blendExponent.c_str()}});
    }
    // The blend is copied without a name of its own, so its prototype name also serves as the root
    // path. The returned pointer outlives the local `graph` because the class factory holds the
    // prototype.
    return graph.Root(blend, false).Level(EFeatureLevel::Level2_0).Keyword("texture").Register();
}

} // namespace

// The lookup graphs come first because the specular graphs below are built from copies of
// registered prototypes, among them `environmentRadiance` and `environmentGlossyVolume`. The
// samplers, `adjustGain`, the pass-throughs and the blends must be registered before this runs.
void DefineEnvironmentGraphs() {
    for (const LookupRow& row : kLookups) {
        const std::string wire = std::string(row.sampler);
        FragmentGraph* graph = Graph(row.graph)
                                   .Copies({row.sampler, "adjustGain"})
                                   .Wire({{wire.c_str(), "adjustGain.map"}})
                                   .Root("adjustGain", true)
                                   .Level(EFeatureLevel::Level2_0)
                                   .Keyword("texture")
                                   .Register();
        // Set before any specular graph copies the prototype. `environmentSpecular`, for example,
        // joins two flagged lookups, whose coefficients would otherwise be open to sharing.
        if (row.ownReflectionCoeff) {
            graph->Input(Name("reflectionCoeff"))->IsNotSharableParam(true);
        }
    }
    Rename(*SpecularGraph("environmentSpecular", "environmentRadiance", "environmentGlossyVolume",
                          "blendGlossyRadianceEnv", true),
           "radiance_cube", "radiance_tex");
    // Both lookups are copies of `environmentRadiance`, told apart only by their member names. No
    // exponent is wired here, hence `false` and a different blend.
    FragmentGraph* cube = SpecularGraph("environmentSpecularCube", "environmentRadiance",
                                        "environmentRadiance", "blendSingleGlossyRadianceEnv", false);
    // Both inputs need renaming here, since each lookup samples a cube; `environmentSpecular`
    // above renames only its radiance side.
    Rename(*cube, "glossy_cube", "glossy_tex");
    Rename(*cube, "radiance_cube", "radiance_tex");
    SpecularGraph("environmentSpecularLatLong", "environmentRadianceLatLong", "environmentGlossyVolume",
                  "blendGlossyRadianceEnv", true);
}

void DefineImportanceSampling() {
    Library lib(TextureDefaults());
    // Only two forms get an implementation. The inputs must keep the order of the arguments of
    // `ImportanceSamplingSpecularLatLong`, the function in the shared text, whose name differs
    // from the fragment's.
    Sampled(lib.Fragment("specularImportanceSamplingLatLong",
                         L"GPU based importance sampling of anisotropic brdf.")
                .Forms({EForm::H10, EForm::G3})
                .Out(EType::Float3)
                .In(In("numSamples", EType::Int).Default(16), In("importanceSamplingTex", EType::Texture2),
                    In("importanceSamplingSampler", EType::Sampler),
                    In("importanceSamplingTexInvTextureSize", EType::Float2),
                    In("importanceSamplingTransform", EType::Float4x4).Identity(),
                    In("tangentRotationAngle", EType::Float).Default(0.0f),
                    In("reflect", EType::Float3).Default(1.0f, 1.0f, 1.0f),
                    In("roughness", EType::Float).Default(0.0f), In("anisotropy", EType::Float).Default(0.0f),
                    In("Vw", EType::Float3).Var(), In("Nw", EType::Float3), In("Tw", EType::Float3).Var(),
                    In("Bw", EType::Float3).Var())
                .Function("ImportanceSamplingSpecularLatLong"),
            kImportanceSamplingText);
    // Must follow the statement above, which has registered the fragment by its end, since
    // `Copies` looks for a registered prototype. The `adjustGain` copy is named
    // `importanceSampling`, and the wire and the root refer to it by that name.
    Graph("environmentSpecularImportanceSampling")
        .Copies({"specularImportanceSamplingLatLong", "importanceSampling=adjustGain"})
        .Wire({{"specularImportanceSamplingLatLong", "importanceSampling.map"}})
        .Root("importanceSampling", false)
        .Level(EFeatureLevel::Level2_0)
        .Keyword("texture")
        .Register();
}

} // namespace Vyr::Devices::FragmentLibrary
