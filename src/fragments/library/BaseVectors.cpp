// Normals, tangent frames and view vectors in model, instance, world and texture space, and the dot products
// from which lobes are computed.

#include "fragments/library/BaseFamilies.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Defines the fragments for normals, tangents, bitangents and eye vectors, and the dot products
// computed from them. Most directions come as a pair: a vertex function with an "i" prefix
// transforms the vector, and a second function normalises it after interpolation. DefineVectors
// passes one Library to the model, world and tangent frame groups, while DefineLightingHelpers
// creates its own with another keyword. Bitangents computed here use cross(T, N) throughout, and
// swapping the operands in one place would flip its sign against the others.
constexpr Param kNm = In("Nm", EType::Float3).Sem("normal").Var();
// The defaults of kTm and kBm, +X and +Z, agree with cross(T, N) for a normal of +Y. They must not
// be zero, because the vectors are normalised later.
constexpr Param kTm = In("Tm", EType::Float3).Sem("TANGENT").Var().Default(1.0f, 0.0f, 0.0f);
constexpr Param kBm = In("Bm", EType::Float3).Sem("BINORMAL").Var().Default(0.0f, 0.0f, 1.0f);
constexpr Param kTextureMatrix = In("TextureMatrix", EType::Float4x4).Sem("texturematrix").High();
constexpr Param kViewDirection = In("viewDirection", EType::Float3).Sem("viewdirection");
constexpr Param kLocalViewer = In("localviewer", EType::Bool).Sem("localviewer");
constexpr Param kVaryingTw = In("Tw", EType::Float3).Var();
constexpr Param kVaryingBw = In("Bw", EType::Float3).Var();
constexpr Param kVaryingNw = In("Nw", EType::Float3).Var();
constexpr Param kVaryingVw = In("Vw", EType::Float3).Var();
constexpr Param kLw = In("Lw", EType::Float3);
constexpr Param kHw = In("Hw", EType::Float3);

// The name serves as the semantic too. Vectors take only rows 0 to 2, since row 3 holds the
// translation.
constexpr Param InstanceRow(const char* name) {
    return In(name, EType::Float4).Sem(name).Var();
}

// Bw and computeBw are one function in a shader that holds both, so their texts must be the same.
constexpr std::string_view kBwSource = "float3 Bw(float3 iBw) { return normalize(iBw); }\n";

// Multiplies the normal by the transposed adjugate, which is the inverse transpose scaled by det.
// Normalising removes the size of det, and sign(det) restores the direction under mirroring: with
// r0 = (-1,0,0) and the other rows identity, (0,1,0) becomes (0,-1,0) and the sign turns it back.
// For a scale of 2 in x, the normal (0.707,0.707,0) becomes (0.707,1.414,0), then (0.447,0.894,0).
// The matrix must be invertible, since sign(0) would blank the normal.
constexpr std::string_view kInstancedNormalWM = R"(
float3 iInstancedNormalWM(float3 nm, float4 mtx0, float4 mtx1, float4 mtx2) {
    float3 r0 = mtx0.xyz;
    float3 r1 = mtx1.xyz;
    float3 r2 = mtx2.xyz;
    // The rows of the adjugate: the inverse times the determinant, whose sign alone is wanted.
    float3 a0 = float3(r1.y * r2.z - r1.z * r2.y, r0.z * r2.y - r0.y * r2.z, r0.y * r1.z - r0.z * r1.y);
    float3 a1 = float3(r1.z * r2.x - r1.x * r2.z, r0.x * r2.z - r0.z * r2.x, r0.z * r1.x - r0.x * r1.z);
    float3 a2 = float3(r1.x * r2.y - r1.y * r2.x, r0.y * r2.x - r0.x * r2.y, r0.x * r1.y - r0.y * r1.x);
    float det = dot(r0, float3(a0.x, a1.x, a2.x));
    float3 n = mul(nm, transpose(float3x3(a0, a1, a2)));
    return normalize(n) * sign(det);
}
)";

