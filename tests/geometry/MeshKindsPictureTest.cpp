/*
 * Draws the same three coloured quads through several kinds of mesh and expects the pixels that
 * three simple meshes give. The tests share the corners, the places and two effects: mPlain takes
 * positions as they are, while mInstanced moves them by a matrix read from the instance stream. A
 * second fixture draws one symbol for each pixel of a larger picture, and the last test compares a
 * line pattern texture with the words written to its file.
 */
#include "geometry/TestBuffers.h"
#include "support/PictureTest.h"
#include "support/ScratchFolder.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/geometry/DynamicInstancedMesh.h"
#include "vyr/geometry/LineStyleHelper.h"
#include "vyr/geometry/MultiDrawIndirectMesh.h"
#include "vyr/geometry/MultiDrawMesh.h"
#include "vyr/geometry/MultiMesh.h"
#include "vyr/geometry/SplitMesh.h"
#include "vyr/geometry/SymbolSet.h"
#include "vyr/textures/Atlas.h"

#include <bit>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EVertexFieldType;
using EPrimitiveType::TriangleList, EPrimitiveType::TriangleStrip;

/// An effect that draws in the colour `tint`.
std::string Effect(const std::string& inputs, const std::string& vertexStage,
                   const std::string& uniforms = "", const std::string& color = "tint") {
    // uv is zeroed before the caller's statements, so a vertex stage without use for it leaves it
    // defined and another can still overwrite it.
    return "attribute vertexInS {" + inputs + "}" + uniforms + R"(
        attribute varyings { vec4 tint; vec2 uv; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { uv = vec2(0); )" +
           vertexStage + " } } GLSLShader PS { void main() { ColorOut = " + color + R"(; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out varyings) = VS;
            PixelShader (in varyings, out fragOutS) = PS;
        } })";
}

constexpr EVertexFormat kColored = EVertexFormat::Position | EVertexFormat::FloatColor;

/// Three copies of a quad with a colour at each corner. Every kind of mesh must draw them as three simple
/// meshes do.
class MeshKinds : public PictureTest {
protected:
    const std::vector<vec2<float>> kPlaces = {{-0.875f, -0.75f}, {-0.25f, 0.25f}, {0.375f, -0.5f}};
    // Both triangles wind as in a strip over 0, 1, 2, 3, whose second triangle reads as 2, 1, 3.
    // Lists and strips can therefore be held to the same culled picture.
    const Indices kQuad = {0, 1, 2, 2, 1, 3};

    static Floats Corners(const std::vector<vec2<float>>& places = {{0, 0}}) {
        Floats words;
        for (const auto& [x, y] : places) {
            // clang-format off
            words.insert(words.end(), {x,        y,        0,  1, 0, 0, 1,
                                       x,        y + 0.5f, 0,  0, 1, 0, 1,
                                       x + 0.5f, y,        0,  0, 0, 1, 1,
                                       x + 0.5f, y + 0.5f, 0,  1, 1, 0, 1});
            // clang-format on
        }
        return words;
    }

    /// So many words of each corner of all three quads.
    Floats Column(int first, int count) const {
        const Floats corners = Corners(kPlaces);
        Floats words;
        // Steps over whole vertices of seven words, so (0, 3) picks the positions and (3, 4) the
        // colours.
        for (auto vertex = corners.begin(); vertex != corners.end(); vertex += 7) {
            words.insert(words.end(), vertex + first, vertex + first + count);
        }
        return words;
    }

    Indices AllQuads() const {
        Indices indices;
        for (const std::uint32_t base : {0, 4, 8}) {
            std::ranges::transform(kQuad, std::back_inserter(indices),
                                   [&](std::uint32_t index) { return base + index; });
        }
        return indices;
    }

    AVertexBuffer* Records() { return NewStream(mDevice, NewMatrixFormat(), Translations(kPlaces)); }

