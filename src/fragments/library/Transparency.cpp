// Order-independent transparency: weighted average, weighted product, depth peeling and per-pixel linked
// lists, each ending in the two-target output.

#include "fragments/library/BaseFamilies.h"
#include "fragments/library/TextureDialect.h"
#include "vyr/fragments/BuiltInFragments.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Describes the shader fragments for four ways of blending transparent surfaces without sorting
// them, and the graphs that join them. The first three functions define their fragments and then
// the graphs, which copy those fragments under new names, wire the copies together and name a
// root. These graphs end in a copy of multiOut2, with the color on out0 and a depth, weight or
// layer count on out1. The linked list is a single fragment without a graph, because it stores its
// result in buffers. Names tie the parts together as plain strings, so renaming a fragment, copy
// or port means changing the strings that refer to it.
constexpr auto kForms = {EForm::H9, EForm::H10, EForm::G2, EForm::G3};

// The same In builder serves both directions; passing its result to Out is what makes it an
// output. The fixed name outColor gives the color fragments here the same output port.
Param ColorOutput(const wchar_t* description) {
    return In("outColor", EType::Float4).Desc(description);
}

/// A value that HLSL widens from a scalar and GLSL spells out, in all four channels but as `glslRest` says.
void ScalarResult(Definition& definition, const std::string& head, const std::string& value,
                  const std::string& glslRest) {
    // HLSL copies a returned scalar into all four channels, while GLSL has no such conversion and
    // needs the constructor. With the value c.a * weight and the rest 1.0, 1.0, 1.0, a product of
    // 750 becomes (750, 750, 750, 750) in HLSL and (750, 1, 1, 1) in GLSL, so a reader may rely on
    // red alone.
    definition.Code(EForm::H9, head + " { return " + value + "; }\n");
    definition.Code(EForm::H10, head + " { return " + value + "; }\n");
    definition.Code(EForm::G2, head + " { return float4(" + value + ", " + glslRest + "); }\n");
    definition.Code(EForm::G3, head + " { return float4(" + value + ", " + glslRest + "); }\n");
}

void DefineWeightedAverage() {
    Library lib({.keyword = "plumbing", .forms = kForms});
    Definition complexity = lib.Fragment("weightedAverageDepthComplexity",
                                         L"ShadeFragment to output color 1.0f for Weighted-Average OIT.");
    // The constant 1.0 makes a target that adds up its fragments count the layers at each pixel:
    // three surfaces leave 3.0.
    complexity.Out(ColorOutput(L"Output color 1.0f for weighted-average fragment"));
    ScalarResult(complexity, "float4 weightedAverageDepthComplexity()", "1.0", "1.0, 1.0, 1.0");
    // This local lives to the end of the function, so it is registered explicitly, ahead of the
    // graph below that copies it.
    complexity.Register();
    // Color is multiplied by alpha so that summed color divided by summed alpha gives the average.
    // For example, (0.8, 0.4, 0.2, 0.5) becomes (0.4, 0.2, 0.1, 0.5).
    lib.Fragment("weightedAverage", L"ShadeFragment to output weighted-average color.")
        .Out(ColorOutput(L"Output color of weighted-average fragment"))
        .In(In("weightedAverageInColor", EType::Float4).Desc(L"Input color of weighted-average fragment"))
        .Function("WeightedAverage")
        .Code("float4 WeightedAverage(float4 c) { return float4(c.rgb * c.a, c.a); }\n");
    Graph("OITWeightedAverage")
        .Copies({"WeightedAverage=weightedAverage",
                 "WeightedAverageDepthComplexity=weightedAverageDepthComplexity", "FinalMultiOut2=multiOut2"})
        .Wire({{"WeightedAverage", "FinalMultiOut2.out0"},
               {"WeightedAverageDepthComplexity", "FinalMultiOut2.out1"}})
        .Root("FinalMultiOut2")
        .Register();
}

// Holds the numbers as text because they are pasted into shader source as literals. The scale is
// used twice, as the factor of the depth term and as its upper limit; the floor keeps distant
// fragments from vanishing from the sums.
struct WeightRow {
    const char* name;
    const char* scale;
    const char* floor;
};

