// What reaches the device of a client's arrays, and in which calls.

#include "DiagnosticFixture.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace Objects;
using enum EPrimitiveType;
using EUsage = EVertexFieldUsage;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

/// Asks for the fields that it is told to.
class Demanding : public SolidEffectInstance {
public:
    using Fields = std::vector<std::pair<EUsage, EVertexFieldType>>;

    Demanding(const EffectInstance& solid, std::initializer_list<Fields::value_type> fields)
        : Demanding(solid, Fields(fields)) {}
    // Shares the effect of the solid instance, but takes an ID of its own so that the two can be
    // told apart. Position comes first whatever is asked for, so a request for n fields makes a
    // format of n + 1.
    Demanding(const EffectInstance& solid, const Fields& fields)
        : SolidEffectInstance(*solid.Effect(), solid.InstanceID() + 1000), mFormat(new VertexFormat) {
        mFormat->AddField({EUsage::Position, EVertexFieldType::Float3});
        for (const auto& [usage, type] : fields) {
            mFormat->AddField({usage, type});
        }
        mFormat->SetStdOffsets();
    }

    // The reference is to a format that this instance owns, and is good only while the instance
    // lives.
    AVertexFormat& RequiredVertexFormat(ShaderStageSet*) const override { return *mFormat; }

private:
    const AutoPtr<AVertexFormat> mFormat;
};

// Runs each test twice: with the parameter true every field is gathered into a stream of its own,
// with false all fields are interleaved in one buffer. The results must agree except where a test
// says otherwise.
class Gathering : public ImmediateTest, public testing::WithParamInterface<bool> {
protected:
    Gathering() {
        mDrawing.UseMultiStreamBuffers(mDevice, GetParam(), true);
        // The drawing gets a pointer into mPoints, which is filled by then, because members are
        // initialized before the constructor's body runs.
        mDrawing.SetPositionBuffer(mPoints.data(), 2);
    }

    void DrawWith(std::initializer_list<std::pair<EUsage, EVertexFieldType>> fields) {
        const AutoPtr<EffectInstance> instance = new Demanding(*mSolid, fields);
        mDrawing.ImmediateDraw(*mContext, PointList, instance);
        // Streams take one buffer for the position and one for each field asked for, even for a
        // field that the client gave no array for.
        EXPECT_EQ(mDevice->BoundVertexBufferCount(), GetParam() ? 1 + std::ssize(fields) : 1);
    }

    const std::vector<Point> mPoints = Points(2);
};

TEST_P(Gathering, WidensNarrowArraysAndSuppliesMissingOnes) {
    const _short3 normals[] = {{32767, -32767, 0}}; // The second vertex has none.
    const Point colors[] = {{1, 0, 0}, {0, 1, 0}};
    // The count of 1 is less than the two vertices drawn, so the second normal has to come from
    // the default.
    mDrawing.SetNormalBuffer(normals, 1);
    mDrawing.SetColorBuffer(colors, 2);
    using enum EVertexFieldType;
    DrawWith({{EUsage::Normal, Float3},
              {EUsage::Color, Float4},
              {EUsage::Tangent, Float3},
              {TexCoordUsage(1), Float2}});

    EXPECT_EQ(Bound<Point>(EUsage::Position), mPoints);
    // Shorts are scaled by their largest value: 32767 becomes 1 and -32767 becomes -1.
    EXPECT_THAT(Bound<Point>(EUsage::Normal), ElementsAre(Point(1, -1, 0), DrawManager::defaultNormal));
    EXPECT_THAT(Bound<Color>(EUsage::Color), ElementsAre(kRed, kGreen));
    // No array was set for the tangent or for coordinate set 1, so both vertices get the defaults.
    EXPECT_THAT(Bound<Point>(EUsage::Tangent), testing::Each(DrawManager::defaultTangent));
    EXPECT_THAT(Bound<vec2<float>>(TexCoordUsage(1)), testing::Each(DrawManager::defaultUV));
}

TEST_P(Gathering, ReadsAndWritesEachFieldAtItsOwnSize) {
    const unsigned char bytes[] = {10, 20, 30, 40, 255, 0, 1, 254};
    const std::vector<float> us = {0.25f, 0.5f};
    const std::vector<vec2<float>> uvs = {{1, 2}, {3, 4}};
    mDrawing.SetColorBuffer(bytes, 2, /*rgba=*/true);
    mDrawing.SetTexcoordBuffer(0, us.data(), 2);
    mDrawing.SetTexcoordBuffer(5, uvs.data(), 2);
    using enum EVertexFieldType;
    DrawWith({{EUsage::Color, PackedColor}, {TexCoordUsage(0), Float1}, {TexCoordUsage(5), Float3}});
    // The bytes are read as red, green, blue, alpha and packed with alpha on top: 10, 20, 30, 40
    // becomes 0x28 for 40, then 0x0A, 0x14 and 0x1E.
    EXPECT_THAT(Bound<std::uint32_t>(EUsage::Color), ElementsAre(0x280A141E, 0xFEFF0001));
    EXPECT_EQ(Bound<float>(TexCoordUsage(0)), us);
    // Two coordinates asked for as three get a 0 for the third.
    EXPECT_THAT(Bound<Point>(TexCoordUsage(5)), ElementsAre(Point(1, 2, 0), Point(3, 4, 0)));

    mDrawing.SetColorBuffer(bytes, 2, /*rgba=*/false);
    DrawWith({{EUsage::Color, Float4}, {TexCoordUsage(0), Float2}});
    // Without rgba the first byte is the alpha, so 10, 20, 30, 40 is read as red 20, green 30,
    // blue 40 and alpha 10.
    EXPECT_EQ(Bound<Color>(EUsage::Color)[0], Color(20, 30, 40, 10) / 255.0f);
    // The array has one float a vertex where two are asked for. The second one depends on the
    // path: 0.5 in streams, 0 when interleaved.
    EXPECT_EQ(Bound<vec2<float>>(TexCoordUsage(0))[1], vec2<float>(0.5f, GetParam() ? 0.5f : 0));
    DrawWith({{EUsage::Color, Float1}}); // As wide as the bytes, but still converted.
    // A single float takes the red channel, here the second byte.
    EXPECT_EQ(Bound<float>(EUsage::Color)[0], 20 / 255.0f);
}

