// Every road to the device must give the picture that a resident mesh gives.

#include "ImmediateFixture.h"
#include "vyr/draw/ImmediateDrawHandler.h"
#include "vyr/draw/SimpleDrawManager.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Scope.h"

#include <numeric>

namespace Vyr::Test {
namespace {

using namespace Devices;

// Being even, the count halves into two rows of 12, and being a multiple of 2 and 3 it leaves no
// vertex over in a list of lines or triangles.
constexpr int kVertexCount = 24;
// Bytes of one interleaved vertex. It sizes the batches below, so it must agree with the pairs of
// Point and Color that MeshOf builds.
constexpr int kVertexSize = sizeof(Point) + sizeof(Color);

/// All coordinates are short binary fractions, so moving them on the processor rounds nothing.
const mat4<float> kWorlds[] = {
    ADevMatrix(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, 0, 0, 1).ToMat4(),
    ADevMatrix(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1).ToMat4()};

/// A zigzag that runs to the right and returns above itself, so that half of its triangles face away.
struct Ribbon {
    // The vectors are filled once here. An indexed ribbon stores its vertices backwards and undoes
    // that through its indices, so it stands for the same picture as an unindexed one.
    Ribbon(EPrimitiveType type, int indexSize, bool multiStream)
        : type(type), indexSize(indexSize), multiStream(multiStream) {
        for (int i = 0; i < kVertexCount; ++i) {
            const bool returns = i >= kVertexCount / 2;
            // The first 12 vertices walk through columns 0 to 11, the rest walk back: vertex 12 is
            // in column 11 and vertex 23 in column 0. The turn reverses the winding of the upper
            // row.
            const int column = returns ? kVertexCount - 1 - i : i;
            // Vertex 0 lies at (-0.890625, -0.796875), vertex 11 at (0.828125, -0.171875) and
            // vertex 23 at (-0.890625, 0.765625), so the ribbon stays within the clip range before
            // a world matrix moves it.
            positions.emplace_back(column * 0.15625f - 0.890625f,
                                   (returns ? 0.140625f : -0.796875f) + i % 2 * 0.625f, 0.5f);
            // Blue falls by 1/32 with each vertex, so no two vertices share a colour, and one
            // fetched from the wrong place shows in the picture.
            colors.emplace_back(i % 2, i % 3 == 0, 1 - i / 32.0f, 1);
        }
        // The vertices are reversed and the indices run 23, 22, ... 0, so the first index fetches
        // the vertex that was first before. A road that ignored the indices would draw the ribbon
        // from its other end.
        if (indexSize > 0) {
            std::ranges::reverse(positions);
            std::ranges::reverse(colors);
            indices.resize(kVertexCount);
            std::iota(indices.rbegin(), indices.rend(), 0);
            // The same values in 16 bits, for the roads that take a raw pointer. Both vectors are
            // filled for index size 2 and for 4.
            shortIndices.assign(indices.begin(), indices.end());
        }
    }

    EPrimitiveType type;
    int indexSize; ///< 0 for none.
    bool multiStream;
    std::vector<Point> positions;
    std::vector<Color> colors;
    // Empty when indexSize is 0.
    std::vector<int> indices;
    std::vector<unsigned short> shortIndices;
};

// The value is the parameter of the test and selects a case in DrawByRoad. A new road needs a case
// there and an entry in the list of the instantiation.
enum class ERoad {
    UnderMemoryPressure,
    Legacy,
    Queued,
    QueuedWithoutRing,
    QueuedThroughStaging,
    Immediate,
    InBatches,
    InBatchesThroughSharedBuffer,
    Consolidated,
    SystemBuffers,
    SystemBuffersConsolidated,
};

// Runs once for each road. The helpers differ in who holds the vertices: a mesh kept off the
// device, arrays set on the drawing object, or arrays handed over with the draw call.
class DrawRoads : public ImmediatePictureTest, public testing::WithParamInterface<ERoad> {
protected:
    // Colours come from the vertices, so that a lost or shifted colour stream spoils the picture
    // as surely as a wrong position does.
    DrawRoads() : ImmediatePictureTest(48, 48) {
        mSolid->ColorSource(AUnlitEffect::ColorSource::VertexColors);
    }