    /// Drawn with one side culled, so that a triangle that is wound the other way is missed.
    void ExpectPictureOfSimpleMeshes(const AutoPtr<IRenderGeom>& geometry, EffectInstance* effect) {
        const Image expected = Render([&] {
            for (const vec2<float>& place : kPlaces) {
                Draw(MakeMesh(TriangleList, kColored, Corners({place}), kQuad), mPlain);
            }
        });
        // Without this count two blank pictures would compare equal. Each quad covers 8 by 8
        // pixels, and the three do not overlap.
        ASSERT_EQ(expected.CountOtherThan(kClear), 3 * 8 * 8);
        EXPECT_THAT(Render([&] { Draw(geometry, effect); }), SamePixels(expected));
    }

    const AutoPtr<EffectInstance> mPlain = MakeInstance(Effect(
        "vec3 position : POSITION; vec4 color : COLOR0;", "gl_Position = vec4(position, 1); tint = color;"));
    const AutoPtr<EffectInstance> mInstanced =
        MakeInstance(Effect("vec3 position : POSITION; vec4 color : COLOR0;"
                            "vec4 x : TEXCOORD2; vec4 y : TEXCOORD3; vec4 z : TEXCOORD4; vec4 w : TEXCOORD5;",
                            "gl_Position = mat4(x, y, z, w) * vec4(position, 1); tint = color;"));
};

TEST_F(MeshKinds, Instanced) {
    ExpectPictureOfSimpleMeshes(
        new InstancedMesh(TriangleList, NewStream(mDevice, kColored, Corners()), NewIndices(mDevice, kQuad),
                          new BaseInstanceBuffer(Records())),
        mInstanced);
}

// The vertices carry a TEXCOORD5 of their own, the matrix column that places an instance. If 9, 9
// were read from there instead of the record, the quads would leave the picture.
TEST_F(MeshKinds, InstancedOverVerticesWithAFieldThatTheInstancesReplace) {
    Floats words = Corners();
    // Goes from the last vertex to the first, so that an insertion does not shift the offsets 7 *
    // vertex still to come.
    for (const int vertex : {3, 2, 1, 0}) {
        words.insert(words.begin() + 7 * vertex, {9, 9});
    }
    AVertexFormat* format = NewFormat({{TexCoordUsage(5), Float2},
                                       {EVertexFieldUsage::Position, Float3},
                                       {EVertexFieldUsage::Color, Float4}});
    ExpectPictureOfSimpleMeshes(new InstancedMesh(TriangleStrip, NewStream(mDevice, format, words), nullptr,
                                                  new BaseInstanceBuffer(Records())),
                                mInstanced);
}

TEST_F(MeshKinds, Dynamic) {
    const AutoPtr<DynamicInstancedMesh> mesh = new DynamicInstancedMesh(
        TriangleStrip, NewStream(mDevice, kColored, Corners()), nullptr, NewMatrixFormat(), 3);
    mesh->Commit(*mContext);
    // No instance has been set before the first commit, so nothing may be drawn yet. The second
    // commit must bring in the three written after it.
    EXPECT_THAT(Render([&] { Draw(mesh, mInstanced); }), AllPixels(kClear));
    for (const int instance : {0, 1, 2}) {
        mesh->SetInstance(instance, Translations({kPlaces[instance]}).data());
    }
    mesh->Commit(*mContext);
    ExpectPictureOfSimpleMeshes(mesh, mInstanced);
}

TEST_F(MeshKinds, MultiDraw) {
    for (const bool indexed : {false, true}) {
        // The stray 9 in front must be skipped by startIndex = 1. Without indices that argument
        // must have no effect: the draw for base 4 covers vertices 4 to 7, not 5 to 8.
        const AutoPtr<MultiDrawMesh> mesh = new MultiDrawMesh(
            TriangleStrip, NewStream(mDevice, kColored, Corners(kPlaces)),
            indexed ? NewIndices(mDevice, {9, 0, 1, 2, 3}) : nullptr, nullptr, nullptr, mDevice);
        for (const unsigned base : {8, 0, 4}) {
            mesh->Inventory()->AddDraw(4, 1, /*startIndex=*/1, base, 0);
        }
        ExpectPictureOfSimpleMeshes(mesh, mPlain);
    }
}