// A format of as many fields as a buffer has streams is gathered in streams too.
TEST_P(Gathering, AsManyFieldsAsABufferHasStreamsAreGatheredInStreams) {
    Demanding::Fields fields;
    // One short of the limit, because the position takes the remaining stream.
    for (int set = 0; set < DynamicBuffer::kMaxStreams - 1; ++set) {
        fields.emplace_back(TexCoordUsage(set), EVertexFieldType::Float1);
    }
    const AutoPtr<EffectInstance> instance = new Demanding(*mSolid, fields);
    mDrawing.ImmediateDraw(*mContext, PointList, instance);
    EXPECT_EQ(mDevice->BoundVertexBufferCount(), GetParam() ? DynamicBuffer::kMaxStreams : 1);
    EXPECT_EQ(Bound<Point>(EUsage::Position), mPoints);
}

// A draw is gathered in runs of vertices; an array that ends within a later run ends there too.
TEST_P(Gathering, AnArrayShorterThanTheDrawEndsWhereItsCountSays) {
    const std::vector<Point> points = Points(300);
    std::vector<Point> normals(points.size(), Point(0, 1, 0));
    // The first normal is unlike all the others, so a later run that started reading from the
    // front of the array again would show up.
    normals[0] = Point(1, 0, 0);
    mDrawing.SetPositionBuffer(points.data(), std::ssize(points));
    // The vector holds 300 normals but only 280 are declared. The last 20 must come out as the
    // default, even though there are values in memory behind the count.
    mDrawing.SetNormalBuffer(normals.data(), 280);
    DrawWith({{EUsage::Normal, EVertexFieldType::Float3}});
    std::vector<Point> expected = normals;
    std::fill(expected.begin() + 280, expected.end(), DrawManager::defaultNormal);
    EXPECT_EQ(Bound<Point>(EUsage::Normal), expected);
}

INSTANTIATE_TEST_SUITE_P(InterleavedAndInStreams, Gathering, testing::Bool());

// Streams too small for a draw leave it to the interleaved buffers, rather than to a shared one that is too
// small as well and would take it in batches.
TEST_F(ImmediateTest, ADrawTooLargeForTheStreamsIsInterleaved) {
    // Three points need 36 bytes of position alone, more than the 8 that a stream has here. The
    // shared buffer has 56 bytes, enough for two vertices of 7 floats where the draw needs three.
    Describe(DynamicBufferSetDesc::kMultiStream, 2, 8, 8);
    Describe(DynamicBufferSetDesc::kShared, 1, 2 * 7 * sizeof(float), 8);
    mDrawing.UseMultiStreamBuffers(mDevice, true, /*removeSets=*/true);
    const std::vector<Point> points = Points(3);
    const Point colors[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mDrawing.SetPositionBuffer(points.data(), 3);
    mDrawing.SetColorBuffer(colors, 3);
    const AutoPtr<EffectInstance> instance =
        new Demanding(*mSolid, {{EUsage::Color, EVertexFieldType::Float4}});
    mDrawing.ImmediateDraw(*mContext, PointList, instance);
    EXPECT_EQ(mDevice->BoundVertexBufferCount(), 1);
    EXPECT_EQ(Bound<Point>(EUsage::Position), points);
    EXPECT_THAT(Bound<Color>(EUsage::Color), ElementsAre(kRed, kGreen, kBlue));
    // A single call for all three points shows that the draw was not cut into batches.
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 3)"));
}