    // Builds the mesh for both sides of the comparison. Whether it becomes resident depends on the
    // memory threshold in force when it is made and drawn, which DrawNonResident lowers.
    AutoPtr<SimpleMesh> MeshOf(const Ribbon& ribbon) {
        AutoPtr<AVertexBuffer> vertices;
        if (ribbon.multiStream) {
            // The two buffers are held by local pointers until the cache has joined them into one
            // buffer with two streams. Their order in the array is the order of the streams:
            // positions first.
            const auto positions = NewVertices(mDevice, EVertexFormat::Position, ribbon.positions);
            const auto colors = NewVertices(mDevice, EVertexFormat::FloatColor, ribbon.colors);
            AVertexBuffer* const streams[] = {positions, colors};
            vertices = mDevice->GetBufferCache().Acquire(streams, 2);
        } else {
            // One stream holds position and then colour for each vertex, the order in which the
            // two appear in the format.
            std::vector<std::pair<Point, Color>> interleaved;
            for (int i = 0; i < kVertexCount; ++i) {
                interleaved.emplace_back(ribbon.positions[i], ribbon.colors[i]);
            }
            vertices = NewVertices(mDevice, EVertexFormat::Position | EVertexFormat::FloatColor, interleaved);
        }
        return new SimpleMesh(ribbon.type, vertices, NewIndices(mDevice, ribbon.indices, ribbon.indexSize));
    }

    // Draws the ribbon through a handler installed for the length of this call. The handler is a
    // temporary of the caller, which lives until the call returns, so the old one must be back in
    // place before that.
    void DrawNonResident(const Ribbon& ribbon, IImmediateDrawHandler&& handler) {
        IImmediateDrawHandler* const installed = Sys::ImmediateDrawHandler();
        Sys::ImmediateDrawHandler(&handler);
        // Set before the mesh is made and kept until the function ends, so that creation, drawing
        // and the check below all happen under memory pressure.
        const ScopedValue pressure(ObjModel::mThresholdForHighGPUMemoryPressure, 0);
        const AutoPtr<SimpleMesh> mesh = MeshOf(ribbon);
        for (const mat4<float>& world : kWorlds) {
            Draw(mesh, mSolid, world);
        }
        // Ends the handler's work while mesh, handler and threshold are all still in place; draws
        // that a handler has put off still need them.
        handler.End(*mContext, nullptr);
        Sys::ImmediateDrawHandler(installed);
        // Guards the meaning of the test: had the buffer moved to the hardware, the draws would
        // have taken the resident road and the pictures would agree for the wrong reason.
        EXPECT_FALSE(mesh->SafeVertexBuffer()->IsHwBuffer());
    }

    // Hands over pointers into the ribbon's own vectors, not buffers. Position and colour are
    // separate arrays here even when the ribbon is not multi-stream; that choice then lies with
    // the dynamic buffers set up in DrawByRoad.
    void DrawArrays(const Ribbon& ribbon, bool consolidate) {
        mDrawing.SetPositionBuffer(ribbon.positions.data(), kVertexCount);
        mDrawing.SetColorBuffer(ribbon.colors.data(), kVertexCount);
        if (ribbon.indexSize == 2) {
            mDrawing.SetIndexBuffer(ribbon.shortIndices.data(), kVertexCount);
        } else {
            // The indices lie between 0 and 23, so they read the same as signed and as unsigned
            // numbers.
            mDrawing.SetIndexBuffer(reinterpret_cast<const unsigned*>(ribbon.indices.data()), kVertexCount);
        }
        for (const mat4<float>& world : kWorlds) {
            mContext->WorldMatrix(new SharedMatrix(world));
            mDrawing.ImmediateDraw(*mContext, ribbon.type, mSolid, 1, consolidate);
        }
        // The ribbon is a temporary of the test and dies soon after, so its pointers must not stay
        // set on the drawing object, which outlives it.
        mDrawing.CleanInputAssembler();
    }

    // Passes the arrays with each call. The indices go in as 4-byte integers here, so index sizes
    // 2 and 4 take the same path.
    void DrawThroughSystemBuffers(const Ribbon& ribbon, bool consolidate) {
        mDrawing.EnableConsolidation(consolidate);
        for (const mat4<float>& world : kWorlds) {
            const AutoPtr<SharedMatrix> matrix = new SharedMatrix(world);
            mContext->WorldMatrix(matrix);
            mDrawing.DrawIndexedPrimitive(
                *mContext, ribbon.type, kVertexCount, ribbon.positions.data(), mSolid,
                /*direct=*/false, ribbon.indices.data(), kVertexCount, nullptr, ribbon.colors.data(), 0);
            // Compares the pointers: the draw must leave the very matrix object that was set, not
            // one of equal value. The local pointer keeps that object alive for the comparison.
            EXPECT_EQ(mContext->WorldMatrix(), matrix);
        }
    }

