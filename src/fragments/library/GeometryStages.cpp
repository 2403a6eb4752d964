// Fragments of the geometry stage: flat normals, point sprites, textured billboards, cube-map expansion,
// shrunken triangles and drawn normals.

#include "fragments/library/TextureDialect.h"
#include "vyr/fragments/BuiltInFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Registers geometry-shader fragments that rewrite or multiply primitives, together with a surface
// fragment that reads what one of them writes. The shader texts come first, mostly as an HLSL and
// a GLSL version of the same steps that have to be changed together. Define and Stage attach these
// texts to a definition and register it; definitions that need extra declarations are built by
// hand. CreateGeometryShaderFragments does this once, and creates the two parts of the billboard
// graph from the factory only after both are registered. Stage relies on the stream being the
// first output of each definition.
constexpr Param kStageIn = In("GPUStage", EType::Undefined).Sem("GPUStage");
// Has the same name as the stage input but another semantic. In the billboard graph this output is
// connected to the GPUStage input of billboard1, which ties the surface to its geometry stage.
constexpr Param kStageOut = In("GPUStage", EType::Undefined).Sem("geometryShader");
// Asks for the world position without becoming an argument: the shader functions have no Pw
// parameter and read the field from their input vertices instead.
constexpr Param kPwField = In("Pw", EType::Float3).ReqOnly().Sem("Pw");

// The count is the number of vertices in one input primitive, 3 for triangles and 1 for points,
// and must equal the size of the inputs array in the HLSL signature.
constexpr Param Vertices(int count) {
    return In("inputs", EType::Struct, count).Struct("geometryInS");
}

/// The stream, first among the outputs, holds at most so many vertices of one input primitive.
constexpr Param Stream(EType type, int vertices, const char* structName = "geometryInS") {
    // The count has to cover each vertex the function appends for one primitive, as a geometry
    // shader's output beyond its declared maximum is discarded. The struct name must match the
    // type inside the HLSL stream.
    return In("outStream", type, vertices).Struct(structName);
}

// The order is that of a triangle strip: upper left, lower left, upper right, lower right. The
// triangles 0-1-2 and 1-2-3 share an edge and fill the square; another order could fold it into a
// bow tie. The corners lie 0.5 from the centre, so the offset scale is the full width.
constexpr std::string_view kCornersHLSL =
    "static const float4 cQuadPts[4] = {float4(-0.5, 0.5, 0, 0), float4(-0.5, -0.5, 0, 0), float4(0.5, 0.5, "
    "0, 0),\n"
    "                                   float4(0.5, -0.5, 0, 0)};\n";
// This table is passed to Declare and sits in a named block of its own, while the GLSL table of
// UVs goes into the code text and stands bare.
constexpr std::string_view kCornersGLSL =
    "GLSLShader QuadPointsDeclaration {\n"
    "const vec4 cQuadPts[4] = vec4[4](vec4(-0.5, 0.5, 0, 0), vec4(-0.5, -0.5, 0, 0), vec4(0.5, 0.5, 0, 0),\n"
    "                                 vec4(0.5, -0.5, 0, 0));\n"
    "}\n";
// Indexed by the same i as the corners, so both tables must keep one order. Corner 0, the upper
// left, takes (0, 1): v grows upwards.
constexpr std::string_view kUVsHLSL =
    "static const float2 cQuadUVs[4] = {float2(0, 1), float2(0, 0), float2(1, 1), float2(1, 0)};\n";
constexpr std::string_view kUVsGLSL =
    "const vec2 cQuadUVs[4] = vec2[4](vec2(0, 1), vec2(0, 0), vec2(1, 1), vec2(1, 0));\n";

