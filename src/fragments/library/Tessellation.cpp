// PN triangles: the hull stage turns each triangle into cubic position and quadratic normal control points,
// the domain stage evaluates them (Vlachos, Peters, Boyd and Mitchell, "Curved PN Triangles", 2001).

#include "fragments/library/BaseFamilies.h"
#include "vyr/fragments/BuiltInFragments.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// The position and normal control points of the edge from corner i to corner j.
constexpr std::string_view kControlPoints = R"(
float wij(float3 Pi, float3 Pj, float3 Ni) { return dot(Pj - Pi, Ni); }
float vij(float3 Pi, float3 Pj, float3 Ni, float3 Nj) {
    float3 e = Pj - Pi;
    float ee = dot(e, e);
    return ee == 0.0 ? 0.0 : 2.0 * dot(e, Ni + Nj) / ee;
}
void ControlPoints(float3 Pi, float3 Pj, float3 Ni, float3 Nj, out float3 b0, out float3 b1, out float3 b2) {
    b0 = Pi;
    b1 = (2.0 * Pi + Pj - wij(Pi, Pj, Ni) * Ni) / 3.0;
    b2 = (2.0 * Pj + Pi - wij(Pj, Pi, Nj) * Nj) / 3.0;
}
void QuadricNormals(float3 Pi, float3 Pj, float3 Ni, float3 Nj, out float3 n0, out float3 n1) {
    n0 = Ni;
    n1 = Ni + Nj - vij(Pi, Pj, Ni, Nj) * (Pj - Pi);
}
)";

// Texel 0 holds the table's sizes, texels 1 to y the edge normals, and texel y + 1 + p the flags of triangle
// p.
constexpr std::string_view kEdgeNormals = R"(
    int c = int(CONTROL_POINT);
    int d = c < 2 ? c + 1 : 0;
    float3 P[3];
    float3 F[3];
    float3 N[3];
    for (int k = 0; k < 3; ++k) {
        P[k] = PATCH_IN[k].Pm.xyz;
        F[k] = PATCH_IN[k].Nm;
        N[k] = PATCH_IN[k].Nm;
    }
    if (gHasEdgeNormalFlagTexture) {
        int entries = int(edgeTexel(0).y);
        float4 flags = edgeTexel(entries + 1 + int(PRIMITIVE));
        int f = int(flags[c]);
        if (f > 0) {
            N[c] = edgeTexel(f).xyz;
            N[d] = edgeTexel(f + 1).xyz;
        }
    }
    PNHullStruct o;
    ControlPoints(P[c], P[d], N[c], N[d], o.position0, o.position1, o.position2);
    QuadricNormals(P[c], P[d], F[c], F[d], o.normal0, o.normal1);
    return o;
}
)";

// Runs once per corner and handles the edge from corner c to the next, with corner 2 wrapping to
// 0, so three runs cover the triangle. Normals from the edge table replace N, which bends the
// positions, while F keeps the vertex normals for the shading. With 4 edge normals, triangle 2 has
// its flags in texel 4 + 1 + 2 = 7. A flag of 0 means no replacement, which is free to use because
// texel 0 holds the sizes.
std::string Hull(bool hlsl) {
    std::string body(kEdgeNormals);
    // The search resumes behind the inserted text, so a replacement is never scanned again.
    // Matching is case-sensitive, which leaves the call to ControlPoints alone when CONTROL_POINT
    // is replaced.
    const auto replace = [&](std::string_view word, std::string_view with) {
        for (auto at = body.find(word); at != std::string::npos; at = body.find(word, at + with.size())) {
            body.replace(at, word.size(), with);
        }
    };
    // The body is shared, and these three words are where the languages differ: HLSL receives the
    // values as function parameters, GLSL reads them from built-in variables and an input array.
    replace("CONTROL_POINT", hlsl ? "patchID" : "gl_InvocationID");
    replace("PRIMITIVE", hlsl ? "primitiveID" : "gl_PrimitiveID");
    replace("PATCH_IN", hlsl ? "inputs" : "HS_IN");
    // The helpers go first because the body calls them, and both shading languages need a function
    // declared before its use.
    std::string text(kControlPoints);
    if (hlsl) {
        // The table is a single row read by whole texels at level 0, without filtering. Blending
        // neighbours would mix normals with flags.
        text += "float4 edgeTexel(int k) { return gEdgeNormalFlagTexture.Load(int3(k, 0, 0)); }\n";
        text +=
            "PNHullStruct PNTriangleHull(InputPatch<vertOutS, 3> inputs, uint patchID : "
            "SV_OutputControlPointID,\n";
        // The signature ends with an open brace. The body starts with a line break and brings the
        // closing brace, so the two must stay adjacent.
        text += "                            uint primitiveID : SV_PrimitiveID) {";
        text += body;
        // HLSL computes the tessellation factors in a function of its own, once per patch. One
        // value for all edges and the inside makes neighbouring triangles split a shared edge into
        // the same number of segments, so no cracks open there.
        text +=
            "hullConstantsOutS PNHullShaderConstants(InputPatch<vertOutS, 3> inputs) {\n"
            "    hullConstantsOutS o;\n"
            "    o.Edges[0] = gGeomLOD;\n"
            "    o.Edges[1] = gGeomLOD;\n"
            "    o.Edges[2] = gGeomLOD;\n"
            "    o.Inside = gGeomLOD;\n"
            "    return o;\n"
            "}\n";
        return text;
    }
    text += "vec4 edgeTexel(int k) { return texelFetch(gEdgeSamp, ivec2(k, 0), 0); }\n";
    // GLSL has no separate function for the factors, so they are written at the head of the hull
    // function. Each of the three invocations writes the same values, and the result does not
    // depend on which one runs last.
    text +=
        "PNHullStruct PNTriangleHull() {\n"
        "    gl_TessLevelOuter[0] = gGeomLOD;\n"
        "    gl_TessLevelOuter[1] = gGeomLOD;\n"
        "    gl_TessLevelOuter[2] = gGeomLOD;\n"
        "    gl_TessLevelInner[0] = gGeomLOD;";
    text += body;
    return text;
}