    /// Room for seven elements, an odd number of strip triangles; an indexed draw's vertices must still fit.
    static int VertexBytesOfBatch(const Ribbon& ribbon, int vertexSize) {
        // Without indices, 24 vertices do not fit and must be split. Seven strip vertices make
        // five triangles, so a strip continued in the next batch starts on the opposite winding,
        // and culling shows a road that forgets it.
        return ribbon.indexSize > 0 ? kVertexCount * kVertexSize : 7 * vertexSize;
    }
    // Enough for seven 4-byte indices, so 24 of them need at least four batches.
    static constexpr int kIndexBytesOfBatch = 7 * sizeof(int);

    // Sets up the buffers that the road needs, then draws. Each case returns; a road without a
    // case would fall out of the switch and draw nothing, which the comparison reports.
    void DrawByRoad(const Ribbon& ribbon) {
        // Comes first, because the cases below build their own sets and pools on top of this
        // choice, and sets left by the previous ribbon would otherwise still be there.
        mDrawing.UseMultiStreamBuffers(mDevice, ribbon.multiStream, /*removeSets=*/true);
        switch (GetParam()) {
            case ERoad::UnderMemoryPressure: return DrawNonResident(ribbon, SimpleImmediateDraw());
            case ERoad::Legacy: return DrawNonResident(ribbon, LegacyImmediateDraw());
            case ERoad::Queued:
            case ERoad::QueuedWithoutRing:
                // The two queued roads share their sizes and differ in the last argument alone.
                mDrawing.ReserveDynamicBufferPool(mDevice, 4096, 4096, 2, GetParam() == ERoad::Queued);
                return DrawNonResident(ribbon, DeferredImmediateDraw());
            case ERoad::QueuedThroughStaging:
                // The earlier pool is freed before another is set up with different properties.
                // The last argument follows the ribbon, so it changes between the variants of one
                // test.
                mDrawing.FreeReserveDynamicBufferPool();
                mDrawing.SimpleDrawManager().InitializeDynamicBufferPool(
                    mDevice, 4096, 4096, 2, true, /*shortIndices=*/true, /*staging=*/true,
                    ribbon.indexSize == 2);
                return DrawNonResident(ribbon, DeferredImmediateDraw());
            case ERoad::Immediate: return DrawArrays(ribbon, false);
            case ERoad::InBatches:
                // Larger sets must go first, or a draw could pick one of them and never be split.
                mDrawing.RemoveAllDynamicBufferSets(mDevice);
                // With separate streams the vertex room is reckoned from the colour, the wider of
                // the two; interleaved, from the whole vertex.
                mDrawing.AddDynamicBufferSet(
                    mDevice, 2, VertexBytesOfBatch(ribbon, ribbon.multiStream ? sizeof(Color) : kVertexSize),
                    kIndexBytesOfBatch, ribbon.multiStream, false);
                return DrawArrays(ribbon, false);
            case ERoad::InBatchesThroughSharedBuffer:
                // The caches are emptied before the new sizes are described, so that no buffer
                // kept from an earlier variant stands in for the small one.
                Sys::ClearThreadCaches();
                DescribeAll(VertexBytesOfBatch(ribbon, kVertexSize), kIndexBytesOfBatch);
                return DrawArrays(ribbon, false);
            case ERoad::Consolidated: return DrawArrays(ribbon, true);
            case ERoad::SystemBuffers: return DrawThroughSystemBuffers(ribbon, false);
            case ERoad::SystemBuffersConsolidated: return DrawThroughSystemBuffers(ribbon, true);
        }
    }