TEST_F(MeshKinds, Indirect) {
    for (const bool indexed : {false, true}) {
        const AutoPtr<MultiDrawIndirectMesh> mesh = new MultiDrawIndirectMesh(
            TriangleStrip, NewStream(mDevice, kColored, Corners({{0.25f, 0.25f}, {0, 0}})),
            indexed ? NewIndices(mDevice, {0, 1, 2, 3}) : nullptr, new MultiDrawInstanceBuffer(Records()),
            nullptr, nullptr, mDevice);
        AMultiDrawIndirectInventory& inventory = *mesh->Inventory();
        // Read as base vertex, first instance and instance count. The quad at the origin starts at
        // vertex 4; the first entry draws it at places 0 and 1, the last at place 2. The middle
        // entry draws the other quad, 0.25 off each way, at all three places.
        for (const auto& [base, first, count] : {std::array{4, 0, 2}, {0, 0, 3}, {4, 2, 1}}) {
            indexed ? inventory.AddIndexedDraw(4, count, 0, base, first)
                    : inventory.AddDraw(4, count, base, first);
        }
        // Draws once with the misplaced quads still in, so that hiding them must take effect on a
        // mesh already drawn.
        Render([&] { Draw(mesh, mInstanced); });
        _ArrayList<int> misplaced;
        misplaced.Add(1);
        inventory.HideDraws(misplaced);
        ExpectPictureOfSimpleMeshes(mesh, mInstanced);
    }
}

// The streams come in another order than the fields of kColored, with a normal stream between them
// that the format does not ask for. Matching them by order instead of usage would spoil the
// picture.
TEST_F(MeshKinds, Multi) {
    const AutoPtr<MultiMesh> mesh = new MultiMesh(mDevice);
    mesh->AddVertexStream(NewStream(mDevice, EVertexFormat::FloatColor, Column(3, 4)), nullptr);
    mesh->AddVertexStream(NewStream(mDevice, EVertexFormat::Normal, Column(3, 3)), nullptr);
    mesh->AddVertexStream(NewStream(mDevice, EVertexFormat::Position, Column(0, 3)), nullptr);
    mesh->AddSubGeom(NewIndices(mDevice, AllQuads()), TriangleList, nullptr);
    ExpectPictureOfSimpleMeshes(mesh->AcquireGeomInstance(nullptr, AcquireFormat(mDevice, kColored), 0),
                                mPlain);
}

TEST_F(MeshKinds, MultiThroughIndirectStreams) {
    const AutoPtr<MultiMesh> mesh = new MultiMesh(mDevice);
    // Writes one index for each of the 18 triangle corners, to be looked up in a stream of
    // sharedCount entries. Index 6 becomes 2 among the four shared colours and stays 6 among the
    // twelve positions.
    const auto addIndirect = [&](EVertexFieldUsage usage, std::uint32_t sharedCount) {
        Floats words;
        for (const std::uint32_t index : AllQuads()) {
            // The list holds floats but the field is Int1, so the integer's bits are stored, not
            // its value as a float.
            words.push_back(std::bit_cast<float>(index % sharedCount));
        }
        mesh->AddIndirectStream(NewStream(mDevice, NewFormat({{usage, Int1}}), words), nullptr);
    };
    Floats fourColors = Column(3, 4);
    fourColors.resize(16);
    mesh->AddVertexStream(NewStream(mDevice, EVertexFormat::FloatColor, fourColors), nullptr);
    mesh->AddVertexStream(NewStream(mDevice, EVertexFormat::Position, Column(0, 3)), nullptr);
    addIndirect(EVertexFieldUsage::Color, 4);
    addIndirect(EVertexFieldUsage::Position, 12);
    mesh->AddSubGeom(nullptr, TriangleList, nullptr);

    const auto pulling = MakeInstance(Effect(
        "int position : POSITION; int color : COLOR0;",
        "gl_Position = vec4(texelFetch(Positions, position).xyz, 1); tint = texelFetch(Colors, color);",
        "uniform vertex samplerBuffer Positions, Colors;"));
    ExpectPictureOfSimpleMeshes(mesh->AcquireGeomInstance(nullptr, AcquireFormat(mDevice, kColored), 0),
                                pulling);
}

