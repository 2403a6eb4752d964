// The PN-triangle hull and domain texts, joined by hand as the stage compiler joins them, tessellate on the
// OpenGL device: flat input stays the flat triangle, and a curved one fills the outline of its cubic edges.

#include "support/FragmentSweep.h"
#include "support/PictureTest.h"
#include "support/Vectors.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <array>

namespace Vyr::Test {
namespace {

using namespace Devices;
// A null pointer becomes an empty string, so a declaration body or source that is absent adds
// nothing to the joined text.
std::string Text(const UStringA* text) {
    return text ? std::string(text->View()) : std::string();
}

/// The declarations and the text of a form.
std::string TextOf(const char* fragment, const char* language, float version) {
    const AutoPtr<ShadeFragment> copy = ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(fragment)));
    const auto* form = dynamic_cast<SourceImplementation*>(
        copy->Implementation(Intern(L"VyrRenderer"), Intern(ToWide(language)), version, 0.0f));
    // The declarations go in first, in index order, and the source last, because both shading
    // languages want a name declared before the functions that use it.
    std::string text;
    for (int i = 0; i < form->DeclarationCount(); ++i) {
        text += Text(form->DeclarationBody(i));
    }
    return text + Text(form->Source(0));
}

// Picks the GLSL 3.0 form, the one that PNEffect pastes into its hull and domain stages.
std::string GLSLOf(const char* fragment) {
    return TextOf(fragment, "GLSL", 3.0f);
}

/// With `shadeNormals`, the domain stage keeps the patch flat and hands the normal that it interpolates on,
/// which the pixel stage writes as a colour.
std::string PNEffect(bool shadeNormals = false) {
    // The tessellation coordinate's z weighs corner 0, x corner 1 and y corner 2, so (1, 0, 0)
    // lands on the position0 of DS_IN[1]. The flat variant writes gl_Position after the call, so
    // its own position is the one that counts; the plain variant leaves the position to
    // PNTriangleDomain.
    const std::string domainMain =
        shadeNormals ? "void main() {\n"
                       "    structPN o = PNTriangleDomain(WorldIT);\n"
                       "    vec3 t = gl_TessCoord;\n"
                       "    gl_Position = vec4(DS_IN[0].position0 * t.z + DS_IN[1].position0 * t.x +\n"
                       "                       DS_IN[2].position0 * t.y, 1.0);\n"
                       "    shade = o.Nb;\n"
                       "}\n"
                     : "void main() { structPN o = PNTriangleDomain(WorldIT); }\n";
    // PNTriangleHull takes no arguments, so its inputs reach it only through names declared in
    // this effect; renaming a uniform, a record or one of their fields here can break the pasted
    // texts. The records must also stand before the stages that use them. `shadeNormals` switches
    // the domain stage's output and the pixel stage's input together, since the two have to agree:
    // both `shadeS` or both `none`.
    return "uniform float gGeomLOD = 16.0;\n"
           "uniform bool gHasEdgeNormalFlagTexture;\n"
           "uniform texture2D gEdgeTexture;\n"
           "uniform sampler2D gEdgeSamp = sampler_state { Texture = <gEdgeTexture>; };\n"
           "uniform mat4 WorldIT;\n"
           "attribute vertexInS { vec3 position : POSITION; vec3 normal : NORMAL; }\n"
           "attribute vertOutS { vec3 Pm; vec3 Nm; }\n"
           "attribute hullOutS { vec3 position0; vec3 position1; vec3 position2; vec3 normal0; vec3 normal1; "
           "}\n"
           "attribute fragOutS { vec4 ColorOut; }\n"
           "attribute shadeS { vec3 shade; }\n"
           "struct PNHullStruct { vec3 position0; vec3 position1; vec3 position2; vec3 normal0; vec3 "
           "normal1; };\n"
           "struct structPN { vec4 Pmb; vec3 Nb; bool recomputeUV; };\n"
           "GLSLShader VS { void main() { VS_OUT.Pm = position; VS_OUT.Nm = normal; } }\n"
           "patchsize 3\n"
           "GLSLShader HS {\n" +
           GLSLOf("PNHullShader") +
           "void main() {\n"
           "    PNHullStruct o = PNTriangleHull();\n"
           "    HS_OUT[gl_InvocationID].position0 = o.position0;\n"
           "    HS_OUT[gl_InvocationID].position1 = o.position1;\n"
           "    HS_OUT[gl_InvocationID].position2 = o.position2;\n"
           "    HS_OUT[gl_InvocationID].normal0 = o.normal0;\n"
           "    HS_OUT[gl_InvocationID].normal1 = o.normal1;\n"
           "}\n}\n"
           "tesparams (triangles, equal_spacing, cw);\n"
           "GLSLShader DS {\n" +
           GLSLOf("PNDomainShader") + domainMain + "}\n" +
           (shadeNormals ? "GLSLShader PS { void main() { ColorOut = vec4(shade * 0.5 + 0.5, 1.0); } }\n"
                         : "GLSLShader PS { void main() { ColorOut = vec4(1.0); } }\n") +
           "technique Main { pass P0 {\n"
           "    VertexShader (in vertexInS, out vertOutS VS_OUT) = VS;\n"
           "    TessControlShader (in vertOutS HS_IN, out hullOutS HS_OUT) = HS;\n" +
           (shadeNormals ? "    TessEvaluationShader (in hullOutS DS_IN, out shadeS) = DS;\n"
                           "    PixelShader (in shadeS, out fragOutS) = PS;\n"
                         : "    TessEvaluationShader (in hullOutS DS_IN, out none) = DS;\n"
                           "    PixelShader (in none, out fragOutS) = PS;\n") +
           "} }\n";
}