    const AutoPtr<SolidEffectInstance> mSolid = NewSolid(mDevice);
};

// For each of five topologies one resident picture is the measure for six variants, three index
// sizes by two stream layouts, which makes 30 comparisons for each road.
TEST_P(DrawRoads, MatchResidentMesh) {
    for (int topology = 1; topology <= 5; ++topology) {
        const auto type = static_cast<EPrimitiveType>(topology);
        const Image expected = Render([&] {
            UseState("FillCullBack");
            for (const mat4<float>& world : kWorlds) {
                Draw(MeshOf(Ribbon(type, 0, false)), mSolid, world);
            }
        });
        // An empty picture would be matched by a road that draws nothing. If a vertex gave just
        // one pixel, one world could fill at most 24, so passing this needs both.
        ASSERT_GT(expected.CountOtherThan(kClear), kVertexCount);

        for (const bool multiStream : {false, true}) {
            for (const int indexSize : {0, 2, 4}) {
                const Image actual = Render([&] {
                    // Culling is on in both pictures, so a road that flips the winding loses or
                    // gains triangles instead of passing unnoticed.
                    UseState("FillCullBack");
                    DrawByRoad(Ribbon(type, indexSize, multiStream));
                });
                EXPECT_THAT(actual, SamePixels(expected, 2 * kOneStep))
                    << "topology " << topology << ", index size " << indexSize << ", multi-stream "
                    << multiStream;
            }
        }
    }
}

// A road left out of this list compiles but is not tested.
INSTANTIATE_TEST_SUITE_P(, DrawRoads,
                         testing::Values(ERoad::UnderMemoryPressure, ERoad::Legacy, ERoad::Queued,
                                         ERoad::QueuedWithoutRing, ERoad::QueuedThroughStaging,
                                         ERoad::Immediate, ERoad::InBatches,
                                         ERoad::InBatchesThroughSharedBuffer, ERoad::Consolidated,
                                         ERoad::SystemBuffers, ERoad::SystemBuffersConsolidated));

/// Squares of one pixel, each placed by its world matrix.
class Consolidation : public ImmediatePictureTest {
protected:
    static constexpr int kSide = 100;

    // Consolidation is on for all tests of this fixture, so a draw may be held back and joined
    // with others until a flush.
    Consolidation() : ImmediatePictureTest(kSide, kSide) { mDrawing.EnableConsolidation(true); }