// A mesh whose bound buffer claims to be on the device without its data there draws from none of its own.
TEST_F(ImmediateTest, ABoundBufferWithoutItsDataOnTheDeviceIsNotDrawnFrom) {
    for (const bool indicesLost : {false, true}) {
        const AutoPtr<SimpleMesh> mesh =
            new SimpleMesh(TriangleList, NewVertices(mDevice, EVertexFormat::Position, Points(3)),
                           NewIndices(mDevice, {0, 1, 2}));
        // The first draw shows that the mesh can be drawn, and leaves its buffers bound. Below,
        // one of them is replaced by a new buffer that is bound by hand, so the next draw finds it
        // in place already.
        mesh->Draw(*mContext, 0, 0, 0);
        EXPECT_THAT(Draws(), ElementsAre("Draw(4, 0, 1)"));
        if (indicesLost) {
            mesh->IndexBuffer(NewIndices(mDevice, {2, 1, 0}));
            mDevice->SetIndexBuffer(mesh->IndexBuffer());
        } else {
            mesh->VertexBuffer(NewVertices(mDevice, EVertexFormat::Position, Points(3)));
            AVertexBuffer* vertices = mesh->VertexBuffer();
            mDevice->SetVertexBuffers(1, &vertices);
        }
        // The cast gives both branches the common type IBuffer; without it the two buffer classes
        // have no type to meet in.
        IBuffer& lost = indicesLost ? static_cast<IBuffer&>(*mesh->IndexBuffer()) : *mesh->VertexBuffer();
        // Only the state changes. Nothing has copied the data to the device, so the claim is
        // false.
        lost.BufferState(EBufferState::Device);
        mesh->Draw(*mContext, 0, 0, 0);
        EXPECT_THAT(Draws(), IsEmpty()) << indicesLost;
        // When the indices are lost no index buffer stays bound; when the vertices are lost the
        // index buffer is still there.
        EXPECT_EQ(mDevice->BoundIndexBuffer() == nullptr, indicesLost);
    }
}

using ClientArrays = ImmediateTest;

TEST_F(ClientArrays, EachEndOfALineHasItsOwnValues) {
    const AutoPtr<EffectInstance> instance = new Demanding(
        *mSolid, {{EUsage::Color, EVertexFieldType::Float4}, {EUsage::TexCoord, EVertexFieldType::Float2}});
    const float firstUV[] = {1, 2}, secondUV[] = {3, 4};
    for (const bool direct : {true, false}) {
        // The same line is drawn directly and indirectly, and both ways must give each end its own
        // colour and coordinates.
        mDrawing.DrawLine(*mContext, {7, 0, 0}, {9, 0, 0}, instance, direct, nullptr, nullptr, &kRed, &kBlue,
                          2, firstUV, secondUV, 0);
        EXPECT_THAT(DrawnXs(), ElementsAre(7, 9));
        EXPECT_THAT(Bound<Color>(EUsage::Color), ElementsAre(kRed, kBlue));
        EXPECT_THAT(Bound<vec2<float>>(EUsage::TexCoord), ElementsAre(vec2<float>(1, 2), vec2<float>(3, 4)));
    }

    // A colour that is missing, and coordinates of another size.
    mDrawing.DrawLine(*mContext, {}, {}, instance, true, nullptr, nullptr, &kRed, nullptr, 2, firstUV,
                      secondUV, 0);
    mDrawing.DrawLine(*mContext, {}, {}, instance, true, nullptr, nullptr, &kRed, &kRed, 1, firstUV, secondUV,
                      0);
    // DrawnXs has taken the calls made in the loop, so anything found here would come from the two
    // lines above. The first has a colour for one end only, the second gives one coordinate where
    // the instance asks for two.
    EXPECT_THAT(Draws(), IsEmpty());
}

TEST_F(ClientArrays, StripLengthsCutAStripApart) {
    struct Case {
        EPrimitiveType type;
        std::vector<unsigned short> lengths;
        std::vector<int> xs;
    };
    // Every length takes its vertices from where the one before stopped, even if it is too short
    // to draw. Lengths 1, 0, 3 use up vertex 0, then nothing, then draw lines through 1, 2 and 3.
    // A length that runs past the end is cut to what is left: after 5 the 900 gets only vertices 5
    // and 6, and the 2 behind it gets none. In a triangle strip each second triangle swaps two
    // corners to keep its facing, so 3 to 6 give 3, 4, 5 and 4, 6, 5.
    const Case kCases[] = {
        {TriangleStrip, {3, 4}, {0, 1, 2, 3, 4, 5, 4, 6, 5}},
        {TriangleStrip, {0, 1, 2, 3}, {3, 4, 5}},
        {LineStrip, {1, 0, 3}, {1, 2, 2, 3}},
        {LineStrip, {5, 900, 2}, {0, 1, 1, 2, 2, 3, 3, 4, 5, 6}},
        {LineStrip, {1, 1}, {}},
    };
    const std::vector<Point> points = Points(7);
    mDrawing.SetPositionBuffer(points.data(), 7);
    for (const Case& strips : kCases) {
        // The positions stay set through the loop; only the lengths change from case to case.
        mDrawing.SetStripLengthBuffer(strips.lengths.data(), std::ssize(strips.lengths));
        mDrawing.ImmediateDraw(*mContext, strips.type, mSolid);
        EXPECT_EQ(DrawnXs(), strips.xs);
    }
}