// The reference for flat input: no tessellation stages, and the position goes out with w = 1, so
// mesh coordinates are already clip coordinates. The pixel stage writes plain white, as PNEffect
// does without `shadeNormals`, which makes the two pictures comparable.
constexpr std::string_view kFlatEffect = R"(
attribute vertexInS { vec3 position : POSITION; vec3 normal : NORMAL; }
attribute varyings { vec3 unused; }
attribute fragOutS { vec4 ColorOut; }
GLSLShader VS { void main() { unused = normal; gl_Position = vec4(position, 1.0); } }
GLSLShader PS { void main() { ColorOut = vec4(1.0); } }
technique Main { pass P0 {
    VertexShader (in vertexInS, out varyings) = VS;
    PixelShader (in varyings, out fragOutS) = PS;
} }
)";

// A patch corner: position `p` in clip space and normal `n`. The normal must be of unit length,
// because Outline projects onto the tangent plane by Dot(ab, n) without dividing by the normal's
// square.
struct Corner {
    V3 p;
    V3 n;
};

/// The outline of the patch: the three cubic edges, by the control points of the construction.
std::vector<std::array<double, 2>> Outline(const std::array<Corner, 3>& corners) {
    std::vector<std::array<double, 2>> outline;
    for (int i = 0; i < 3; ++i) {
        const Corner& a = corners[i];
        const Corner& b = corners[(i + 1) % 3];
        const V3 ab = Add(b.p, Scale(a.p, -1));
        // The point a third of the way along the edge, dropped onto the tangent plane at `a`. For
        // a = (-0.7, -0.6), b = (0.7, -0.6) and a normal starting (-0.5, -0.4), Dot(ab, n) is -0.7
        // and b1 comes to about (-0.35, -0.693), below the straight edge at y = -0.6.
        const V3 b1 = Scale(Add(Add(Scale(a.p, 2), b.p), Scale(a.n, -Dot(ab, a.n))), 1.0 / 3);
        // The same construction seen from `b`. The edge then runs the other way, which turns the
        // sign of the dot product, hence the plus here against the minus in b1.
        const V3 b2 = Scale(Add(Add(Scale(b.p, 2), a.p), Scale(b.n, Dot(ab, b.n))), 1.0 / 3);
        // t stops at 255/256, because the end of this edge is the first point of the next one. The
        // three edges thus give 768 points of a closed polygon with no corner repeated.
        for (int k = 0; k < 256; ++k) {
            const double t = k / 256.0, s = 1 - t;
            const V3 p = Add(Add(Scale(a.p, s * s * s), Scale(b1, 3 * s * s * t)),
                             Add(Scale(b2, 3 * s * t * t), Scale(b.p, t * t * t)));
            // With w = 1 there is no perspective divide, so dropping z is the whole projection to
            // the screen.
            outline.push_back({p[0], p[1]});
        }
    }
    return outline;
}