    /// Placed by its world matrix, or, with `byCorners`, by its corners under the identity, so that such
    /// squares can share a batch.
    void DrawSquare(int x, int y, EffectInstance* instance, const Color& color = kWhite,
                    bool byCorners = false) {
        // Clip space is 2 wide, so a pixel of a 100-pixel side measures 0.02. Pixel (2, 3) has its
        // top left corner at (-0.96, 0.94); y is turned over because rows count downwards.
        constexpr float kPixel = 2.0f / kSide;
        const Point at(x * kPixel - 1, 1 - y * kPixel, 0.5f);
        const Point origin = byCorners ? at : Point(0, 0, 0);
        // Corners, indices and colours are locals, while the batch may be flushed after this
        // function returns, so the draw must have taken its data by then.
        const Point corners[] = {origin, origin + Point(kPixel, 0, 0), origin + Point(kPixel, -kPixel, 0),
                                 origin + Point(0, -kPixel, 0)};
        // Both triangles run clockwise on the screen, from top left to top right to bottom right.
        // The culling test below relies on that.
        constexpr int kIndices[] = {0, 1, 2, 0, 2, 3};
        const Color colors[] = {color, color, color, color};
        mContext->WorldMatrix(new SharedMatrix(Translation(vec4<float>(byCorners ? Point(0, 0, 0) : at, 0))));
        mDrawing.DrawIndexedPrimitive(*mContext, EPrimitiveType::TriangleList, 4, corners, instance, true,
                                      kIndices, 6, nullptr, colors, 0);
    }
};

TEST_F(Consolidation, TenThousandDrawsEachLandOnTheirPixel) {
    const auto solid = NewSolid(mDevice);
    solid->ColorSource(AUnlitEffect::ColorSource::VertexColors);
    // No two pixels share a colour, so a square that lands on the wrong pixel or takes its
    // neighbour's colour is found.
    const auto colorAt = [](int x, int y) { return Color(x / 127.0f, y / 127.0f, (x + y) % 2, 1); };
    const Image picture = Render([&] {
        UseState("FillNoCull");
        for (int i = 0; i < kSide * kSide; ++i) {
            DrawSquare(i % kSide, i / kSide, solid, colorAt(i % kSide, i / kSide));
        }
    });
    EXPECT_THAT(picture, SamePixels(Image(kSide, kSide, colorAt)));
}

// A batch drawn later from the same buffer may be longer than all before it; all of it arrives.
TEST_F(Consolidation, ALongBatchAfterAShortOneArrivesWhole) {
    const auto solid = NewSolid(mDevice);
    const Image picture = Render([&] {
        UseState("FillNoCull");
        DrawSquare(0, 0, solid);
        // Sends the single square, 4 vertices and 6 indices, on its own. The four that follow
        // share the identity matrix and can form one batch of 16 vertices and 24 indices.
        EXPECT_EQ(mDrawing.FlushConsolidated(*mContext), 1);
        for (int x = 1; x <= 4; ++x) {
            DrawSquare(x, 0, solid, kWhite, /*byCorners=*/true);
        }
    });
    EXPECT_THAT(picture, SamePixels(Image(kSide, kSide).Fill(0, 0, 5, 1, kWhite)));
}

TEST_F(Consolidation, KeepsTheOrderOfDrawsWhenAsked) {
    const auto red = NewSolid(mDevice, kRed);
    const auto green = NewSolid(mDevice, kGreen);
    // With two buffers red and green can gather side by side. Drawn buffer by buffer, red before
    // green, pixel (1, 0) would end up green instead of red.
    mDrawing.MaxNumberOfConsolidatedBuffers(mDevice, 2);
    mDrawing.PreserveDrawOrder(true);
    const Image picture = Render([&] {
        UseState("FillNoCull");
        // All squares have the same depth, so with the depth test off the last one drawn decides
        // the colour.
        UseState("ZOff");
        DrawSquare(0, 0, red);
        DrawSquare(0, 0, green);
        DrawSquare(1, 0, green);
        DrawSquare(1, 0, red);
    });
    EXPECT_THAT(picture, SamePixels(Image(kSide, kSide).Fill(0, 0, 1, 1, kGreen).Fill(1, 0, 2, 1, kRed)));
}

// The squares are clockwise, so the first is culled under its state and the second is not. Were
// the second drawn under the state bound at the flush, it would vanish as well.
TEST_F(Consolidation, DrawsUnderTheStatesOfItsOwnTime) {
    const auto solid = NewSolid(mDevice);
    const Image picture = Render([&] {
        UseState("FillCullCW");
        DrawSquare(0, 0, solid);
        UseState("FillCullCCW");
        DrawSquare(1, 0, solid);
        UseState("FillCullCW");
        const ARasterizerState* const bound = mDevice->RasterizerState();
        EXPECT_EQ(mDrawing.FlushConsolidated(*mContext), 1);
        // The flush applies the state of the batch, and must then put back the one that the caller
        // had bound.
        EXPECT_EQ(mDevice->RasterizerState(), bound);
    });
    EXPECT_THAT(picture, SamePixels(Image(kSide, kSide).Fill(1, 0, 2, 1, kWhite)));
}

// The storage of the first device is of no use to the second.
TEST_F(Consolidation, TheSharedBufferServesDevicesOfDifferentKinds) {
    Describe(DynamicBufferSetDesc::kSmall, 1, 4, 4);
    Describe(DynamicBufferSetDesc::kLarge, 1, 8, 4);
    mDrawing.InitDynamicBuffers(CreateDiagDevice());
    const Image picture = Render([&] {
        UseState("FillNoCull");
        DrawSquare(2, 3, NewSolid(mDevice));
    });
    EXPECT_THAT(picture, SamePixels(Image(kSide, kSide).Fill(2, 3, 3, 4, kWhite)));
}

// A resident mesh changed in part: only the words written are sent, and all of them.
using ResidentWrites = ImmediatePictureTest;

TEST_F(ResidentWrites, AWriteToPartOfABufferReachesTheDevice) {
    std::vector<float> words(12);
    std::iota(words.begin(), words.end(), 0.0f);
    // Four vertices of three floats each, numbered 0 to 11 so that each word tells its place.
    const AutoPtr<AVertexBuffer> buffer =
        mDevice->GetBufferCache().Acquire(AcquireFormat(mDevice, EVertexFormat::Position), 4, 0, words.data(),
                                          {}, EAccessFlags::ReadWrite, EBufferState::Device);
    // With no copy in system memory, what is read back below has to come from the device.
    ASSERT_FALSE(buffer->SysBuffer(0));
    // Offset and count are in words, not bytes or vertices: 3 and 6 cover words 3 to 8, the second
    // and third vertex. The pointer is to the first mapped word, so filling starts at its
    // beginning.
    float* const part = buffer->Map(0, EAccessFlags::Write, 3, 6);
    ASSERT_TRUE(part);
    std::fill_n(part, 6, -1.0f);
    buffer->UnMap(0, 3, 6);
    ASSERT_FALSE(buffer->SysBuffer(0)) << "the write went to the device";

    const float* const back = buffer->Map(0, EAccessFlags::Read);
    ASSERT_TRUE(back);
    EXPECT_THAT(std::vector<float>(back, back + 12),
                testing::ElementsAre(0, 1, 2, -1, -1, -1, -1, -1, -1, 9, 10, 11));
    buffer->UnMap(0);
}

} // namespace
} // namespace Vyr::Test