// The cross product is not normalised: its length is twice the triangle's area, so a reader that
// needs a unit normal must normalise it, and a degenerate triangle gives zero. For (0,0,0),
// (1,0,0), (0,1,0) it is (0,0,1); the opposite winding flips it. The three vertices carry the same
// value, so interpolation leaves it constant across the face.
constexpr std::string_view kFlatHLSL = R"(
void flatShader(geometryInS inputs[3], inout TriangleStream<geometryInS> outStream) {
    float3 n = cross(inputs[1].Pw - inputs[0].Pw, inputs[2].Pw - inputs[0].Pw);
    [unroll] for (int i = 0; i < 3; ++i) {
        geometryInS v = inputs[i];
        v.Nw = n;
        outStream.Append(v);
    }
    outStream.RestartStrip();
}
)";
constexpr std::string_view kFlatGLSL = R"(
void flatShader() {
    vec3 n = cross(GEO_IN[1].Pw - GEO_IN[0].Pw, GEO_IN[2].Pw - GEO_IN[0].Pw);
    for (int i = 0; i < 3; ++i) {
        GEO_OUT_struct v = copyFromGEO_IN(i);
        v.Nw = n;
        EmitGeoStruct(v);
    }
    EndPrimitive();
}
)";

/// The quad about a point, the offset scaled by w so that its size on the screen does not depend on depth.
std::string Quad(bool hlsl, bool textured) {
    // These names equal the names of the two fragments, which set no separate function name when
    // they are registered.
    const std::string name = textured ? "point2TexturedScreenQuad" : "point2ScreenQuad";
    // The order follows the fragment's inputs after the vertices: pointSize, screenSize, then
    // chartSize and chartOffset for the textured quad.
    const std::string uniforms = std::string(hlsl ? "float2" : "vec2") + " pointSize, " +
                                 (hlsl ? "float2" : "vec2") + " screenSize" +
                                 (textured ? std::string(", ") + (hlsl ? "float2" : "vec2") + " chartSize, " +
                                                 (hlsl ? "float2" : "vec2") + " chartOffset"
                                           : "");
    // Selects one chart of an atlas: with a size of 0.25 and an offset of (0.5, 0), corner 2 with
    // UV (1, 1) reads (0.75, 0.25). The default size 1 and offset 0 cover the whole texture.
    const std::string uv =
        textured ? "        v.UVFromGS = float3(chartOffset + chartSize * cQuadUVs[i], 0.0);\n" : "";
    if (hlsl) {
        // With a pointSize of 100 on a screenSize of 1000 the scale is 0.1 * w, so after the
        // perspective divide the corners lie 0.05 either side of the centre. The z and w parts of
        // the offset are 0, which keeps the whole quad at the point's depth.
        return "void " + name + "(geometryInS inputs[1], " + uniforms +
               ", inout TriangleStream<geometryInS> outStream) {\n"
               "    float4 s = float4(pointSize.x / screenSize.x, pointSize.y / screenSize.y, 0.0, 0.0) * "
               "inputs[0].Pc.w;\n"
               "    [unroll] for (int i = 0; i < 4; ++i) {\n"
               "        geometryInS v = inputs[0];\n"
               "        v.Pc = inputs[0].Pc + s * cQuadPts[i];\n" +
               uv +
               "        outStream.Append(v);\n"
               "    }\n"
               "    outStream.RestartStrip();\n}\n";
    }
    // One vertex is reused for the four corners, so each position starts again from
    // gl_in[0].gl_Position. Starting from v.Pc would add each offset to the corner before it.
    return "void " + name + "(" + uniforms +
           ") {\n"
           "    GEO_OUT_struct v = copyFromGEO_IN(0);\n"
           "    vec4 s = vec4(pointSize.x / screenSize.x, pointSize.y / screenSize.y, 0.0, 0.0) * v.Pc.w;\n"
           "    for (int i = 0; i < 4; ++i) {\n"
           "        v.Pc = gl_in[0].gl_Position + s * cQuadPts[i];\n" +
           (textured ? "        v.UVFromGS = vec3(chartOffset + chartSize * cQuadUVs[i], 0.0);\n" : "") +
           "        EmitGeoStruct(v);\n"
           "    }\n"
           "    EndPrimitive();\n}\n";
}