TEST_F(ClientArrays, StripsReachVerticesBeyondSixteenBits) {
    Describe(DynamicBufferSetDesc::kShared, 1, 0x100000, 0x1000);
    const std::vector<Point> points = Points(70002);
    // 70000 strips of a single vertex draw nothing but move the start on, so the last strip, of
    // two, covers vertices 70000 and 70001. Cut to 16 bits, 70000 would become 4464.
    std::vector<unsigned short> lengths(70001, 1);
    lengths.back() = 2;
    mDrawing.SetPositionBuffer(points.data(), std::ssize(points));
    mDrawing.SetStripLengthBuffer(lengths.data(), std::ssize(lengths));
    mDrawing.ImmediateDraw(*mContext, LineStrip, mSolid);
    EXPECT_THAT(DrawnXs(), ElementsAre(70000, 70001));
}

// A kind described without a count of buffers or without room for indices is taken as not described, and
// has the default buffers, in which the draw takes one batch.
TEST_F(ClientArrays, AKindDescribedInPartTakesTheDefault) {
    for (const auto& [count, indexBytes] : {std::pair(0, 4), std::pair(2, 0)}) {
        for (int kind = 0; kind < DynamicBufferSetDesc::kKindCount; ++kind) {
            // Were this description used, its 11 points would not hold the 14 of the draw, and
            // there would be two calls instead of one.
            Describe(kind, count, 11 * sizeof(Point), indexBytes);
        }
        DrawPoints(TriangleList, 14);
        EXPECT_THAT(Draws(), ElementsAre("Draw(4, 0, 4)")) << count << ", " << indexBytes;
    }
}

TEST_F(ClientArrays, BatchesOfEveryTopologyMissNoPrimitive) {
    const std::pair<EPrimitiveType, Calls> kCases[] = {
        {TriangleList, {"Draw(4, 0, 3)", "Draw(4, 0, 1)"}},
        {LineStrip, {"Draw(3, 0, 10)", "Draw(3, 0, 3)"}},
        {TriangleStrip, {"Draw(5, 0, 8)", "Draw(5, 0, 4)"}},
        {LineListAdjacency, {"Draw(8, 0, 2)", "Draw(8, 0, 1)"}},
        {LineStripAdjacency, {"Draw(9, 0, 8)", "Draw(9, 0, 3)"}},
        {TriangleStripAdjacency, {"Draw(11, 0, 2)", "Draw(11, 0, 2)", "Draw(11, 0, 1)"}},
        {PatchList(5), {"Draw(16, 0, 2)"}},
        {PatchList(12), {}}, // Not even one fits.
        {TriangleList | EPrimitiveType(0x1000), {"Draw(4100, 0, 3)", "Draw(4100, 0, 1)"}},
    };
    // A batch has room for 11 of the 14 points. Lists are cut at whole primitives: 9 points make 3
    // triangles and the other 5 make one more. Strips repeat points at a cut: 11 points make 10
    // lines, and the next batch starts from the eleventh. A triangle strip stops at 8 triangles
    // though 9 would fit, because an even number keeps the facing of those that follow. With
    // adjacency, 11 points would allow 3 triangles, which becomes 2 for the same reason.
    DescribeAll(11 * sizeof(Point), 4);
    for (const auto& [type, draws] : kCases) {
        DrawPoints(type, 14);
        EXPECT_EQ(Draws(), draws);
    }
    // Drawn once more because the loop has taken the calls. DrawnXs sees the last batch: two
    // triangles move the start by 4 points, so the third batch begins at 8, and its one triangle
    // needs 2 + 4 points.
    DrawPoints(TriangleStripAdjacency, 14);
    EXPECT_THAT(DrawnXs(), ElementsAre(8, 9, 10, 11, 12, 13));
}

TEST_F(ClientArrays, AnIndexedDrawWithTooManyVerticesIsDroppedOrExpanded) {
    DescribeAll(4 * sizeof(Point), 64);
    // Five vertices do not fit in room for four. An index may point at any of them, so the draw
    // cannot simply be cut into batches, and it is dropped both for client arrays and for buffers.
    DrawPoints(LineList, 5, {4, 0});
    mDrawing.ImmediateDraw(*mContext, NewVertices(mDevice, EVertexFormat::Position, Points(5)),
                           NewIndices(mDevice, {4, 0}), LineList, mSolid);
    EXPECT_THAT(Draws(), IsEmpty());

    // Drawn indirectly, the indices are replaced by the vertices they name. Those are only two, 4
    // and 0, so they fit.
    DrawPoints(LineList, 5, {4, 0}, /*direct=*/false);
    EXPECT_THAT(DrawnXs(), ElementsAre(4, 0));
}

TEST_F(ClientArrays, ShortIndicesAreGivenTheRoomOfTheDevicesOwn) {
    // The vertices could share a buffer, as 3 + 2 points take 60 of the 64 bytes. The 7 indices
    // would take 14 bytes at 16 bits but 28 at 32 bits, which is more than 24, so the draws stay
    // apart.
    DescribeAll(64, 24);
    const std::vector<Point> points = Points(3);
    const unsigned short indices[] = {2, 1, 0, 1};
    mDrawing.SetPositionBuffer(points.data(), 3);
    mDrawing.SetIndexBuffer(indices, 4);
    mDrawing.PreserveDrawOrder(true);
    mDrawing.ImmediateDraw(*mContext, PointList, mSolid, 1, /*consolidate=*/true);
    mDrawing.SetPositionBuffer(points.data(), 2);
    // The last three indices are 1, 0, 1, so two points are enough for them.
    mDrawing.SetIndexBuffer(indices + 1, 3);
    mDrawing.ImmediateDraw(*mContext, PointList, mSolid, 1, /*consolidate=*/true);
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 4)", "Draw(1, 0, 3)"));
}