// Rows are tangent, bitangent and normal in world space. Rows 0 and 2 must be set before row 1,
// which is their cross product. Nothing is normalised, so scale in World remains in the rows. The
// w of 1 in row 1 drops out in iVt, which multiplies by a vector with w = 0.
constexpr std::string_view kTBN = R"(
float4x4 iTBN(float3 Nm, float3 Tm, float4x4 World) {
    float4x4 t;
    t[0] = mul(float4(Tm, 0.0), World);
    t[2] = mul(float4(Nm, 0.0), World);
    t[1] = float4(cross(t[0].xyz, t[2].xyz), 1.0);
    t[3] = float4(0.0, 0.0, 0.0, 1.0);
    return t;
}
)";

// With the matrix on the left, each component is the dot product of V with one row, which takes
// world to tangent space; the other order would go the opposite way. For T = +X and N = +Y, a V of
// (0,3,0) becomes (0,0,3), straight along the normal.
constexpr std::string_view kVt = R"(
float3 iVt(float3 Pm, float3 cameraPosition, float4x4 tbn, float4x4 World) {
    float4 Pw = mul(float4(Pm, 1.0), World);
    float4 V = float4(cameraPosition - Pw.xyz, 0.0);
    return mul(tbn, V).xyz;
}
)";

void DefineModelVectors(Library& lib) {
    lib.Fragment("Nm", L"Normal in model coordinates")
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3})
        .Out(EType::Float3)
        .In(kNm)
        .Vertex("float3 iNm(float3 nm) { return nm; }\n")
        .Code("float3 Nm(float3 iNm) { return normalize(iNm); }\n");
    lib.Fragment("Tm", L"Tangent in model coordinates")
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3})
        .Out(EType::Float3)
        .In(In("Tm", EType::Float3).Sem("TANGENT").Var())
        .Vertex("float3 iTm(float3 tm) { return tm; }\n")
        .Code("float3 Tm(float3 iTm) { return normalize(iTm); }\n");
    // Applies the ZZZZinstanceNmMtx rows as they are, so under non-uniform scale they must already
    // hold the inverse transpose. InstancedNormalWM derives that from the position rows instead.
    lib.Fragment("InstancedNormal", L"Normal in model coordinates with instanced transform")
        .Forms({EForm::H9, EForm::G2, EForm::G3, EForm::H10, EForm::H11})
        .Out(EType::Float3)
        .In(kNm, InstanceRow("ZZZZinstanceNmMtx0"), InstanceRow("ZZZZinstanceNmMtx1"),
            InstanceRow("ZZZZinstanceNmMtx2"))
        .Vertex(
            "float3 iInstancedNormal(float3 nm, float4 mtx0, float4 mtx1, float4 mtx2) {\n"
            "    return mul(nm, float3x3(mtx0.xyz, mtx1.xyz, mtx2.xyz));\n"
            "}\n")
        .Code("float3 InstancedNormal(float3 iNormal) { return iNormal; }\n");
    lib.Fragment("InstancedNormalWM",
                 L"Transform Normal in model coordinates with instanced transformation "
                 L"matrix.Do the inverse/transpose internally.")
        .Forms({EForm::H9, EForm::G2, EForm::G3, EForm::H10, EForm::H11})
        .Out(EType::Float3)
        .In(kNm, InstanceRow("ZZZZinstancePosMtx0"), InstanceRow("ZZZZinstancePosMtx1"),
            InstanceRow("ZZZZinstancePosMtx2"))
        .Vertex(kInstancedNormalWM)
        .Code("float3 InstancedNormalWM(float3 iNormal) { return iNormal; }\n");
}

