// The geometry-stage fragments: their HLSL texts compile as geometry stages and, run in a probe, emit the
// vertices worked out here; the textured quad with the billboard draws points as sprites whose corners and
// chart coordinates land where they are computed, and shrunk triangles and drawn normals land where theirs
// put them.

#include "fragments/library/StageNames.h"
#include "support/FragmentSweep.h"
#include "support/PixelProbe.h"
#include "support/Vectors.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

std::string Text(const UStringA* text) {
    return text ? std::string(text->View()) : std::string();
}

SourceImplementation* FormOf(const ShadeFragment& fragment, const char* language, float version) {
    return dynamic_cast<SourceImplementation*>(
        fragment.Implementation(N("VyrRenderer"), N(language), version, 0.0f));
}

/// The declarations and the text of a form.
std::string Functions(const SourceImplementation& form) {
    std::string text;
    for (int i = 0; i < form.DeclarationCount(); ++i) {
        text += Text(form.DeclarationBody(i));
    }
    return text + Text(form.Source(0));
}

class GeometryStages : public PictureTest {};

// What the stage compiler would give them: the vertex record, and an entry that calls the function with
// uniforms of its inputs' types.
TEST_F(GeometryStages, CompileAsHLSLGeometryStages) {
    struct Row {
        const char* fragment;
        const char* primitive;
        int vertices;
        const char* uniforms; ///< Declarations, and the arguments that pass them.
        const char* arguments;
    };
    const Row rows[] = {
        {"flatShading", "triangle", 3, "", ""},
        {"point2ScreenQuad", "point", 1, "float2 u0; float2 u1;", "u0, u1, "},
        {"point2TexturedScreenQuad", "point", 1, "float2 u0; float2 u1; float2 u2; float2 u3;",
         "u0, u1, u2, u3, "},
        {"triangle2Cube", "triangle", 3, "float4x4 u0[6];", "u0, "},
        {"shrinkTriangle", "triangle", 3, "float u0; float4x4 u1;", "u0, u1, "},
        {"drawNormal", "point", 1, "float u0; float4x4 u1;", "u0, u1, "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fragment);
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(row.fragment));
        ASSERT_TRUE(fragment);
        const OutParameter* stream = fragment->Output(0);
        EXPECT_TRUE(stream->IsInOutParam());
        const std::string record = Text(stream->StructName());
        const std::string kind =
            stream->Type() == AParameter::EType::LineStream ? "LineStream" : "TriangleStream";
        for (const float version : {10.0f, 11.0f}) {
            const SourceImplementation* form = FormOf(*fragment, "HLSL", version);
            ASSERT_TRUE(form);
            const std::string text =
                "struct geometryInS { float4 Pc : SV_Position; float3 Pw : TEXCOORD0; float3 Nw : TEXCOORD1; "
                "float3 UVFromGS : TEXCOORD2; };\n" +
                Functions(*form) + row.uniforms + "\n[maxvertexcount(" + std::to_string(stream->ArraySize()) +
                ")]\nvoid GS_Sweep(" + row.primitive + " geometryInS inputs[" + std::to_string(row.vertices) +
                "], inout " + kind + "<" + record + "> outStream) {\n    " + Text(form->FunctionName()) +
                "(inputs, " + row.arguments + "outStream);\n}\n";
            EXPECT_TRUE(GlslangCompiles(text, "GS_Sweep", "geom", false)) << version;
        }
    }
}

using V4 = std::array<double, 4>;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    const std::string number = text;
    return number.find_first_of(".e") == std::string::npos ? number + ".0" : number;
}

std::string Floats(const char* type, std::initializer_list<double> values) {
    std::string text = std::string(type) + "(";
    for (const double value : values) {
        text += (text.back() == '(' ? "" : ", ") + Number(value);
    }
    return text + ")";
}

/// A vertex of the stage's record, with the cube face it is sent to.
struct StageVertex {
    V4 pc;
    V3 pw, nw, uv;
    double face = 0;
};