// Even-odd test: counts the outline's crossings of a ray from the point towards greater x, and an
// odd count means inside. It works for either winding and for outlines that are not convex.
bool Inside(const std::vector<std::array<double, 2>>& outline, double x, double y) {
    bool inside = false;
    // `j` trails `i` and starts at the last point, so the closing edge is tested too. For an empty
    // outline the start value wraps round, but the loop body never runs.
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const auto& a = outline[i];
        const auto& b = outline[j];
        // The first comparison passes only edges whose ends lie on different sides of y. A
        // horizontal edge therefore never reaches the division, and a vertex exactly at y is not
        // counted twice where the outline passes through it.
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) {
            inside = !inside;
        }
    }
    return inside;
}

// Interleaves six floats a corner, position before normal, to suit the Position | Normal format
// that the tests give to MakeMesh; three corners make 18 floats.
std::vector<float> Vertices(const std::array<Corner, 3>& corners) {
    std::vector<float> vertices;
    for (const Corner& c : corners) {
        for (const double v : {c.p[0], c.p[1], c.p[2], c.n[0], c.n[1], c.n[2]}) {
            vertices.push_back(static_cast<float>(v));
        }
    }
    return vertices;
}

class PNTriangles : public PictureTest {
protected:
    // Draws the three corners as a single patch through PNEffect and returns the picture. The
    // expected normals are computed without a matrix, so the WorldIT set here must leave
    // directions as they are.
    Image Tessellated(const std::array<Corner, 3>& corners, bool shadeNormals = false) {
        const AutoPtr<EffectInstance> instance = MakeInstance(PNEffect(shadeNormals));
        Set(instance, "WorldIT", mat4<float>{});
        // The patch size has to match the `patchsize 3` that the effect declares.
        const auto patch =
            MakeMesh(PatchList(3), EVertexFormat::Position | EVertexFormat::Normal, Vertices(corners));
        return Render([&] {
            // Without culling, neither the order of the corners nor the `cw` of the tessellator
            // decides whether the patch shows.
            UseState("FillNoCull");
            Draw(patch, instance);
        });
    }
};