// With scale 3000, d = 0.5 gives 3000 * 0.015625 = 46.875, while d = 0.1 gives 0.003 and is raised
// to the floor of 0.01. A half float ends at 65504, so about 21 opaque layers at full weight still
// fit in such a target; the scale 1e20 needs 32-bit floats.
constexpr WeightRow kWeights[] = {{"weightedProductWeight32Bit", "1e20", "1e-19"},
                                  {"weightedProductWeight16Bit", "3000.0", "1e-2"}};

// Defines two interchangeable weight fragments and the two outputs that consume the weight. Both
// weight fragments have the same ports and function name, so the graphs differ only in which one
// they copy.
void DefineWeightedProduct() {
    Library lib({.keyword = "plumbing", .forms = kForms});
    const Param color =
        In("weightedProductInColor", EType::Float4).Desc(L"Input color of weighted-product fragment");
    const Param weight = In("weight", EType::Float).Desc(L"Input weight of the pixel");
    // Alpha is multiplied in after the clamp, so a fully transparent fragment weighs 0 in spite of
    // the floor. The sixth power of d makes near fragments outweigh far ones steeply.
    for (const WeightRow& row : kWeights) {
        // The depth runs 0..1 in HLSL and -1..1 in GLSL; d is 1 at the near plane and 0 at the far one.
        lib.Fragment(row.name,
                     L"ShadeFragment to calculate the weight for the pixel in the Weight-Product blending.")
            .Out(In("weight", EType::Float).Desc(L"weight for the pixel"))
            .In(color, In("PosC", EType::Float4).Desc(L"Input position of the pixel"))
            .Function("weightedProductWeight")
            .Code(std::string("float weightedProductWeight(float4 c, float4 pos) {\n"
                              "    float d = (1.0 - pos.z) / DEPTH_SPAN;\n"
                              "    float d2 = d * d;\n"
                              "    return c.a * clamp(") +
                  row.scale + " * d2 * d2 * d2, " + row.floor + ", " + row.scale + ");\n}\n");
    }
    // The weight already contains alpha, and alpha is applied here once more. With the 16-bit row,
    // color (1, 0.5, 0, 0.5) at d = 1 has weight 1500 and gives (750, 375, 0, 0.5). The alpha
    // channel stays unweighted.
    lib.Fragment("weightedProductTextureA", L"ShadeFragment to output weighted color and no-weight alpha.")
        .Out(ColorOutput(L"Output weighted color and no-weight alpha of weighted-product fragment"))
        .In(color, weight)
        .Function("WeightedProductTextureA")
        .Code(
            "float4 WeightedProductTextureA(float4 c, float weight) { return float4(c.rgb * c.a * weight, "
            "c.a); "
            "}\n");
    // Supplies the divisor for the weighted color. In the example of weight 1500 and alpha 0.5 it
    // is 750, and (750, 375, 0) / 750 restores (1, 0.5, 0). Both outputs must therefore use the
    // same factor c.a * weight.
    Definition alpha = lib.Fragment("weightedProductTextureB",
                                    L"ShadeFragment to output weighted alpha for Weighted-Product OIT.");
    alpha.Out(ColorOutput(L"Output weighted alpha in the red channel for weighted-product fragment"))
        .In(color, weight);
    ScalarResult(alpha, "float4 weightedProductTextureB(float4 c, float weight)", "c.a * weight",
                 "1.0, 1.0, 1.0");
    alpha.Register();
    for (const auto& [graph, weighting] :
         {std::pair{"OITWeightedProduct", "weightedProductWeight32Bit"},
          std::pair{"OITWeightedProduct16Bit", "weightedProductWeight16Bit"}}) {
        // Kept in a named string because Copies receives a bare pointer into it, which must stay
        // valid through Register.
        const std::string weightCopy = std::string("WeightedProductWeight=") + weighting;
        // One weight copy feeds both outputs, so color and divisor cannot come from different
        // weight formulas.
        Graph(graph)
            .Copies({weightCopy.c_str(), "WeightedProductTextureA=weightedProductTextureA",
                     "WeightedProductTextureB=weightedProductTextureB", "FinalMultiOut2=multiOut2"})
            .Wire({{"WeightedProductWeight", "WeightedProductTextureA.weight"},
                   {"WeightedProductWeight", "WeightedProductTextureB.weight"},
                   {"WeightedProductTextureA", "FinalMultiOut2.out0"},
                   {"WeightedProductTextureB", "FinalMultiOut2.out1"}})
            .Root("FinalMultiOut2")
            .Register();
    }
}