void DefineWorldVectors(Library& lib) {
    // Normals need the inverse transpose to stay perpendicular to the surface under non-uniform
    // scale. Tangents lie in the surface, so Tw further down uses the plain world matrix.
    DefineTransformed(lib, "Nw", L"normal in world coordinates", kNm,
                      In("WorldIT", EType::Float4x4).Sem("worldinversetranspose").High(),
                      ETransformed::Direction);
    DefineTransformed(lib, "Npt", L"normal in 3D procedural texture coords.", kNm,
                      In("TextureMatrixIT", EType::Float4x4).Sem("texturematrixit").High(),
                      ETransformed::Direction);
    // Has no vertex half, hence the Plumbing type in place of the library's Interpolant, and
    // normalises its own result.
    lib.Fragment("InstancedVector", L"Transform vector in model space to instance space.")
        .Type(EFragmentType::Plumbing)
        .Forms({EForm::H9, EForm::H10, EForm::H11, EForm::G3, EForm::G2})
        .Out(In(nullptr, EType::Float3).Sem("tangent"))
        .In(In("InstancedVector", EType::Float3).Sem("tangent").Var(), InstanceRow("ZZZZinstancePosMtx0"),
            InstanceRow("ZZZZinstancePosMtx1"), InstanceRow("ZZZZinstancePosMtx2"))
        .Code(
            "float3 InstancedVector(float3 Tm, float4 m0, float4 m1, float4 m2) {\n"
            "    return normalize(mul(Tm, float3x3(m0.xyz, m1.xyz, m2.xyz)));\n"
            "}\n");
    // The vertex function leaves the vector at full length because the difference to the camera
    // varies linearly over a triangle. Normalising per vertex would skew the interpolated
    // direction.
    lib.Fragment("Vw", L"eye vector in world coordinates")
        .Out(EType::Float3)
        .In(kPm, kCameraPosition, kWorld)
        .Vertex(
            "float3 iVw(float3 Pm, float3 cameraPosition, float4x4 world) {\n"
            "    return cameraPosition - mul(float4(Pm, 1.0), world).xyz;\n"
            "}\n")
        .Code("float3 Vw(float3 iVw) { return normalize(iVw); }\n");
    lib.Fragment("VwLocal", L"eye vector in world coordinates with nonlocal viewers")
        .Out(EType::Float3)
        .In(kPm, kCameraPosition, kWorld, kViewDirection, kLocalViewer)
        .Vertex(
            "float3 iVwLocal(float3 Pm, float3 cameraPosition, float4x4 world, float3 viewDirection,\n"
            "    bool localviewer) {\n"
            "    return localviewer ? cameraPosition - mul(float4(Pm, 1.0), world).xyz : -viewDirection;\n"
            "}\n")
        .Code("float3 VwLocal(float3 iVwLocal) { return normalize(iVwLocal); }\n");
    DefineTransformed(lib, "Tw", L"tangent vector in world coordinates", kTm, kWorld,
                      ETransformed::Direction);
    DefineTransformed(lib, "Tpt", L"Tangent vector in 3D procedural texture coordinates", kTm, kTextureMatrix,
                      ETransformed::Direction);
    DefineTransformed(lib, "Bpt", L"bi-tangent vector in 3D procedural texture coordinates", kBm,
                      kTextureMatrix, ETransformed::Direction);
    lib.Fragment("Bw", L"bi-tangent vector in world coordinates")
        .Out(EType::Float3)
        .In(kBm, kWorld)
        .Vertex("float3 iBw(float3 Bm, float4x4 world) { return mul(float4(Bm, 0.0), world).xyz; }\n")
        .Code(kBwSource);
    // Takes the cross product in model space and transforms it as a direction. The vertex function
    // iBw has other parameters than the one in Bw, but the second function is shared, so Function
    // has to give its name, which differs from the fragment's.
    lib.Fragment("computeBw", L"bi-tangent vector in world coordinates, computed from N and T")
        .Forms({EForm::H9, EForm::G2, EForm::G3, EForm::H10, EForm::H11})
        .Out(EType::Float3)
        .In(In("Tm", EType::Float3).Sem("TANGENT").Var(), In("Nm", EType::Float3).Sem("NORMAL").Var(), kWorld)
        .Vertex(
            "float3 iBw(float3 Tm, float3 Nm, float4x4 world) {\n"
            "    return mul(float4(cross(Tm, Nm), 0.0), world).xyz;\n"
            "}\n")
        .Code(kBwSource)
        .Function("Bw");
}

void DefineTangentFrame(Library& lib) {
    // The function is called iTBN, not TBN, so the name must be given. Vt takes the matrix as its
    // input TBN.
    lib.Fragment("TBN", L"matrix world to tangent space coordinates")
        .Type(EFragmentType::Plumbing)
        .Out(EType::Float4x4)
        .In(In("Nm", EType::Float3), In("Tm", EType::Float3), In("World", EType::Float4x4).Sem("world"))
        .Code(kTBN)
        .Function("iTBN");
    lib.Fragment("Vt", L"view vector in tangent space coordinates")
        .Out(EType::Float3)
        .In(In("Pm", EType::Float3), kCameraPosition, In("TBN", EType::Float4x4), kWorld)
        .Vertex(kVt)
        .Code("float3 Vt(float3 iVt) { return normalize(iVt); }\n");
}

