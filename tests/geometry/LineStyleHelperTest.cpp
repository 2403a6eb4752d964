/*
 * Turns plain lines into quads through the helper and checks the quads, their distances along the
 * line and the dash data that goes with them. QuadsOf reads converted vertices back as short lists
 * of x values and distances, which the tests compare with literal ones. The screen-space tests
 * reuse that conversion: they set a camera, a viewport and a world matrix, let the helper measure,
 * and read the distances from the same stream. The remaining tests load dash records from a file
 * into a texture and look up the nearest dash.
 */
#include "geometry/MeshFixture.h"
#include "support/ScratchFolder.h"
#include "support/StockEffects.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/geometry/LineStyleHelper.h"
#include "vyr/objects/Scope.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/textures/Texture.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;
using testing::FloatNear;
using testing::IsEmpty;
using testing::Pointwise;
using Helper = Utilities::NewLineStyleHelper;

using Quads = std::vector<Floats>;

class LineConversion : public MeshTest {
protected:
    struct Converted {
        AutoPtr<RenderItem> segments, polylines;
    };

    /// Lines between points on the x axis.
    AutoPtr<RenderItem> Lines(EPrimitiveType type, const Floats& xs, const Indices& indices = {}) {
        Floats positions;
        for (const float x : xs) {
            positions.insert(positions.end(), {x, 0, 0});
        }
        const AutoPtr<RenderItem> item = new RenderItem;
        item->RenderGeometry(new SimpleMesh(type, MakeVertices(EVertexFormat::Position, positions),
                                            NewIndices(mDevice, indices, EElementFormat::Index16)));
        return item;
    }

    Converted Split(RenderItem* item, bool screenSpace = false, bool cacheMatrix = false) {
        // Both results start out as the item itself, so a null afterwards is the converter's
        // doing.
        RenderItem* segments = item;
        RenderItem* polylines = item;
        Helper::AutoNewlineRenderItemConverter(mDevice, item, segments, polylines, true, screenSpace,
                                               cacheMatrix);
        return {segments, polylines};
    }

    static SimpleMesh& MeshOf(const RenderItem* item) {
        return *InterfaceCast<SimpleMesh>(item->RenderGeometry());
    }

    /// For each quad, the x of its points and then its distances, having checked that its vertices differ
    /// only in their corner numbers.
    static Quads QuadsOf(const RenderItem* item) {
        // A null item counts as no quads, so a conversion without polylines compares equal to an
        // empty list.
        const MappedStream vertices(item ? MeshOf(item).VertexBuffer() : nullptr);
        const int corner = vertices.Stride() - 1;
        Quads quads;
        for (int vertex = 0; vertex < vertices.VertexCount(); ++vertex) {
            const float* words = vertices.Vertex(vertex);
            EXPECT_TRUE(std::equal(words, words + corner, vertices.Vertex(vertex / 4 * 4)));
            EXPECT_EQ(words[corner], vertex % 4);
            if (vertex % 4 == 0) {
                quads.emplace_back();
                // The first twelve words are points of three floats, of which x is taken, and the
                // words after them are distances. A segment vertex has two points and its corner
                // number at word 6, so the loop visits 0 and 3. A polyline vertex with distances
                // is visited at 0, 3, 6, 9, 12 and 13.
                for (int word = 0; word < corner; word += word < 12 ? 3 : 1) {
                    quads.back().push_back(words[word]);
                }
            }
        }
        return quads;
    }
};

