// The blend fragments with which material channels take a texture map, built on first use.

#include "vyr/fragments/BlendFragments.h"

#include "fragments/library/Definitions.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <mutex>

namespace Vyr::Utilities::ShadeFragment {
namespace {

using namespace Devices;
using namespace Devices::FragmentLibrary;

// Below 0.5 a channel takes `low`, from 0.5 up it takes `high`; at 0.5 both equal the tint, so
// there is no seam. Half of that overlay is mixed in, then half of the product with the tint. For
// source 0.25 and tint 0.8: low is 0.4, r is 0.325, tint * r is 0.26, and the result is 0.2925.
constexpr std::string_view kMixColorWithTint = R"(
float3 mixColorWithTint(float3 source, float3 tint) {
    float3 low = 2.0 * source * tint;
    float3 high = 1.0 - 2.0 * (1.0 - source) * (1.0 - tint);
    float3 overlay = lerp(low, high, step(float3(0.5, 0.5, 0.5), source));
    float3 r = lerp(source, overlay, 0.5);
    return lerp(r, tint * r, 0.5);
}
)";

// GLSL does not narrow a vec4 on its own, and the map's lookup gives one.
constexpr std::string_view kMixColorWithTintOfFloat4 =
    "vec3 mixColorWithTint(vec4 source, vec3 tint) { return mixColorWithTint(source.rgb, tint); }\n";

// The lists only point at arrays made by the braces that fill them. Such a value is good as long
// as those arrays are: to the end of `Build` for its table, to the end of the call for a
// temporary. Do not store one beyond that.
struct BlendGraph {
    const char* name;
    std::initializer_list<const char*> copies; ///< The first is the root.
    // Each pair runs from an output to an input. A bare member name means its first output; the
    // input needs the form "member.input".
    std::initializer_list<std::pair<const char*, const char*>> wires;
};

// `copies` must not be empty, since its first entry is read as the root. Wires are made before
// `Root` takes in the graph that hangs from that member.
void Register(const BlendGraph& blend) {
    FragmentGraph* graph =
        Graph(blend.name).Copies(blend.copies).Wire(blend.wires).Root(*blend.copies.begin()).Register();
    // The temporary `Graph` is gone by now, so the pointer relies on the factory's hold on the
    // object. The marks go on the registered graph itself, the one later copies are made from.
    MarkInputsNotSharable(graph);
}

// The simple fragments copied here, such as "texture2Transform" and "lerpFloat3ToFloat4", must
// already be in the factory.
void Build() {
    // Inputs that no wire reaches stay open for the channel. In "lerpColorToMapAlpha" the map
    // feeds `end` and, through its w, `factor`, which leaves `start`; in "lerpColorToMap" `factor`
    // stays open as well. "multiplyMapWithMap" copies one prototype under two names so that its
    // wires can tell the maps apart.
    const BlendGraph before[] = {
        {"lerpColorToMap",
         {"lerpFloat3ToFloat4", "texture2Transform"},
         {{"texture2Transform", "lerpFloat3ToFloat4.end"}}},
        {"lerpColorToMapAlpha",
         {"lerpFloat3ToFloat4", "texture2Transform", "wOfFloat4"},
         {{"texture2Transform", "lerpFloat3ToFloat4.end"},
          {"texture2Transform", "wOfFloat4.value"},
          {"wOfFloat4", "lerpFloat3ToFloat4.factor"}}},
        {"lerpFloatToMap",
         {"lerpFloat1", "texture2Transform", "averageOfFloat3"},
         {{"texture2Transform", "averageOfFloat3.value"}, {"averageOfFloat3", "lerpFloat1.end"}}},
        {"lerpColorWithMap",
         {"lerpFloat3", "texture2Transform", "averageOfFloat3"},
         {{"texture2Transform", "averageOfFloat3.value"}, {"averageOfFloat3", "lerpFloat3.factor"}}},
        {"lerpFloatWithMap",
         {"lerpFloat1", "texture2Transform", "averageOfFloat3"},
         {{"texture2Transform", "averageOfFloat3.value"}, {"averageOfFloat3", "lerpFloat1.factor"}}},
        {"multiplyColorWithMap",
         {"multiplyFloat3", "texture2Transform"},
         {{"texture2Transform", "multiplyFloat3.in1"}}},
        {"multiplyFloatWithMapAlpha",
         {"multiplyFloat", "texture2Transform", "wOfFloat4"},
         {{"texture2Transform", "wOfFloat4.value"}, {"wOfFloat4", "multiplyFloat.in1"}}},
        {"multiplyMapWithMap",
         {"multiplyFloat3", "map1=texture2Transform", "map2=texture2Transform"},
         {{"map1", "multiplyFloat3.in0"}, {"map2", "multiplyFloat3.in1"}}},
        {"multiplyAlphaWithMapAlpha",
         {"multiplyWofFloat4", "texture2Transform", "wOfFloat4"},
         {{"texture2Transform", "wOfFloat4.value"}, {"wOfFloat4", "multiplyWofFloat4.in1"}}},
    };
    for (const BlendGraph& blend : before) {
        Register(blend);
    }
    Library lib({.keyword = "utility", .forms = {EForm::H9, EForm::H10, EForm::G2, EForm::G3}});
    // A text given for one form replaces the common text instead of adding to it, so the GLSL
    // forms pass the whole body again, followed by the overload that calls it.
    lib.Fragment("mixColorWithTint", L"Mix source color with tint color")
        .Out(EType::Float3)
        .In(In("source", EType::Float3), In("tint", EType::Float3))
        .Code(kMixColorWithTint)
        .Code(EForm::G2, std::string(kMixColorWithTint) + std::string(kMixColorWithTintOfFloat4))
        .Code(EForm::G3, std::string(kMixColorWithTint) + std::string(kMixColorWithTintOfFloat4))
        .Register();
    // This has to follow the definition above, because the graph copies "mixColorWithTint" out of
    // the factory.
    Register({"mixMapWithTint",
              {"mixColorWithTint", "texture2Transform"},
              {{"texture2Transform", "mixColorWithTint.source"}}});
}

struct FunctionRow {
    BlendFunctionEnum function;
    const char* prototype;
    const char* sourceInput; ///< Null: the channel's own value has no input to take it.
};

// One row for each function, as the search in `GetBlendFragment` takes the last match.
// "multiplyFloat4" is not among the graphs of `Build` and must be registered elsewhere.
constexpr FunctionRow kFunctions[] = {
    {BlendFunctionEnum::MultiplyColorWithMap, "multiplyColorWithMap", "in0"},
    {BlendFunctionEnum::MultiplyFloatWithMapAlpha, "multiplyFloatWithMapAlpha", nullptr},
    {BlendFunctionEnum::LerpColorToMap, "lerpColorToMap", "start"},
    {BlendFunctionEnum::LerpColorToMapAlpha, "lerpColorToMapAlpha", "start"},
    {BlendFunctionEnum::LerpFloatToMap, "lerpFloatToMap", nullptr},
    {BlendFunctionEnum::MultiplyFloat4, "multiplyFloat4", nullptr},
    {BlendFunctionEnum::MultiplyAlphaWithMapAlpha, "multiplyAlphaWithMapAlpha", nullptr},
};

} // namespace