void DefineLightingHelpers() {
    Library lib({.keyword = "specular", .type = EFragmentType::Plumbing});
    // Static storage keeps the list's backing array alive and lets a local initializer_list be
    // constexpr.
    static constexpr std::initializer_list<EForm> kGLSL3First = {EForm::H9, EForm::H10, EForm::H11, EForm::G3,
                                                                 EForm::G2};
    lib.Fragment("BVector", L"compute the bitangent from normal N and tangent T vectors")
        .Forms(kGLSL3First)
        .Out(EType::Float3)
        .In(kVaryingTw, kVaryingNw)
        .Code("float3 BVector(float3 T, float3 N) { return cross(T, N); }\n");
    // L and V must have equal length for H to lie halfway. If they are exactly opposite, the sum
    // is zero and has no direction.
    lib.Fragment("HVector", L"Computes h vector = normalize( L + V )")
        .Out(EType::Float3)
        .In(kLw, kVaryingVw)
        .Code("float3 HVector(float3 L, float3 V) { return normalize(L + V); }\n");
    // The component order is a contract with readers: x is N.L, y is N.V, z is N.H and w is V.H,
    // each clamped to 0..1.
    lib.Fragment("shaderGeom", L"Computes shader geometric components (dot products)")
        .Type(EFragmentType::Surface)
        .Out(EType::Float4)
        .In(kVaryingNw, kLw, kVaryingVw, kHw)
        .Code(
            "float4 shaderGeom(float3 N, float3 L, float3 V, float3 H) {\n"
            "    return saturate(float4(dot(N, L), dot(N, V), dot(N, H), dot(V, H)));\n"
            "}\n");
    // Publishes its result under the name shaderGeom, with the same component order, so it can
    // stand in for the clamped fragment. The function is named shaderGeom2 to keep the two
    // definitions distinct. An N.L of -0.3 stays -0.3 here, while shaderGeom gives 0.
    lib.Fragment("unclampedShaderGeom", L"Computes unclamped shader geometric components (dot products)")
        .Type(EFragmentType::Surface)
        .Forms(kGLSL3First)
        .Out(In("shaderGeom", EType::Float4))
        .In(kVaryingNw, kLw, kVaryingVw, kHw)
        .Code(
            "float4 shaderGeom2(float3 N, float3 L, float3 V, float3 H) {\n"
            "    return float4(dot(N, L), dot(N, V), dot(N, H), dot(V, H));\n"
            "}\n")
        .Function("shaderGeom2");
    // Both products keep their sign, ranging from -1 to 1 for unit vectors.
    lib.Fragment("shaderAnisoGeom", L"Computes aniso geometric components (HT and HB dot products)")
        .Type(EFragmentType::Surface)
        .Out(EType::Float2)
        .In(kHw, kVaryingTw, kVaryingBw)
        .Code(
            "float2 shaderAnisoGeom(float3 H, float3 T, float3 B) { return float2(dot(H, T), dot(H, B)); "
            "}\n");
    // The function takes the bitangent too, so the fragment declares an input for each of its arguments.
    lib.Fragment("NtToW", L"transform the normal from tangent to world space")
        .Forms(kGLSL3First)
        .Out(EType::Float3)
        .In(In("Nt", EType::Float3), kVaryingTw, kVaryingBw, kVaryingNw)
        .Code(
            "float3 NtToW(float3 Nt, float3 Tw, float3 Bw, float3 Nw) {\n"
            "    return Nt.x * Tw + Nt.y * Bw + Nt.z * Nw;\n"
            "}\n");
}

} // namespace

void DefineVectors() {
    Library lib({.keyword = "input", .type = EFragmentType::Interpolant});
    DefineModelVectors(lib);
    DefineWorldVectors(lib);
    DefineTangentFrame(lib);
    DefineLightingHelpers();
}

} // namespace Vyr::Devices::FragmentLibrary