// Used by the HLSL forms alone; the GLSL text writes gl_TessLevelOuter and gl_TessLevelInner
// instead. The field names must match those that PNHullShaderConstants fills.
constexpr std::string_view kHullConstants = R"(
struct hullConstantsOutS {
    float Edges[3] : SV_TessFactor;
    float Inside : SV_InsideTessFactor;
};
)";

// The cubic Bezier triangle and its quadratic normal; corner 0 at w = 1, corner 1 at u = 1, corner 2 at v
// = 1.
constexpr std::string_view kDomainBody = R"(
    float u = BARY.x;
    float v = BARY.y;
    float w = BARY.z;
    float3 b300 = PATCH[0].position0;
    float3 b210 = PATCH[0].position1;
    float3 b120 = PATCH[0].position2;
    float3 b030 = PATCH[1].position0;
    float3 b021 = PATCH[1].position1;
    float3 b012 = PATCH[1].position2;
    float3 b003 = PATCH[2].position0;
    float3 b102 = PATCH[2].position1;
    float3 b201 = PATCH[2].position2;
    float3 e = (b210 + b120 + b021 + b012 + b102 + b201) / 6.0;
    float3 c = (b003 + b030 + b300) / 3.0;
    float3 b111 = e + (e - c) / 2.0;
    float3 p = b300 * w * w * w + b030 * u * u * u + b003 * v * v * v + 3.0 * b210 * w * w * u +
               3.0 * b120 * w * u * u + 3.0 * b201 * w * w * v + 3.0 * b021 * u * u * v + 3.0 * b102 * w * v * v +
               3.0 * b012 * u * v * v + 6.0 * b111 * w * u * v;
    float3 n = normalize(PATCH[0].normal0) * w * w + normalize(PATCH[1].normal0) * u * u +
               normalize(PATCH[2].normal0) * v * v + normalize(PATCH[0].normal1) * w * u +
               normalize(PATCH[1].normal1) * u * v + normalize(PATCH[2].normal1) * w * v;
    structPN o;
    o.Pmb = float4(p, 1.0);
)";

// Sums ten position control points: three corners, two on each edge and b111, which is pushed from
// the edge average e away from the corner average c by half their difference. The weights add up
// to 1: at the centre, where u, v and w are 1/3, the corners have 1/27 each, the six edge points
// 3/27 each and b111 6/27.
std::string Domain(bool hlsl) {
    std::string text = hlsl ? "structPN PNTriangleDomain(hullConstantsOutS patchConstants, float3 bary, "
                              "hullOutS patch[3], float4x4 WorldIT) {"
                            : "structPN PNTriangleDomain(float4x4 WorldIT) {";
    text += kDomainBody;
    // A w of 0 keeps any translation in the matrix out of the normal. HLSL multiplies a row vector
    // from the left, GLSL a column vector from the right. GLSL skips the inner normalize, which
    // changes the length but not the direction, and the outer one removes the length. GLSL also
    // has to write gl_Position itself.
    text += hlsl ? "    o.Nb = normalize(mul(float4(normalize(n), 0.0), WorldIT).xyz);\n"
                 : "    o.Nb = normalize((WorldIT * vec4(n, 0.0)).xyz);\n    gl_Position = o.Pmb;\n";
    return text + "    o.recomputeUV = false;\n    return o;\n}\n";
}

// One list serves as hull outputs and domain inputs, so the two stages cannot drift apart in names
// or order. The names are also the fields that the shader text writes and reads, so renaming one
// means editing the text too.
constexpr Param kPerPoint[] = {
    PerControlPoint("position0").Sem("TEXTURE"), PerControlPoint("position1").Sem("TEXTURE"),
    PerControlPoint("position2").Sem("TEXTURE"), PerControlPoint("normal0").Sem("TEXTURE"),
    PerControlPoint("normal1").Sem("TEXTURE")};

} // namespace
} // namespace Vyr::Devices::FragmentLibrary