TEST_F(PNTriangles, KeepFlatInputFlat) {
    // All corners share z = 0.5, so every edge is perpendicular to this normal. The dot products
    // vanish, and the inner control points stay on the edges, at thirds of their length.
    const V3 n = {0, 0, -1};
    const std::array<Corner, 3> corners = {Corner{{-0.8, -0.7, 0.5}, n}, Corner{{0.9, -0.5, 0.5}, n},
                                           Corner{{-0.1, 0.85, 0.5}, n}};
    const AutoPtr<EffectInstance> flat = MakeInstance(kFlatEffect);
    const auto triangle = MakeMesh(EPrimitiveType::TriangleList,
                                   EVertexFormat::Position | EVertexFormat::Normal, Vertices(corners));
    const Image expected = Render([&] {
        UseState("FillNoCull");
        Draw(triangle, flat);
    });
    // The tessellated edges lie on the triangle's, up to rounding at a pixel centre or two.
    EXPECT_THAT(Tessellated(corners), SamePixels(expected, kOneStep, 2));
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

TEST_F(PNTriangles, FillTheOutlineOfTheirCubicEdges) {
    // Normals that lean outwards bulge the edges out of the triangle.
    const auto normal = [](double x, double y) {
        // z completes the vector to unit length and needs x * x + y * y to be at most 1: (-0.5,
        // -0.4) gives -sqrt(0.59), about -0.768.
        const double z = -std::sqrt(1 - x * x - y * y);
        return V3{x, y, z};
    };
    const std::array<Corner, 3> corners = {Corner{{-0.7, -0.6, 0.5}, normal(-0.5, -0.4)},
                                           Corner{{0.7, -0.6, 0.5}, normal(0.5, -0.4)},
                                           Corner{{0.0, 0.7, 0.5}, normal(0.0, 0.6)}};
    const auto outline = Outline(corners);
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        // Maps the pixel's centre to clip space. Rows count downwards while clip y points up, so
        // row 0 gives 1 - 1 / mHeight, just under the top.
        const double nx = (x + 0.5) / mWidth * 2 - 1, ny = 1 - (y + 0.5) / mHeight * 2;
        return Inside(outline, nx, ny) ? kWhite : mBackground;
    });
    // Sixteen segments an edge stand for the curve: a pixel whose centre lies between them may differ.
    EXPECT_THAT(Tessellated(corners), SamePixels(expected, kOneStep, 12));
}

