// What a pixel writes for ambient occlusion beside its colour, and the per-draw matrices of a multi-draw.

#include "fragments/library/BaseFamilies.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// This one list yields both the inputs and the struct declarations of SSAOPixelOutput, so a target
// added here appears in both. The graph's wires spell the member names as strings and must be
// changed by hand when a member is renamed.
const std::vector<Member> kSSAOTargets = {{"float4", "final", "SV_Target0"},
                                          {"float4", "oColor1", "SV_Target1"},
                                          {"float4", "DepthVal", "SV_Target2"},
                                          {"float4", "NormalVal", "SV_Target3"}};

// Carries the normal in xyz and the view depth in w, as iViewNormalDepth packs them. MRTDepth and
// MRTNormal both take it, so one interpolant feeds two targets.
constexpr Param kViewNormalDepth = In("ViewNormalDepth", EType::Float4).Sem("ViewNormalDepth").Var();

/// GLSL asks the rasteriser for the facing; the argument stays, so that the call is the same.
std::string NormalEncoding(std::string_view frontFacing) {
    // Interpolation changes the normal's length, so it is normalised here before it is moved from
    // -1..1 to 0..1 for storage. A normal of (0, 0, 1) is written as (0.5, 0.5, 1); on a back face
    // with the flip enabled it is negated first and is written as (0.5, 0.5, 0).
    return "float4 MRTNormal( bool flipBackFacingNormals, bool isFrontFace, float4 viewNormalDepth ) {\n"
           "    float3 normal = normalize(viewNormalDepth.xyz);\n"
           "    if (flipBackFacingNormals && !" +
           std::string(frontFacing) +
           ") {\n"
           "        normal = -normal;\n"
           "    }\n"
           "    return float4((normal + 1.0) * 0.5, 1.0);\n"
           "}\n";
}

// The normal goes through the upper 3x3 part alone, so translation cannot affect it. projZSense
// scales both the normal's z and the depth, which keeps the two agreed on the direction of z: with
// -1, a view z of -5 gives w = 5 and a normal z of 1 becomes -1. The normal is not normalised
// here; the pixel stage does that.
constexpr std::string_view kViewNormalDepthVertex = R"(
float4 iViewNormalDepth(float3 Nm, float3 Pm, float projZSense, float4x4 worldViewInverseTranspose,
    float4x4 worldView) {
    float4 v;
    v.xyz = mul(Nm, float3x3(worldViewInverseTranspose[0].xyz, worldViewInverseTranspose[1].xyz,
        worldViewInverseTranspose[2].xyz));
    v.z = v.z * projZSense;
    v.w = projZSense * mul(float4(Pm, 1.0), worldView).z;
    return v;
}
)";

// `name` serves as the fragment's name, as the name and semantic of its matrix array, and as the
// identifier that the generated text indexes, so these agree by construction. `function` likewise
// goes into both the text and the registration.
struct MultiDrawRow {
    const char* name;
    const wchar_t* description;
    const char* output;
    const char* semantic;
    const char* function;
};

// The last three descriptions do not name the inverse and transpose; hosts show them as they are.
constexpr MultiDrawRow kMultiDraw[] = {
    {"WorldMD", L"Get world matrix from multidraw array", "World", "world", "worldMD"},
    {"WorldIMD", L"Get world inverse matrix from multidraw array", "WorldI", "worldinverse", "worldIMD"},
    {"WorldTMD", L"Get world transpose matrix from multidraw array", "WorldT", "worldtranspose", "worldTMD"},
    {"WorldITMD", L"Get world-inverse-transpose matrix from multidraw array", "WorldIT",
     "worldinversetranspose", "worldITMD"},
    {"WorldViewMD", L"Get world-view matrix from multidraw array", "WorldView", "worldview", "worldViewMD"},
    {"WorldViewIMD", L"Get world-view inverse matrix from multidraw array", "WorldViewI", "worldviewinverse",
     "worldViewIMD"},
    {"WorldViewTMD", L"Get world-view transpose matrix from multidraw array", "WorldViewT",
     "worldviewtranspose", "worldViewTMD"},
    {"WorldViewITMD", L"Get world-view inverse transpose matrix from multidraw array", "WorldViewIT",
     "worldviewinversetranspose", "worldViewITMD"},
    {"WorldViewProjMD", L"Get world-view-proj matrix from multidraw array", "WorldViewProj",
     "worldviewprojection", "worldViewProjMD"},
    {"WorldViewProjIMD", L"Get world-view-proj inverse matrix from multidraw array", "WorldViewProjI",
     "worldviewprojectioninverse", "worldViewProjIMD"},
    {"WorldViewProjTMD", L"Get world-view-proj matrix from multidraw array", "WorldViewProjT",
     "worldviewprojectiontranspose", "worldViewProjTMD"},
    {"WorldViewProjITMD", L"Get world-view-proj matrix from multidraw array", "WorldViewProjIT",
     "worldviewprojectioninversetranspose", "worldViewProjITMD"},
};