/// What a stage emits: its vertices in order and the strips it ends.
struct Emitted {
    std::vector<StageVertex> vertices;
    int strips = 0;
};

/// The sums that the probe's stream keeps: each emitted vertex's fields weighed by these, times its place.
constexpr V4 kPcWeights = {1.0, 0.5, 0.25, 0.125};
constexpr V3 kPwWeights = {1.0, -0.7, 0.3}, kNwWeights = {0.6, 1.0, -0.4}, kUvWeights = {1.0, 0.25, -0.5};

std::array<double, 8> Sums(const Emitted& emitted) {
    std::array<double, 8> sums{double(emitted.vertices.size()), double(emitted.strips)};
    for (std::size_t i = 0; i < emitted.vertices.size(); ++i) {
        const StageVertex& v = emitted.vertices[i];
        const double place = double(i + 1);
        double pc = 0;
        for (int c = 0; c < 4; ++c) {
            pc += v.pc[c] * kPcWeights[c];
        }
        sums[2] += place * pc;
        sums[3] += place * Dot(v.pw, kPwWeights);
        sums[4] += place * Dot(v.nw, kNwWeights);
        sums[5] += place * Dot(v.uv, kUvWeights);
        sums[6] += place * v.face;
    }
    return sums;
}

/// The stream that the probe stands in for the stage's: it counts what it is given and sums the weighed
/// fields.
std::string ProbeStream() {
    return R"(
struct CountingStream {
    float appended, strips;
    float4 sums;
    float faces;
};
void Add(inout CountingStream s, geometryInS v, float face) {
    s.appended += 1.0;
    s.sums += s.appended * float4(dot(v.Pc, )" +
           Floats("float4", {kPcWeights[0], kPcWeights[1], kPcWeights[2], kPcWeights[3]}) + "), dot(v.Pw, " +
           Floats("float3", {kPwWeights[0], kPwWeights[1], kPwWeights[2]}) + "), dot(v.Nw, " +
           Floats("float3", {kNwWeights[0], kNwWeights[1], kNwWeights[2]}) + "), dot(v.UVFromGS, " +
           Floats("float3", {kUvWeights[0], kUvWeights[1], kUvWeights[2]}) + R"());
    s.faces += s.appended * face;
}
void Append(inout CountingStream s, geometryInS v) { Add(s, v, 0.0); }
void RestartStrip(inout CountingStream s) { s.strips += 1.0; }
)";
}

/// The row vector (p, 1) times a matrix of 16 values, row by row.
V4 Times(const V3& p, const std::array<double, 16>& m) {
    return Transform(p, 1.0, m);
}

std::string Float4x4(const std::array<double, 16>& m) {
    std::string text = "float4x4(";
    for (int i = 0; i < 16; ++i) {
        text += Number(m[i]) + (i < 15 ? ", " : ")");
    }
    return text;
}