// Inside the patch the normal is the quadratic blend of the corner normals and of the edge normals mirrored
// across each edge's midplane.
TEST_F(PNTriangles, InterpolateTheQuadraticNormal) {
    const auto unit = [](V3 n) { return Scale(n, 1 / std::sqrt(Dot(n, n))); };
    const std::array<Corner, 3> corners = {Corner{{-0.8, -0.7, 0.5}, unit({-0.6, -0.3, -1})},
                                           Corner{{0.8, -0.6, 0.5}, unit({0.7, -0.4, -1})},
                                           Corner{{0.0, 0.8, 0.5}, unit({0.1, 0.8, -1})}};
    // Mirrors the sum of the two normals across the plane perpendicular to the edge: the part
    // along the edge changes sign, the rest stays. For an edge along x, (0.2, 0, -2) becomes
    // (-0.2, 0, -2) before scaling. Swapping `a` and `b` gives the same result, as `e` enters
    // twice.
    const auto edgeNormal = [&](const Corner& a, const Corner& b) {
        const V3 e = Add(b.p, Scale(a.p, -1));
        const V3 sum = Add(a.n, b.n);
        return unit(Add(sum, Scale(e, -2 * Dot(e, sum) / Dot(e, e))));
    };
    const V3 n01 = edgeNormal(corners[0], corners[1]), n12 = edgeNormal(corners[1], corners[2]),
             n20 = edgeNormal(corners[2], corners[0]);
    // The flat patch keeps barycentric coordinates linear on the screen, so the pixel of a chosen
    // (u, v) can be computed directly.
    const Image drawn = Tessellated(corners, true);
    for (const auto& [u, v] : {std::pair{0.2, 0.2}, std::pair{0.5, 0.3}, std::pair{0.1, 0.6},
                               std::pair{0.3, 0.1}, std::pair{0.33, 0.33}}) {
        const double w = 1 - u - v;
        const V3 at = Add(Add(Scale(corners[0].p, w), Scale(corners[1].p, u)), Scale(corners[2].p, v));
        // Truncation picks the pixel that contains the point. For u = v = 0.2 the point is (-0.32,
        // -0.38), so the column is 0.34 of the width and the row 0.69 of the height.
        const int x = static_cast<int>((at[0] + 1) / 2 * mWidth),
                  y = static_cast<int>((1 - at[1]) / 2 * mHeight);
        // The weights need not add up to 1: w = 0.6, u = v = 0.2 gives 0.72. Only the direction
        // matters, since the sum is normalised.
        const V3 n = unit(Add(Add(Add(Scale(corners[0].n, w * w), Scale(corners[1].n, u * u)),
                                  Add(Scale(corners[2].n, v * v), Scale(n01, w * u))),
                              Add(Scale(n12, u * v), Scale(n20, w * v))));
        const Color want(static_cast<float>(n[0] * 0.5 + 0.5), static_cast<float>(n[1] * 0.5 + 0.5),
                         static_cast<float>(n[2] * 0.5 + 0.5), 1);
        // Between the tessellated vertices the normal runs linearly, a little off the quadratic.
        EXPECT_THAT(drawn.At(x, y), IsColor(want, 0.02f)) << "u " << u << ", v " << v;
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// The records and globals that the tessellation stage gives them, and entries with the stage's attributes.
TEST_F(PNTriangles, CompileAsHLSLHullAndDomainStages) {
    // Shared by the hull's output record and the domain's input record, so that their fields and
    // semantics cannot drift apart.
    const std::string points =
        "float3 position0 : TEXCOORD0; float3 position1 : TEXCOORD1; float3 position2 : "
        "TEXCOORD2; float3 normal0 : TEXCOORD3; float3 normal1 : TEXCOORD4;";
    for (const float version : {10.0f, 11.0f}) {
        // No line written here defines PNHullShaderConstants, so the fragment's text has to supply
        // it along with PNTriangleHull.
        const std::string hull =
            "struct vertOutS { float3 Pm : POSITION; float3 Nm : NORMAL; };\n"
            "struct PNHullStruct { " +
            points +
            " };\n"
            "float gGeomLOD; Texture2D gEdgeNormalFlagTexture; SamplerState gEdgeSamp;\n"
            "bool gHasEdgeNormalFlagTexture;\n" +
            TextOf("PNHullShader", "HLSL", version) +
            "[domain(\"tri\")]\n[partitioning(\"integer\")]\n[outputtopology(\"triangle_cw\")]\n"
            "[outputcontrolpoints(3)]\n[patchconstantfunc(\"PNHullShaderConstants\")]\n"
            "[maxtessfactor(64.0)]\n"
            "PNHullStruct HS_Sweep(InputPatch<vertOutS, 3> p, uint id : SV_OutputControlPointID,\n"
            "                      uint prim : SV_PrimitiveID) {\n"
            "    return PNTriangleHull(p, id, prim);\n}\n";
        EXPECT_TRUE(GlslangCompiles(hull, "HS_Sweep", "tesc", false)) << version;
        // This stage is compiled and never drawn; the returned sum merely reads all three fields
        // of structPN. The patch is copied into a plain array because that is what the call passes
        // on.
        const std::string domain =
            "struct hullConstantsOutS { float Edges[3] : SV_TessFactor; float Inside : "
            "SV_InsideTessFactor; };\n"
            "struct hullOutS { " +
            points +
            " };\n"
            "struct structPN { float4 Pmb; float3 Nb; bool recomputeUV; };\n"
            "float4x4 WorldIT;\n" +
            TextOf("PNDomainShader", "HLSL", version) +
            "[domain(\"tri\")]\n"
            "float4 DS_Sweep(hullConstantsOutS c, float3 bary : SV_DomainLocation,\n"
            "                const OutputPatch<hullOutS, 3> patch) : SV_Position {\n"
            "    hullOutS points[3];\n"
            "    for (int k = 0; k < 3; ++k) { points[k] = patch[k]; }\n"
            "    structPN o = PNTriangleDomain(c, bary, points, WorldIT);\n"
            "    return o.Pmb + float4(o.Nb, o.recomputeUV ? 1.0 : 0.0);\n}\n";
        EXPECT_TRUE(GlslangCompiles(domain, "DS_Sweep", "tese", false)) << version;
    }
}

} // namespace
} // namespace Vyr::Test