/// The peel: what lies at or in front of the previous layer is discarded. HLSL addresses targets from the top
/// and flips the row; GLSL targets are addressed upwards, so GLSL reads the row as it is.
std::string Peel(EForm form, bool premultiplied) {
    const bool hlsl = IsHLSL(form);
    std::string text =
        "float4 DepthPeelingPeel(float4 c, float4 pos, float2 size, TEX2(depthTexture, depthSampler)) {\n"
        "    float depth = pos.z;\n"
        "    float2 uv = (float2(1.0, 1.0) + pos.xy) / 2.0;\n";
    // Clip y = 1 is the top row and gives uv.y = 1 before the flip, 0 after it.
    if (hlsl) {
        text += "    uv.y = 1.0 - uv.y;\n";
    }
    // Direct3D 9 puts pixel centers at whole coordinates, half a texel away from the texel
    // centers. Without the shift the lookup would land on the border between texels; at a width of
    // 800 it is 0.5 / 800 = 0.000625.
    if (form == EForm::H9) {
        text += "    uv += float2(0.5, 0.5) / size;\n";
    }
    // The surface that formed the previous layer has the same depth when drawn again, so equality
    // must discard or that layer would be peeled forever. The small bias absorbs rounding, and is
    // doubled for GLSL because its depth range is twice as long.
    text += std::string(
                "    float frontDepth = SAMPLE2(depthTexture, depthSampler, uv).r;\n"
                "    if (depth <= frontDepth + ") +
            (hlsl ? "0.00000005" : "0.00000010") +
            ") {\n"
            "        discard;\n"
            "    }\n"
            "    return " +
            (premultiplied ? "float4(c.rgb * c.a, c.a)" : "float4(c.rgb, c.a)") + ";\n}\n";
    // The text still contains TEX2 and SAMPLE2, which differ by shader language, so it is expanded
    // for the form before use.
    return ExpandTextures(text, form);
}