// Wraps the ordinary vertex with the index of the array slice it is drawn to. The index is kept
// outside geometryInS, so the other fragments' streams do not carry it.
constexpr std::string_view kCubeOut = R"(
struct geomOutS {
    geometryInS fragIn;
    uint renderTargetIndex : SV_RenderTargetArrayIndex;
};
)";
// Face f pairs matrix f with slice f, so the matrices must come in the order of the target's
// slices. The strip restarts after each face; otherwise the last vertices of one face would form
// triangles with the first of the next. The clip position is computed anew from Pw, and the
// incoming Pc is overwritten.
constexpr std::string_view kCubeHLSL = R"(
void tri2Cube(geometryInS inputs[3], float4x4 viewProjection[6], inout TriangleStream<geomOutS> outStream) {
    [unroll] for (int f = 0; f < 6; ++f) {
        geomOutS o;
        o.renderTargetIndex = f;
        [unroll] for (int i = 0; i < 3; ++i) {
            o.fragIn = inputs[i];
            o.fragIn.Pc = mul(float4(inputs[i].Pw, 1.0), viewProjection[f]);
            outStream.Append(o);
        }
        outStream.RestartStrip();
    }
}
)";

// A fraction of 0 keeps the triangle and 1 collapses it to its centre. At the default 0.2 a vertex
// 1 unit from the centre moves to 0.8. Pc must be computed after Pw has moved, or the triangle
// would be drawn at its old place.
constexpr std::string_view kShrinkHLSL = R"(
void shrinkTri(geometryInS inputs[3], float shrinkFraction, float4x4 viewProjection,
               inout TriangleStream<geometryInS> outStream) {
    float3 centre = (inputs[0].Pw + inputs[1].Pw + inputs[2].Pw) / 3.0;
    [unroll] for (int i = 0; i < 3; ++i) {
        geometryInS v = inputs[i];
        v.Pw = lerp(inputs[i].Pw, centre, shrinkFraction);
        v.Pc = mul(float4(v.Pw, 1.0), viewProjection);
        outStream.Append(v);
    }
    outStream.RestartStrip();
}
)";
constexpr std::string_view kShrinkGLSL = R"(
void shrinkTri(float shrinkFraction, mat4 viewProjection) {
    vec3 centre = (GEO_IN[0].Pw + GEO_IN[1].Pw + GEO_IN[2].Pw) / 3.0;
    for (int i = 0; i < 3; ++i) {
        GEO_OUT_struct v = copyFromGEO_IN(i);
        v.Pw = lerp(GEO_IN[i].Pw, centre, shrinkFraction);
        v.Pc = viewProjection * vec4(v.Pw, 1.0);
        EmitGeoStruct(v);
    }
    EndPrimitive();
}
)";

// Turns one point into a line, so the mesh has to be drawn as points. The vertex is reused for
// both ends, and Pw and Pc are set together before each append; its other fields are the same at
// both ends. Nw is not normalised, so its length scales the line.
constexpr std::string_view kNormalHLSL = R"(
void drawNormal(geometryInS inputs[1], float normalLength, float4x4 viewProjection,
                inout LineStream<geometryInS> outStream) {
    geometryInS v = inputs[0];
    float3 p0 = inputs[0].Pw;
    float3 p1 = p0 + normalLength * inputs[0].Nw;
    v.Pw = p0;
    v.Pc = mul(float4(p0, 1.0), viewProjection);
    outStream.Append(v);
    v.Pw = p1;
    v.Pc = mul(float4(p1, 1.0), viewProjection);
    outStream.Append(v);
    outStream.RestartStrip();
}
)";
constexpr std::string_view kNormalGLSL = R"(
void drawNormal(float normalLength, mat4 viewProjection) {
    GEO_OUT_struct v = copyFromGEO_IN(0);
    vec3 p0 = GEO_IN[0].Pw;
    vec3 p1 = p0 + normalLength * GEO_IN[0].Nw;
    v.Pw = p0;
    v.Pc = viewProjection * vec4(p0, 1.0);
    EmitGeoStruct(v);
    v.Pw = p1;
    v.Pc = viewProjection * vec4(p1, 1.0);
    EmitGeoStruct(v);
    EndPrimitive();
}
)";