// A draw too large for the device's own sets borrows the buffer that devices share, and gives it back.
TEST_F(ClientArrays, ADrawGivesBackTheSharedBufferItBorrowed) {
    DrawPoints(PointList, 20000);
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 20000)"));
    EXPECT_FALSE(mDevice->DynamicBufferManager(false)->NeedReleaseSharedBuffer());
    // The second draw needs the shared buffer again, and could not have it if the first had kept
    // it.
    DrawPoints(PointList, 20000);
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 20000)"));
}

TEST_F(ClientArrays, FailuresAreReportedAndLeaveTheBuffersUsable) {
    // Adjacency has no expanded form on the indirect path, so the draw ends in a message instead
    // of a call.
    DrawPoints(LineListAdjacency, 4, {}, /*direct=*/false);
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("Invalid Primitive Type!")));

    DrawPoints(PointList, 1);
    // Takes the call of the successful draw, so that the check for no draws below sees only the
    // failed ones.
    Draws();
    Diag(mDevice).FailCalls("Buffer.MapWrite");
    Diag(mDevice).FailCalls("Buffer.MapRead");
    // One draw without indices and one with them, since each path reports a failed copy in a
    // message of its own.
    DrawPoints(PointList, 2);
    DrawPoints(PointList, 2, {1});
    EXPECT_THAT(
        Messages(),
        ElementsAre(HasSubstr("Copy vertices data fail, immediate mode might not work correctly because"),
                    HasSubstr("Copy vertices data fail, immediate mode might not work correctlybecause")));
    EXPECT_THAT(Draws(), IsEmpty());

    Diag(mDevice).FailCalls("Buffer.MapWrite", false);
    Diag(mDevice).FailCalls("Buffer.MapRead", false);
    // The same buffers are used again after the failures, and the draw must read its index and
    // vertices properly.
    DrawPoints(PointList, 2, {1});
    EXPECT_THAT(DrawnXs(), ElementsAre(1));
}

TEST_F(ShortIndexTest, WideIndicesAreNarrowedOrExpanded) {
    DrawPoints(LineStrip, 4, {3, 0, 2});
    // The indices are given as ints, but their values fit 16 bits and this device gets them in a
    // short buffer.
    EXPECT_TRUE(mDevice->BoundIndexBuffer()->HasShortIndex());
    EXPECT_THAT(DrawnXs(), ElementsAre(3, 0, 2));

    DrawPoints(LineStrip, 4, {3, 0, 2}, /*direct=*/false);
    // Expanded, the vertices are laid out in the order 3, 0, 2 and no index buffer is needed.
    EXPECT_EQ(mDevice->BoundIndexBuffer(), nullptr);
    EXPECT_THAT(DrawnXs(), ElementsAre(3, 0, 2));
}

TEST_F(ShortIndexTest, GatheredIndicesNeverWrap) {
    // There is room for more than 80000 points and for far more than 7 indices, so neither size
    // can end the gathering. Only the reach of 16 bits does.
    DescribeAll(0x100000, 0xC000);
    mDrawing.EnableConsolidation(true);
    // A buffer that gathers is not readable until it draws, so each draw is read as it begins.
    std::vector<Binding> found;
    const AutoPtr<EffectInstance> watching = new Watching(*mSolid, [&] { found.push_back(BoundNow()); });
    for (int i = 0; i < 7; ++i) {
        DrawPoints(PointList, 10000, {9999}, /*direct=*/true, watching);
    }
    // Six draws fill 16 bits of vertices: the seventh waits apart.
    const auto takeDraws = [&] {
        // Keeps the whole call, not just its text, because the vertices it drew are looked up from
        // it together with the binding seen at that moment.
        std::vector<DeviceCall> calls = Diag(mDevice).TakeCalls();
        std::erase_if(calls, [](const DeviceCall& call) { return call.name != "Draw"; });
        return calls;
    };
    std::vector<DeviceCall> draws = takeDraws();
    // Asserted before the first elements are used below: without a draw or a binding there would
    // be nothing to index.
    ASSERT_THAT(found, SizeIs(1));
    ASSERT_THAT(draws, SizeIs(1));
    EXPECT_EQ(draws[0].Text(), "Draw(1, 0, 6)");
    // Each index was moved by the vertices gathered before it: 9999, 19999, and so on up to 59999.
    // The seventh would have been 69999, beyond 65535.
    EXPECT_THAT(XsOf(draws[0], found[0]), testing::AllOf(SizeIs(6), testing::Each(9999)));

    mDrawing.FlushConsolidated(*mContext);
    draws = takeDraws();
    ASSERT_THAT(found, SizeIs(2));
    ASSERT_THAT(draws, SizeIs(1));
    EXPECT_THAT(XsOf(draws[0], found[1]), ElementsAre(9999));
}