// Defines the position interpolant, the depth output, and the init and peel fragments, each in a
// plain and a layered variant, followed by one graph per variant. Init produces the first layer;
// peel repeats with the depth of the layer before.
void DefineDepthPeeling() {
    Library interpolant({.keyword = "input", .type = EFragmentType::Interpolant, .forms = kForms});
    // The vertex code passes the position on undivided and the pixel code divides by w, because a
    // position divided per vertex would not interpolate correctly. For example, (2, 1, 3, 4)
    // becomes (0.5, 0.25, 0.75, 1). Peel relies on the division when it maps xy from -1..1 to
    // 0..1.
    interpolant.Fragment("PosC", L"Position in clip coordinates")
        .Out(EType::Float4)
        .In(In("Pm", EType::Float3), kWorldViewProj)
        .Vertex(EForm::H9, "float4 iPosC(float3 pm, float4x4 m) { return mul(float4(pm, 1.0), m); }\n")
        .Vertex(EForm::H10, "float4 iPosC(float3 pm, float4x4 m) { return mul(float4(pm, 1.0), m); }\n")
        .Vertex("highp vec4 iPosC(vec3 pm, highp mat4 m) { return m * vec4(pm, 1.0); }\n")
        .Code("float4 PosC(float4 ipc) { return ipc / ipc.w; }\n");

    Library lib({.keyword = "plumbing", .forms = kForms});
    Definition depth = lib.Fragment("getDepth", L"Output the scene depth for Depth-Peeling OIT.");
    depth.Out(ColorOutput(L"Output Scene Depth")).In(In("PosC", EType::Float4));
    // Writes the same pos.z that Peel compares with the red channel of its depth texture. Changing
    // the encoding here means changing that comparison too.
    depth.Code(EForm::H9, "float4 getDepth(float4 pc) { return pc.z; }\n")
        .Code(EForm::H10, "float4 getDepth(float4 pc) { return pc.z; }\n")
        .Code("vec4 getDepth(vec4 pc) { return pc.zzzz; }\n");
    depth.Register();

    const Param posC = In("PosC", EType::Float4);
    const wchar_t* const initOut = L"Output color of depth-peeling init fragment";
    const Param initColor =
        In("depthPeelingInitInColor", EType::Float4).Desc(L"Input color of depth-peeling init fragment");
    lib.Fragment("depthPeelingInitSupportLayeredEffect",
                 L"ShadeFragment to output depth-peeling init color. Support Layered Effect version.")
        .Out(ColorOutput(initOut))
        .In(initColor, posC)
        .Function("DepthPeelingInit")
        .Code("float4 DepthPeelingInit(float4 c, float4 pos) { return float4(c.rgb, c.a); }\n");
    // Alpha becomes the share of light let through: (0.8, 0.4, 0.2, 0.25) gives (0.2, 0.1, 0.05,
    // 0.75). The layered variant keeps color and alpha as they come.
    lib.Fragment("depthPeelingInit", L"ShadeFragment to output depth-peeling init color.")
        .Out(ColorOutput(initOut))
        .In(initColor, posC)
        .Function("DepthPeelingInit")
        .Code("float4 DepthPeelingInit(float4 c, float4 pos) { return float4(c.rgb * c.a, 1.0 - c.a); }\n");
    for (const char* graph : {"OITDepthPeelingInit", "OITDepthPeelingInitSupportLayeredEffect"}) {
        // The suffix of the graph name selects the variant, so a renamed or added graph must keep
        // to this ending.
        const bool layered = std::string_view(graph).ends_with("LayeredEffect");
        const char* first = layered
                                ? "DepthPeelingInitSupportLayeredEffect=depthPeelingInitSupportLayeredEffect"
                                : "DepthPeelingInit=depthPeelingInit";
        Graph(graph)
            .Copies({first, "DepthPeelingGetDepth=getDepth", "FinalMultiOut2=multiOut2"})
            .Wire({{layered ? "DepthPeelingInitSupportLayeredEffect" : "DepthPeelingInit",
                    "FinalMultiOut2.out0"},
                   {"DepthPeelingGetDepth", "FinalMultiOut2.out1"}})
            .Root("FinalMultiOut2")
            .Register();
    }

    // The order matches the parameters of the function that Peel writes: color, position, size,
    // texture, sampler.
    const Param peelInputs[] = {
        In("depthPeelingPeelInColor", EType::Float4).Desc(L"Input color of depth-peeling peel fragment"),
        posC, In("screenSize", EType::Float2).Own().Sem("ViewportPixelSize"),
        In("depthTexture", EType::Texture2).Own().Sem("DepthTexture"),
        In("depthTextureSampler", EType::Sampler).Own().Sem("DepthTextureSampler")};
    for (const auto& [name, description, premultiplied] :
         {std::tuple{"depthPeelingPeelSupportLayeredEffect",
                     L"ShadeFragment to output depth-peeling peel color. Support Layered Effect version.",
                     false},
          std::tuple{"depthPeelingPeel", L"ShadeFragment to output depth-peeling peel color.", true}}) {
        Definition peel = lib.Fragment(name, description);
        peel.Out(ColorOutput(L"Output color of depth-peeling peel fragment"))
            .In(peelInputs[0], peelInputs[1], peelInputs[2], peelInputs[3], peelInputs[4])
            .Function("DepthPeelingPeel");
        // Code is given form by form, since the row flip, half-texel shift and depth bias depend
        // on the form.
        for (const EForm form : kForms) {
            peel.Code(form, Peel(form, premultiplied));
        }
    }
    for (const auto& [graph, copy] :
         {std::pair{"OITDepthPeelingPeel", "DepthPeelingPeel"},
          std::pair{"OITDepthPeelingPeelSupportLayeredEffect", "DepthPeelingPeelSupportLayeredEffect"}}) {
        // The copy starts with a capital and its prototype with a small letter. The string is
        // named so that its pointer lasts through Register.
        const std::string prototype =
            std::string(copy) + "=" +
            (std::string_view(copy) == "DepthPeelingPeel" ? "depthPeelingPeel"
                                                          : "depthPeelingPeelSupportLayeredEffect");
        Graph(graph)
            .Copies({prototype.c_str(), "DepthPeelingGetDepth=getDepth", "FinalMultiOut2=multiOut2"})
            .Wire({{copy, "FinalMultiOut2.out0"}, {"DepthPeelingGetDepth", "FinalMultiOut2.out1"}})
            .Root("FinalMultiOut2")
            .Register();
    }
}