// Each fragment's HLSL text, its stream replaced by one that sums what it is given, runs on three corners
// whose fields all differ: the flat normal is the corners' cross product, the quads' corners lie half the
// point's size in pixels about it, scaled by w, their chart coordinates within the chart, the cube sends the
// triangle through each face's matrix in turn, one strip each, the shrunk triangle keeps three quarters of
// each corner's way from the centre, and the normal runs from the point along its normal for its length.
TEST_F(GeometryStages, HLSLTextsEmitTheVerticesComputed) {
    std::array<StageVertex, 3> corners;
    for (int i = 0; i < 3; ++i) {
        const double k = i;
        corners[i] = {{0.1 + k, -0.2 * k, 0.3 + 0.1 * k, 1.5 + 0.5 * k},
                      {1.0 + k, 2.0 - 0.5 * k + k * k, 0.25 * k},
                      {0.2, -0.4 + 0.1 * k, 0.6 - 0.3 * k},
                      {0.3 * k, 0.1 + k, 0.7}};
    }
    const std::array<double, 16> viewProjection = {0.8, 0.1, 0.0, 0.2, -0.3, 1.1,   0.05, 0.0,
                                                   0.2, 0.0, 0.9, 0.4, 0.5,  -0.25, 0.1,  1.0};
    std::array<std::array<double, 16>, 6> faces;
    for (int f = 0; f < 6; ++f) {
        faces[f] = viewProjection;
        faces[f][f] += 0.5 + f;
        faces[f][12 + f % 4] -= 0.25 * f;
    }
    const V4 quadCorners[4] = {{-0.5, 0.5, 0, 0}, {-0.5, -0.5, 0, 0}, {0.5, 0.5, 0, 0}, {0.5, -0.5, 0, 0}};
    const double quadUVs[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    const double pointSize[2] = {4.0, 6.0}, screenSize[2] = {200.0, 100.0};
    const double chartSize[2] = {0.5, 0.25}, chartOffset[2] = {0.125, 0.375};
    const double shrink = 0.25, normalLength = 0.75;

    const auto quad = [&](bool textured) {
        Emitted out;
        for (int i = 0; i < 4; ++i) {
            StageVertex v = corners[0];
            const double s[2] = {pointSize[0] / screenSize[0] * v.pc[3],
                                 pointSize[1] / screenSize[1] * v.pc[3]};
            v.pc[0] += s[0] * quadCorners[i][0];
            v.pc[1] += s[1] * quadCorners[i][1];
            if (textured) {
                v.uv = {chartOffset[0] + chartSize[0] * quadUVs[i][0],
                        chartOffset[1] + chartSize[1] * quadUVs[i][1], 0.0};
            }
            out.vertices.push_back(v);
        }
        out.strips = 1;
        return out;
    };
    Emitted flat, cube, shrunk, normal;
    const V3 n = Cross(Sub(corners[1].pw, corners[0].pw), Sub(corners[2].pw, corners[0].pw));
    const V3 centre = Scale(Add(Add(corners[0].pw, corners[1].pw), corners[2].pw), 1.0 / 3.0);
    for (int i = 0; i < 3; ++i) {
        StageVertex v = corners[i];
        v.nw = n;
        flat.vertices.push_back(v);
        v = corners[i];
        v.pw = Add(v.pw, Scale(Sub(centre, v.pw), shrink));
        v.pc = Times(v.pw, viewProjection);
        shrunk.vertices.push_back(v);
    }
    flat.strips = shrunk.strips = 1;
    for (int f = 0; f < 6; ++f) {
        for (int i = 0; i < 3; ++i) {
            StageVertex v = corners[i];
            v.pc = Times(v.pw, faces[f]);
            v.face = f;
            cube.vertices.push_back(v);
        }
    }
    cube.strips = 6;
    for (const double length : {0.0, normalLength}) {
        StageVertex v = corners[0];
        v.pw = Add(v.pw, Scale(v.nw, length));
        v.pc = Times(v.pw, viewProjection);
        normal.vertices.push_back(v);
    }
    normal.strips = 1;

    std::string faceList = "    float4x4 faces[6];\n";
    for (int f = 0; f < 6; ++f) {
        faceList += "    faces[" + std::to_string(f) + "] = " + Float4x4(faces[f]) + ";\n";
    }
    const std::string matrix = Float4x4(viewProjection);
    struct Row {
        const char* fragment;
        std::string arguments; ///< After the input vertices, before the stream.
        Emitted expected;
    };
    const Row rows[] = {
        {"flatShading", "", flat},
        {"point2ScreenQuad",
         Floats("float2", {pointSize[0], pointSize[1]}) + ", " +
             Floats("float2", {screenSize[0], screenSize[1]}) + ", ",
         quad(false)},
        {"point2TexturedScreenQuad",
         Floats("float2", {pointSize[0], pointSize[1]}) + ", " +
             Floats("float2", {screenSize[0], screenSize[1]}) + ", " +
             Floats("float2", {chartSize[0], chartSize[1]}) + ", " +
             Floats("float2", {chartOffset[0], chartOffset[1]}) + ", ",
         quad(true)},
        {"triangle2Cube", "faces, ", cube},
        {"shrinkTriangle", Number(shrink) + ", " + matrix + ", ", shrunk},
        {"drawNormal", Number(normalLength) + ", " + matrix + ", ", normal},
    };

    std::string text =
        "struct geometryInS { float4 Pc : SV_Position; float3 Pw : TEXCOORD0; float3 Nw : TEXCOORD1; "
        "float3 UVFromGS : TEXCOORD2; };\n" +
        ProbeStream();
    std::string probe =
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int column = int(position.x);\n"
        "    geometryInS corners[3];\n";
    for (int i = 0; i < 3; ++i) {
        const StageVertex& c = corners[i];
        probe += "    corners[" + std::to_string(i) +
                 "].Pc = " + Floats("float4", {c.pc[0], c.pc[1], c.pc[2], c.pc[3]}) + ";\n    corners[" +
                 std::to_string(i) + "].Pw = " + Floats("float3", {c.pw[0], c.pw[1], c.pw[2]}) +
                 ";\n    corners[" + std::to_string(i) +
                 "].Nw = " + Floats("float3", {c.nw[0], c.nw[1], c.nw[2]}) + ";\n    corners[" +
                 std::to_string(i) + "].UVFromGS = " + Floats("float3", {c.uv[0], c.uv[1], c.uv[2]}) + ";\n";
    }
    probe += "    geometryInS single[1];\n    single[0] = corners[0];\n" + faceList +
             "    CountingStream s = (CountingStream)0;\n";
    std::set<std::string> declarations;
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.fragment);
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(row.fragment));
        ASSERT_TRUE(fragment);
        const SourceImplementation* form = FormOf(*fragment, "HLSL", 10.0f);
        ASSERT_TRUE(form);
        // Two fragments in one text share a declaration only when it is the same text, as in a compiled
        // stage.
        for (int i = 0; i < form->DeclarationCount(); ++i) {
            if (declarations.insert(Text(form->DeclarationBody(i))).second) {
                text += Text(form->DeclarationBody(i));
            }
        }
        const bool cubeFaces = Text(fragment->Output(0)->StructName()) == "geomOutS";
        std::string source = Text(form->Source(0));
        source = std::regex_replace(source, std::regex(R"(\w+Stream<\w+>)"), "CountingStream");
        source = std::regex_replace(source, std::regex(R"(outStream\.Append\()"), "Append(outStream, ");
        source = std::regex_replace(source, std::regex(R"(outStream\.RestartStrip\(\))"),
                                    "RestartStrip(outStream)");
        if (cubeFaces) {
            text +=
                "void Append(inout CountingStream s, geomOutS o) { Add(s, o.fragIn, "
                "float(o.renderTargetIndex)); }\n";
        }
        text += source;
        probe += "    if (column / 2 == " + std::to_string(r) + ") " + Text(form->FunctionName()) + "(" +
                 (fragment->Input(N("inputs"))->ArraySize() == 1 ? "single" : "corners") + ", " +
                 row.arguments + "s);\n";
    }
    probe +=
        "    return column % 2 == 0 ? float4(s.appended, s.strips, s.sums.x, s.sums.y)\n"
        "                           : float4(s.sums.z, s.sums.w, s.faces, 0.0);\n}\n";
    const AutoPtr<EffectInstance> instance =
        MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text + probe, "PS_Probe")));
    const int width = static_cast<int>(2 * std::size(rows));
    const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, width, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const std::array<double, 8> sums = Sums(rows[r].expected);
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(pixels.At(static_cast<int>(2 * r) + k / 4, 0)[k % 4], sums[k],
                        1e-5 + 1e-5 * std::abs(sums[k]))
                << rows[r].fragment << ", sum " << k;
        }
    }
}