// Draws in these tests wait in a buffer until a flush, or until something comes that cannot join
// them. An empty Draws() therefore means that a draw was gathered, not that it was lost.
class Consolidating : public ImmediateTest {
protected:
    Consolidating() { mDrawing.EnableConsolidation(true); }

    // Shifts what follows along x: after a move to 10, points 0, 1, 2 end up at 10, 11, 12. The
    // move stays until the next one.
    void MoveTo(float x) { mContext->WorldMatrix(new SharedMatrix(Translation(vec4<float>(x, 0, 0, 0)))); }

    // The points are a temporary that is gone when the call returns, so a draw that waits has to
    // have its own copy by then.
    void DrawRaw(EPrimitiveType type, int count, EVertexFormat fields = EVertexFormat::Position) {
        mDrawing.ImmediateDraw(*mContext, type, mSolid, Points(count).data(), AcquireFormat(mDevice, fields),
                               count * sizeof(Point), nullptr, 0, 0, /*consolidate=*/true);
    }

    // Returns how many gathered draws were sent to the device, 0 if nothing was waiting.
    int Flush() { return mDrawing.FlushConsolidated(*mContext); }
};

TEST_F(Consolidating, TenThousandDrawsTakeAFewCalls) {
    const std::vector<int> indices = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 10000; ++i) {
        DrawPoints(TriangleList, 4, indices);
    }
    Flush();
    // Each quad is two triangles, so there are 20000 in all: four full calls of 4096 make 16384,
    // and 3616 remain.
    EXPECT_THAT(Draws(), ElementsAre("Draw(4, 0, 4096)", "Draw(4, 0, 4096)", "Draw(4, 0, 4096)",
                                     "Draw(4, 0, 4096)", "Draw(4, 0, 3616)"));
}

TEST_F(Consolidating, DrawsJoinInWorldSpaceWithoutTheirLeftovers) {
    // Three indices make one line, 2 to 1, and the third is left over. It must not be gathered, or
    // it would pair with the first point of the next draw.
    DrawPoints(LineList, 3, {2, 1, 0});
    MoveTo(10);
    mDrawing.DrawLineStrip(*mContext, 3, Points(3).data(), mSolid, true, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_THAT(Draws(), IsEmpty());
    // A flush for one instance leaves the draws of other instances waiting.
    EXPECT_EQ(mDrawing.FlushConsolidated(*mContext, NewSolid(mDevice)), 0);
    EXPECT_EQ(mDrawing.FlushConsolidated(*mContext, mSolid), 1);
    EXPECT_THAT(DrawnXs(), ElementsAre(2, 1, 10, 11, 11, 12));

    // The buffer goes on behind what it has drawn.
    DrawPoints(LineList, 2, {1, 0});
    // The world matrix is still the one moved to 10, so points 1 and 0 come out as 11 and 10.
    EXPECT_EQ(Flush(), 1);
    EXPECT_THAT(DrawnXs(), ElementsAre(11, 10));
    EXPECT_EQ(Flush(), 0);
}

// Primitives given directly are gathered: those of a strip once it has been taken apart into a list.
TEST_F(Consolidating, DirectPrimitivesAreGatheredAndStripsAsLists) {
    // The strip of three points turns into two separate lines, which repeats the middle point. The
    // indices below name the points in order, so both forms of the draw must give the same result.
    const std::pair<EPrimitiveType, std::vector<int>> cases[] = {{PointList, {10, 11, 12}},
                                                                 {LineStrip, {10, 11, 11, 12}}};
    MoveTo(10);
    for (const auto& [type, xs] : cases) {
        SCOPED_TRACE(int(type));
        for (const bool indexed : {false, true}) {
            const std::vector<Point> points = Points(3);
            if (indexed) {
                const int indices[] = {0, 1, 2};
                mDrawing.DrawIndexedPrimitive(*mContext, type, 3, points.data(), mSolid, true, indices, 3,
                                              nullptr, nullptr, 0);
            } else {
                mDrawing.DrawPrimitive(*mContext, type, 3, points.data(), mSolid, true, nullptr, nullptr, 0);
            }
            EXPECT_THAT(Draws(), IsEmpty()) << indexed;
            EXPECT_EQ(Flush(), 1) << indexed;
            EXPECT_EQ(DrawnXs(), xs) << indexed;
        }
    }
}

// A strip would go on from the last point of the one before, and symbols have no primitives to gather:
// such draws are drawn at once, as they come.
TEST_F(Consolidating, DrawsThatAreNoListsAreDrawnAtOnce) {
    const std::pair<EPrimitiveType, const char*> kCases[] = {{LineStrip, "Draw(3, 0, 3)"},
                                                             {TriangleStrip, "Draw(5, 0, 2)"},
                                                             {EPrimitiveType::Symbols, "Draw(7, 0, 4)"}};
    for (const auto& [type, drawn] : kCases) {
        DrawRaw(type, 4);
        // Four points make three lines, two triangles or four symbols.
        EXPECT_THAT(Draws(), ElementsAre(drawn));
        EXPECT_EQ(Flush(), 0);
    }
}

TEST_F(Consolidating, UnlikeDrawsNeverJoin) {
    // Each entry differs from the point draws before it in the one respect named beside it. The
    // last two put the matrix and the setting back, so that the next entry starts from the same
    // state.
    const std::function<void()> kUnlike[] = {
        [&] { DrawPoints(PointList, 2); },                                               // pre-transformed
        [&] { DrawRaw(LineList, 2); },                                                   // topology
        [&] { DrawRaw(PointList, 2, EVertexFormat::Position | EVertexFormat::Normal); }, // format
        [&] { DrawPoints(PointList, 2, {0}, /*direct=*/false); },                        // indexed
        [&] { MoveTo(1), DrawRaw(PointList, 2), MoveTo(0); },                            // world matrix
        [&] { mDrawing.WorldTransform(false), DrawPoints(PointList, 2), mDrawing.WorldTransform(true); },
    };
    for (const bool preserveOrder : {false, true}) {
        mDrawing.PreserveDrawOrder(preserveOrder);
        for (const auto& drawUnlike : kUnlike) {
            DrawRaw(PointList, 1);
            DrawRaw(PointList, 2);
            drawUnlike();
            Flush();
            // The draws of one and two points join into one of three; the unlike draw follows on
            // its own. Its call differs from entry to entry, so anything is accepted there, and
            // the difference of addresses names the entry that failed.
            EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 3)", testing::_)) << &drawUnlike - kUnlike;
        }
    }
}