/// Registers the fragment with its stream output marked in-out.
void Stage(Definition& definition) {
    // Matches the inout stream of the HLSL signatures. It addresses the output by index, so an
    // output added ahead of the stream would be marked in its place.
    definition.Register()->Output(0)->IsInOutParam(true);
}

void Define(Library& lib, const char* name, const wchar_t* description, std::initializer_list<Param> inputs,
            const Param& stream, std::string_view hlsl, std::string_view glsl, const char* function) {
    Definition definition = lib.Fragment(name, description);
    for (const Param& input : inputs) {
        definition.In(input);
    }
    // The stream goes in before the stage output because Stage marks output 0. One HLSL text
    // serves both H10 and H11.
    definition.Out(stream).Out(kStageOut).Function(function).Code(EForm::H10, hlsl).Code(EForm::H11, hlsl);
    // An empty GLSL text leaves the fragment without a G3 implementation.
    if (!glsl.empty()) {
        definition.Code(EForm::G3, glsl);
    }
    Stage(definition);
}

} // namespace
} // namespace Vyr::Devices::FragmentLibrary

namespace Vyr::Devices {

void CreateGeometryShaderFragments() {
    using namespace FragmentLibrary;
    // One fragment stands for the whole set: flatShading is the first one defined below, so
    // finding it means an earlier call has been here.
    if (AlreadyBuilt("flatShading")) {
        return;
    }
    Library lib({.level = EFeatureLevel::Level4_0,
                 .keyword = "geometryShader",
                 .type = EFragmentType::GeometryShader,
                 .forms = {EForm::H10, EForm::H11, EForm::G3}});
    const Param screenSize = In("screenSize", EType::Float2).Sem("viewportPixelSize");
    const Param viewProjection = In("viewProjection", EType::Float4x4).Sem("viewProjection");
    Define(lib, "flatShading", L"Computes flat shading normal & assigns vertex normals",
           {kStageIn, Vertices(3), kPwField}, Stream(EType::TriStream, 3), kFlatHLSL, kFlatGLSL,
           "flatShader");
    {
        // Built without Define, which has no way to attach the corner table as a declaration for
        // each form.
        Definition quad = lib.Fragment("point2ScreenQuad", L"expand a point into a screen aligned quad");
        quad.In(kStageIn, Vertices(1), In("pointSize", EType::Float2).Default(0.01f, 0.01f), screenSize)
            .Out(Stream(EType::TriStream, 4))
            .Out(kStageOut)
            .Code(EForm::H10, Quad(true, false))
            .Code(EForm::H11, Quad(true, false))
            .Code(EForm::G3, Quad(false, false))
            .Declare(EForm::H10, "QuadPoints", kCornersHLSL)
            .Declare(EForm::H11, "QuadPoints", kCornersHLSL)
            .Declare(EForm::G3, "QuadPoints", kCornersGLSL);
        Stage(quad);
    }
    {
        // A form carries one declaration, the corners; the UV table stands before the function.
        Definition quad =
            lib.Fragment("point2TexturedScreenQuad", L"expand a point into a textured screen aligned quad");
        // UVout is a requirement only: the function writes v.UVFromGS, and this entry asks for
        // that field under the semantic that billboard1 reads.
        quad.In(kStageIn, Vertices(1), In("pointSize", EType::Float2).Default(0.1f, 0.1f), screenSize,
                In("chartSize", EType::Float2).Default(1.0f, 1.0f),
                In("chartOffset", EType::Float2).Default(0.0f, 0.0f),
                In("UVout", EType::Float3).ReqOnly().Sem("UVFromGS"))
            .Out(Stream(EType::TriStream, 4))
            .Out(kStageOut)
            .Code(EForm::H10, std::string(kUVsHLSL) + Quad(true, true))
            .Code(EForm::H11, std::string(kUVsHLSL) + Quad(true, true))
            .Code(EForm::G3, std::string(kUVsGLSL) + Quad(false, true))
            .Declare(EForm::H10, "cQuadPts", kCornersHLSL)
            .Declare(EForm::H11, "cQuadPts", kCornersHLSL)
            .Declare(EForm::G3, "QuadPoints", kCornersGLSL);
        Stage(quad);
    }
    Library surface(
        {.type = EFragmentType::Surface, .forms = {EForm::H9, EForm::H10, EForm::G3, EForm::H11}});
    // The stage input has no parameter in the function; it is there for the graph to connect to.
    // The geometry stage writes a float3 UV, of which only xy is used.
    Sampled(surface.Fragment("billboard1", L"sample a 2d texture chart")
                .Out(EType::Float4)
                .In(kStageIn, In("atlas", EType::Texture2).Own(), In("atlasSampler", EType::Sampler).Own(),
                    In("UVFromGS", EType::Float3).Var().Sem("UVFromGS").Index(0),
                    In("tint", EType::Float4).Default(1.0f, 1.0f, 1.0f, 1.0f).Own()),
            "float4 billboard1(TEX2(atlas, atlasSampler), float3 uv, float4 tint) {\n"
            "    return SAMPLE2(atlas, atlasSampler, uv.xy) * tint;\n}\n");
    ClassFactory& factory = ObjModel::Factory();
    const AutoPtr<AFragment> billboard = factory.CreateAs<AFragment>(Name("billboard1"));
    const AutoPtr<AFragment> quad = factory.CreateAs<AFragment>(Name("point2TexturedScreenQuad"));
    // The graph needs both parts, and the definitions further down are reached only when both
    // could be created.
    if (!billboard || !quad) {
        return;
    }
    // The connection is made before the graph is given billboard1's output, so the quad is already
    // linked to it at that point.
    FragmentGraph::Connect(quad->Output(Name("GPUStage")), billboard->Input(Name("GPUStage")));
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    graph->Name(Name("texturedPointBillboard"));
    graph->AddGraph(billboard->Output(0), false);
    factory.AddObject(graph.Get());

    // A separate library without G3, since the cube expansion has only an HLSL text; its Code call
    // therefore names no form.
    Library cube({.level = EFeatureLevel::Level4_0,
                  .keyword = "geometryShader",
                  .type = EFragmentType::GeometryShader,
                  .forms = {EForm::H10, EForm::H11}});
    {
        Definition toCube =
            cube.Fragment("triangle2Cube", L"expand a tri to 6 tris, one for each face of cube map");
        // The 18 is 6 faces times 3 vertices. The array of 6 matrices and the struct name geomOutS
        // must agree with the signature of tri2Cube.
        toCube
            .In(kStageIn, Vertices(3), In("viewProjection", EType::Float4x4, 6).Sem("cubeViewProjectionMtxs"),
                kPwField)
            .Out(Stream(EType::TriStream, 18, "geomOutS"))
            .Out(kStageOut)
            .Function("tri2Cube")
            .Declare("geomOutS", kCubeOut)
            .Code(kCubeHLSL);
        Stage(toCube);
    }
    Define(
        lib, "shrinkTriangle", L"shrink trinagles about their center point",
        {kStageIn, Vertices(3), In("shrinkFraction", EType::Float).Default(0.2f), viewProjection, kPwField},
        Stream(EType::TriStream, 3), kShrinkHLSL, kShrinkGLSL, "shrinkTri");
    // A single input vertex makes it work on points, and the stream holds the 2 ends of the line.
    // Pw and Nw are requirements read from the vertex, so only the length and the matrix are
    // passed as arguments.
    Define(lib, "drawNormal", L"draw the normal vector at each vertex",
           {kStageIn, Vertices(1), In("normalLength", EType::Float).Default(0.1f), viewProjection, kPwField,
            In("Nw", EType::Float3).ReqOnly().Sem("Nw")},
           Stream(EType::LineStream, 2), kNormalHLSL, kNormalGLSL, "drawNormal");
}

} // namespace Vyr::Devices