TEST_F(MeshKinds, Split) {
    // Repeating 3 and 4, then 7 and 8, joins the quads by triangles without area. Each join adds
    // two elements, so the quads start at elements 0, 6 and 12, all even, and keep their winding
    // under culling.
    const Indices stitched = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11};
    for (const auto& [type, indices] : {std::pair(TriangleList, AllQuads()), {TriangleStrip, stitched}}) {
        ExpectPictureOfSimpleMeshes(
            new CoherentSplitMesh(type, NewStream(mDevice, kColored, Corners(kPlaces)),
                                  NewIndices(mDevice, indices), 3),
            mPlain);
    }
}

class ManySymbols : public PictureTest {
protected:
    ManySymbols() : PictureTest(200, 100) {}
};

// One symbol on each pixel; 16-bit indices would wrap in the last fifth.
TEST_F(ManySymbols, TwentyThousandDrawRight) {
    const std::vector<Color> charts = {kRed, kGreen, kBlue};
    const AutoPtr<ASimpleTexture> catalog = MakeTexture(Image(4, 1, {kRed, kGreen, kBlue, kBlack}));
    catalog->Atlas(new UniformAtlas(catalog, {1, 1}, 0));
    std::ranges::for_each(charts, [&](const Color&) { catalog->Atlas()->Add(nullptr, nullptr, 0, nullptr); });

    const AutoPtr<ASymbolSet> symbols = new ASymbolSet(mDevice);
    symbols->Catalog(catalog);
    // Making the expected picture also fills the symbol set: each call adds the symbol for its
    // pixel and returns the colour it should have. Pixel (0, 0) has its centre at (-0.995, 0.99)
    // in clip space. The chart follows x + y, so neighbouring symbols differ in chart.
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        const Color tint(Color(y / 100.0f).xyz(), 1);
        symbols->Add(ASymbol((x + y) % 3, {(x + 0.5f) / 100 - 1, 1 - (y + 0.5f) / 50, 0}, tint));
        return charts[(x + y) % 3] * tint;
    });
    symbols->Update();

    // Corner offsets are in pixels: one pixel is 2 / 200 of a clip unit across and 2 / 100 down,
    // hence the division by 100 and 50.
    const auto effect = MakeInstance(Effect(
        "vec3 position : POSITION; vec4 color : COLOR0; vec2 corner : TEXCOORD0; vec2 chart : TEXCOORD1;",
        "gl_Position = vec4(position.xy + corner / vec2(100, 50), 0, 1); tint = color; uv = chart;",
        "uniform texture2D Catalog; uniform sampler2D Charts = sampler_state { Texture = <Catalog>; };",
        "tint * texelFetch(Charts, ivec2(uv * vec2(4, 1)), 0)"));
    SetTexture(effect, "Catalog", catalog);
    EXPECT_THAT(Render([&] { Draw(symbols, effect); }), SamePixels(expected));
}

using LinePatternTextures = PictureTest;

TEST_F(LinePatternTextures, HoldTheRecordsBitForBit) {
    const float lineEnds = std::bit_cast<float>(0x3F1A0A0D);
    // Two words come before the records: the integer 2, stored as bits, and then 10. The other
    // eight are the two texels expected below.
    const float words[] = {std::bit_cast<float>(2), 10, 0, 4, lineEnds, 0, 6, 8, 0, -1};
    const ScratchFolder folder;
    const KString path = folder.Write("dashes", {reinterpret_cast<const char*>(words), sizeof words});

    AutoPtr<ASimpleTexture> texture;
    float headerValue = 0;
    ASSERT_TRUE(
        Utilities::NewLineStyleHelper::CreateLinePatternTexture(mDevice, path.Text(), texture, headerValue));
    const Image expected(2, 1, {{0, 4, lineEnds, 0}, {6, 8, 0, -1}});
    EXPECT_THAT(ReadBack(texture), SamePixels(expected, 0));
    // After the device is lost and restored, the texture must hold the same texels again.
    EXPECT_TRUE(texture->OnDeviceLost() && texture->OnDeviceRestored());
    EXPECT_THAT(ReadBack(texture), SamePixels(expected, 0));
}

} // namespace
} // namespace Vyr::Test