TEST_F(Consolidating, AFlushEndsARunThatKeepsTheOrder) {
    mDrawing.PreserveDrawOrder(true);
    // Both kinds of flush have to end the run, the one for all instances and the one for a single
    // instance.
    for (const bool byInstance : {false, true}) {
        DrawRaw(PointList, 1);
        EXPECT_EQ(byInstance ? mDrawing.FlushConsolidated(*mContext, mSolid) : Flush(), 1);
        EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 1)"));
        DrawRaw(LineList, 2);
        EXPECT_THAT(Draws(), IsEmpty()) << "an unlike draw after the flush starts a run of its own";
        EXPECT_EQ(Flush(), 1);
        EXPECT_THAT(Draws(), ElementsAre("Draw(2, 0, 1)"));
    }
}

// Taken apart into a list of its own vertices, a strip is gathered without indices.
TEST_F(Consolidating, AStripTakenApartNeedsNoRoomForIndices) {
    // With no room for indices, a strip gathered with them could not wait. That the draw below
    // does wait shows that it was stored as four plain vertices.
    mDrawing.ConsolidatedIndexSize(mDevice, 0);
    ASSERT_EQ(mDrawing.ConsolidatedIndexSize(mDevice), 0);
    MoveTo(10);
    mDrawing.DrawPrimitive(*mContext, LineStrip, 3, Points(3).data(), mSolid, true, nullptr, nullptr, 0);
    EXPECT_THAT(Draws(), IsEmpty());
    EXPECT_EQ(Flush(), 1);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{10, 11, 11, 12}));
}

TEST_F(Consolidating, ADrawThatIsTooLargeToGatherIsNotMovedTwice) {
    // Room for two points, so the draw of three cannot be gathered.
    mDrawing.ConsolidatedVertexSize(mDevice, 2 * sizeof(Point));
    MoveTo(10);
    DrawPoints(PointList, 3, {}, /*direct=*/false);
    // The points are still where the caller gave them, since the world matrix of the context moves
    // them when they are drawn. Points at 10 to 12 here would be moved twice.
    EXPECT_THAT(DrawnXs(), ElementsAre(0, 1, 2));
}

TEST_F(Consolidating, DrawsThatFindNoBufferToGatherInAreDrawnAtOnce) {
    mDrawing.MaxNumberOfConsolidatedBuffers(mDevice, 100);
    for (int i = 0; i < 5; ++i) {
        // Every move brings a new world matrix, so no raw draw can join the one before it and each
        // needs a buffer to itself. A limit of 100 is asked for, yet only three draws find a
        // buffer; the other two go out immediately.
        MoveTo(i);
        DrawRaw(PointList, 1);
    }
    EXPECT_THAT(Draws(), SizeIs(2));
    EXPECT_EQ(Flush(), 3);
}

TEST_F(Consolidating, APlainDrawNeverLandsInABufferTakenForGathering) {
    // With a single small buffer, plain draws and gathered ones have to compete for it.
    Describe(DynamicBufferSetDesc::kSmall, 1, 0x20000, 0xC000);
    const auto drawPlain = [&] {
        mDrawing.ImmediateDraw(*mContext, PointList, mSolid, Points(3).data(), nullptr, 3 * sizeof(Point));
    };
    drawPlain();
    MoveTo(10);
    DrawPoints(PointList, 1);
    drawPlain();
    DrawPoints(PointList, 2);
    Flush();
    // The gathered draws hold point 0, then points 0 and 1, all moved by 10. Nothing of the plain
    // draw made between them may appear.
    EXPECT_THAT(DrawnXs(), ElementsAre(10, 10, 11));
}

