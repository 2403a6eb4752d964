// The model-space and instanced positions that a vertex stage starts from, and the values that a domain stage
// interpolates over the control points of its patch.

#include "fragments/library/BaseFamilies.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Defines shader fragments for vertex positions and for values blended over triangle and quad
// patches. Tables pair a fragment name with a control point field, and helpers splice both into
// shader source, so one row yields one complete function. DefineStageInputs covers the vertex
// positions and the triangle patch, DefinePatchInputs the quad patch. The eye vectors build on the
// blended positions by naming Pb, Pmb or Pq as inputs.
constexpr Param kRow[] = {
    In("ZZZZinstancePosMtx0", EType::Float4).Sem("ZZZZinstancePosMtx0").Var(),
    In("ZZZZinstancePosMtx1", EType::Float4).Sem("ZZZZinstancePosMtx1").Var(),
    In("ZZZZinstancePosMtx2", EType::Float4).Sem("ZZZZinstancePosMtx2").Var(),
    In("ZZZZinstancePosMtx3", EType::Float4).Sem("ZZZZinstancePosMtx3").Var(),
};

/// A value of the triangle patch's control points, weighted z, x, y for points 0, 1, 2.
struct TriangleRow {
    const char* name;
    // Pasted into the shader text as a field of PATCH[i], so the C++ compiler can't catch a
    // misspelling.
    const char* member;
    // True for directions. A weighted sum of unit vectors comes out shorter than 1, for instance
    // 0.707 halfway between two perpendicular ones, so the generated function normalises it.
    // Positions and uvs need the plain sum.
    bool normalized;
    const wchar_t* description;
};

constexpr TriangleRow kPb = {"Pb", "Pw", false,
                             L"Interpolate world space position with barycentric coordinates"};
constexpr TriangleRow kPmb = {"Pmb", "Pm", false,
                              L"Interpolate model space position with barycentric coordinates"};
constexpr TriangleRow kFrame[] = {
    {"Nb", "Nw", true, L"Interpolate world space normal with barycentric coordinates"},
    {"Tb", "Tw", true, L"Interpolate world space tangent with barycentric coordinates"},
    {"Bb", "Bw", true, L"Interpolate world space bitangent with barycentric coordinates"},
};
// Kept apart from kUb because its input carries the TEXTURE semantic, which only the overload with
// an explicit value can pass.
constexpr TriangleRow kU0b = {"U0b", "U0", false, L"uv0 interpolated with barycentric coordinates"};
// U6b's description names uv3; hosts show it as it is.
constexpr TriangleRow kUb[] = {
    {"U1b", "U1", false, L"uv1 interpolated with barycentric coordinates"},
    {"U2b", "U2", false, L"uv2 interpolated with barycentric coordinates"},
    {"U3b", "U3", false, L"uv3 interpolated with barycentric coordinates"},
    {"U4b", "U4", false, L"uv 4 interpolated with barycentric coordinates"},
    {"U5b", "U5", false, L"uv5 interpolated with barycentric coordinates"},
    {"U6b", "U6", false, L"uv3 interpolated with barycentric coordinates"},
    {"U7b", "U7", false, L"uv 7 interpolated with barycentric coordinates"},
};

// Returns a bare expression, valid only inside a function declared with PATCH3_PARAMS. "Pw" gives
// BARY.z * PATCH[0].Pw + BARY.x * PATCH[1].Pw + BARY.y * PATCH[2].Pw.
std::string TriangleSum(std::string_view member) {
    const std::string m(member);
    return "BARY.z * PATCH[0]." + m + " + BARY.x * PATCH[1]." + m + " + BARY.y * PATCH[2]." + m;
}

// The row's member decides what the shader text reads and value decides what the fragment declares
// as input, so both must name the same control point field.
void DefineTriangleValue(Library& lib, const TriangleRow& row, Param value) {
    const std::string sum = TriangleSum(row.member);
    lib.Fragment(row.name, row.description)
        .Out(EType::Float3)
        .In(kPatch3, value, kBary)
        .Code(std::string("float3 ") + row.name + "(PATCH3_PARAMS) { return " +
              (row.normalized ? "normalize(" + sum + ")" : sum) + "; }\n");
}