// Length of each matrix array, so a draw index must lie in 0 to 63.
constexpr int kMultiDrawBatch = 64;

} // namespace

void DefineTargetOutputs() {
    Library lib({.forms = {EForm::H9, EForm::H10, EForm::H11, EForm::G3}});
    Definition output = lib.Fragment("SSAOPixelOutput", L"SSAOPixelOutput");
    output.NoLevel().Keyword("SSAOPixelOutput").Type(EFragmentType::Structure).Function("");
    for (const Member& member : kSSAOTargets) {
        output.In(In(member.name, EType::Float4).Sem(member.semantic9));
    }
    output.Out(In(nullptr, EType::Struct).Struct("SSAOPixelOutput"));
    // Each form gets its own declaration from the same members, which is why the form is passed
    // along with the list.
    for (const EForm form : lib.Defaults().forms) {
        output.Declare(form, "SSAOPixelOutput", StructDeclaration("SSAOPixelOutput", kSSAOTargets, form));
    }
    // `output` is a named local that lives to the end of the function, so it is registered by
    // hand, before the graph below copies it by name.
    output.Register();

    lib.Fragment("Float4Constant", L"return float4 constant")
        .NoLevel()
        .Keyword("Float4Constant")
        .Out(EType::Float4)
        .Code("float4 Float4Constant( ) { return float4(0.0, 0.0, 0.0, 0.0); }\n");
    lib.Fragment("MRTDepth")
        .Out(EType::Float4)
        .In(kViewNormalDepth)
        .Code(
            "float4 MRTDepth( float4 viewNormalDepth ) { return float4(viewNormalDepth.w, 0.0, 0.0, 0.0); "
            "}\n");
    lib.Fragment("MRTNormal")
        .Out(EType::Float4)
        .In(In("gFlipBackFacingNormals", EType::Bool).Sem("FlipBackFacingNormals").Default(false),
            In("isFrontFace", EType::Bool).Sem("IsFrontFace").Var(), kViewNormalDepth)
        .Code(NormalEncoding("isFrontFace"))
        .Code(EForm::G3, NormalEncoding("gl_FrontFacing"));
    lib.Fragment("ViewNormalDepth")
        .Type(EFragmentType::Interpolant)
        .Out(EType::Float4)
        .In(In("Nm", EType::Float3).Sem("NORMAL").Var(), kPm,
            In("gProjZSense", EType::Float).Sem("ProjectionZSense").Default(1.0f),
            In("gWVITXf", EType::Float4x4).High().Sem("WorldViewInverseTranspose"),
            In("gWVXf", EType::Float4x4).High().Sem("WorldView"))
        .Vertex(kViewNormalDepthVertex)
        .Code("float4 ViewNormalDepth( float4 viewNormalDepth ) { return viewNormalDepth; }\n");

    // Three of the four targets are wired: depth, normal, and a constant zero for oColor1. The
    // input `final` is left open.
    Graph("SSAOMRTPixelOutput")
        .Copies({"SSAOPixelOutput", "MRTDepth", "MRTNormal", "Float4Constant"})
        .Wire({{"MRTDepth", "SSAOPixelOutput.DepthVal"},
               {"MRTNormal", "SSAOPixelOutput.NormalVal"},
               {"Float4Constant", "SSAOPixelOutput.oColor1"}})
        .Root("SSAOPixelOutput")
        .Register();
}

void DefineMultiDrawMatrices() {
    // Only GLSL has a draw index, so every form carries the GLSL text; HLSL never selects these.
    Library lib({.keyword = "plumbing"});
    for (const MultiDrawRow& row : kMultiDraw) {
        // For the first row this gives: highp mat4 worldMD( in uint drawID ) { return
        // WorldMD[drawID]; }. Both stages receive the same text.
        const std::string text = std::string("highp mat4 ") + row.function + "( in uint drawID ) { return " +
                                 row.name + "[drawID]; }\n";
        lib.Fragment(row.name, row.description)
            .NoLevel()
            .In(In("multiDrawID", EType::Int).Var().Sem("multiDrawID"),
                In(row.name, EType::Float4x4, kMultiDrawBatch).Sem(row.name).ReqOnly())
            .Out(In(row.output, EType::Float4x4).High().Sem(row.semantic))
            .Vertex(text)
            .Code(text)
            .Function(row.function);
    }
    // Matches the multiDrawID input of the matrix fragments above in name, type and semantic. Both
    // texts are empty because the index is read and not computed.
    lib.Fragment("multiDrawID", L"returns ID of the draw being processed by the shader during multi-draw")
        .Level(EFeatureLevel::Level5_0)
        .Keyword("input")
        .Type(EFragmentType::Interpolant)
        .Forms({EForm::G3})
        .Out(EType::Int)
        .In(In("multiDrawID", EType::Int).Var().Sem("multiDrawID"))
        .Vertex("")
        .Code("")
        .Function("drawID");
}

} // namespace Vyr::Devices::FragmentLibrary