/// The glue that the stage compiler writes around a geometry fragment's GLSL text.
constexpr std::string_view kGlue = R"(
struct GEO_OUT_struct { vec4 Pc; vec3 Pw; vec3 Nw; vec3 UVFromGS; };
GEO_OUT_struct copyFromGEO_IN(int k) {
    GEO_OUT_struct v;
    v.Pc = gl_in[k].gl_Position;
    v.Pw = GEO_IN[k].Pw;
    v.Nw = GEO_IN[k].Nw;
    v.UVFromGS = GEO_IN[k].UVFromGS;
    return v;
}
void EmitGeoStruct(GEO_OUT_struct v) {
    gl_Position = v.Pc;
    GEO_OUT.UVFromGS = v.UVFromGS;
    EmitVertex();
}
)";

TEST_F(GeometryStages, TexturedPointsLandWhereComputed) {
    const AutoPtr<ShadeFragment> quad =
        ObjModel::Factory().CreateAs<ShadeFragment>(N("point2TexturedScreenQuad"));
    const AutoPtr<ShadeFragment> billboard = ObjModel::Factory().CreateAs<ShadeFragment>(N("billboard1"));
    ASSERT_TRUE(quad && billboard);
    // The GLSL declaration is a block of its own; the text goes to the geometry stage.
    const SourceImplementation* form = FormOf(*quad, "GLSL", 3.0f);
    const std::string declarations = Text(form->DeclarationBody(0));
    const std::string geometry = Text(form->Source(0));
    const std::string pixel = Text(FormOf(*billboard, "GLSL", 3.0f)->Source(0));
    // Points at w = 1 and w = 2, so that the offsets' scaling by w shows.
    const std::string effect =
        "uniform texture2D AtlasTexture;\n"
        "uniform sampler2D Atlas = sampler_state { Texture = <AtlasTexture>; };\n"
        "uniform vec2 PointSize; uniform vec2 ScreenSize; uniform vec2 ChartSize; uniform vec2 "
        "ChartOffset;\n" +
        declarations +
        "attribute vertexInS { vec3 position : POSITION; }\n"
        "attribute vertOutS { vec3 Pw : TEXCOORD0; vec3 Nw : TEXCOORD1; vec3 UVFromGS : TEXCOORD2; }\n"
        "attribute fragInS { vec3 UVFromGS : TEXCOORD0; }\n"
        "attribute fragOutS { vec4 ColorOut; }\n"
        "GLSLShader GSHelpers {\n#geometryshader\nlayout(points) in;\nlayout(triangle_strip, max_vertices = "
        "4) out;\n" +
        std::string(kGlue) + geometry +
        "#endshader\n}\n"
        "GLSLShader VS { void main() {\n"
        "    float w = position.z;\n"
        "    gl_Position = vec4(position.xy * w, 0.5 * w, w);\n"
        "    VS_OUT.Pw = vec3(0.0); VS_OUT.Nw = vec3(0.0); VS_OUT.UVFromGS = vec3(0.0);\n"
        "} }\n"
        "GLSLShader GS { void main() { point2TexturedScreenQuad(PointSize, ScreenSize, ChartSize, "
        "ChartOffset); } }\n"
        "GLSLShader PS {\n" +
        pixel +
        "void main() { ColorOut = billboard1(Atlas, PIX_IN.UVFromGS, vec4(1.0)); }\n}\n"
        "technique Main { pass P0 {\n"
        "    VertexShader (in vertexInS, out vertOutS VS_OUT) = VS;\n"
        "    GeometryShader (in vertOutS GEO_IN, out fragInS GEO_OUT) = GS;\n"
        "    PixelShader (in fragInS PIX_IN, out fragOutS) = PS;\n"
        "} }\n";
    const AutoPtr<EffectInstance> instance = MakeInstance(effect);
    const Color texels[4] = {kRed, kGreen, kBlue, kYellow}; // rows top first: red green / blue yellow
    const AutoPtr<ASimpleTexture> atlas =
        MakeTexture(Image(2, 2, [&](int x, int y) { return texels[y * 2 + x]; }));
    SetTexture(instance, "AtlasTexture", atlas);
    SetSampler(instance, "Atlas", "PointClamp");
    // A quad's side is pointSize / screenSize of clip space: 16 / 32 across the 2 units of 32 pixels is 4
    // pixels, 16 / 64 upwards 2.
    const float pointSize[2] = {16, 16}, screenSize[2] = {32, 64};
    Set(instance, "PointSize", vec2<float>(pointSize[0], pointSize[1]));
    Set(instance, "ScreenSize", vec2<float>(screenSize[0], screenSize[1]));
    Set(instance, "ChartSize", vec2<float>(1, 1));
    Set(instance, "ChartOffset", vec2<float>(0, 0));
    const std::vector<float> points = {-0.5f, 0.5f, 1.0f, 0.25f, -0.5f, 2.0f};
    const auto mesh = MakeMesh(EPrimitiveType::PointList, EVertexFormat::Position, points);
    // Where the corners land, whichever side of the strip faces the camera.
    const Image picture = Render([&] {
        UseState("FillNoCull");
        Draw(mesh, instance);
    });

    const Image expected(mWidth, mHeight, [&](int x, int y) {
        const double nx = (x + 0.5) / mWidth * 2 - 1, ny = 1 - (y + 0.5) / mHeight * 2;
        for (std::size_t p = 0; p < points.size(); p += 3) {
            const double halfX = 0.5 * pointSize[0] / screenSize[0],
                         halfY = 0.5 * pointSize[1] / screenSize[1];
            const double left = points[p] - halfX, right = points[p] + halfX;
            const double bottom = points[p + 1] - halfY, top = points[p + 1] + halfY;
            if (nx >= left && nx < right && ny >= bottom && ny < top) {
                // The chart's second coordinate grows upwards on the screen.
                const double u = (nx - left) / (right - left), v = (ny - bottom) / (top - bottom);
                return texels[static_cast<int>(v * 2) * 2 + static_cast<int>(u * 2)];
            }
        }
        return mBackground;
    });
    EXPECT_THAT(picture, SamePixels(expected)) << effect;
}