void DefineTriangleValue(Library& lib, const TriangleRow& row) {
    DefineTriangleValue(lib, row, PerControlPoint(row.member));
}

// Without recomputeUV this is the same sum as TriangleSum. With it, uv is measured from
// gBoundingBox[0] in model units. For a flat box from (0,0,0) to (4,2,0) and Pmb (1,1,0), udir
// (4,0,0) is divided by its squared length 16 to give (0.25,0,0), and scale.x 4 brings u to 1; v
// likewise becomes 1 * 0.5 * 2 = 1. The tests on uu and vv avoid dividing by zero, so an axis left
// at zero yields coordinate 0.
constexpr std::string_view kU0bCompute = R"(
float3 U0bCompute(PATCH3_PARAMS_AND bool recomputeUV, float4 Pmb, float4 gBoundingBox[2]) {
    if (!recomputeUV) {
        return BARY.z * PATCH[0].U0 + BARY.x * PATCH[1].U0 + BARY.y * PATCH[2].U0;
    }
    float3 size = abs(gBoundingBox[1].xyz - gBoundingBox[0].xyz);
    float3 udir = float3(size.x, 0.0, 0.0);
    float3 vdir = float3(0.0, 0.0, 0.0);
    if (size.x < 0.0001 && size.y > 0.0001) {
        udir = float3(0.0, size.y, 0.0);
    } else if (size.z < 0.0001 && size.y > 0.0001) {
        vdir = float3(0.0, size.y, 0.0);
    }
    float2 scale = float2(size.x, size.y);
    float uu = dot(udir, udir);
    if (uu > 0.0 && uu != 1.0) {
        udir = udir / uu;
    }
    float vv = dot(vdir, vdir);
    if (vv > 0.0 && vv != 1.0) {
        vdir = vdir / vv;
    }
    float3 p = Pmb.xyz - gBoundingBox[0].xyz;
    return float3(dot(p, udir * scale.x), dot(p, vdir * scale.y), 0.0);
}
)";

// The float3 overload, which fits the input declared for VbLocal, sets w to 1 so that the
// translation in world applies. It calls the float4 overload, which must therefore stay above it.
// A nonlocal viewer gets the same -viewDir at every point. The result isn't normalised.
constexpr std::string_view kVbLocal = R"(
float3 VbLocal(float4 Pmb, float3 Ew, float4x4 world, float3 viewDir, bool localViewer) {
    float4 Pw = mul(Pmb, world);
    return localViewer ? Ew - Pw.xyz : -viewDir;
}
float3 VbLocal(float3 Pmb, float3 Ew, float4x4 world, float3 viewDir, bool localViewer) {
    return VbLocal(float4(Pmb, 1.0), Ew, world, viewDir, localViewer);
}
)";

void DefineEyeVectors(Library& lib) {
    lib.Fragment("Vb", L"world eye vector interpolated with barycentric coordinates")
        .Out(EType::Float3)
        .In(In("Pb", EType::Float3).Var(), kCameraPosition)
        .Code("float3 Vb(float3 Pb, float3 Ew) { return Ew - Pb; }\n");
    // Pmb is float4 here and goes into the product unchanged, so its w must be 1 for the world
    // translation to count.
    lib.Fragment("VbPm", L"vector from P to eye (camera) in world coords")
        .Out(EType::Float3)
        .In(In("Pmb", EType::Float4).Sem("POSITION").Var(), kCameraPosition, kWorld)
        .Code(
            "float3 VbPm(float4 Pmb, float3 Ew, float4x4 world) {\n"
            "    float4 Pw = mul(Pmb, world);\n"
            "    return Ew - Pw.xyz;\n"
            "}\n");
    lib.Fragment("VbLocal", L"eye vector with nonlocal viewers interpolated with barycentric coordinates")
        .Out(EType::Float3)
        .In(In("Pmb", EType::Float3).Sem("POSITION").Var(), kCameraPosition,
            In("World", EType::Float4x4).Sem("world"),
            In("viewDirection", EType::Float3).Sem("viewdirection"),
            In("localviewer", EType::Bool).Sem("localviewer"))
        .Code(kVbLocal);
}