namespace Vyr::Devices {

void CreateTessellationShaderFragments() {
    using namespace FragmentLibrary;
    // The hull shader stands for all three fragments, as it is the first to be registered.
    if (AlreadyBuilt("PNHullShader")) {
        return;
    }
    // The library's type is the hull shader; the domain shader and the normal fragment each
    // override it with Type, but keep the level and the forms.
    Library lib({.level = EFeatureLevel::Level5_0,
                 .keyword = "tessellation",
                 .type = EFragmentType::HullShader,
                 .forms = {EForm::H10, EForm::H11, EForm::G3}});
    // Held in a variable because the control points are added in a loop between the other outputs
    // and the inputs.
    Definition hull = lib.Fragment("PNHullShader", L"Hull shader for PN-Triangle algorithm");
    hull.Out(In("PNHullStruct", EType::Struct, 3).Struct("PNHullStruct"))
        .Out(In("GPUStage", EType::Undefined).Sem("hullShader"));
    for (const Param& point : kPerPoint) {
        hull.Out(point);
    }
    // The edge table is read through gEdgeNormalFlagTexture in HLSL and through gEdgeSamp in GLSL,
    // so both are declared for all forms. The text given without a form serves the two HLSL forms,
    // and G3 gets its own.
    hull.In(In("inputs", EType::Struct, 3).Var().Sem("SV_PATCH").Struct("vertOutS"),
            In("patchID", EType::Int).Var().Sem("SV_OutputControlPointID"),
            In("primitiveID", EType::Int).Var().Sem("SV_PrimitiveID"),
            In("gGeomLOD", EType::Float).Default(8.0f).ReqOnly().Sem("GeomLOD"),
            In("GPUStage", EType::Undefined).Sem("GPUStage"),
            In("Nm", EType::Float3).Var().ReqOnly().Sem("NORMAL"),
            In("Pm", EType::Float3).Var().ReqOnly().Sem("POSITION"),
            In("gEdgeNormalFlagTexture", EType::Texture2).ReqOnly().Sem("meshedgenormalflagtexture"),
            In("gEdgeSamp", EType::Sampler).ReqOnly(),
            In("gHasEdgeNormalFlagTexture", EType::Bool).ReqOnly().Sem("hasedgenormalflagtexture"))
        .Function("PNTriangleHull")
        .Code(Hull(true))
        .Code(EForm::G3, Hull(false))
        .Declare(EForm::H10, "hullConstantsOutS", kHullConstants)
        .Declare(EForm::H11, "hullConstantsOutS", kHullConstants)
        .Register();

    Definition domain = lib.Fragment("PNDomainShader", L"Domain shader for PN-Triangle algorithm");
    domain.Type(EFragmentType::DomainShader)
        .Out(In("structPN", EType::Struct).Struct("structPN"))
        .Out(In("Pmb", EType::Float4).Var().ReqOnly().Sem("POSITION"))
        .Out(In("Nb", EType::Float3).Var().ReqOnly().Sem("NORMAL"))
        .Out(In("recomputeUV", EType::Bool).Var().ReqOnly().Sem("recomputeUV"))
        .Out(In("GPUStage", EType::Undefined).Sem("domainShader"))
        .In(In("patchConstants", EType::Struct).Var().Struct("hullConstantsOutS"),
            In("bary", EType::Float3).Var().Sem("SV_DomainLocation"),
            In("patch", EType::Struct, 3).Struct("hullOutS"),
            In("WorldIT", EType::Float4x4).Sem("WorldInverseTranspose"),
            In("GPUStage", EType::Undefined).Sem("GPUStage"));
    // Adds the control points after the named inputs, from the same list that the hull shader
    // outputs.
    for (const Param& point : kPerPoint) {
        domain.In(point);
    }
    domain.Function("PNTriangleDomain").Code(Domain(true)).Code(EForm::G3, Domain(false)).Register();

    // The edge index reaches the function through an input of its own, the vertex field that carries it.
    Definition normal = lib.Fragment("Nm4f", L"Vertex shader to handle EdgeNormal for PN-Triangle algorithm");
    // The normal passes through in xyz and the edge index travels in w, so a single NORMAL output
    // carries both. One text is enough for all forms.
    normal.Type(EFragmentType::Plumbing)
        .Out(In(nullptr, EType::Float4).Var().Sem("NORMAL"))
        .In(In("Nm", EType::Float3).Var().Sem("NORMAL"),
            In("EdgeIndex", EType::Float).Var().Sem("EDGENORMALINDEX"))
        .Function("VSEdgeNormalIndex")
        .Code("float4 VSEdgeNormalIndex(float3 Nm, float eID) { return float4(Nm, eID); }\n")
        .Register();
}

} // namespace Vyr::Devices