// Takes three uints, 12 bytes, per fragment. Red sits in the top byte of the color, so (1, 0.5, 0,
// 1) packs to 0xFF7F00FF. Depth fills the upper 24 bits of its word and leaves 8 for coverage,
// which must stay below 256. The last field holds the index of the element that headed the pixel's
// list before.
constexpr std::string_view kFragmentLink = R"(
struct FragmentLink {
    uint uPixelColor;
    uint uDepthAndCoverage; // the coverage only counts with multisampling
    uint uNext;
};
)";

// The element's index comes from the buffer's atomic counter and the head is exchanged atomically, so
// fragments shaded at once insert safely.
constexpr std::string_view kStoreFragment = R"(
float4 storeFragment(float4 color, float2 viewport, float4 position, uint coverage,
                     RWByteAddressBuffer startOffsets, RWStructuredBuffer<FragmentLink> links) {
    uint nIndex = uint(position.x) + uint(position.y) * uint(viewport.x);
    uint uPixelCount = links.IncrementCounter();
    uint uOldStartOffset;
    startOffsets.InterlockedExchange(4 * nIndex, uPixelCount, uOldStartOffset);
    FragmentLink element;
    element.uPixelColor = (uint(saturate(color.r) * 255) << 24) | (uint(saturate(color.g) * 255) << 16) |
                          (uint(saturate(color.b) * 255) << 8) | uint(saturate(color.a) * 255);
    element.uDepthAndCoverage = (uint(position.z * 16777215.0) << 8) | coverage;
    element.uNext = uOldStartOffset;
    links[uPixelCount] = element;
    return color;
}
)";

// Defines the fragment that pushes each shaded pixel onto the front of its list and returns the
// color unchanged. The start-offset buffer needs one 4-byte head per pixel: at width 800, pixel
// (10, 2) has index 1610 and byte offset 6440.
void DefineLinkedList() {
    // Writable buffers with a counter and atomic exchange in a pixel shader call for Direct3D
    // feature level 5.0, hence the single HLSL form.
    Library lib({.level = EFeatureLevel::Level5_0, .forms = {EForm::H10}});
    // In Direct3D 11 writable buffers share their slots with render targets, so u1 and u2 leave
    // slot 0 to a color target. The struct is declared separately because the function's signature
    // already uses it.
    lib.Fragment("OITLinkedList")
        .Out(EType::Float4)
        .In(In("linkedListInColor", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f),
            In("viewportSize", EType::Float2).Default(0.0f, 0.0f).Sem("ViewportPixelSize"),
            In("PosS", EType::Float4).Var(), In("Coverage", EType::Uint).Default(0).Var(),
            In("gStartOffsetBuffer", EType::RWByteAddressBuffer).Sem("register(u1)"),
            In("gFragmentLinkBuffer", EType::RWStructuredBuffer).Sem("register(u2)").Struct("FragmentLink"))
        .Function("storeFragment")
        .Declare("FragmentLink", kFragmentLink)
        .Code(kStoreFragment);
}

} // namespace
} // namespace Vyr::Devices::FragmentLibrary

namespace Vyr::Devices {

// Runs the definitions of all four techniques; a further technique needs its own call here to be
// registered.
void CreateTranparencyShaderFragments() {
    using namespace FragmentLibrary;
    DefineWeightedAverage();
    DefineWeightedProduct();
    DefineDepthPeeling();
    DefineLinkedList();
}

} // namespace Vyr::Devices