/// A value of the quad patch's four control points, bilinear in (u, v).
struct QuadRow {
    const char* name;
    const char* member;
    const wchar_t* description;
};

// Pq's description has two blanks; hosts show it as it is.
constexpr QuadRow kQuadGeometry[] = {
    {"Pq", "Pw", L"Interpolate world space position with bi-linear  coordinates"},
    {"Pmq", "Pm", L"Interpolate model space position with bi-linear coordinates"},
    {"Nq", "Nw", L"Interpolate world space normal with bi-linear coordinates"},
};
constexpr QuadRow kQuadChannels[] = {
    {"U0q", "U0", L"uv0 interpolated with bi-linear coordinates"},
    {"U1q", "U1", L"uv1 interpolated with bi-linear coordinates"},
    {"U2q", "U2", L"uv2 interpolated with bi-linear coordinates"},
    {"U3q", "U3", L"uv3 interpolated with bi-linear coordinates"},
    {"U4q", "U4", L"uv 4 interpolated with bi-linear coordinates"},
    {"U5q", "U5", L"uv5 interpolated with bi-linear coordinates"},
    {"U6q", "U6", L"uv6 interpolated with bi-linear coordinates"},
    {"U7q", "U7", L"uv 7 interpolated with bi-linear coordinates"},
};

// Points 0 and 1 span the edge at v = 0, points 2 and 3 the edge at v = 1, so the order is row by
// row and not around the outline. At uv (0.25, 0.5) the weights are 0.375, 0.125, 0.375 and 0.125.
// The blend is returned without normalising, Nq included.
void DefineQuadValue(Library& lib, const QuadRow& row) {
    const std::string m = row.member;
    lib.Fragment(row.name, row.description)
        .Out(EType::Float3)
        .In(kPatch4, PerControlPoint(row.member), kDomainUV)
        .Code(std::string("float3 ") + row.name + "(hullOutS patch[4], float2 uv) {\n" +
              "    float3 a = lerp(patch[0]." + m + ", patch[1]." + m + ", uv.x);\n" +
              "    float3 b = lerp(patch[2]." + m + ", patch[3]." + m + ", uv.x);\n" +
              "    return lerp(a, b, uv.y);\n}\n");
}

} // namespace

// Generates a pair of functions: "i" + name transforms the input per vertex, and name receives the
// interpolated result. A point gets w = 1 so the matrix's translation moves it, and is passed on
// unchanged. A direction gets w = 0, which ignores translation, and is normalised after
// interpolation because blending shortens it. The vertex function takes (v, m), so vector must
// precede matrix in the inputs.
void DefineTransformed(Library& lib, const char* name, const wchar_t* description, const Param& vector,
                       const Param& matrix, ETransformed kind) {
    const std::string n = name;
    const bool point = kind == ETransformed::Point;
    lib.Fragment(name, description)
        .Out(EType::Float3)
        .In(vector, matrix)
        .Vertex("float3 i" + n + "(float3 v, float4x4 m) { return mul(float4(v, " + (point ? "1.0" : "0.0") +
                "), m).xyz; }\n")
        .Code("float3 " + n + "(float3 i" + n + ") { return " + (point ? "i" + n : "normalize(i" + n + ")") +
              "; }\n");
}