// System parameters, such as the number of the active pass, go by the context's active instance.
TEST_F(Consolidating, ADrawThatHasWaitedIsMadeWithItsOwnInstanceActive) {
    struct Watching : SolidEffectInstance {
        explicit Watching(const EffectInstance& solid)
            : SolidEffectInstance(*solid.Effect(), solid.InstanceID() + 1000) {}
        // Notes which instance the context calls active at the moment a draw is applied; the list
        // is mutable because Apply is const.
        void Apply(ADrawContext& context) const override { active.push_back(context.ActiveEffectInstance()); }

        mutable std::vector<const EffectInstance*> active;
    };
    const AutoPtr<Watching> watching = new Watching(*mSolid);
    const AutoPtr<SimpleMesh> mesh =
        new SimpleMesh(PointList, NewVertices(mDevice, EVertexFormat::Position, Points(1)));
    mDrawing.ReserveDynamicBufferPool(mDevice, 64, 64, 2, /*ring=*/true);
    // Two ways for a draw to wait: a mesh in the queue, and a point gathered for consolidation.
    // Both belong to the same instance.
    mDrawing.EnqueueImmediateDraw(watching, mesh, nullptr);
    mDrawing.DrawPrimitive(*mContext, PointList, 1, Points(1).data(), watching, true, nullptr, nullptr, 0);

    // Another instance is made active before either draw is made, so each must activate its own
    // first and restore this one afterwards.
    mContext->ActiveEffectInstance(mSolid);
    Flush();
    mDrawing.FlushQueue(*mContext);
    EXPECT_THAT(watching->active, ElementsAre(watching.Get(), watching.Get()));
    EXPECT_EQ(mContext->ActiveEffectInstance(), mSolid.Get());
}

TEST_F(CommandListTest, AListIsClosedAtTheDrawLimit) {
    // Draws on a device without command lists count towards no list.
    AVirtualDevice* plain = CreateDiagDevice();
    const AutoPtr<ADrawContext> plainContext = new ADrawContext(plain);
    plainContext->ViewMatrix(nullptr);
    plainContext->ProjMatrix(nullptr);
    const AutoPtr<SolidEffectInstance> solid = NewSolid(plain);
    // A full list's worth of draws through the same mDrawing, but on the other device. If they
    // were counted, the list below would close early.
    for (unsigned i = 0; i < DrawManager::MAX_DRAW_LIMIT; ++i) {
        mDrawing.DrawPrimitive(*plainContext, PointList, 1, Points(1).data(), solid, true, nullptr, nullptr,
                               0);
    }
    // Starts at 1 to stay one draw short of the limit, where the list must still be open.
    for (unsigned i = 1; i < DrawManager::MAX_DRAW_LIMIT; ++i) {
        DrawPoints(PointList, 1);
    }
    EXPECT_THAT(TakeCalls(mDevice, "FinishCommands"), IsEmpty());
    DrawPoints(PointList, 1);
    DrawPoints(PointList, 1);
    EXPECT_THAT(TakeCalls(mDevice, "FinishCommands"), ElementsAre("FinishCommands(1)"));
}

TEST_F(CommandListTest, EachListIsClosedAtTheSameDrawLimit) {
    const auto drawsUntilClosed = [&] {
        unsigned draws = 0;
        do {
            DrawPoints(PointList, 1);
        } while (++draws <= 2 * DrawManager::MAX_DRAW_LIMIT && TakeCalls(mDevice, "FinishCommands").empty());
        return draws;
    };
    // A count that was not reset at a close would make the second or third list shorter or longer
    // than the first.
    for (int list = 0; list < 3; ++list) {
        EXPECT_EQ(drawsUntilClosed(), DrawManager::MAX_DRAW_LIMIT) << list;
    }
}

TEST_F(CommandListTest, ABufferIsWaitedForBeforeItIsWrittenAgain) {
    // Each buffer holds three points, so two draws of two cannot share one. The first two draws
    // use different buffers, and the third has to return to the first.
    DescribeAll(3 * sizeof(Point), 4);
    DrawPoints(PointList, 2);
    DrawPoints(PointList, 2);
    // Read before the third draw, so that the wait can be compared with the list in which the
    // first buffer was used.
    const std::uint64_t fenceOfFirst = mDevice->CommandListCounter();
    EXPECT_THAT(TakeCalls(mDevice, "WaitForExecution"), IsEmpty());
    DrawPoints(PointList, 2);
    EXPECT_THAT(TakeCalls(mDevice, "WaitForExecution"),
                ElementsAre("WaitForExecution(" + std::to_string(fenceOfFirst) + ")"));
}

TEST_F(CommandListTest, WhatWasGatheredIsDrawnBeforeANewListDiscardsIt) {
    DescribeAll(0x20000, 0xC000, /*perFrame=*/true);
    mDrawing.EnableConsolidation(true);
    DrawPoints(PointList, 2);
    // Closes the list while two points are still waiting in a buffer that is filled anew for each
    // list. The next draw must send them out before it writes its own three, which then wait in
    // turn.
    mDevice->FinishCommands(EFinishCommandOptions::Close);
    DrawPoints(PointList, 3);
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 2)"));
}

} // namespace
} // namespace Vyr::Test