TEST_F(LineConversion, EverySegmentBecomesAQuad) {
    const auto segmentsOf = [&](EPrimitiveType type, const Indices& indices = {}) {
        return AutoPtr(Helper::ConvertToNewLineSegmentRenderItem(mDevice, Lines(type, {1, 2, 4}, indices)));
    };
    // As a strip, three points make two segments; as a list they make one, and the third point is
    // left over.
    EXPECT_EQ(QuadsOf(segmentsOf(LineStrip)), (Quads{{1, 2}, {2, 4}}));
    EXPECT_EQ(QuadsOf(segmentsOf(LineList)), (Quads{{1, 2}}));
    // The indices are taken in pairs: 2 and 0 give the segment from 4 to 1, and 1 and 2 the one
    // from 2 to 4.
    EXPECT_EQ(QuadsOf(segmentsOf(LineListAdjacency, {2, 0, 1, 2})), (Quads{{4, 1}, {2, 4}}));
    EXPECT_EQ(MeshOf(segmentsOf(LineStrip)).ModelBox(), Box3(1, 0, 0, 4, 0, 0));

    for (const bool counterClockwise : {false, true}) {
        // The winding is a static setting that other tests see too, so it is changed for this
        // round alone. Each triangle keeps its corners and turns the other way, and the second
        // quad repeats the first with 4 added.
        const ScopedValue winding(ObjModel::mFrontIsCCW, counterClockwise);
        EXPECT_EQ(IndicesOf(MeshOf(segmentsOf(LineStrip))),
                  (counterClockwise ? Indices{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}
                                    : Indices{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
    }
    EXPECT_FALSE(segmentsOf(TriangleList));
    EXPECT_FALSE(segmentsOf(LineList, {0}));
    EXPECT_FALSE(segmentsOf(LineList, {0, 3}));
    EXPECT_FALSE(Helper::ConvertToNewLineSegmentRenderItem(mDevice, AutoPtr(new RenderItem)));
    // Nor without an item or a device.
    EXPECT_FALSE(Helper::ConvertToNewLineSegmentRenderItem(mDevice, nullptr));
    EXPECT_FALSE(Helper::ConvertToNewLineSegmentRenderItem(nullptr, Lines(LineList, {0, 1})));
}

TEST_F(LineConversion, AStripBecomesAPolyline) {
    const auto polylineOf = [&](const Floats& xs, bool withDistance, bool screenSpace) {
        return AutoPtr(Helper::ConvertToNewPolylineRenderItem(mDevice, Lines(LineStrip, xs), withDistance,
                                                              screenSpace, true));
    };
    const Floats xs = {1, 2, 4, 0};
    // A quad holds the point before, the segment's two ends and the point after; where a neighbour
    // is missing, the end point is repeated. The distances add up along the strip: 1 to 2 gives 1,
    // 2 to 4 makes it 3, and 4 back to 0 makes it 7.
    EXPECT_EQ(QuadsOf(polylineOf(xs, false, true)), (Quads{{1, 1, 2, 4}, {1, 2, 4, 0}, {2, 4, 0, 0}}));
    EXPECT_EQ(QuadsOf(polylineOf(xs, true, false)),
              (Quads{{1, 1, 2, 4, 0, 1}, {1, 2, 4, 0, 1, 3}, {2, 4, 0, 0, 3, 7}}));
    // Distances in screen space depend on the view, so they bring a draw method of their own; the
    // others draw in the standard way.
    EXPECT_EQ(polylineOf(xs, true, true)->DrawMethodCB(), Utilities::DrawScreenSpacePolyline);
    EXPECT_EQ(polylineOf(xs, true, false)->DrawMethodCB(), DrawManager::StdDraw);
    EXPECT_FALSE(polylineOf({1, 2}, false, false));
}

TEST_F(LineConversion, AListFallsIntoChainsAndLoneSegments) {
    // Segments join when one begins where the previous one ended or, running backward, ends where
    // the previous one began: 1 to 0, 3 to 1 and 4 to 3 become the chain 0, 1, 3, 4. A chain keeps
    // its direction, so 5 to 1 stays alone after 1 to 2 although it ends where that one begins.
    // The trailing 9 has no partner and is dropped.
    const struct {
        const char* name;
        Floats xs;
        Quads segments, polylines;
    } cases[] = {
        {"alone", {0, 1}, {{0, 1}}, {}},
        {"forward", {0, 1, 1, 3, 3, 4, 9}, {}, {{0, 0, 1, 3, 0, 1}, {0, 1, 3, 4, 1, 3}, {1, 3, 4, 4, 3, 4}}},
        {"backward", {1, 0, 3, 1, 4, 3}, {}, {{0, 0, 1, 3, 0, 1}, {0, 1, 3, 4, 1, 3}, {1, 3, 4, 4, 3, 4}}},
        {"a chain ends where its direction turns",
         {0, 1, 1, 2, 5, 1},
         {{5, 1}},
         {{0, 0, 1, 2, 0, 1}, {0, 1, 2, 2, 1, 2}}},
        {"distances start anew",
         {7, 8, 0, 1, 1, 2, 5, 4, 6, 5},
         {{7, 8}},
         {{0, 0, 1, 2, 0, 1}, {0, 1, 2, 2, 1, 2}, {4, 4, 5, 6, 0, 1}, {4, 5, 6, 6, 1, 2}}},
    };
    for (const auto& [name, xs, segments, polylines] : cases) {
        const Converted converted = Split(Lines(LineList, xs));
        EXPECT_EQ(QuadsOf(converted.segments), segments) << name;
        EXPECT_EQ(QuadsOf(converted.polylines), polylines) << name;
    }
    // NaN equals nothing, itself included, so the two segments that meet at it do not join.
    EXPECT_FALSE(Split(Lines(LineList, {0, NAN, NAN, 1})).polylines);
    const Converted refused = Split(Lines(LineStrip, {0, 1, 2}));
    EXPECT_FALSE(refused.segments || refused.polylines);
}

class ScreenSpaceDistances : public LineConversion {
protected:
    // With these matrices the viewport's width covers x from -1 to 1, so at 200 wide one unit
    // measures 100. The context is a member with an initializer and therefore exists before this
    // body runs.
    ScreenSpaceDistances() {
        AutoPtr(new ARenderCamera(new SharedMatrix, new SharedMatrix))->Activate(*mContext);
        SetViewport(200);
    }

    void SetViewport(float width) {
        // The viewport does not start at 0, so a length that picked up its origin would come out
        // wrong.
        const _Box2 viewport(10, 10, 10 + width, 60);
        mDevice->SetViewport(&viewport);
    }

    bool Measure(RenderItem* item, float scale = 1) {
        item->WorldMatrix(new SharedMatrix(ADevMatrix(scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
        mContext->ResetActiveItem();
        mContext->ActiveItem(item);
        return Helper::FillPolylinesScreenSpaceLength(*mContext, item);
    }

    static auto HasDistances(const Floats& expected) {
        const auto distancesOf = [](const RenderItem* item) {
            Floats distances;
            for (const Floats& quad : QuadsOf(item)) {
                distances.insert(distances.end(), quad.end() - 2, quad.end());
            }
            return distances;
        };
        return testing::ResultOf(distancesOf, Pointwise(FloatNear(1e-3f), expected));
    }

    AutoPtr<RenderItem> TwoChains(bool cacheMatrix) {
        // The chains are 0, 1, 3 and 5, 6, 7. They give two quads each, and the distances start at
        // 0 again with the third quad.
        return Split(Lines(LineList, {0, 1, 1, 3, 5, 6, 6, 7}), true, cacheMatrix).polylines;
    }

    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

TEST_F(ScreenSpaceDistances, AViewWithoutLengthDoesNotSplitAChain) {
    const AutoPtr<RenderItem> item = TwoChains(true);
    // Scale 0 makes every distance 0, so the stored values no longer tell where the second chain
    // begins. The round at 0.5 must still start it anew: 0, 50, 50, 150, then 0, 50, 50, 100.
    for (const float scale : {1.0f, 0.0f, 0.5f}) {
        const float unit = 100 * scale;
        EXPECT_TRUE(Measure(item, scale));
        EXPECT_THAT(item.Get(), HasDistances({0, unit, unit, 3 * unit, 0, unit, unit, 2 * unit}));
    }
    // Measured for another device, the quads move there.
    const AutoPtr<AVirtualDevice> other = CreateDiagDevice();
    const AutoPtr<ADrawContext> elsewhere = new ADrawContext(other);
    AutoPtr(new ARenderCamera(new SharedMatrix, new SharedMatrix))->Activate(*elsewhere);
    const _Box2 viewport(0, 0, 50, 50);
    other->SetViewport(&viewport);
    // The loop left the item at scale 0.5. Unscaled, and in a viewport 50 wide, a unit measures
    // 25.
    item->WorldMatrix(new SharedMatrix);
    elsewhere->ActiveItem(item);
    EXPECT_TRUE(Helper::FillPolylinesScreenSpaceLength(*elsewhere, item));
    EXPECT_EQ(MeshOf(item).VertexBuffer()->VirtualDevice(), other.Get());
    EXPECT_THAT(item.Get(), HasDistances({0, 25, 25, 75, 0, 25, 25, 50}));
}

// A view whose w is 2 shows every length at half its size.
TEST_F(ScreenSpaceDistances, AreMeasuredAfterTheDivisionByW) {
    AutoPtr(new ARenderCamera(new SharedMatrix,
                              new SharedMatrix(ADevMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2))))
        ->Activate(*mContext);
    const AutoPtr<RenderItem> item = TwoChains(false);
    EXPECT_TRUE(Measure(item));
    EXPECT_THAT(item.Get(), HasDistances({0, 50, 50, 150, 0, 50, 50, 100}));
}

TEST_F(ScreenSpaceDistances, AreMeasuredAgainOnlyForAnotherViewIfCached) {
    for (const bool cacheMatrix : {false, true}) {
        const AutoPtr<RenderItem> item = TwoChains(cacheMatrix);
        SetViewport(200);
        Measure(item);
        // Writing the vertices changes the stamp, so an equal one after the second measuring means
        // that they were left alone.
        const unsigned stamp = MeshOf(item).VertexBuffer()->BufferUpdateTimeStamp();
        EXPECT_TRUE(Measure(item)) << "what is kept still counts as measured";
        EXPECT_EQ(MeshOf(item).VertexBuffer()->BufferUpdateTimeStamp() == stamp, cacheMatrix);
        SetViewport(20);
        Measure(item);
        EXPECT_THAT(item.Get(), HasDistances({0, 10, 10, 30, 0, 10, 10, 20}));
    }
}

// Drawn as an item, the polyline measures itself for the view and then draws; unmeasured, it does not draw.
TEST_F(ScreenSpaceDistances, AreMeasuredByTheItemsOwnDraw) {
    const AutoPtr<RenderItem> item = TwoChains(true);
    item->EffectInst(NewSolid(mDevice));
    item->WorldMatrix(new SharedMatrix);
    TakeCalls(mDevice);
    {
        // While the stream is mapped here the measuring cannot fill it. The block ends the mapping
        // before the next draw.
        const MappedStream busy(MeshOf(item).VertexBuffer());
        item->Draw(*mContext, true);
    }
    EXPECT_THAT(TakeCalls(mDevice, "Draw"), IsEmpty());
    item->Draw(*mContext, true);
    EXPECT_THAT(item.Get(), HasDistances({0, 100, 100, 300, 0, 100, 100, 200}));
    // Four quads of two triangles each make the 8 primitives.
    EXPECT_THAT(TakeCalls(mDevice, "Draw"), ElementsAre("Draw(4, 0, 8)"));
}

TEST_F(ScreenSpaceDistances, AFailureIsNotCached) {
    const AutoPtr<RenderItem> item = TwoChains(true);
    {
        // Caching is on, so if the failure were kept as measured, the next call with the same view
        // would succeed and leave the distances unwritten.
        const MappedStream busy(MeshOf(item).VertexBuffer());
        EXPECT_FALSE(Measure(item));
    }
    EXPECT_TRUE(Measure(item));
    EXPECT_THAT(item.Get(), HasDistances({0, 100, 100, 300, 0, 100, 100, 200}));

    EXPECT_FALSE(Measure(Lines(LineList, {0, 1})));
    // A polyline without vertices has nothing to measure; without a device there is no view to measure in.
    const AutoPtr<RenderItem> empty = new RenderItem;
    empty->RenderGeometry(new SimpleMesh(LineList, MakeVertices(EVertexFormat::Position, {})));
    ASSERT_TRUE(empty->RenderGeometry()->VertexFormat());
    EXPECT_TRUE(Measure(empty));
    EXPECT_FALSE(Helper::FillPolylinesScreenSpaceLength(*AutoPtr(new ADrawContext(nullptr)), item));
    mDevice->SetViewport(nullptr);
    EXPECT_FALSE(Measure(item));
}

class LinePatterns : public DeviceTest {
protected:
    /// The count, then the header value and the records.
    void WriteFile(std::int32_t count, const Floats& floats) const {
        // The count goes in as the bits of an integer, not as a float value, so that it can share
        // the array with the floats after it.
        Floats words = {std::bit_cast<float>(count)};
        words.insert(words.end(), floats.begin(), floats.end());
        mFolder.Write("dashes", {reinterpret_cast<const char*>(words.data()), words.size() * sizeof(float)});
    }

    bool Load() {
        return Helper::CreateLinePatternTexture(mDevice, mFolder.Path("dashes").Text(), mTexture,
                                                mHeaderValue);
    }

    ScratchFolder mFolder;
    AutoPtr<ASimpleTexture> mTexture;
    float mHeaderValue = 0;
};

TEST_F(LinePatterns, AreReadAgainWhileTheirLengthStays) {
    // Nine floats are the header value 10 and two records of four, which become two texels in one
    // row.
    WriteFile(2, {10, 0, 4, 0, 0, 6, 8, 0, 0});
    ASSERT_TRUE(Load());
    EXPECT_EQ(mHeaderValue, 10);
    EXPECT_EQ(vec2<int>(mTexture->Width(), mTexture->Height()), vec2<int>(2, 1));

    Floats texels(8);
    const auto reload = [&] { return mTexture->DeviceRestoredCallback()(mTexture, 32, texels.data()); };
    WriteFile(2, {10, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(reload());
    EXPECT_THAT(texels, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    // The reload must match the texture's two records: this file says one, and the next says two
    // but is a float short.
    WriteFile(1, Floats(9));
    EXPECT_FALSE(reload());
    WriteFile(2, Floats(8));
    EXPECT_FALSE(reload());
}

TEST_F(LinePatterns, AFileThatIsShortOrLiesAboutItsSizeIsRefused) {
    EXPECT_FALSE(Load());
    // One record needs five floats with the header, so four are too few, and two records need
    // nine. 0x10000001 records of 16 bytes come to 0x100000010, which cut to 32 bits is 16, just
    // the one record present; the size check must not wrap.
    for (const auto& [count, floats] :
         {std::pair{1, 0}, {1, 4}, {0, 5}, {-1, 5}, {2, 5}, {0x10000001, 5}, {0x7FFFFFFF, 5}}) {
        // A good file goes first so that there is a texture for the refusal to clear. The refused
        // file is filled with 7, so a header value taken from it would show.
        WriteFile(1, Floats(5));
        ASSERT_TRUE(Load());
        WriteFile(count, Floats(floats, 7));
        EXPECT_FALSE(Load()) << count << " records in " << floats << " floats";
        EXPECT_FALSE(mTexture);
        EXPECT_EQ(mHeaderValue, 0) << "a refused file gives no header value either";
    }
    // Nor is one read without a device or a path.
    WriteFile(1, Floats(5));
    EXPECT_FALSE(
        Helper::CreateLinePatternTexture(nullptr, mFolder.Path("dashes").Text(), mTexture, mHeaderValue));
    EXPECT_FALSE(Helper::CreateLinePatternTexture(mDevice, nullptr, mTexture, mHeaderValue));
    // Nor one whose texture the device cannot make.
    Diag(mDevice).FailCalls("CreateTexture");
    EXPECT_FALSE(Load());
    Diag(mDevice).FailCalls("CreateTexture", false);
    Messages();
}

TEST(DashRanges, TheFirstOfTheNearestIsChosen) {
    struct Exposed : Helper {
        using Helper::GetNearestDashRange;
    };
    _ArrayList<vec4<float>> dashes;
    dashes.Add({0, 4, 0, 0});
    dashes.Add({6, 8, 0, 0});
    // 5 lies 1 away from both ranges, 0 to 4 and 6 to 8, and the earlier one wins; 5.5 is nearer
    // to the second.
    EXPECT_EQ(Exposed::GetNearestDashRange(dashes, 5), dashes[0]);
    EXPECT_EQ(Exposed::GetNearestDashRange(dashes, 5.5f), dashes[1]);
    EXPECT_EQ(Exposed::GetNearestDashRange(dashes, 1e6f), dashes[1]) << "however far";
    EXPECT_EQ(Exposed::GetNearestDashRange({}, 5), vec4<float>(0)) << "none";
}

} // namespace
} // namespace Vyr::Test