/// An effect whose geometry stage calls `call` on the GLSL text of `fragment`, over primitives of `layout`,
/// the world position being the vertex's and the normal +x; the pixel stage paints white.
std::string GeometryEffect(const char* fragment, const char* layout, const char* call) {
    const AutoPtr<ShadeFragment> shade = ObjModel::Factory().CreateAs<ShadeFragment>(N(fragment));
    const SourceImplementation* form = shade ? FormOf(*shade, "GLSL", 3.0f) : nullptr;
    EXPECT_TRUE(form) << fragment;
    return "attribute vertexInS { vec3 position : POSITION; }\n"
           "attribute vertOutS { vec3 Pw : TEXCOORD0; vec3 Nw : TEXCOORD1; vec3 UVFromGS : TEXCOORD2; }\n"
           "attribute fragInS { vec3 UVFromGS : TEXCOORD0; }\n"
           "attribute fragOutS { vec4 ColorOut; }\n"
           "GLSLShader GSHelpers {\n#geometryshader\n" +
           std::string(layout) + "\n" + std::string(kGlue) + (form ? Functions(*form) : std::string()) +
           "#endshader\n}\n"
           "GLSLShader VS { void main() {\n"
           "    gl_Position = vec4(position, 1.0);\n"
           "    VS_OUT.Pw = position; VS_OUT.Nw = vec3(1.0, 0.0, 0.0); VS_OUT.UVFromGS = vec3(0.0);\n"
           "} }\n"
           "GLSLShader GS { void main() { " +
           call +
           "; } }\n"
           "GLSLShader PS { void main() { ColorOut = vec4(1.0); } }\n"
           "technique Main { pass P0 {\n"
           "    VertexShader (in vertexInS, out vertOutS VS_OUT) = VS;\n"
           "    GeometryShader (in vertOutS GEO_IN, out fragInS GEO_OUT) = GS;\n"
           "    PixelShader (in fragInS PIX_IN, out fragOutS) = PS;\n"
           "} }\n";
}