void DefineStageInputs() {
    Library lib({.keyword = "input", .type = EFragmentType::Interpolant});
    lib.Fragment("Pm", L"Position in model coordinates")
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3})
        .Out(EType::Float3)
        .In(kPm)
        .Vertex("float3 iPm(float3 pm) { return pm; }\n")
        .Code("float3 Pm(float3 ipm) { return ipm; }\n");
    DefineTransformed(lib, "Pw", L"Position in world coordinates", kPm, kWorld, ETransformed::Point);
    // The four inputs become matrix rows and the position multiplies from the left, so translation
    // sits in row 3: identity rows with (5,0,0,1) last move (1,0,0) to (6,0,0).
    lib.Fragment("InstancedPosition", L"Transform the position with matrix in model space")
        .Forms({EForm::H9, EForm::G2, EForm::G3, EForm::H10, EForm::H11})
        .Out(EType::Float3)
        .In(kPm, kRow[0], kRow[1], kRow[2], kRow[3])
        .Vertex(
            "float3 iInstancedPosition(float3 pm, float4 mtx0, float4 mtx1, float4 mtx2, float4 mtx3) {\n"
            "    return mul(float4(pm, 1.0), float4x4(mtx0, mtx1, mtx2, mtx3)).xyz;\n"
            "}\n")
        .Code("float3 InstancedPosition(float3 ipw) { return ipw; }\n");

    Library domain({.level = EFeatureLevel::Level5_0,
                    .keyword = "input",
                    .type = EFragmentType::Plumbing,
                    .forms = {EForm::H10, EForm::H11, EForm::G3}});
    DefineTriangleValue(domain, kPb);
    DefineTriangleValue(domain, kPmb);
    DefineTransformed(lib, "Pt", L"Position in 3D procedural texture coordinates", kPm,
                      In("TextureMatrix", EType::Float4x4).Sem("texturematrix").High(), ETransformed::Point);
    for (const TriangleRow& row : kFrame) {
        DefineTriangleValue(domain, row);
    }
    // Differs from domain by also offering H9, which works because the eye vector functions take
    // plain values and no patch.
    Library eye({.level = EFeatureLevel::Level5_0,
                 .keyword = "input",
                 .type = EFragmentType::Plumbing,
                 .forms = {EForm::H9, EForm::H10, EForm::H11, EForm::G3}});
    DefineEyeVectors(eye);
    DefineTriangleValue(domain, kU0b, PerControlPoint("U0").Sem("TEXTURE"));
    // The inputs after the patch and barycentrics must keep the order of the function's
    // parameters. U0 isn't a parameter of its own; the code reads it as a field of PATCH.
    domain
        .Fragment("U0bCompute", L"uv0 interpolated with barycentric coordinates or computed uv based on BBox")
        .Out(EType::Float3)
        .In(kPatch3, PerControlPoint("U0").Sem("TEXTURE"), kBary, In("recomputeUV", EType::Bool).Var(),
            In("Pmb", EType::Float4).Sem("POSITION").Var(),
            In("gBoundingBox", EType::Float4, 2).Sem("BoundingBox"))
        .Code(kU0bCompute);
    for (const TriangleRow& row : kUb) {
        DefineTriangleValue(domain, row);
    }
}

void DefinePatchInputs() {
    // Direct3D 11 compiles at 10.0, so each form that a quad patch needs has an HLSL 10.0 implementation.
    Library lib({.level = EFeatureLevel::Level5_0,
                 .keyword = "input",
                 .type = EFragmentType::Plumbing,
                 .forms = {EForm::H10, EForm::H11}});
    for (const QuadRow& row : kQuadGeometry) {
        DefineQuadValue(lib, row);
    }
    // Overrides the library's forms to add H9, since the body is a plain subtraction without a
    // patch.
    lib.Fragment("Vq", L"world eye vector interpolated with bi-linear coordinates")
        .Forms({EForm::H9, EForm::H10, EForm::H11})
        .Out(EType::Float3)
        .In(In("Pq", EType::Float3).Var(), kCameraPosition)
        .Code("float3 Vq(float3 Pq, float3 Ew) { return Ew - Pq; }\n");
    for (const QuadRow& row : kQuadChannels) {
        DefineQuadValue(lib, row);
    }
}

} // namespace Vyr::Devices::FragmentLibrary