void InitializeBlendFragments() {
    // The check and the registration belong together: a second thread waits for the first one's build.
    static std::mutex building;
    const std::lock_guard lock(building);
    // This one name stands for the whole set, so a new blend graph belongs inside `Build`, where
    // the same check covers it.
    if (AlreadyBuilt("lerpColorToMap")) {
        return;
    }
    Build();
}

// Marks every input except those named like a pixel stage input, which stay as they were.
void MarkInputsNotSharable(AFragment* fragment) {
    AParameterSet& stageInputs = FragmentInputs::PixelInputs();
    for (int i = 0; i < fragment->InputCount(); ++i) {
        InParameter* input = fragment->Input(i);
        if (!stageInputs.Contains(input->Name())) {
            input->IsNotSharableParam(true);
        }
    }
}

// Hands out a fresh copy that the caller may rename and fill. Null comes back for a function
// without a row or when the factory gives no copy. For a source other than a literal, the input
// named in the row is redirected and the copy gets a name of its own.
AutoPtr<AFragment> GetBlendFragment(BlendFunctionEnum function, SourceEnum source) {
    InitializeBlendFragments();
    const FunctionRow* row = nullptr;
    for (const FunctionRow& candidate : kFunctions) {
        row = candidate.function == function ? &candidate : row;
    }
    if (!row) {
        ObjModel::Error(L"GetBlendFragment: Unknown blend function.");
        return nullptr;
    }
    AutoPtr<AFragment> copy = ObjModel::Factory().CreateAs<AFragment>(Name(row->prototype));
    if (!copy) {
        return nullptr;
    }
    // `Register` has marked the graphs built here, but "multiplyFloat4" does not pass through it,
    // so its copy is marked now.
    if (function == BlendFunctionEnum::MultiplyFloat4) {
        MarkInputsNotSharable(copy.Get());
    }
    InParameter* input = row->sourceInput ? copy->Input(Name(row->sourceInput)) : nullptr;
    // A row without a source input gives the plain copy whatever `source` says.
    if (source == SourceEnum::Literal || !input) {
        return copy;
    }
    std::wstring name(copy->Name()->View());
    // The input is tied to the vertex colour by its name and made sharable again, undoing the mark
    // for this one input. "lerpColorToMap" becomes "lerpColorToMap_Vertex".
    if (source == SourceEnum::VertexColor) {
        name += L"_Vertex";
        input->Name(Name("C_4F"));
        input->IsNotSharableParam(false);
    } else {
        // Here the semantic changes and the input keeps its name. The suffix keeps this variant's
        // name apart from the plain and the vertex one.
        name += L"_Extra";
        input->Semantic(Name("ExtraColorAndAlpha"));
    }
    copy->Name(Intern(name));
    return copy;
}

} // namespace Vyr::Utilities::ShadeFragment