// The shrunk triangle keeps three quarters of each vertex's way from the centre, then the view-projection,
// a scale by 0.8, takes it to clip space; the normal runs from the point along +x for its length, scaled
// alike. Edge pixels may go either way.
TEST_F(GeometryStages, ShrunkTrianglesAndNormalsLandWhereComputed) {
    const char* scale =
        "mat4(0.8, 0.0, 0.0, 0.0, 0.0, 0.8, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0)";
    const auto pixelCentre = [&](int x, int y) {
        return std::pair{(x + 0.5) / mWidth * 2 - 1, 1 - (y + 0.5) / mHeight * 2};
    };
    {
        const AutoPtr<EffectInstance> instance = MakeInstance(GeometryEffect(
            "shrinkTriangle", "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;",
            (std::string("shrinkTri(0.25, ") + scale + ")").c_str()));
        const std::vector<float> corners = {-0.9f, -0.9f, 0.5f, 0.9f, -0.9f, 0.5f, 0.0f, 0.9f, 0.5f};
        const Image picture = Render([&] {
            UseState("FillNoCull");
            Draw(MakeMesh(EPrimitiveType::TriangleList, EVertexFormat::Position, corners), instance);
        });
        // The corners drawn: 0.8 (c + 0.75 (p - c)) with the centre c = (0, -0.3).
        std::array<std::pair<double, double>, 3> drawn;
        for (int i = 0; i < 3; ++i) {
            drawn[i] = {0.8 * (0.75 * corners[3 * i]), 0.8 * (-0.3 + 0.75 * (corners[3 * i + 1] + 0.3))};
        }
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            const auto [px, py] = pixelCentre(x, y);
            const auto side = [&, px = px, py = py](int a, int b) {
                return (drawn[b].first - drawn[a].first) * (py - drawn[a].second) -
                       (drawn[b].second - drawn[a].second) * (px - drawn[a].first);
            };
            const bool inside = side(0, 1) >= 0 && side(1, 2) >= 0 && side(2, 0) >= 0;
            return inside ? kWhite : mBackground;
        });
        EXPECT_THAT(picture, SamePixels(expected, kOneStep, mWidth / 2));
    }
    {
        const AutoPtr<EffectInstance> instance = MakeInstance(
            GeometryEffect("drawNormal", "layout(points) in;\nlayout(line_strip, max_vertices = 2) out;",
                           (std::string("drawNormal(0.5, ") + scale + ")").c_str()));
        const std::vector<float> point = {-0.5f, 0.03f, 0.5f};
        const Image picture = Render(
            [&] { Draw(MakeMesh(EPrimitiveType::PointList, EVertexFormat::Position, point), instance); });
        // From x = 0.8 * -0.5 to 0.8 * 0, along the row of y = 0.8 * 0.03.
        const double from = -0.4, to = 0.0, row = 0.024;
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            const auto [px, py] = pixelCentre(x, y);
            const double halfPixel = 1.0 / mHeight;
            return px >= from && px < to && std::abs(py - row) < halfPixel ? kWhite : mBackground;
        });
        EXPECT_THAT(picture, SamePixels(expected, kOneStep, 2));
    }
    {
        // Without a length of its own the normal is 0.1 long: under a scale by 4, from x = -0.8 to -0.4.
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N("drawNormal"));
        const float length = fragment->Input(N("normalLength"))->AsFloat();
        const AutoPtr<EffectInstance> instance = MakeInstance(GeometryEffect(
            "drawNormal", "layout(points) in;\nlayout(line_strip, max_vertices = 2) out;",
            ("drawNormal(" + std::to_string(length) +
             ", mat4(4.0, 0.0, 0.0, 0.0, 0.0, 0.8, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0))")
                .c_str()));
        const std::vector<float> point = {-0.2f, 0.03f, 0.5f};
        const Image picture = Render(
            [&] { Draw(MakeMesh(EPrimitiveType::PointList, EVertexFormat::Position, point), instance); });
        const double from = -0.8, to = -0.4, row = 0.024;
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            const auto [px, py] = pixelCentre(x, y);
            const double halfPixel = 1.0 / mHeight;
            return px >= from && px < to && std::abs(py - row) < halfPixel ? kWhite : mBackground;
        });
        EXPECT_THAT(picture, SamePixels(expected, kOneStep, 2));
    }
}

} // namespace
} // namespace Vyr::Test
